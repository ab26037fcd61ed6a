// What the two POSIX readers of io/ share (the whole-file reader in reading_posix.cpp
// and the reader in pieces in input_file_posix.cpp): which kinds of file they
// read, and waiting on a descriptor that its owner left non-blocking.
#pragma once

#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace velmora::posix_reading {

// Whether a reader reads named pipes or refuses them like devices.
enum class NamedPipes { kRead, kRefuse };

// True for the kinds of file a reader reads; otherwise false with the
// reason. Devices and sockets could block forever or never end.
inline bool IsReadableKind(mode_t mode, NamedPipes pipes, std::string& error) {
    if (S_ISDIR(mode)) {
        error = "is a directory";
        return false;
    }
    if (S_ISREG(mode) || (S_ISFIFO(mode) && pipes == NamedPipes::kRead)) {
        return true;
    }
    error = "not a regular file";
    return false;
}

// Waits until a descriptor that was left non-blocking by its owner has data.
inline bool WaitReadable(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, -1);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace velmora::posix_reading
