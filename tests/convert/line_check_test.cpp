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
    // The exact conversions read a packed angle by its written digits,
    // which give the same findings here.
    LineConversion to_degrees;
    to_degrees.to = AngleUnit::kDeg;
    for (const LineCase& c : kLines) {
        EXPECT_EQ(ProblemsOfValue(c.line, LineConversion{}), c.problems) << c.line;
        // Blanks around a text read whole are no text after the number.
        EXPECT_EQ(ProblemsOfValue(c.line, as_typed), c.problems) << c.line;
        EXPECT_EQ(ProblemsOfValue(c.line, to_degrees), c.problems) << c.line;
        std::vector<LineProblemAt> whole_line;
        for (const LineProblem problem : c.problems) {
            whole_line.push_back({0, problem});
        }
        EXPECT_EQ(ProblemsOfLine(c.line, LineConversion{}), whole_line) << c.line;
    }
}

// Minutes and seconds are packed notation's: radians and degrees may have
// any decimals.
TEST(LineCheckTest, RadiansAndDegreesHaveNoMinutesToCheck) {
    for (const AngleUnit from : {AngleUnit::kRad, AngleUnit::kDeg}) {
        LineConversion conversion;
        conversion.from = from;
        conversion.to = AngleUnit::kDms;
        EXPECT_EQ(ProblemsOfValue("30.6060", conversion), Problems{});
        EXPECT_EQ(ProblemsOfValue("0.5x", conversion), Problems{kIgnoredText});
        EXPECT_EQ(ProblemsOfValue("1e400", conversion), Problems{kTooLarge});
        EXPECT_EQ(ProblemsOfValue("", conversion), Problems{kEmpty});
    }
    // Packed to packed reads the digits as written: 1.00599999999999999 is
    // the double of 1.006, 60 seconds.
    LineConversion normalising;
    normalising.to = AngleUnit::kDms;
    EXPECT_EQ(ProblemsOfValue("1.00599999999999999", normalising), Problems{kSecondsOver59});
    EXPECT_EQ(ProblemsOfValue("1.0059999999999", normalising), Problems{});
    EXPECT_EQ(ProblemsOfValue("1e-300", normalising), Problems{});
    EXPECT_EQ(ProblemsOfValue("99999999999999.6", normalising), Problems{kMinutesOver59});
}

TEST(LineCheckTest, InATableChecksTheChosenFieldsAndTheLinesWithoutThem) {
    LineConversion table;
    table.fields = {2, 4};
    table.delimiter.push_back(',');
    using At = std::vector<LineProblemAt>;
    EXPECT_EQ(ProblemsOfLine("a,1,30.6,2", table), At{});
    EXPECT_EQ(ProblemsOfLine("a,30.6,x,abc", table), (At{{2, kMinutesOver59}, {4, kNoNumber}}));
    EXPECT_EQ(ProblemsOfLine("a,\"1\",x,\"\"", table), (At{{4, kEmptyField}}));
    EXPECT_EQ(ProblemsOfLine(",,,", table), (At{{2, kEmptyField}, {4, kEmptyField}}));
    // A stray byte that begins no GBK character hides no delimiter.
    EXPECT_EQ(ProblemsOfLine("Caf\xE9,30.6,7.1,1", table), (At{{2, kMinutesOver59}}));
    EXPECT_EQ(ProblemsOfLine("a,30.6,x", table), (At{{4, kMissingField}}));
    EXPECT_EQ(ProblemsOfLine("  ", table), At{});
    EXPECT_EQ(ProblemsOfLine("", table), At{});
}

struct Seen {
    std::size_t line_number;
    std::string line;
    LineProblem problem;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> Findings(std::string_view text, const LineConversion& conversion = {}) {
    std::vector<Seen> seen;
    CheckBatchText(text, conversion, [&](const LineFinding& f) {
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

TEST(LineCheckTest, AHeaderLineGoesUnchecked) {
    LineConversion with_header;
    with_header.header = true;
    EXPECT_EQ(Findings("hz\nabc\n", with_header), (std::vector<Seen>{{2, "abc", kNoNumber}}));
}

}  // namespace
}  // namespace velmora
