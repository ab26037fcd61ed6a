// What the desktop program does with its command line before any window
// exists: --help and --version answer on standard output and end the
// program, so they work without a display (in a terminal, a package's
// check, a script).
#pragma once

#include <optional>

namespace velmora {

// The program's exit code when the command line asked for help or the
// version (which have then been printed), or nullopt when the window is to
// start. Arguments it does not know are left to the toolkit, which takes
// options of its own (-platform, -style, ...).
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);

// The version the program was built as, e.g. "1.0.0".
const char* ProgramVersion();

}  // namespace velmora
