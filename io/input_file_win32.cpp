// Reading in pieces on the C runtime's descriptors of Windows (see
// system_files.h): what input_file_posix.cpp does on POSIX calls. Names are
// UTF-8 and reach the system as UTF-16 (see windows_names.h); the
// descriptors are read in binary mode, so every byte arrives as it is
// stored.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>

#include "io/files.h"
#include "io/input_file.h"
#include "io/system_files.h"
#include "io/win32_handles.h"
#include "io/windows_names.h"

namespace velmora {

int OwnDescriptorNamedBy(const std::string& /*path*/) {
    return -1;  // Windows has no names for a process's own descriptors
}

namespace system_files {

int OpenForReading(const std::string& name, std::string& error) {
    const std::optional<std::wstring> wide = WideFromUtf8(name);
    if (!wide) {
        error = "file name is not UTF-8";
        return -1;
    }
    if (win32::IsDirectoryByName(*wide)) {
        error = SystemErrorText(EISDIR);
        return -1;
    }
    const int fd = _wopen(wide->c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        error = SystemErrorText(errno);
        return -1;
    }
    // Devices (CON, NUL, COM1) could wait forever or never end.
    const DWORD kind = GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    if (kind != FILE_TYPE_DISK && kind != FILE_TYPE_PIPE) {
        _close(fd);
        error = "not a regular file";
        return -1;
    }
    return fd;
}

void CloseDescriptor(int fd) {
    _close(fd);
}

// A descriptor without a system handle behind it was never given.
bool StandardDescriptorIsClosed(int fd) {
    return _get_osfhandle(fd) == -1 || _get_osfhandle(fd) == -2;
}

int OpenEmptyDevice(bool for_reading) {
    return _open("NUL", (for_reading ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
}

long long ReadSome(int fd, char* buffer, std::size_t size, std::string& error) {
    // _read takes an unsigned int count.
    const auto want = static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30));
    const int n = _read(fd, buffer, want);
    if (n >= 0) {
        return n;
    }
    // A pipe whose writer has gone reads as its end, as on POSIX.
    if (errno == EPIPE) {
        return 0;
    }
    error = "read error: " + SystemErrorText(errno);
    return -1;
}

bool ReadableNow(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD available = 0;
    // A pipe whose writer has gone fails the peek: the read returns the end
    // at once, so it counts as ready.
    if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
        return GetFileType(handle) == FILE_TYPE_PIPE;
    }
    return available > 0;
}

long long RegularFileSize(int fd) {
    struct _stat64 info {};
    return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFREG) != 0
               ? static_cast<long long>(info.st_size)
               : -1;
}

long long PositionOf(int fd) {
    return _lseeki64(fd, 0, SEEK_CUR);
}

bool SetPosition(int fd, long long position) {
    return _lseeki64(fd, position, SEEK_SET) == position;
}

}  // namespace system_files
}  // namespace velmora
