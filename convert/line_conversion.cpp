#include "convert/line_conversion.h"

#include "convert/angle_conversion.h"
#include "convert/utf8_text.h"
#include "text/angle_text.h"
#include "text/number_text.h"

namespace velmora {
namespace {

// A UTF-8 piece larger than this is not kept for the next one: a huge line
// must not hold its size in memory for the rest of the run.
constexpr std::size_t kKeptStorage = std::size_t{1} << 20;

}  // namespace

std::string_view ValueTextOf(std::string_view line, const LineConversion& conversion) {
    switch (conversion.source) {
        case ValueSource::kTrimmedLine:
            return TrimSpacesView(line);
        case ValueSource::kWholeText:
            break;
    }
    return line;
}

void AppendValueText(std::string& out, std::string_view line, const LineConversion& conversion) {
    const double value = TextToNumber(ValueTextOf(line, conversion));
    AppendConvertedAngle(out, value, conversion.from, conversion.to, conversion.places);
}

std::string ValueText(std::string_view line, const LineConversion& conversion) {
    std::string text;
    AppendValueText(text, line, conversion);
    return text;
}

std::size_t MaxValueTextSize(const LineConversion& conversion) {
    return conversion.to == AngleUnit::kDms ? kMaxPackedAngleTextSize : kMaxNumberTextSize;
}

std::string_view Utf8OutputTextOf(std::string_view gbk_piece) {
    if (FirstHighByte(gbk_piece) == gbk_piece.size()) {
        return gbk_piece;
    }
    thread_local std::string storage;
    if (storage.capacity() > kKeptStorage) {
        std::string().swap(storage);
    }
    storage.clear();
    AppendGbkAsUtf8(storage, gbk_piece);
    return storage;
}

bool CutChosenFields(std::string_view line, const LineConversion& conversion,
                     std::span<LineField> fields) {
    if (IsBlankLine(line)) {
        return false;
    }
    FieldCutter cutter(line, conversion.delimiter);
    LineField field;
    std::size_t number = 0;
    auto next = fields.begin();
    for (const std::size_t chosen : conversion.fields) {
        while (number < chosen) {
            if (!cutter.Next(field)) {
                return false;
            }
            ++number;
        }
        *next++ = field;
    }
    return true;
}

void AppendOutputLinesOf(std::string& out, std::string_view gbk_lines, bool starts_text,
                         const LineConversion& conversion) {
    // The value is written in place, not copied from a buffer of its own.
    PutOutputLinesOf(
        out, [&out](std::string_view piece) { out.append(piece); }, gbk_lines, starts_text,
        conversion);
}

}  // namespace velmora
