/*
 * Checks how a line of angle text becomes its value text and its output line under a
 * LineConversion. ValueText trims, reads and converts one line. AppendValueText and the
 * output-line functions write that value behind the line and a separator. AppendOutputLinesOf runs
 * the same steps over a whole block, shaped by the conversion's fields, delimiter, layout, header,
 * encoding and line end. The default conversion is the window's: packed degrees to radians, with
 * "------" and CR LF, as the expected strings show.
 */
#include "convert/line_conversion.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "convert/batch_text.h"

namespace velmora {
namespace {

// A two-byte GBK blank. The cases below show trimming drops it on both sides like an ASCII blank,
// so 30.6 between two of them still reads 0.5410520681028.
const std::string kIdeographicSpace = "\xA1\xA1";

struct LineCase {
    std::string line;
    std::string value;
};

// Lets gtest print a failing parameter as its line in quotes, so each case is named by its input.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

// Reads the line whole and untrimmed, as the window reads its box; the second test expects every
// case to give the same value this way.
LineConversion AsTyped() {
    LineConversion conversion;
    conversion.source = ValueSource::kWholeText;
    return conversion;
}

class ValueTextTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ValueTextTest, TrimsReadsConvertsAndWrites) {
    const LineConversion conversion;
    EXPECT_EQ(ValueText(GetParam().line, conversion), GetParam().value);
    // Starting from "kept" shows that AppendValueText writes after what the string already holds
    // and leaves that prefix alone.
    std::string out = "kept";
    AppendValueText(out, GetParam().line, conversion);
    EXPECT_EQ(out, "kept" + GetParam().value);
    // MaxValueTextSize must bound every value the conversion can write, empty and unreadable lines
    // included.
    EXPECT_LE(GetParam().value.size(), MaxValueTextSize(conversion));
}

// The window reads its box untrimmed: the reader skips the blanks in front
// itself and stops at those behind, so both ways give one value.
TEST_P(ValueTextTest, ReadAsTypedGivesTheSameValue) {
    EXPECT_EQ(ValueText(GetParam().line, AsTyped()), GetParam().value);
}

// The empty line, lines with no readable number and a line with the mark in front all give "0". A
// value too large for a double writes "1.#INF" with its sign.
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
    // An empty line still gets the separator and "0", so it keeps its own output line.
    AppendOutputLine(out, "123.456789", "2.160174089302", LineConversion{});
    AppendOutputLine(out, "", "0", LineConversion{});
    EXPECT_EQ(out, "123.456789------2.160174089302\r\n------0\r\n");
}

TEST(OutputLineTest, PutsEachPieceInOrderSoALargeLineNeedNotBeCopied) {
    const LineConversion conversion;
    std::vector<std::string> pieces;
    // The value is worked out first; the callback then receives the line, the separator, the value
    // and the line end as four separate pieces.
    PutOutputLine([&pieces](std::string_view piece) { pieces.emplace_back(piece); }, " 30.6",
                  ValueText(" 30.6", conversion), conversion);
    EXPECT_EQ(pieces, (std::vector<std::string>{" 30.6", "------", "0.5410520681028", "\r\n"}));
}

// A block of lines as the converter's workers convert it, with the line
// ends of the description rather than those of the input.
TEST(OutputLinesOfTest, ConvertsEveryLineOfABlockAsDescribed) {
    std::string out = "kept|";
    // The true says the block holds the text's first line. A lone CR inside " 30.6\r2" ends no
    // line, so that line keeps its CR and is read as 30.6. The last line has no end of its own and
    // is given CR LF like the rest.
    AppendOutputLinesOf(out, "1\r\n\n 30.6\r2\r\n180", true, LineConversion{});
    EXPECT_EQ(out,
              "kept|1------0.01745329251944\r\n------0\r\n 30.6\r2------0.5410520681028\r\n"
              "180------3.1415926535\r\n");

    // The separator and the line end come from the conversion, not from the input, so CR LF in
    // becomes LF out here.
    LineConversion lf_and_tab;
    lf_and_tab.separator = "\t";
    lf_and_tab.line_end = "\n";
    out.clear();
    AppendOutputLinesOf(out, "1\r\n\n", true, lf_and_tab);
    EXPECT_EQ(out, "1\t0.01745329251944\n\t0\n");
}

struct UnitCase {
    AngleUnit from;
    AngleUnit to;
    int places;
    std::string_view line;
    std::string_view value;
};

