// What UnnamedTemporaryFile does the same on every system; creating the file
// is each system's own (unnamed_file_posix.cpp, unnamed_file_win32.cpp).
#include "io/unnamed_file.h"

#include <cerrno>

#include "io/files.h"
#include "io/system_files.h"

namespace velmora {

void UnnamedTemporaryFile::Close() {
    if (fd_ >= 0) {
        // Setting fd_ to -1 afterwards makes a second call, such as the destructor's after an
        // explicit Close, do nothing.
        system_files::CloseDescriptor(fd_);
    }
    fd_ = -1;
}

// A call while the file is open keeps that file and returns true; error is touched only when
// creation fails.
bool UnnamedTemporaryFile::Create(std::string& error) {
    if (fd_ < 0) {
        fd_ = system_files::CreateUnnamedTemporaryFile(TemporaryFolder(), error);
    }
    return fd_ >= 0;
}

bool UnnamedTemporaryFile::Append(std::string_view bytes, std::string& error) {
    if (fd_ >= 0 && WriteAllToDescriptor(fd_, bytes)) {
        return true;
    }
    // A file never created, or already closed, is reported as EBADF rather than through errno.
    error = "cannot write a temporary file: " + SystemErrorText(fd_ >= 0 ? errno : EBADF);
    return false;
}

// Returns false for a file that was never created.
bool UnnamedTemporaryFile::Rewind() {
    return fd_ >= 0 && system_files::SetPosition(fd_, 0);
}

long long UnnamedTemporaryFile::Read(char* buffer, std::size_t size, std::string& error) {
    return system_files::ReadSome(fd_, buffer, size, error);
}

}  // namespace velmora
