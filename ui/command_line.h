// What the desktop program does with its command line before any window
// exists: --help and --version answer on standard output and end the
// program, so they work without a display (in a terminal, a package's
// check, a script); an unknown option ends it with a usage message; FILE
// arguments are kept for the window to convert once it is up.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct CommandLine {
    // Set when the program is to end at once with this code: 0 after --help
    // or --version, 2 for bad usage.
    std::optional<int> exit_code;
    // What to print before ending: the answer, or the usage message.
    std::string standard_output;
    std::string standard_error;
    // The FILE arguments in their order, each as an absolute name: the bytes
    // as given, behind the working directory when relative (the program
    // changes its working directory before it opens them).
    std::vector<std::string> files;
    // The program's name and the toolkit's own options (-platform, -display,
    // -style, ...) with their values, for the toolkit to read.
    std::vector<std::string> toolkit_arguments;
};

// Reads the arguments. working_directory is where relative FILE names are
// found; without it (the system cannot tell) a relative name becomes the
// empty name, which no read accepts, rather than a name in another folder.
CommandLine ReadCommandLine(int argc, const char* const* argv,
                            const std::optional<std::string>& working_directory);

// The process's working directory now, or nullopt when the system cannot
// tell (it was removed, say).
std::optional<std::string> WorkingDirectory();

// The version the program was built as, e.g. "1.0.0".
const char* ProgramVersion();

// Until it goes, a toolkit that cannot open a window (no display, or one it
// cannot reach) ends the program with one line on standard error and exit
// code 1, instead of the toolkit's own abort; what the toolkit says while it
// starts is held meanwhile, and passed on once it has started.
class ToolkitStartGuard {
  public:
    ToolkitStartGuard();
    ~ToolkitStartGuard();
    ToolkitStartGuard(const ToolkitStartGuard&) = delete;
    ToolkitStartGuard& operator=(const ToolkitStartGuard&) = delete;
};

// The one line said when no window can be opened, for the display named by
// display_variable (the value of DISPLAY, or nullopt when it is not set).
std::string NoDisplayMessage(const std::optional<std::string>& display_variable);

}  // namespace velmora
