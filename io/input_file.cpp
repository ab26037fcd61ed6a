// What InputFile does the same on every system; input_file_posix.cpp and
// input_file_win32.cpp provide the system calls.
#include "io/input_file.h"

namespace velmora {

bool InputFile::CutShort() const {
    return size_at_open_ >= 0 && Position() < size_at_open_;
}

}  // namespace velmora
