// Cutting a path at its last separator, by bytes, for the atomic writer
// (which puts its temporary file beside the target) and for the program's
// directory (everything before the executable's name).
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// How the bytes of a path form characters.
enum class PathEncoding {
    kSingleByte,  // every byte is a character (UTF-8 paths included: no byte
                  // of a multi-byte character equals an ASCII separator)
    kGbk,         // a lead byte 0x81-0xFE and the byte after it form one
                  // character, whose second byte may be 0x5C ('\')
};

// The position of the last separator that is a character of its own, or
// npos when there is none.
std::size_t LastSeparator(std::string_view path, char separator, PathEncoding encoding);

}  // namespace velmora
