// What one line of input becomes: the one description that every path from
// input to output takes (the window's single conversion, its batch rows and
// their save, the converter on its reading and worker threads, -a and
// --check), so that a line gives the same bytes wherever it is converted and
// a new unit, number form, layout, line end or encoding is added here and in
// the option parsing alone.
//
// By default an output line is the line as read, the separator, the value's
// text and the line end, in GBK: "123.456789------2.160174089302" and CR LF,
// the bytes of the window's results file. The converter's options choose
// the units, the value alone, the fields of a table converted in place, a
// header line passed through, the line end and UTF-8 output.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/line_fields.h"
#include "convert/utf8_text.h"
#include "core/angle_units.h"
#include "text/lines.h"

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

// What an output line holds besides the line end.
enum class LineLayout {
    // The line and its value's text behind the separator; in a table, the
    // line with its chosen fields converted in place.
    kLineAndValue,
    // The value's text alone; in a table, the converted fields joined by
    // the delimiter (by a space where fields are runs of blanks).
    kValueOnly,
};

// The encoding of the output lines. The input is made GBK before it is cut
// into lines, so a GBK line goes out as it is, and becomes UTF-8 by the
// GBK table (bytes that are no GBK character stay as they are). Values,
// separators and line ends are ASCII, the same in both.
enum class OutputEncoding {
    kGbk,
    kUtf8,
};

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kLf = "\n";
inline constexpr int kDefaultPackedPlaces = 2;

struct LineConversion {
    ValueSource source = ValueSource::kTrimmedLine;
    // What each value is read as and written as. Packed to radians is the
    // window's conversion; every other pair is exact (angle_conversion.h).
    AngleUnit from = AngleUnit::kDms;
    AngleUnit to = AngleUnit::kRad;
    // Decimals of the seconds of a packed value written (0 to 6).
    int places = kDefaultPackedPlaces;
    LineLayout layout = LineLayout::kLineAndValue;
    // The fields converted, numbered from 1, ascending and each once; none
    // for the whole line as one value. A line with fewer fields, or with
    // blanks only, goes through as it is.
    std::vector<std::size_t> fields = {};
    // What separates the fields (line_fields.h): one character, or empty
    // for runs of blanks.
    std::string delimiter = {};
    // Whether the first line of each text goes through as it is (a table's
    // column titles).
    bool header = false;
    // Between the line and its value.
    std::string_view separator = "------";
    // After every output line, the last one too.
    std::string_view line_end = kCrLf;
    OutputEncoding encoding = OutputEncoding::kGbk;

    bool ConvertsFields() const { return !fields.empty(); }
};

// The text of a line that the number is read from.
std::string_view ValueTextOf(std::string_view line, const LineConversion& conversion);

// Appends the value's text of a line, or of a field's value text (the
// second column of the results list).
void AppendValueText(std::string& out, std::string_view line, const LineConversion& conversion);
std::string ValueText(std::string_view line, const LineConversion& conversion);
// The longest value text the output unit is written in.
std::size_t MaxValueTextSize(const LineConversion& conversion);

// The UTF-8 form of a GBK piece in storage of this thread's own, valid
// until the next call on the same thread.
std::string_view Utf8OutputTextOf(std::string_view gbk_piece);

// A piece of a line in the output encoding: the piece itself, or its UTF-8
// form (see Utf8OutputTextOf).
inline std::string_view OutputTextOf(std::string_view gbk_piece, const LineConversion& conversion) {
    return conversion.encoding == OutputEncoding::kGbk ? gbk_piece : Utf8OutputTextOf(gbk_piece);
}

// Cuts the chosen fields of a line of a table into fields, one for each of
// conversion.fields in order, in one pass over the line; false when the
// line is blank or lacks one (it then goes through as it is).
bool CutChosenFields(std::string_view line, const LineConversion& conversion,
                     std::span<LineField> fields);

// Calls use(fields, found) with the chosen fields of a line of a table cut
// into room on the stack (or, for more fields than any table has, on the
// heap), found telling whether the line has them all.
template <class Use>
void WithChosenFields(std::string_view line, const LineConversion& conversion, Use&& use) {
    constexpr std::size_t kOnStack = 8;
    const std::size_t count = conversion.fields.size();
    if (count <= kOnStack) {
        std::array<LineField, kOnStack> room;
        const std::span<LineField> fields(room.data(), count);
        use(std::span<const LineField>(fields), CutChosenFields(line, conversion, fields));
        return;
    }
    std::vector<LineField> room(count);
    use(std::span<const LineField>(room), CutChosenFields(line, conversion, room));
}

// A line that goes through as it is: the line and the line end.
template <class Put>
void PutPassedLine(Put&& put, std::string_view line, const LineConversion& conversion) {
    put(OutputTextOf(line, conversion));
    put(conversion.line_end);
}

