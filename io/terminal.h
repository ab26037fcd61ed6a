// Whether a person reads an output: a terminal, and the encoding it shows.
#pragma once

#include <string_view>

namespace velmora {

// True when the descriptor is a terminal that shows UTF-8: on POSIX, a
// terminal whose locale (LC_ALL, LC_CTYPE or LANG, as the C library reads
// them) has the codeset UTF-8, judged by the name alone where that locale is
// not installed; on Windows, a console whose output code page is UTF-8
// (65001). Nothing of the process's own locale changes: the program's
// number reading and writing stay the same whatever the terminal.
bool IsUtf8Terminal(int descriptor);

// Whether a codeset or a locale's name (zh_CN.UTF-8, C.utf8, en_US.UTF-8@x)
// names UTF-8, in any case, with or without the hyphen.
bool NamesUtf8(std::string_view name);

}  // namespace velmora
