// InputFile on POSIX descriptors. A Windows build provides the same members
// (open/_read/_lseeki64, and a peek at the pipe for ReadyNow).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "io/files.h"
#include "io/input_file.h"
#include "io/posix_reading.h"

namespace velmora {
namespace {

constexpr int kStandardInput = 0;

bool Refuse(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

using posix_reading::WaitReadable;

// A batch reads named pipes: a converter fed through one means its contents.
bool IsReadableKind(mode_t mode, std::string& error) {
    return posix_reading::IsReadableKind(mode, posix_reading::NamedPipes::kRead, error);
}

// The size of a regular file, or -1 for anything else.
long long SizeOfRegularFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size)
                                                            : -1;
}

// The three standard descriptors that were closed at start-up.
bool started_closed[3] = {false, false, false};

bool IsSeekableDescriptor(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::lseek(fd, 0, SEEK_CUR) >= 0;
}

// The N of "prefix" followed by decimal digits alone, or -1.
int DescriptorNumberAfter(const std::string& path, std::string_view prefix) {
    if (!path.starts_with(prefix) || path.size() == prefix.size() ||
        path.size() - prefix.size() > 9) {
        return -1;
    }
    int number = 0;
    for (const char c : path.substr(prefix.size())) {
        if (c < '0' || c > '9') {
            return -1;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

void KeepStandardDescriptorsApart() {
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // open gives the lowest free number, which is this one.
        const int placeholder = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        started_closed[fd] = true;
        if (placeholder >= 0 && placeholder != fd) {
            ::close(placeholder);  // the number was taken meanwhile: nothing to keep apart
        }
    }
}

bool StartedClosed(int standard_descriptor) {
    return standard_descriptor >= 0 && standard_descriptor < 3 &&
           started_closed[standard_descriptor];
}

int OwnDescriptorNamedBy(const std::string& path) {
    int fd = -1;
    if (path == "/dev/stdout") {
        fd = 1;
    } else if (path == "/dev/stderr") {
        fd = 2;
    } else if (const int n = DescriptorNumberAfter(path, "/dev/fd/"); n >= 0) {
        fd = n;
    } else if (const int m = DescriptorNumberAfter(path, "/proc/self/fd/"); m >= 0) {
        fd = m;
    }
    // A number that is not open names nothing of ours; opening it then fails
    // as any missing file does.
    return fd >= 0 && ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
}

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
    while (true) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n == 0 && CutShort()) {
            error = "read error: the file was cut short while it was read";
            return -1;
        }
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
