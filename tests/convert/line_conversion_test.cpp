#include "convert/line_conversion.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "convert/batch_text.h"

namespace velmora {
namespace {

const std::string kIdeographicSpace = "\xA1\xA1";

struct LineCase {
    std::string line;
    std::string value;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

LineConversion AsTyped() {
    LineConversion conversion;
    conversion.source = ValueSource::kWholeText;
    return conversion;
}

class ValueTextTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ValueTextTest, TrimsReadsConvertsAndWrites) {
    const LineConversion conversion;
    EXPECT_EQ(ValueText(GetParam().line, conversion), GetParam().value);
    std::string out = "kept";
    AppendValueText(out, GetParam().line, conversion);
    EXPECT_EQ(out, "kept" + GetParam().value);
    EXPECT_LE(GetParam().value.size(), MaxValueTextSize(conversion));
}

// The window reads its box untrimmed: the reader skips the blanks in front
// itself and stops at those behind, so both ways give one value.
TEST_P(ValueTextTest, ReadAsTypedGivesTheSameValue) {
    EXPECT_EQ(ValueText(GetParam().line, AsTyped()), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueTextTest,
    ::testing::Values(LineCase{"123.456789", "2.160174089302"}, LineCase{"30.6", "0.5410520681028"},
                      LineCase{"  123.456789  ", "2.160174089302"},
                      LineCase{kIdeographicSpace + "30.6" + kIdeographicSpace, "0.5410520681028"},
                      // A lone 0xA1 behind the pair begins a character with "3".
                      LineCase{kIdeographicSpace + "\xA1"
                                                   "30.6",
                               "0"},
                      LineCase{"\t123.456789", "2.160174089302"}, LineCase{"", "0"},
                      LineCase{"abc", "0"}, LineCase{"12.59abc \xB0", "0.2266019148215"},
                      // Only the file reader skips the mark; inside a line it
                      // makes the line unreadable, as in the window.
                      LineCase{std::string(kByteOrderMark) + "123.456789", "0"},
                      LineCase{"1e400", "1.#INF"}, LineCase{"-1e400", "-1.#INF"}));

TEST(OutputLineTest, IsTheLineTheSeparatorTheValueAndTheLineEnd) {
    std::string out;
    AppendOutputLine(out, "123.456789", "2.160174089302", LineConversion{});
    AppendOutputLine(out, "", "0", LineConversion{});
    EXPECT_EQ(out, "123.456789------2.160174089302\r\n------0\r\n");
}

TEST(OutputLineTest, PutsEachPieceInOrderSoALargeLineNeedNotBeCopied) {
    const LineConversion conversion;
    std::vector<std::string> pieces;
    PutOutputLine([&pieces](std::string_view piece) { pieces.emplace_back(piece); }, " 30.6",
                  ValueText(" 30.6", conversion), conversion);
    EXPECT_EQ(pieces, (std::vector<std::string>{" 30.6", "------", "0.5410520681028", "\r\n"}));
}

// A block of lines as the converter's workers convert it, with the line
// ends of the description rather than those of the input.
TEST(OutputLinesOfTest, ConvertsEveryLineOfABlockAsDescribed) {
    std::string out = "kept|";
    AppendOutputLinesOf(out, "1\r\n\n 30.6\r2\r\n180", LineConversion{});
    EXPECT_EQ(out,
              "kept|1------0.01745329251944\r\n------0\r\n 30.6\r2------0.5410520681028\r\n"
              "180------3.1415926535\r\n");

    LineConversion lf_and_tab;
    lf_and_tab.separator = "\t";
    lf_and_tab.line_end = "\n";
    out.clear();
    AppendOutputLinesOf(out, "1\r\n\n", lf_and_tab);
    EXPECT_EQ(out, "1\t0.01745329251944\n\t0\n");
}

}  // namespace
}  // namespace velmora
