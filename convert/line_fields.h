// The fields of a line of a table (a field book's export: point, target,
// horizontal angle, vertical angle, distance), for converting some of them
// in place and leaving every other byte of the line as it stands.
//
// The line is the program's GBK text, scanned a character at a time: a lead
// byte 0x81-0xFE and a byte that may follow it (0x40-0xFE but 0x7F) are one
// character, so no byte inside a character is taken for a blank, a
// delimiter or a quote. Any other byte is a character of its own: a stray
// high byte (a Latin-1 letter in a file that is neither UTF-8 nor GBK)
// before a blank, a comma or a quote hides none of them.
//
// Without a delimiter, the fields are the runs of characters other than
// blanks (spaces, tabs and ideographic spaces), as in the columns of a text
// table; blanks at the start of the line begin no field.
//
// With a delimiter (one character: a byte, or a two-byte character), the
// line is cut at each delimiter that stands outside quotes, so n
// delimiters give n + 1 fields, empty ones included. A field whose first
// character other than blanks is a double quote is quoted: the quoted text
// runs to the next lone quote (two quotes in a row stand for one) and may
// hold the delimiter; what follows the closing quote up to the next
// delimiter stays in the field unread; without a closing quote the quoted
// text runs to the line's end. A quote anywhere else is an ordinary byte.
// A line is one record: a quoted field cannot hold a line end.
#pragma once

#include <cstddef>
#include <string_view>

#include "convert/gbk_table.h"

namespace velmora {

// One field of a line: the bytes a converted value takes the place of
// (begin to end, offsets into the line), and the text its number is read
// from.
//  - Without a delimiter: the run itself, both times.
//  - An unquoted field: its text without blanks at either end (begin = end
//    at the end of a field of blanks only, where the value is put).
//  - A quoted field: the quotes and the text between them are replaced;
//    the number is read from that text (its doubled quotes as they stand:
//    a quote ends a number's text either way). The blanks in front and
//    whatever follows the closing quote stay.
struct LineField {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view value_text;
};

// Yields the fields of a line in order. delimiter is empty for runs of
// blanks, else one ASCII byte or a two-byte character; the line and the
// delimiter must outlive the cutter.
class FieldCutter {
  public:
    FieldCutter(std::string_view line, std::string_view delimiter)
        : line_(line), delimiter_(delimiter) {}

    // Stores the next field and returns true, or returns false when the
    // line has no more.
    bool Next(LineField& field);

    // The first character at or after pos that is no blank (the line's
    // size when there is none).
    std::size_t SkipBlanks(std::size_t pos) const;

  private:
    // Where a field ends (at the delimiter or the line's end), and the end
    // of its last character that is no blank.
    struct Extent {
        std::size_t end;
        std::size_t last_end;
    };

    bool NextRun(LineField& field);
    bool NextDelimited(LineField& field);
    // The size of the blank character at pos (a space, a tab or the
    // ideographic space 0xA1 0xA1), or 0 when the character there is no
    // blank. A blank chosen as the delimiter (a tab, say) is a delimiter
    // instead.
    std::size_t BlankSizeAt(std::size_t pos) const;
    Extent ScanToDelimiter(std::size_t from) const;
    std::size_t ClosingQuote(std::size_t from) const;

    std::string_view line_;
    std::string_view delimiter_;
    std::size_t pos_ = 0;
    bool done_ = false;
};

// Whether the line holds nothing but blanks (or nothing at all): such a
// line has no field to convert and goes through as it is.
bool IsBlankLine(std::string_view line);

// The size of the character at pos: 2 where a two-byte GBK code starts,
// else 1.
inline std::size_t CharacterSizeAt(std::string_view text, std::size_t pos) {
    return pos + 1 < text.size() &&
                   gbk_table::IsTwoByteCode(static_cast<unsigned char>(text[pos]),
                                            static_cast<unsigned char>(text[pos + 1]))
               ? 2
               : 1;
}

// Whether a field holds no value at all (nothing, or blanks only, inside
// its quotes or not): such a field is left as it stands, so a table's
// padding rows (",,,,") gain no invented angles.
inline bool HoldsNoValue(const LineField& field) {
    return IsBlankLine(field.value_text);
}

}  // namespace velmora
