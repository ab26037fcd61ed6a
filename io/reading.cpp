// Whole-file reading, the same on every system: the system's own calls are
// ReadRegularFile (reading_posix.cpp, reading_win32.cpp).
#include <cerrno>
#include <new>

#include "io/files.h"
#include "io/system_files.h"

namespace velmora {

std::string ReadWholeFile(const std::string& name, std::string& error) {
    std::string data;
    error.clear();
    if (name.empty()) {
        error = "no file name";
        return data;
    }
    bool read = false;
    try {
        read = system_files::ReadRegularFile(name, data, error);
    } catch (const std::bad_alloc&) {
        error = SystemErrorText(ENOMEM);
    }
    if (!read) {
        data.clear();
    }
    return data;
}

}  // namespace velmora
