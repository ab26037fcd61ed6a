// Reading in pieces on POSIX descriptors (see system_files.h), and the names
// of the process's own descriptors.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "io/files.h"
#include "io/input_file.h"
#include "io/posix_reading.h"
#include "io/system_files.h"

namespace velmora {
namespace {

// A batch reads named pipes: a converter fed through one means its contents.
bool IsReadableKind(mode_t mode, std::string& error) {
    return posix_reading::IsReadableKind(mode, posix_reading::NamedPipes::kRead, error);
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

// The kind is checked again on the open descriptor, since the name may have
// been replaced; once open, a pipe's reads wait for its writer, as standard
// input's do.
bool CheckOpened(int fd, std::string& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    if (!IsReadableKind(info.st_mode, error)) {
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    return true;
}

}  // namespace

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

namespace system_files {

int OpenForReading(const std::string& name, std::string& error) {
    // Devices are refused by name before they are opened: opening one can
    // itself wait or have effects (a tape rewinds, a terminal attaches).
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) {
        error = SystemErrorText(errno);
        return -1;
    }
    if (!IsReadableKind(info.st_mode, error)) {
        return -1;
    }
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = SystemErrorText(errno);
        return -1;
    }
    if (!CheckOpened(fd, error)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseDescriptor(int fd) {
    ::close(fd);
}

bool StandardDescriptorIsClosed(int fd) {
    return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

int OpenEmptyDevice(bool for_reading) {
    return ::open("/dev/null", for_reading ? O_RDONLY : O_WRONLY);
}

long long ReadSome(int fd, char* buffer, std::size_t size, std::string& error) {
    while (true) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) {
            return n;
        }
        if (errno == EINTR) {
            continue;
        }
        // Standard input may have been left non-blocking by whoever set it up.
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && posix_reading::WaitReadable(fd)) {
            continue;
        }
        error = "read error: " + SystemErrorText(errno);
        return -1;
    }
}

bool ReadableNow(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, 0);
    } while (ready < 0 && errno == EINTR);
    // POLLHUP (the writer has gone) counts: the read returns the end at once.
    return ready > 0;
}

long long RegularFileSize(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size)
                                                            : -1;
}

long long PositionOf(int fd) {
    return ::lseek(fd, 0, SEEK_CUR);
}

bool SetPosition(int fd, long long position) {
    return ::lseek(fd, position, SEEK_SET) == position;
}

}  // namespace system_files
}  // namespace velmora
