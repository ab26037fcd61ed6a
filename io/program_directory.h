// The directory of the running executable, found once at start-up.
#pragma once

#include <optional>
#include <string>

namespace velmora {

// Finds the executable's directory now (Linux: /proc/self/exe), without a
// trailing separator: the empty text for an executable in the root folder,
// and nullopt when the system cannot tell (no /proc, or a path longer than
// it reports). Unknown is not the root: a caller that took it for the root
// would save the results where nobody looks for them.
std::optional<std::string> FindProgramDirectory();

// Finds the directory once and remembers it; later calls of ProgramDirectory
// return this value whatever happens to the working directory. Meant for
// start-up, before any other thread exists.
const std::optional<std::string>& InitProgramDirectory();
// The directory remembered by InitProgramDirectory (finds it first if
// needed).
std::optional<std::string> ProgramDirectory();
}  // namespace velmora