// Every pair of units through a line's value text: the exact engine behind
// the window's reading of the line (trimmed, full-width digits, text after
// the number ignored).
TEST(ValueTextTest, ConvertsBetweenTheUnitsChosen) {
    using enum AngleUnit;
    // places sets the digits after the point in packed output. 2.160174089302 radians gives
    // 123.460789 at 2, 123.4607890 at 3 and 123.4608 at 0: four digits for minutes and seconds,
    // plus places.
    const UnitCase cases[] = {
        {kDms, kRad, 2, " 123.456789 ", "2.160174089302"},  // the window's conversion
        {kRad, kDms, 2, "2.160174089302", "123.460789"},
        {kRad, kDms, 3, "2.160174089302", "123.4607890"},
        {kRad, kDms, 0, "-2.160174089302", "-123.4608"},
        {kDms, kDeg, 2, "123.456789", "123.7688583333"},
        {kDms, kDms, 2, "123.456789", "123.460789"},  // a field book normalised
        {kDms, kDms, 2, "30.6", "31.000000"},         // 60 minutes carried
        {kDms, kDeg, 2, "12.59", "12.98333333333"},   // 12 deg 59', as written
        {kDeg, kRad, 2, "180", "3.1415926535"},
        {kRad, kDeg, 2, "3.1415926535", "180"},
        {kDeg, kDms, 2, "\xA3\xB1\xA3\xB2\xA3\xAE\xA3\xB5", "12.300000"},  // full-width 12.5
        {kDeg, kDms, 2, "-0.000000001", "0.000000"},     // rounds to zero: no sign
        {kDeg, kDms, 2, "0.0166666666666", "0.010000"},  // 59.99999...": the next minute
        {kRad, kDms, 2, "1e400", "1.#INF"},
        {kDeg, kRad, 2, "-1e400 deg", "-1.#INF"},
        {kRad, kDeg, 2, "abc", "0"},
        {kRad, kDms, 2, "", "0.000000"},
    };
    for (const UnitCase& c : cases) {
        LineConversion conversion;
        conversion.from = c.from;
        conversion.to = c.to;
        conversion.places = c.places;
        EXPECT_EQ(ValueText(c.line, conversion), c.value) << c.line;
        // The size bound is checked for each conversion, since units and places change how long a
        // value can be.
        EXPECT_LE(c.value.size(), MaxValueTextSize(conversion));
    }
    // The largest angle: the largest double's radians, 311 digits of whole
    // degrees.
    LineConversion to_packed;
    to_packed.from = kRad;
    to_packed.to = kDms;
    to_packed.places = kMaxPackedPlaces;
    // 1.7976931348623157e308 radians times 180/pi is about 1.03e310 degrees, a 311-digit whole
    // part. The sum counts the sign, those digits, the point and the fraction's digits.
    const std::string largest = ValueText("-1.7976931348623157e308", to_packed);
    EXPECT_EQ(largest.size(), 1 + 311 + 1 + 4 + 6u);
    EXPECT_LE(largest.size(), MaxValueTextSize(to_packed));
}

// What the lines of a block become under each shape of the output, with
// the text's first line in the block.
struct ShapeCase {
    const char* what;
    LineConversion conversion;
    std::string_view block;
    std::string_view output;
};

// Builds a table conversion with LF line ends. Fields are counted from 1, so {2, 4} on "a 1 b 2"
// picks 1 and 2, and an empty delimiter splits on blanks.
LineConversion Shaped(std::vector<std::size_t> fields, std::string delimiter = {},
                      LineLayout layout = LineLayout::kLineAndValue, bool header = false) {
    LineConversion conversion;
    conversion.fields = std::move(fields);
    conversion.delimiter = std::move(delimiter);
    conversion.layout = layout;
    conversion.header = header;
    conversion.line_end = kLf;
    return conversion;
}

// Same conversion with UTF-8 output. The cases show GBK text in a line rewritten as UTF-8, while
// bytes that form no GBK character are kept as they are.
LineConversion InUtf8(LineConversion conversion) {
    conversion.encoding = OutputEncoding::kUtf8;
    return conversion;
}

// Writes each value alone, without the line and separator in front.
LineConversion ValuesOnly() {
    LineConversion conversion;
    conversion.layout = LineLayout::kValueOnly;
    return conversion;
}

// Takes the text's first line as a header that passes through unconverted.
LineConversion WithHeader() {
    LineConversion conversion;
    conversion.header = true;
    return conversion;
}

