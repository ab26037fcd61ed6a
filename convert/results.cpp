/*
 * Turns a file's bytes into the text a batch converts, and one line into radians text;
 * RadiansTextOfLine only wraps the appending form in a fresh string.
 */
#include "convert/results.h"

#include "core/survey_math.h"
#include "text/number_text.h"

namespace velmora {

std::string_view SkipByteOrderMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

std::string_view BatchTextOfFile(std::string_view block) {
    // The mark is looked for in the view BytesToTextView returns, so only a mark at the block's
    // very start is dropped.
    return SkipByteOrderMark(BytesToTextView(block));
}

void AppendRadiansTextOfLine(std::string& out, std::string_view line) {
    AppendNumberText(out, SurveyMath().DmsToRad(TextToNumber(TrimSpacesView(line))));
}

std::string RadiansTextOfLine(std::string_view line) {
    std::string radians;
    AppendRadiansTextOfLine(radians, line);
    return radians;
}

}  // namespace velmora
