// InputFile on POSIX descriptors. A Windows build provides the same members
// (open/_read/_lseeki64, and a peek at the pipe for ReadyNow).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/files.h"
#include "io/input_file.h"

namespace velmora {
namespace {

constexpr int kStandardInput = 0;

bool Refuse(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

// The kinds of file a batch reads; devices and sockets could block forever
// or never end.
bool IsReadableKind(mode_t mode, std::string& error) {
    if (S_ISDIR(mode)) {
        return Refuse(error, "is a directory");
    }
    if (S_ISREG(mode) || S_ISFIFO(mode)) {
        return true;
    }
    return Refuse(error, "not a regular file");
}

// Waits until a descriptor that was left non-blocking by its owner has data.
bool WaitReadable(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, -1);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool IsSeekableDescriptor(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::lseek(fd, 0, SEEK_CUR) >= 0;
}

}  // namespace

InputFile::~InputFile() {
    if (owned_ && fd_ >= 0) {
        ::close(fd_);
    }
}

bool InputFile::Open(const std::string& name, std::string& error) {
    error.clear();
    if (name.empty()) {
        return Refuse(error, "no file name");
    }
    // Devices are refused by name before they are opened: opening one can
    // itself wait or have effects (a tape rewinds, a terminal attaches).
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    if (!IsReadableKind(info.st_mode, error)) {
        return false;
    }
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    fd_ = fd;
    owned_ = true;
    // Checked again on the descriptor: the name may have been replaced.
    if (::fstat(fd, &info) != 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    if (!IsReadableKind(info.st_mode, error)) {
        return false;
    }
    // Once open, a pipe's reads wait for its writer, as standard input's do.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    seekable_ = IsSeekableDescriptor(fd);
    return true;
}

void InputFile::UseStandardInput() {
    fd_ = kStandardInput;
    owned_ = false;
    seekable_ = IsSeekableDescriptor(fd_);
}

long long InputFile::Read(char* buffer, std::size_t size, std::string& error) {
    while (true) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) {
            return n;
        }
        if (errno == EINTR) {
            continue;
        }
        // Standard input may have been left non-blocking by whoever set it up.
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitReadable(fd_)) {
            continue;
        }
        error = "read error: " + SystemErrorText(errno);
        return -1;
    }
}

bool InputFile::ReadyNow() const {
    if (seekable_) {
        return true;
    }
    pollfd waiting{fd_, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, 0);
    } while (ready < 0 && errno == EINTR);
    // POLLHUP (the writer has gone) counts: the read returns the end at once.
    return ready > 0;
}

long long InputFile::Position() const {
    return ::lseek(fd_, 0, SEEK_CUR);
}

bool InputFile::SeekTo(long long position) {
    return ::lseek(fd_, position, SEEK_SET) == position;
}

}  // namespace velmora
