/*
 * Checks how one input line becomes one result line: SkipByteOrderMark drops a single leading
 * mark, RadiansTextOfLine trims the angle and writes its radians, and the result line joins angle,
 * separator, radians and CRLF. Every check compares exact bytes.
 */
#include "convert/results.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace velmora {
namespace {

const std::string kBom(kByteOrderMark);
const std::string kIdeographicSpace = "\xA1\xA1";

TEST(SkipByteOrderMarkTest, SkipsOnlyAWholeMarkAtTheStart) {
    EXPECT_EQ(SkipByteOrderMark(kBom + "123\r\n"), "123\r\n");
    EXPECT_EQ(SkipByteOrderMark(kBom), "");
    // Only one mark goes; a second one belongs to the line.
    EXPECT_EQ(SkipByteOrderMark(kBom + kBom + "1"), kBom + "1");
    EXPECT_EQ(SkipByteOrderMark("1" + kBom), "1" + kBom);
    // Only the mark's first two bytes are not a mark, so they stay.
    EXPECT_EQ(SkipByteOrderMark(kBom.substr(0, 2) + "1"), kBom.substr(0, 2) + "1");
    EXPECT_EQ(SkipByteOrderMark(""), "");
}

struct LineCase {
    std::string line;
    std::string radians;
};

// gtest names each failing parameter by its line text instead of dumping the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class RadiansTextOfLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(RadiansTextOfLineTest, TrimsReadsConvertsAndWrites) {
    EXPECT_EQ(RadiansTextOfLine(GetParam().line), GetParam().radians);
    // The "kept" prefix shows that the Append form adds to the string rather than replacing it.
    std::string out = "kept";
    AppendRadiansTextOfLine(out, GetParam().line);
    EXPECT_EQ(out, "kept" + GetParam().radians);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RadiansTextOfLineTest,
    ::testing::Values(LineCase{"123.456789", "2.160174089302"}, LineCase{"30.6", "0.5410520681028"},
                      LineCase{"  123.456789  ", "2.160174089302"},
                      LineCase{kIdeographicSpace + "30.6" + kIdeographicSpace, "0.5410520681028"},
                      LineCase{"\t123.456789", "2.160174089302"}, LineCase{"", "0"},
                      LineCase{"abc", "0"},
                      // Only the file reader skips the mark; inside a line it
                      // makes the line unreadable, as in the window.
                      LineCase{kBom + "123.456789", "0"}, LineCase{"1e400", "1.#INF"}));

TEST(ResultLineTest, JoinsAngleSeparatorRadiansAndCrLf) {
    std::string out;
    AppendResultLine(out, "123.456789", "2.160174089302");
    AppendResultLine(out, "", "0");
    EXPECT_EQ(out, "123.456789------2.160174089302\r\n------0\r\n");
}

TEST(ResultLineTest, PutsEachPieceInOrderSoALargeAngleNeedNotBeCopied) {
    std::vector<std::string> pieces;
    // PutResultLine passes each piece to the callback in order instead of building a string, so
    // the angle text can go straight out.
    PutResultLine([&pieces](std::string_view piece) { pieces.emplace_back(piece); }, " 30.6",
                  RadiansTextOfLine(" 30.6"));
    EXPECT_EQ(pieces, (std::vector<std::string>{" 30.6", "------", "0.5410520681028", "\r\n"}));
}

}  // namespace
}  // namespace velmora
