#include "convert/line_check.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "convert/line_fields.h"
#include "convert/utf8_text.h"
#include "core/angle_units.h"
#include "core/survey_math.h"
#include "text/lines.h"
#include "text/number_extent.h"
#include "text/number_text.h"

namespace velmora {
namespace {

// Whether the minutes or the seconds of a packed magnitude reach 60, as the
// conversion reads them: minutes are the two digits behind the point, seconds
// the fraction of x * 100, times 100.
void AddSixtyProblems(double magnitude, std::vector<LineProblem>& problems) {
    const PackedReading reading = ReadPackedMagnitude(magnitude);
    if (reading.minutes >= SurveyMath::kSixty) {
        problems.push_back(LineProblem::kMinutesOver59);
    }
    // x * 100 is rounded to a double, so the seconds may fall a few units of
    // its last place (times 100) short of the typed 60: allow four of them.
    const double shifted = magnitude * SurveyMath::kHundred;
    const double slack =
        4 * SurveyMath::kHundred * shifted * std::numeric_limits<double>::epsilon();
    if (reading.seconds + slack >= SurveyMath::kSixty) {
        problems.push_back(LineProblem::kSecondsOver59);
    }
}

// The same for the exact conversions, which read a packed angle by the
// digits of its shortest decimal (core/angle_units.h): the minutes are its
// first two decimals and the whole seconds the next two, so the finding is
// about those very digits.
void AddWrittenSixtyProblems(double magnitude, std::vector<LineProblem>& problems) {
    const WrittenMinutesAndSeconds written = WrittenMinutesAndSecondsOf(magnitude);
    constexpr std::uint64_t kSixty = 60;
    if (written.minutes >= kSixty) {
        problems.push_back(LineProblem::kMinutesOver59);
    }
    if (written.whole_seconds >= kSixty) {
        problems.push_back(LineProblem::kSecondsOver59);
    }
}

// The first chosen field that a line of a table lacks.
std::size_t FirstMissingField(std::string_view line, const LineConversion& conversion) {
    FieldCutter cutter(line, conversion.delimiter);
    LineField field;
    std::size_t count = 0;
    while (cutter.Next(field)) {
        ++count;
    }
    for (const std::size_t chosen : conversion.fields) {
        if (chosen > count) {
            return chosen;
        }
    }
    return 0;
}

// The source lines of a text that is valid UTF-8: there every byte below
// 0x80 is a character of its own, so each LF ends a line (with a CR before
// it), exactly where SplitLines cuts the converted GBK text, whose ASCII
// bytes are the source's and whose two-byte characters hold no CR or LF.
class Utf8SourceLines {
  public:
    explicit Utf8SourceLines(std::string_view text) : text_(text) {}

    std::string_view Next() {
        const void* found = std::memchr(text_.data() + start_, '\n', text_.size() - start_);
        const std::size_t end =
            found == nullptr ? text_.size() : static_cast<const char*>(found) - text_.data();
        std::string_view line = text_.substr(start_, end - start_);
        if (found != nullptr && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        start_ = std::min(end + 1, text_.size());
        return line;
    }

  private:
    std::string_view text_;
    std::size_t start_ = 0;
};

}  // namespace

std::vector<LineProblem> ProblemsOfValue(std::string_view text, const LineConversion& conversion) {
    // A value text read whole still has its blanks; they are not the text
    // after the number that the reader ignores.
    const std::string_view trimmed = TrimSpacesView(ValueTextOf(text, conversion));
    if (trimmed.empty()) {
        return {LineProblem::kEmpty};
    }
    const std::size_t number_size = NumberTextSize(trimmed);
    if (number_size == 0) {
        return {LineProblem::kNoNumber};
    }
    std::vector<LineProblem> problems;
    if (number_size < trimmed.size()) {
        problems.push_back(LineProblem::kIgnoredText);
    }
    const double value = TextToNumber(trimmed);
    if (std::isinf(value)) {
        problems.push_back(LineProblem::kTooLarge);
    } else if (conversion.from == AngleUnit::kDms && conversion.to == AngleUnit::kRad) {
        AddSixtyProblems(std::fabs(value), problems);
    } else if (conversion.from == AngleUnit::kDms) {
        AddWrittenSixtyProblems(value, problems);
    }
    return problems;
}

std::vector<LineProblemAt> ProblemsOfLine(std::string_view line, const LineConversion& conversion) {
    std::vector<LineProblemAt> problems;
    if (!conversion.ConvertsFields()) {
        for (const LineProblem problem : ProblemsOfValue(line, conversion)) {
            problems.push_back({0, problem});
        }
        return problems;
    }
    WithChosenFields(line, conversion, [&](std::span<const LineField> fields, bool found) {
        if (!found) {
            // The line goes through unconverted: its other fields are no
            // finding of their own.
            if (!IsBlankLine(line)) {
                problems.push_back(
                    {FirstMissingField(line, conversion), LineProblem::kMissingField});
            }
            return;
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (HoldsNoValue(fields[i])) {
                problems.push_back({conversion.fields[i], LineProblem::kEmptyField});
                continue;
            }
            for (const LineProblem problem : ProblemsOfValue(fields[i].value_text, conversion)) {
                problems.push_back({conversion.fields[i], problem});
            }
        }
    });
    return problems;
}

std::string_view ProblemText(LineProblem problem) {
    switch (problem) {
        case LineProblem::kEmpty:
            return "empty line, read as 0";
        case LineProblem::kNoNumber:
            return "no number, read as 0";
        case LineProblem::kIgnoredText:
            return "text after the number is ignored";
        case LineProblem::kMinutesOver59:
            return "minutes of 60 or more, carried into the degrees";
        case LineProblem::kSecondsOver59:
            return "seconds of 60 or more, carried into the minutes";
        case LineProblem::kTooLarge:
            return "value too large, read as infinity";
        case LineProblem::kMissingField:
            return "no such field, the line is passed through unchanged";
        case LineProblem::kEmptyField:
            return "empty field, left as it is";
    }
    return "";
}

std::size_t CheckLinesOfPart(std::string_view part, bool from_utf8, std::size_t first_line_number,
                             const LineConversion& conversion,
                             const std::function<void(const LineFinding&)>& report) {
    std::string converted;
    if (from_utf8) {
        AppendUtf8AsGbk(converted, part);
    }
    const std::string_view gbk = from_utf8 ? std::string_view(converted) : part;
    Utf8SourceLines source(part);
    LineSplitter lines = LineSplitter::Lines(gbk);
    std::string_view line;
    std::size_t count = 0;
    for (; lines.Next(line); ++count) {
        const std::string_view quoted = from_utf8 ? source.Next() : line;
        const std::size_t number = first_line_number + count;
        if (number == 1 && conversion.header) {
            continue;
        }
        for (const LineProblemAt& at : ProblemsOfLine(line, conversion)) {
            report({number, quoted, at.problem, at.field});
        }
    }
    return count;
}

void CheckBatchText(std::string_view text, const LineConversion& conversion,
                    const std::function<void(const LineFinding&)>& report) {
    CheckLinesOfPart(text, IsUtf8WithHighByte(text), 1, conversion, report);
}

}  // namespace velmora
