#include "convert/line_conversion.h"

#include "core/survey_math.h"
#include "text/lines.h"
#include "text/number_text.h"

namespace velmora {
namespace {

// Every input unit goes through radians, so that each new unit is one case
// here and one in InOutputUnit, not one for every pair.
double InRadians(double value, InputUnit from) {
    switch (from) {
        case InputUnit::kPackedDms:
            return SurveyMath().DmsToRad(value);
    }
    return value;
}

double InOutputUnit(double radians, OutputUnit to) {
    switch (to) {
        case OutputUnit::kRadians:
            return radians;
    }
    return radians;
}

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

double ConvertedValue(std::string_view line, const LineConversion& conversion) {
    const double value = TextToNumber(ValueTextOf(line, conversion));
    return InOutputUnit(InRadians(value, conversion.from), conversion.to);
}

void AppendValueText(std::string& out, std::string_view line, const LineConversion& conversion) {
    const double value = ConvertedValue(line, conversion);
    switch (conversion.form) {
        case NumberForm::kThirteenDigits:
            AppendNumberText(out, value);
            break;
    }
}

std::string ValueText(std::string_view line, const LineConversion& conversion) {
    std::string text;
    AppendValueText(text, line, conversion);
    return text;
}

std::size_t MaxValueTextSize(const LineConversion& conversion) {
    switch (conversion.form) {
        case NumberForm::kThirteenDigits:
            break;
    }
    return kMaxNumberTextSize;
}

void AppendOutputLinesOf(std::string& out, std::string_view gbk_lines,
                         const LineConversion& conversion) {
    LineSplitter lines = LineSplitter::Lines(gbk_lines);
    std::string_view line;
    const auto append = [&out](std::string_view piece) { out.append(piece); };
    while (lines.Next(line)) {
        // The value is written in place, not copied from a buffer of its own.
        PutOutputLineWith(
            append, line, [&] { AppendValueText(out, line, conversion); }, conversion);
    }
}

}  // namespace velmora
