#include "convert/line_fields.h"

namespace velmora {
namespace {

constexpr char kQuote = '"';

// The size of the blank character at pos (a space, a tab or the ideographic
// space 0xA1 0xA1), or 0 when the character there is no blank. A blank
// chosen as the delimiter (a tab, say) is a delimiter instead.
std::size_t BlankSizeAt(std::string_view text, std::size_t pos, std::string_view delimiter) {
    const char byte = text[pos];
    std::size_t size = 0;
    if (byte == ' ' || byte == '\t') {
        size = 1;
    } else if (text.substr(pos, 2) == "\xA1\xA1") {
        size = 2;
    }
    return size != 0 && text.substr(pos, size) == delimiter ? 0 : size;
}

// The first character at or after pos that is no blank (the text's size
// when there is none).
std::size_t SkipBlanks(std::string_view text, std::size_t pos, std::string_view delimiter) {
    while (pos < text.size()) {
        const std::size_t blank = BlankSizeAt(text, pos, delimiter);
        if (blank == 0) {
            return pos;
        }
        pos += blank;
    }
    return pos;
}

// The end of the text from `from` to `end` without its blanks at the end:
// the end of its last character that is no blank (from when there is none).
std::size_t EndWithoutBlanks(std::string_view text, std::size_t from, std::size_t end,
                             std::string_view delimiter) {
    std::size_t last_end = from;
    for (std::size_t pos = from; pos < end;) {
        const std::size_t blank = BlankSizeAt(text, pos, delimiter);
        if (blank != 0) {
            pos += blank;
            continue;
        }
        pos += CharacterSizeAt(text, pos);
        last_end = pos;
    }
    return last_end;
}

// The position of the quote that closes a quoted text opened just before
// `from`, or npos when the line ends first. Quotes are ASCII and no byte of
// a two-byte character is one, so characters need not be told apart here.
std::size_t ClosingQuote(std::string_view text, std::size_t from) {
    for (std::size_t pos = text.find(kQuote, from); pos != std::string_view::npos;
         pos = text.find(kQuote, pos + 2)) {
        if (pos + 1 == text.size() || text[pos + 1] != kQuote) {
            return pos;
        }
    }
    return std::string_view::npos;
}

}  // namespace

bool FieldCutter::Next(LineField& field) {
    return !done_ && (delimiter_.empty() ? NextRun(field) : NextDelimited(field));
}

bool FieldCutter::NextRun(LineField& field) {
    const std::size_t begin = SkipBlanks(line_, pos_, {});
    if (begin == line_.size()) {
        done_ = true;
        return false;
    }
    std::size_t end = begin;
    while (end < line_.size() && BlankSizeAt(line_, end, {}) == 0) {
        end += CharacterSizeAt(line_, end);
    }
    field = {begin, end, line_.substr(begin, end - begin)};
    pos_ = end;
    return true;
}

std::size_t FieldCutter::DelimiterAtOrAfter(std::size_t from) const {
    const char first = delimiter_[0];
    for (std::size_t pos = from; pos < line_.size();) {
        const std::size_t size = CharacterSizeAt(line_, pos);
        if (line_[pos] == first && size == delimiter_.size() &&
            line_.substr(pos, size) == delimiter_) {
            return pos;
        }
        pos += size;
    }
    return line_.size();
}

bool FieldCutter::NextDelimited(LineField& field) {
    const std::size_t start = pos_;
    // The delimiter is no blank, so this stops at the field's end at the
    // latest.
    const std::size_t first = SkipBlanks(line_, start, delimiter_);
    std::size_t field_end;
    if (first < line_.size() && line_[first] == kQuote) {
        const std::size_t close = ClosingQuote(line_, first + 1);
        const bool closed = close != std::string_view::npos;
        const std::size_t quoted_end = closed ? close : line_.size();
        const std::size_t replaced_end = closed ? close + 1 : line_.size();
        field = {first, replaced_end, line_.substr(first + 1, quoted_end - first - 1)};
        field_end = DelimiterAtOrAfter(replaced_end);
    } else {
        field_end = DelimiterAtOrAfter(start);
        const std::size_t end = EndWithoutBlanks(line_, first, field_end, delimiter_);
        field = {first, end, line_.substr(first, end - first)};
    }
    if (field_end == line_.size()) {
        done_ = true;
    } else {
        pos_ = field_end + delimiter_.size();
    }
    return true;
}

bool IsBlankLine(std::string_view line) {
    return SkipBlanks(line, 0, {}) == line.size();
}

}  // namespace velmora
