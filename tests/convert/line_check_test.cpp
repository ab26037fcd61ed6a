#include "convert/line_check.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

using Problems = std::vector<LineProblem>;
using enum LineProblem;

struct LineCase {
    std::string_view line;
    Problems problems;
};

// clang-format off
const LineCase kLines[] = {
    {"123.4559", {}},
    {"  -30.5959  ", {}},
    {"\xA3\xB1\xA3\xB2\xA3\xAE\xA3\xB5", {}},  // full-width 12.5
    {"1.5e2", {}},                              // an exponent is part of the number
    {"12.34599999999", {}},                     // 59.999999999 seconds: under 60
    {"260.46", {}},     // x * 100 is 26045.999999999996: still 46' 00", not 45' 99.99"
    {"-944.06", {}},
    {"", {kEmpty}},
    {"\xA1\xA1  ", {kEmpty}},
    {"abc", {kNoNumber}},
    {"\xB2\xE2\xD5\xBE 1", {kNoNumber}},
    {"-", {kNoNumber}},
    {"123\xA1\xE3" "45", {kIgnoredText}},  // 123°45
    {"123,456789", {kIgnoredText}},
    {"1e", {kIgnoredText}},                 // a marker without digits is not read
    {"1\t", {kIgnoredText}},
    {"30.6", {kMinutesOver59}},
    {"-30.6", {kMinutesOver59}},
    {"12.3460", {kSecondsOver59}},
    {"123.456789", {kSecondsOver59}},       // 67.89 seconds
    {"30.6060", {kMinutesOver59, kSecondsOver59}},
    {"40658.7", {kMinutesOver59}},          // 70 minutes, read as written
    {"30.6abc", {kIgnoredText, kMinutesOver59}},
    {"1e400", {kTooLarge}},
    {"-1e400x", {kIgnoredText, kTooLarge}},
};
// clang-format on

TEST(LineCheckTest, FindsWhatTheConversionReadsOtherwiseThanTyped) {
    LineConversion as_typed;
    as_typed.source = ValueSource::kWholeText;
    for (const LineCase& c : kLines) {
        EXPECT_EQ(ProblemsOfLine(c.line, LineConversion{}), c.problems) << c.line;
        // Blanks around a text read whole are no text after the number.
        EXPECT_EQ(ProblemsOfLine(c.line, as_typed), c.problems) << c.line;
    }
}

struct Seen {
    std::size_t line_number;
    std::string line;
    LineProblem problem;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> Findings(std::string_view text) {
    std::vector<Seen> seen;
    CheckBatchText(text, LineConversion{}, [&](const LineFinding& f) {
        seen.push_back({f.line_number, std::string(f.line), f.problem});
    });
    return seen;
}

TEST(LineCheckTest, NumbersTheLinesAsTheBatchCutsThemAndQuotesThemAsTheFileHoldsThem) {
    // GBK with mixed line ends: the lines quoted as they are.
    EXPECT_EQ(
        Findings("1\r\n\n30.6\r\nabc"),
        (std::vector<Seen>{{2, "", kEmpty}, {3, "30.6", kMinutesOver59}, {4, "abc", kNoNumber}}));
    // UTF-8: read as GBK, quoted in UTF-8; a line ending in a three-byte
    // character does not take the next one.
    EXPECT_EQ(Findings("\xE6\xB5\x8B\r\n1\xC2\xB0\n1\r\r\n"),
              (std::vector<Seen>{{1, "\xE6\xB5\x8B", kNoNumber},
                                 {2, "1\xC2\xB0", kIgnoredText},
                                 {3, "1\r", kIgnoredText}}));
    EXPECT_TRUE(Findings("").empty());
}

}  // namespace
}  // namespace velmora
