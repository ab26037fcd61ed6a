// The unnamed temporary file on Win32 calls: a file of a fresh name in the
// user's temporary folder, marked to be deleted by the system when its
// handle closes, so any end of the process removes it; nobody else may open
// it meanwhile.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "io/files.h"
#include "io/system_files.h"
#include "io/unnamed_file.h"
#include "io/windows_names.h"

namespace velmora {

std::string TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        return ".";
    }
    return Utf8FromWide(std::wstring(folder, length));
}

namespace system_files {

int CreateUnnamedTemporaryFile(const std::string& folder, std::string& error) {
    const std::optional<std::wstring> wide = WideFromUtf8(folder);
    wchar_t name[MAX_PATH + 1];
    if (!wide || GetTempFileNameW(wide->c_str(), L"vel", 0, name) == 0) {
        error = "cannot create a temporary file in " + folder + ": " + SystemErrorText(EACCES);
        return -1;
    }
    const HANDLE handle =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        error = "cannot create a temporary file in " + folder + ": " + SystemErrorText(EACCES);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        error = "cannot create a temporary file in " + folder + ": " + SystemErrorText(EMFILE);
    }
    return fd;
}

}  // namespace system_files
}  // namespace velmora
