// The text a batch file holds, shared by the window and the converter, so
// that a file gives the same lines in either program.
#pragma once

#include <string_view>

namespace velmora {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A UTF-8 byte-order mark at the very start of a file's text is not part of
// its first line: returns the text behind it (or the text unchanged).
std::string_view SkipByteOrderMark(std::string_view text);

// The text a batch converts, as a view into the file's bytes: up to the
// first NUL, without a UTF-8 byte-order mark in front.
std::string_view BatchTextOfFile(std::string_view block);

}  // namespace velmora
