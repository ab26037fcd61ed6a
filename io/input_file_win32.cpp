// InputFile on the C runtime's descriptors of Windows: what
// input_file_posix.cpp does on POSIX calls. Names are UTF-8 and reach the
// system as UTF-16 (see windows_names.h); the descriptors are read in binary
// mode, so every byte arrives as it is stored.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "io/files.h"
#include "io/input_file.h"
#include "io/win32_handles.h"
#include "io/windows_names.h"

namespace velmora {
namespace {

using win32::IsDirectoryByName;

constexpr int kStandardInput = 0;

bool Refuse(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

// The three standard descriptors that were closed at start-up.
bool started_closed[3] = {false, false, false};

// The size of a regular file behind fd, or -1 for a pipe or a device.
long long SizeOfRegularFile(int fd) {
    struct _stat64 info {};
    return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFREG) != 0
               ? static_cast<long long>(info.st_size)
               : -1;
}

bool IsSeekableDescriptor(int fd) {
    return SizeOfRegularFile(fd) >= 0 && _lseeki64(fd, 0, SEEK_CUR) >= 0;
}

}  // namespace

void KeepStandardDescriptorsApart() {
    for (int fd = 0; fd < 3; ++fd) {
        // A descriptor without a system handle behind it was never given.
        if (_get_osfhandle(fd) != -1 && _get_osfhandle(fd) != -2) {
            continue;
        }
        started_closed[fd] = true;
        const int placeholder = _open("NUL", (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
        if (placeholder >= 0 && placeholder != fd) {
            _close(placeholder);
        }
    }
}

bool StartedClosed(int standard_descriptor) {
    return standard_descriptor >= 0 && standard_descriptor < 3 &&
           started_closed[standard_descriptor];
}

int OwnDescriptorNamedBy(const std::string& /*path*/) {
    return -1;  // Windows has no names for a process's own descriptors
}

InputFile::~InputFile() {
    if (owned_ && fd_ >= 0) {
        _close(fd_);
    }
}

bool InputFile::Open(const std::string& name, std::string& error) {
    error.clear();
    if (name.empty()) {
        return Refuse(error, "no file name");
    }
    const std::optional<std::wstring> wide = WideFromUtf8(name);
    if (!wide) {
        return Refuse(error, "file name is not UTF-8");
    }
    if (IsDirectoryByName(*wide)) {
        return Refuse(error, SystemErrorText(EISDIR));
    }
    const int fd = _wopen(wide->c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    fd_ = fd;
    owned_ = true;
    // Devices (CON, NUL, COM1) could wait forever or never end.
    const DWORD kind = GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    if (kind != FILE_TYPE_DISK && kind != FILE_TYPE_PIPE) {
        return Refuse(error, "not a regular file");
    }
    seekable_ = IsSeekableDescriptor(fd);
    size_at_open_ = SizeOfRegularFile(fd);
    return true;
}

bool InputFile::UseStandardInput(std::string& error) {
    error.clear();
    if (StartedClosed(kStandardInput)) {
        return Refuse(error, "is closed (the program was started without it)");
    }
    fd_ = kStandardInput;
    owned_ = false;
    seekable_ = IsSeekableDescriptor(fd_);
    size_at_open_ = SizeOfRegularFile(fd_);
    return true;
}

long long InputFile::Read(char* buffer, std::size_t size, std::string& error) {
    // _read takes an unsigned int count.
    const auto want = static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30));
    const int n = _read(fd_, buffer, want);
    if (n == 0 && CutShort()) {
        error = "read error: the file was cut short while it was read";
        return -1;
    }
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

bool InputFile::ReadyNow() const {
    if (seekable_) {
        return true;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    DWORD available = 0;
    // A pipe whose writer has gone fails the peek: the read returns the end
    // at once, so it counts as ready.
    if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
        return GetFileType(handle) == FILE_TYPE_PIPE;
    }
    return available > 0;
}

long long InputFile::Position() const {
    return _lseeki64(fd_, 0, SEEK_CUR);
}

bool InputFile::SeekTo(long long position) {
    return _lseeki64(fd_, position, SEEK_SET) == position;
}

}  // namespace velmora
