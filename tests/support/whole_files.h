// Whole-file writing and reading in one call, which only the tests need:
// on the program's own atomic writer and whole-file reader.
#pragma once

#include <string>
#include <string_view>

#include "io/files.h"

namespace velmora::testing {

// Creates or replaces name with exactly data, atomically; false on any
// failure, with an existing target left as it was.
inline bool WriteWholeFile(const std::string& name, std::string_view data) {
    AtomicFileWriter writer(name);
    return writer.Open() && writer.Write(data) && writer.Commit();
}

// The whole file, or the empty block when it cannot be read.
inline std::string ReadWholeFile(const std::string& name) {
    std::string error;
    return velmora::ReadWholeFile(name, error);
}

}  // namespace velmora::testing
