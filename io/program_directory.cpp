// The executable's directory: where the results file is saved.
#include "io/program_directory.h"

#include <optional>
#include <string_view>

#include "io/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace velmora {
namespace {

// Everything before the last separator, or the empty text when there is none.
std::string DirectoryOfPath(std::string_view path, char separator, PathEncoding encoding) {
    const std::size_t cut = LastSeparator(path, separator, encoding);
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

#ifdef _WIN32

// The path is limited to MAX_PATH (260 bytes, terminator included); a longer
// one is truncated by the system and gives no usable directory.
std::optional<std::string> FindExecutableDirectory() {
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) {
        return std::nullopt;
    }
    // The path is in the ANSI code page, GBK for this program: a 0x5C in the
    // second byte of a character is no separator.
    return DirectoryOfPath(std::string_view(buffer, length), '\\', PathEncoding::kGbk);
}

#else

// Linux names the running executable in /proc/self/exe. The link's length is
// not known in advance, so the buffer grows until the whole path fits. The
// link cannot be read without /proc, nor when the path is longer than a
// page (ENAMETOOLONG).
std::optional<std::string> FindExecutableDirectory() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    return DirectoryOfPath(path, '/', PathEncoding::kSingleByte);
}

#endif

}  // namespace

std::optional<std::string> FindProgramDirectory() {
    return FindExecutableDirectory();
}

const std::optional<std::string>& InitProgramDirectory() {
    // Found on the first call, whatever it gives, unknown included.
    static const std::optional<std::string> directory = FindExecutableDirectory();
    return directory;
}

std::optional<std::string> ProgramDirectory() {
    return InitProgramDirectory();
}

}  // namespace velmora
