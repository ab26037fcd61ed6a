// The executable's directory: where the results file is saved.
#include "io/program_directory.h"

#include <optional>
#include <string_view>

#include "io/paths.h"

#ifdef _WIN32
#include <windows.h>

#include "io/windows_names.h"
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

// The path comes as UTF-16 and is kept as UTF-8, the encoding of every name
// the io layer takes on Windows. It may be longer than MAX_PATH, so the
// buffer grows until the system no longer cuts it short.
std::optional<std::string> FindExecutableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < size) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) {  // the longest path Windows has
            return std::nullopt;
        }
        path.resize(path.size() * 2);
    }
    return DirectoryOfPath(Utf8FromWide(path), '\\', PathEncoding::kSingleByte);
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
