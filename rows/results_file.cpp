#include "rows/results_file.h"

#include <optional>
#include <string>
#include <string_view>

#include "io/files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace velmora {

namespace {

constexpr std::string_view kDocumentsKey = "XDG_DOCUMENTS_DIR";
constexpr std::string_view kHomeReference = "$HOME";

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return text;
}

// The value of one user-dirs.dirs line that assigns the documents folder,
// or nullopt for any other line. Within the quotes a backslash takes the
// next character as it is, as the shell does for \" \\ \$ and \`.
std::optional<std::string> DocumentsFolderOnLine(std::string_view line, std::string_view home) {
    line = SkipBlanks(line);
    if (!line.starts_with(kDocumentsKey)) {
        return std::nullopt;
    }
    line = SkipBlanks(line.substr(kDocumentsKey.size()));
    if (!line.starts_with('=')) {
        return std::nullopt;
    }
    line = SkipBlanks(line.substr(1));
    if (!line.starts_with('"')) {
        return std::nullopt;
    }
    line.remove_prefix(1);
    std::string folder;
    if (line.starts_with(kHomeReference) &&
        (line.size() == kHomeReference.size() || line[kHomeReference.size()] == '/' ||
         line[kHomeReference.size()] == '"')) {
        folder = home;
        line.remove_prefix(kHomeReference.size());
    } else if (!line.starts_with('/')) {
        return std::nullopt;  // neither "$HOME/Path" nor "/Path": not a form the format has
    }
    for (std::size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
        }
        folder += line[i];
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

#ifndef _WIN32

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool UnderUsr(std::string_view folder) {
    return folder == "/usr" || folder.starts_with("/usr/");
}

// Whether this user (by the effective ids, as the open will be made) may
// create a file in folder, or may write the file that is already there.
bool MayWriteResultsIn(const std::string& folder, const std::string& file) {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ||
           ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

// A variable's value when it is an absolute path, which is all the XDG
// variables may hold; anything else counts as unset.
std::optional<std::string> AbsolutePathVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::string(value);
}

std::string HomeFolder() {
    if (std::optional<std::string> home = AbsolutePathVariable("HOME")) {
        return *home;
    }
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/'
               ? std::string(entry->pw_dir)
               : std::string();
}

#endif

}  // namespace

std::optional<std::string> DocumentsFolderIn(std::string_view user_dirs, std::string_view home) {
    std::optional<std::string> found;
    while (!user_dirs.empty()) {
        const std::size_t end = user_dirs.find('\n');
        const std::string_view line = user_dirs.substr(0, end);
        user_dirs.remove_prefix(end == std::string_view::npos ? user_dirs.size() : end + 1);
        if (std::optional<std::string> folder = DocumentsFolderOnLine(line, home)) {
            found = std::move(folder);
        }
    }
    return found;
}

#ifdef _WIN32

// Windows programs keep their results beside the program, as they always
// have: there is no system-wide layout there.
UserFolders FindUserFolders() {
    return {};
}

ResultsFile ChooseResultsFile(const std::optional<std::string>& program_directory,
                              std::string_view file_name, const UserFolders&) {
    if (!program_directory) {
        return {};
    }
    return {*program_directory + "/" + std::string(file_name), true};
}

#else

UserFolders FindUserFolders() {
    UserFolders user;
    user.home = HomeFolder();
    if (user.home.empty()) {
        return user;
    }
    const std::string config =
        AbsolutePathVariable("XDG_CONFIG_HOME").value_or(user.home + "/.config");
    std::string error;
    const std::string user_dirs = ReadWholeFile(config + "/user-dirs.dirs", error);
    if (std::optional<std::string> documents = DocumentsFolderIn(user_dirs, user.home)) {
        user.documents = *documents;
    } else {
        user.documents = AbsolutePathVariable("XDG_DOCUMENTS_DIR").value_or(std::string());
    }
    return user;
}

ResultsFile ChooseResultsFile(const std::optional<std::string>& program_directory,
                              std::string_view file_name, const UserFolders& user) {
    if (!program_directory) {
        return {};
    }
    // The program's folder as found at start-up: "" for the root folder.
    const std::string folder = program_directory->empty() ? "/" : *program_directory;
    const std::string beside = *program_directory + "/" + std::string(file_name);
    if (!UnderUsr(folder) && (!IsFolder(folder) || MayWriteResultsIn(folder, beside))) {
        return {beside, true};
    }
    const std::string& parent = IsFolder(user.documents) ? user.documents : user.home;
    if (parent.empty()) {
        return {};
    }
    const std::string own =
        (parent == "/" ? std::string() : parent) + "/" + std::string(kUserResultsFolderName);
    // Made with the user's umask, like any folder a program makes for its
    // user. When it cannot be made, the save fails to open the file in it.
    ::mkdir(own.c_str(), 0777);
    return {own + "/" + std::string(file_name), false};
}

#endif

}  // namespace velmora
