#include "convert/line_fields.h"

namespace velmora {
namespace {

constexpr char kQuote = '"';
constexpr unsigned char kIdeographicSpaceByte = 0xA1;  // both bytes of 0xA1 0xA1

unsigned char ByteAt(std::string_view text, std::size_t pos) {
    return static_cast<unsigned char>(text[pos]);
}

}  // namespace

std::size_t FieldCutter::BlankSizeAt(std::size_t pos) const {
    const unsigned char byte = ByteAt(line_, pos);
    std::size_t size = 0;
    if (byte == ' ' || byte == '\t') {
        size = 1;
    } else if (byte == kIdeographicSpaceByte && pos + 1 < line_.size() &&
               ByteAt(line_, pos + 1) == kIdeographicSpaceByte) {
        size = 2;
    }
    return size != 0 && line_.substr(pos, size) == delimiter_ ? 0 : size;
}

std::size_t FieldCutter::SkipBlanks(std::size_t pos) const {
    while (pos < line_.size()) {
        const std::size_t blank = BlankSizeAt(pos);
        if (blank == 0) {
            return pos;
        }
        pos += blank;
    }
    return pos;
}

// One pass over the characters from `from` to the next delimiter (or the
// line's end), byte by byte: fields are short, and every byte must be
// looked at to keep the characters apart. A delimiter is one ASCII byte or
// a two-byte character.
FieldCutter::Extent FieldCutter::ScanToDelimiter(std::size_t from) const {
    const std::size_t size = line_.size();
    const bool one_byte = delimiter_.size() == 1;
    const unsigned char first = delimiter_.empty() ? 0 : ByteAt(delimiter_, 0);
    const unsigned char second = one_byte || delimiter_.empty() ? 0 : ByteAt(delimiter_, 1);
    std::size_t last_end = from;
    std::size_t pos = from;
    while (pos < size) {
        const unsigned char byte = ByteAt(line_, pos);
        if (CharacterSizeAt(line_, pos) == 1) {
            if (one_byte && byte == first) {
                break;
            }
            pos += 1;
            if (byte != ' ' && byte != '\t') {
                last_end = pos;
            }
            continue;
        }
        const unsigned char next = ByteAt(line_, pos + 1);
        if (!one_byte && byte == first && next == second) {
            break;
        }
        pos += 2;
        if (byte != kIdeographicSpaceByte || next != kIdeographicSpaceByte) {
            last_end = pos;
        }
    }
    return {pos, last_end};
}

// The position of the quote that closes a quoted text opened just before
// `from`, or npos when the line ends first. A quote is never the second
// byte of a GBK character, so every quote counts.
std::size_t FieldCutter::ClosingQuote(std::size_t from) const {
    for (std::size_t pos = from; pos < line_.size(); pos += CharacterSizeAt(line_, pos)) {
        if (line_[pos] != kQuote) {
            continue;
        }
        if (pos + 1 == line_.size() || line_[pos + 1] != kQuote) {
            return pos;
        }
        ++pos;  // a doubled quote: the loop steps over its second
    }
    return std::string_view::npos;
}

bool FieldCutter::Next(LineField& field) {
    return !done_ && (delimiter_.empty() ? NextRun(field) : NextDelimited(field));
}

bool FieldCutter::NextRun(LineField& field) {
    const std::size_t begin = SkipBlanks(pos_);
    if (begin == line_.size()) {
        done_ = true;
        return false;
    }
    std::size_t end = begin;
    while (end < line_.size() && BlankSizeAt(end) == 0) {
        end += CharacterSizeAt(line_, end);
    }
    field = {begin, end, line_.substr(begin, end - begin)};
    pos_ = end;
    return true;
}

bool FieldCutter::NextDelimited(LineField& field) {
    // The delimiter is no blank, so this stops at the field's end at the
    // latest.
    const std::size_t first = SkipBlanks(pos_);
    std::size_t field_end;
    if (first < line_.size() && line_[first] == kQuote) {
        const std::size_t close = ClosingQuote(first + 1);
        const bool closed = close != std::string_view::npos;
        const std::size_t quoted_end = closed ? close : line_.size();
        const std::size_t replaced_end = closed ? close + 1 : line_.size();
        field = {first, replaced_end, line_.substr(first + 1, quoted_end - first - 1)};
        field_end = ScanToDelimiter(replaced_end).end;
    } else {
        const Extent extent = ScanToDelimiter(first);
        field = {first, extent.last_end, line_.substr(first, extent.last_end - first)};
        field_end = extent.end;
    }
    if (field_end == line_.size()) {
        done_ = true;
    } else {
        pos_ = field_end + delimiter_.size();
    }
    return true;
}

bool IsBlankLine(std::string_view line) {
    return FieldCutter(line, {}).SkipBlanks(0) == line.size();
}

}  // namespace velmora
