// The unnamed temporary file on POSIX calls: O_TMPFILE, which never has a
// name; where the file system lacks it, a file named for an instant and
// removed at once.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "io/files.h"
#include "io/system_files.h"
#include "io/unnamed_file.h"

namespace velmora {

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string("/tmp");
}

namespace system_files {

int CreateUnnamedTemporaryFile(const std::string& folder, std::string& error) {
    int fd;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // Only the name's instant between mkstemp and unlink can leave it
        // behind.
        std::string name = folder + "/.velmora-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(name.c_str());
        }
    }
    if (fd < 0) {
        error = "cannot create a temporary file in " + folder + ": " + SystemErrorText(errno);
    }
    return fd;
}

}  // namespace system_files
}  // namespace velmora
