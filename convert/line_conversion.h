// What one line of input becomes: the one description that every path from
// input to output takes (the window's single conversion, its batch rows and
// their save, the converter on its reading and worker threads, -a and
// --check), so that a line gives the same bytes wherever it is converted and
// a new unit, number form, line end or encoding is added here and in the
// option parsing alone.
//
// An output line is the line as read, the separator, the value's text and
// the line end, in the output encoding: "123.456789------2.160174089302" and
// CR LF by default, the bytes of the window's results file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Where the number of a line is read from.
enum class ValueSource {
    // The line without its blanks (spaces and ideographic spaces) at either
    // end: a line of a batch file, or an angle given to the converter.
    kTrimmedLine,
    // The text as typed, untrimmed: the main window's input box. The number
    // reader skips leading white space and ignores what follows the number
    // itself, so this reads the same value; it is kept apart because the
    // window has always read its box so.
    kWholeText,
};

// The unit a value is read in.
enum class InputUnit {
    kPackedDms,  // 123.456789 is 123°45′67.89″
};

// The unit a value is written in.
enum class OutputUnit {
    kRadians,
};

// How the value is written.
enum class NumberForm {
    // 13 significant digits, 1.#INF for infinities (NumberToText).
    kThirteenDigits,
};

// The encoding of the output lines. The input is made GBK before it is cut
// into lines, so a GBK line goes out as it is.
enum class OutputEncoding {
    kGbk,
};

inline constexpr std::string_view kCrLf = "\r\n";

struct LineConversion {
    ValueSource source = ValueSource::kTrimmedLine;
    InputUnit from = InputUnit::kPackedDms;
    OutputUnit to = OutputUnit::kRadians;
    NumberForm form = NumberForm::kThirteenDigits;
    // Between the line and its value.
    std::string_view separator = "------";
    // After every output line, the last one too.
    std::string_view line_end = kCrLf;
    OutputEncoding encoding = OutputEncoding::kGbk;
};

// The text of a line that the number is read from.
std::string_view ValueTextOf(std::string_view line, const LineConversion& conversion);

// The value of a line in the output unit.
double ConvertedValue(std::string_view line, const LineConversion& conversion);

// Appends the value's text (the second column of the results list).
void AppendValueText(std::string& out, std::string_view line, const LineConversion& conversion);
std::string ValueText(std::string_view line, const LineConversion& conversion);
// The longest value text the number form writes.
std::size_t MaxValueTextSize(const LineConversion& conversion);

// The one definition of an output line: hands its pieces to put in order
// (the line, the separator, the value's text and the line end), the value's
// text by calling put_value, which may write it straight where it goes. A
// caller may send a huge line straight on instead of copying it.
template <class Put, class PutValue>
void PutOutputLineWith(Put&& put, std::string_view line, PutValue&& put_value,
                       const LineConversion& conversion) {
    // Lines are GBK already (see OutputEncoding).
    put(line);
    put(conversion.separator);
    put_value();
    put(conversion.line_end);
}

// The same with the value's text already made.
template <class Put>
void PutOutputLine(Put&& put, std::string_view line, std::string_view value_text,
                   const LineConversion& conversion) {
    PutOutputLineWith(
        put, line, [&put, value_text] { put(value_text); }, conversion);
}

// Appends one output line of a line and its value's text.
inline void AppendOutputLine(std::string& out, std::string_view line, std::string_view value_text,
                             const LineConversion& conversion) {
    PutOutputLine([&out](std::string_view piece) { out.append(piece); }, line, value_text,
                  conversion);
}

// Converts each line of a GBK text that ends at a line's end (cut as
// SplitLines cuts) and appends its output line to out: the converter's
// worker threads run this on their blocks.
void AppendOutputLinesOf(std::string& out, std::string_view gbk_lines,
                         const LineConversion& conversion);

}  // namespace velmora