// The output line of a line of a table (conversion.fields is not empty)
// with its chosen fields cut. A chosen field that holds no value stays as it
// stands (as values alone: an empty value between the joins).
template <class Put, class PutValue>
void PutFieldsLineWith(Put&& put, std::string_view line, std::span<const LineField> fields,
                       PutValue&& put_value, const LineConversion& conversion) {
    if (conversion.layout == LineLayout::kValueOnly) {
        const std::string_view join =
            conversion.delimiter.empty() ? std::string_view(" ") : conversion.delimiter;
        for (const LineField& field : fields) {
            if (&field != fields.data()) {
                put(OutputTextOf(join, conversion));
            }
            if (!HoldsNoValue(field)) {
                put_value(field.value_text);
            }
        }
    } else {
        std::size_t written_to = 0;  // the line's bytes before this are out
        for (const LineField& field : fields) {
            if (HoldsNoValue(field)) {
                continue;  // its bytes go out with the next piece
            }
            put(OutputTextOf(line.substr(written_to, field.begin - written_to), conversion));
            put_value(field.value_text);
            written_to = field.end;
        }
        put(OutputTextOf(line.substr(written_to), conversion));
    }
    put(conversion.line_end);
}

// The output line of a table's line that lacks a chosen field (or holds
// only blanks): the line as it is, or as values alone an empty line, so
// that every input line still has its output line and no text passes for
// a converted value.
template <class Put>
void PutLineWithoutFields(Put&& put, std::string_view line, const LineConversion& conversion) {
    if (conversion.layout == LineLayout::kValueOnly) {
        put(conversion.line_end);
    } else {
        PutPassedLine(put, line, conversion);
    }
}

// The one definition of an output line: hands its pieces to put in order
// (the line, the separator, the value's text and the line end, or their
// counterparts in a table), the value's text by calling put_value with the
// text to read it from (the line, or a field's value text), which may write
// it straight where the pieces go. A caller may send a huge line straight
// on instead of copying it.
template <class Put, class PutValue>
void PutOutputLineWith(Put&& put, std::string_view line, PutValue&& put_value,
                       const LineConversion& conversion) {
    if (conversion.ConvertsFields()) {
        WithChosenFields(line, conversion, [&](std::span<const LineField> fields, bool found) {
            if (found) {
                PutFieldsLineWith(put, line, fields, put_value, conversion);
            } else {
                PutLineWithoutFields(put, line, conversion);
            }
        });
        return;
    }
    if (conversion.layout == LineLayout::kLineAndValue) {
        put(OutputTextOf(line, conversion));
        put(conversion.separator);
    }
    put_value(line);
    put(conversion.line_end);
}

// The same with the value's text already made (a row of the results list).
template <class Put>
void PutOutputLine(Put&& put, std::string_view line, std::string_view value_text,
                   const LineConversion& conversion) {
    PutOutputLineWith(
        put, line, [&put, value_text](std::string_view) { put(value_text); }, conversion);
}

// Appends one output line of a line and its value's text.
inline void AppendOutputLine(std::string& out, std::string_view line, std::string_view value_text,
                             const LineConversion& conversion) {
    PutOutputLine([&out](std::string_view piece) { out.append(piece); }, line, value_text,
                  conversion);
}

// The output lines of a GBK text that ends at a line's end (cut as
// SplitLines cuts): the pieces go to put and the values are appended to
// out, where put must have appended every piece before (put may pass out
// on and empty it first, and send a huge piece straight on). starts_text
// tells that the text's first line is the first here (the one a header
// option passes through).
template <class Put>
void PutOutputLinesOf(std::string& out, Put&& put, std::string_view gbk_lines, bool starts_text,
                      const LineConversion& conversion) {
    if (conversion.encoding == OutputEncoding::kUtf8 &&
        FirstHighByte(gbk_lines) == gbk_lines.size()) {
        // ASCII is the same bytes in UTF-8, and so is every piece an ASCII
        // text gives (a two-byte delimiter cuts nothing in it): decided once
        // for the text instead of for each piece of each line.
        LineConversion as_it_is = conversion;
        as_it_is.encoding = OutputEncoding::kGbk;
        PutOutputLinesOf(out, put, gbk_lines, starts_text, as_it_is);
        return;
    }
    LineSplitter lines = LineSplitter::Lines(gbk_lines);
    std::string_view line;
    if (starts_text && conversion.header && lines.Next(line)) {
        PutPassedLine(put, line, conversion);
    }
    const auto put_value = [&out, &conversion](std::string_view text) {
        AppendValueText(out, text, conversion);
    };
    while (lines.Next(line)) {
        PutOutputLineWith(put, line, put_value, conversion);
    }
}

// Converts each line of such a text and appends its output line to out:
// the converter's worker threads run this on their blocks.
void AppendOutputLinesOf(std::string& out, std::string_view gbk_lines, bool starts_text,
                         const LineConversion& conversion);

}  // namespace velmora
