// The whole-file calls that only combine the others, the same on every
// system: files.cpp and files_win32.cpp each provide the reading and the
// atomic writer underneath.
#include "io/files.h"

namespace velmora {

std::string ReadWholeFile(const std::string& name) {
    std::string error;
    return ReadWholeFile(name, error);
}

bool WriteWholeFile(const std::string& name, std::string_view data) {
    AtomicFileWriter writer(name);
    return writer.Open() && writer.Write(data) && writer.Commit();
}

}  // namespace velmora