// clang-format off
const ShapeCase kShapes[] = {
    {"values alone", ValuesOnly(), "1\r\n30.6 x\n\n", "0.01745329251944\r\n0.5410520681028\r\n0\r\n"},
    {"header passed through", WithHeader(), "hz\r\n1\r\n", "hz\r\n1------0.01745329251944\r\n"},
    {"UTF-8 output", InUtf8(LineConversion{}), "1 \xCB\xAE\xC6\xBD\r\n",  // 水平 in GBK
     "1 \xE6\xB0\xB4\xE5\xB9\xB3------0.01745329251944\r\n"},
    {"UTF-8 keeps what is no GBK character", InUtf8(LineConversion{}), "\x80\x41 1\xFF\n",
     "\x80\x41 1\xFF------0\r\n"},
    {"blank-separated fields in place", Shaped({3, 4}),
     "P1  T2\t123.4559 90 12.3\nP2 T3 30.6\xA1\xA1" "1.5\n",
     "P1  T2\t2.160130989362 1.57079632675 12.3\nP2 T3 0.5410520681028\xA1\xA1" "0.03199770260555\n"},
    {"fields: fewer, blank and empty lines go through", Shaped({2}),
     "P1\n  \t\n\n\xA1\xA1\nP2 1 x\n",
     "P1\n  \t\n\n\xA1\xA1\nP2 0.01745329251944 x\n"},
    {"an ideographic space inside a character is no blank", Shaped({2}),
     "\xB0\xA1\xA1\xB0 1\n", "\xB0\xA1\xA1\xB0 0.01745329251944\n"},
    {"CSV: quotes hold the delimiter, values unquoted", Shaped({2, 3}, ","),
     "\"P,1\",\"12.5\", 1 ,x\n\"a\"\"b\",1,\n",
     "\"P,1\",0.2239839203194, 0.01745329251944 ,x\n\"a\"\"b\",0.01745329251944,\n"},
    {"CSV: text after the closing quote stays", Shaped({1}, ","), "\"1\"x,2\n",
     "0.01745329251944x,2\n"},
    {"CSV: an unclosed quote runs to the line's end", Shaped({1, 2}, ","), "\"1,2\n",
     "\"1,2\n"},
    {"CSV: fewer fields, and empty ones stay empty", Shaped({2, 3}, ","),
     "1,2\n,,\n, \"\" ,1\n", "1,2\n,,\n, \"\" ,0.01745329251944\n"},
    {"a stray high byte hides no quote, delimiter or blank", Shaped({2}, ","),
     "\"\xB0\",1\nCaf\xE9,1\n", "\"\xB0\",0.01745329251944\nCaf\xE9,0.01745329251944\n"},
    {"a stray high byte between blanks", Shaped({2}), "Caf\xE9 1 2\n\xFF\x7F 1\n",
     "Caf\xE9 0.01745329251944 2\n\xFF\x7F 0.01745329251944\n"},
    {"tab-separated, a tab is no blank then", Shaped({2}, "\t"), "a\t 2 \t1\na\t\t1\n",
     "a\t 0.03490658503889 \t1\na\t\t1\n"},
    {"a two-byte delimiter", Shaped({2}, "\xA3\xBB"), "1\xA3\xBB" "2\xA3\xBB" "3\n",  // ；
     "1\xA3\xBB" "0.03490658503889\xA3\xBB" "3\n"},
    {"a delimiter byte inside a character is none", Shaped({2}, "|"), "\xB0|1|2\n",
     "\xB0|1|0.03490658503889\n"},
    {"fields as values alone, joined; a line without them is empty",
     Shaped({2, 4}, {}, LineLayout::kValueOnly), "a 1 b 2\nshort\n\n",
     "0.01745329251944 0.03490658503889\n\n\n"},
    {"CSV values joined by the delimiter, an empty one empty",
     Shaped({1, 2}, ";", LineLayout::kValueOnly), "1;2\n;2\n",
     "0.01745329251944;0.03490658503889\n;0.03490658503889\n"},
    {"a table's header", Shaped({1}, ",", LineLayout::kLineAndValue, true), "hz,v\n1,2\n",
     "hz,v\n0.01745329251944,2\n"},
    {"a table in UTF-8", InUtf8(Shaped({2})), "\xCB\xAE\xC6\xBD 1 \xCB\xAE\n",
     "\xE6\xB0\xB4\xE5\xB9\xB3 0.01745329251944 \xE6\xB0\xB4\n"},
};
// clang-format on

TEST(OutputLinesOfTest, ShapesTheLinesAsDescribed) {
    // Every block is passed as holding the text's first line, so the header cases see their
    // header.
    for (const ShapeCase& c : kShapes) {
        std::string out;
        AppendOutputLinesOf(out, c.block, true, c.conversion);
        EXPECT_EQ(out, c.output) << c.what;
    }
}

TEST(OutputLinesOfTest, OnlyTheTextsFirstLineIsAHeader) {
    std::string out;
    // false says this block does not start the text, so even with header set its first line is
    // converted.
    AppendOutputLinesOf(out, "1\n", false, WithHeader());
    EXPECT_EQ(out, "1------0.01745329251944\r\n");
}

}  // namespace
}  // namespace velmora
