// The check of a batch file: which lines do not hold exactly one angle in
// the input unit (or, in a table, which chosen fields do not, and which
// lines lack one), and why. It reads each line exactly as the conversion
// does (the file's text made GBK, cut by SplitLines, the value's text taken
// as the conversion takes it, read by TextToNumber), so a finding is always
// about the value the conversion gives; the conversion itself stays as
// lenient as it is. Minutes and seconds concern packed input alone: a value
// in radians or degrees is any number.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "convert/line_conversion.h"

namespace velmora {

enum class LineProblem {
    kEmpty,          // nothing but spaces: read as 0
    kNoNumber,       // no number at the start: read as 0
    kIgnoredText,    // text after the number, which the reader ignores
    kMinutesOver59,  // 30.6 is 30 degrees 60 minutes, taken as 31 degrees
    kSecondsOver59,  // 30.0060 is 60 seconds, taken as 1 minute
    kTooLarge,       // beyond the largest double: read as infinity
    kMissingField,   // a table's line without a chosen field: passed through
    kEmptyField,     // a table's chosen field that holds no value: left as it is
};

// A problem and the field it concerns: 0 for the whole line, else the
// field's number in a table.
struct LineProblemAt {
    std::size_t field;
    LineProblem problem;
    bool operator==(const LineProblemAt&) const = default;
};

// The problems of one value text as conversion reads it, in the order
// above; none for one angle in the input unit.
std::vector<LineProblem> ProblemsOfValue(std::string_view text, const LineConversion& conversion);

// The problems of one line of GBK text as conversion reads it: those of its
// value, or in a table those of each chosen field in order, or the first
// chosen field it lacks; none for a blank line of a table.
std::vector<LineProblemAt> ProblemsOfLine(std::string_view line, const LineConversion& conversion);

// The explanation of a problem, as the check prints it.
std::string_view ProblemText(LineProblem problem);

struct LineFinding {
    std::size_t line_number;  // from 1
    // The line as the file holds it (UTF-8 lines as UTF-8), for quoting.
    std::string_view line;
    LineProblem problem;
    std::size_t field;  // 0 for the whole line
};

// Calls report for each problem of each line of a part of a text that
// starts at a line's start, numbering its lines from first_line_number;
// from_utf8 tells that it is valid UTF-8 of a text read as UTF-8. The
// text's first line (number 1) goes unchecked when conversion passes it
// through as a header. Returns the number of lines.
std::size_t CheckLinesOfPart(std::string_view part, bool from_utf8, std::size_t first_line_number,
                             const LineConversion& conversion,
                             const std::function<void(const LineFinding&)>& report);

// Calls report for each problem of each line of a file's text (after the
// byte-order-mark and NUL rule, as BatchTextOfFile gives it), in order.
void CheckBatchText(std::string_view text, const LineConversion& conversion,
                    const std::function<void(const LineFinding&)>& report);

}  // namespace velmora
