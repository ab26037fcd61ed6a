// Whole-file reading on Win32 calls.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "io/files.h"
#include "io/system_files.h"
#include "io/win32_handles.h"
#include "io/windows_names.h"

namespace velmora::system_files {
namespace {

using win32::Handle;
using win32::IsDirectoryByName;
using win32::LastErrorNumber;

bool Refuse(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

constexpr const char* kNotUtf8 = "file name is not UTF-8";

// Reads exactly size bytes, or fewer when the file shrank meanwhile.
bool ReadKnownSize(HANDLE file, std::size_t size, std::string& data, std::string& error) {
    data.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(file, data.data() + got, want, &n, nullptr)) {
            return Refuse(error, "read error: " + SystemErrorText(LastErrorNumber()));
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    data.resize(got);
    return true;
}

// The kind is checked on the open handle: disk files are read after their
// size is checked, pipes and devices (CON, COM1, ...) not at all.
bool ReadOpenFile(const Handle& file, std::string& data, std::string& error) {
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return Refuse(error, "not a regular file");
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) {
        return Refuse(error, SystemErrorText(LastErrorNumber()));
    }
    if (size.QuadPart > kMaxBlockSize) {
        return Refuse(error, kTooLarge);
    }
    return ReadKnownSize(file.Get(), static_cast<std::size_t>(size.QuadPart), data, error);
}

}  // namespace

bool ReadRegularFile(const std::string& name, std::string& data, std::string& error) {
    const std::optional<std::wstring> wide = WideFromUtf8(name);
    if (!wide) {
        return Refuse(error, kNotUtf8);
    }
    if (IsDirectoryByName(*wide)) {
        return Refuse(error, SystemErrorText(EISDIR));
    }
    // Others may go on writing, renaming or deleting the file while it is
    // read, as on POSIX.
    Handle file(CreateFileW(wide->c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        return Refuse(error, SystemErrorText(LastErrorNumber()));
    }
    return ReadOpenFile(file, data, error);
}

}  // namespace velmora::system_files
