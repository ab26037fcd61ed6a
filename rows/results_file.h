// Where a save puts the results file. A portable or per-user copy keeps its
// results beside the program, where its user finds them; a copy installed
// for every user lives in a folder that its users cannot write (and that the
// package manager empties on removal), so they get a folder of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The folder of the user's own results, beside their other documents.
inline constexpr std::string_view kUserResultsFolderName = "Velmora";

// The user's folders the choice may fall back on.
struct UserFolders {
    std::string home;       // the home folder; empty when unknown
    std::string documents;  // the documents folder of user-dirs.dirs; empty when none is set
};

// The documents folder named by a user-dirs.dirs text (the xdg-user-dirs
// format: XDG_DOCUMENTS_DIR="$HOME/Path" or "/Path", shell-escaped within
// the quotes; lines starting with # are comments; the last assignment
// wins), or nullopt when the text names none in that form.
std::optional<std::string> DocumentsFolderIn(std::string_view user_dirs, std::string_view home);

// The current user's folders: the home folder from HOME (else the user
// database), the documents folder from $XDG_CONFIG_HOME/user-dirs.dirs
// (XDG_CONFIG_HOME defaulting to ~/.config), else from the variable
// XDG_DOCUMENTS_DIR, as the xdg-user-dir command reads them.
UserFolders FindUserFolders();

struct ResultsFile {
    std::string path;            // empty: there is nowhere to save, and the save fails
    bool beside_program = true;  // false: in the user's own folder, which the user is told
};

// Where the results file named file_name goes for a program in
// program_directory: beside the program when the user may create files in
// that folder, or may write the results file that is already there;
// otherwise in DOCUMENTS/Velmora when the documents folder exists, else in
// HOME/Velmora, which is created when missing. A folder under /usr never
// counts as writable: that tree holds the system's programs and data, which
// nothing writes to at run time, and a results file there (saved by root)
// would be left behind when the package is removed. A folder that is
// missing or not a folder stays the target, so that the save fails rather
// than put the results somewhere the user did not expect; an unknown
// program folder gives the empty path.
ResultsFile ChooseResultsFile(const std::optional<std::string>& program_directory,
                              std::string_view file_name, const UserFolders& user);

}  // namespace velmora
