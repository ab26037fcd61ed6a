// The batch conversion shared by the window and the converter: the text a
// batch file holds, the radians of one line, and the results line, so that a
// file gives the same rows in the window as lines in the converter's output
// and the same bytes in either program's results file.
#pragma once

#include <string>
#include <string_view>

#include "text/lines.h"

namespace velmora {

inline constexpr std::string_view kResultSeparator = "------";
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A UTF-8 byte-order mark at the very start of a file's text is not part of
// its first line: returns the text behind it (or the text unchanged).
std::string_view SkipByteOrderMark(std::string_view text);

// The text a batch converts, as a view into the file's bytes: up to the
// first NUL, without a UTF-8 byte-order mark in front.
std::string_view BatchTextOfFile(std::string_view block);

// The radians text of one line as read from a file or typed: trimmed, read as
// a packed angle, converted and written.
std::string RadiansTextOfLine(std::string_view line);
void AppendRadiansTextOfLine(std::string& out, std::string_view line);

// The one definition of a results line: the angle as read, "------", the
// radians text and CR LF. Each piece is handed to put in order, so a caller
// may send a huge angle straight on instead of copying it.
template <class Put>
void PutResultLine(Put&& put, std::string_view angle, std::string_view radians) {
    put(angle);
    put(kResultSeparator);
    put(radians);
    put(kLineDelimiter);
}

// Appends one results line to out.
inline void AppendResultLine(std::string& out, std::string_view angle, std::string_view radians) {
    PutResultLine([&out](std::string_view piece) { out.append(piece); }, angle, radians);
}

}  // namespace velmora
