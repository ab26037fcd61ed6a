// The short reasons of failed system calls, shared by the POSIX and the
// Windows file code (which maps its own error codes onto these numbers), so a
// failure reads the same on every system.
//
// A table of our own rather than strerror: once the window toolkit has set
// the locale, strerror would answer in the user's language and encoding, and
// these texts end up next to GBK bytes.
#include <cerrno>
#include <string>

#include "io/files.h"

namespace velmora {

std::string SystemErrorText(int err) {
    switch (err) {
        case ENOENT:
            return "no such file or directory";
        case ENOTDIR:
            return "a part of the path is not a directory";
        case EISDIR:
            return "is a directory";
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOSPC:
            return "no space left on device";
#ifdef EDQUOT  // not on Windows
        case EDQUOT:
            return "disk quota exceeded";
#endif
        case EROFS:
            return "read-only file system";
        case EFBIG:
            return "file too large";
        case ENAMETOOLONG:
            return "file name too long";
        case ELOOP:
            return "too many symbolic links";
        case EIO:
            return "input/output error";
        case EMFILE:
        case ENFILE:
            return "too many open files";
        case ENOMEM:
            return "out of memory";
        case EPIPE:
            return "broken pipe";
        case EBADF:
            return "descriptor is closed";
        default:
            // A negative number is a system's own code that has no errno
            // (a Win32 error, kept negated), told by its number.
            return "system error " + std::to_string(err < 0 ? -static_cast<long long>(err) : err);
    }
}

}  // namespace velmora
