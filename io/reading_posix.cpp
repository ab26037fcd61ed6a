// Whole-file reading on POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/files.h"
#include "io/posix_reading.h"
#include "io/system_files.h"

namespace velmora::system_files {
namespace {

bool Refuse(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

using posix_reading::IsReadableKind;
using posix_reading::NamedPipes;

// Reads exactly size bytes, or fewer when the file shrank meanwhile.
bool ReadKnownSize(int fd, std::size_t size, std::string& data, std::string& error) {
    data.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data.data() + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Refuse(error, "read error: " + SystemErrorText(errno));
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return true;
}

// The kind is checked again on the open descriptor: the file may have been
// replaced since its name was looked at. The size decides before any byte
// is read, so a file of 2 GiB or more (sparse or not) is refused at once.
bool ReadOpenFile(int fd, std::string& data, std::string& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    if (!IsReadableKind(info.st_mode, NamedPipes::kRefuse, error)) {
        return false;
    }
    if (info.st_size > kMaxBlockSize) {
        return Refuse(error, kTooLarge);
    }
    return ReadKnownSize(fd, static_cast<std::size_t>(info.st_size), data, error);
}

// Devices and named pipes are refused by name before they are opened:
// opening a device can itself wait or have effects (a tape rewinds, a
// terminal attaches), and opening a pipe waits for its writer.
bool IsReadableByName(const std::string& name, std::string& error) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    return IsReadableKind(info.st_mode, NamedPipes::kRefuse, error);
}

int OpenRetrying(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Closes the descriptor whichever way the reading leaves.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

bool ReadRegularFile(const std::string& name, std::string& data, std::string& error) {
    if (!IsReadableByName(name, error)) {
        return false;
    }
    // Without waiting, should a pipe have taken the name meanwhile.
    const Descriptor file(OpenRetrying(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) {
        return Refuse(error, SystemErrorText(errno));
    }
    return ReadOpenFile(file.Get(), data, error);
}

}  // namespace velmora::system_files
