/*
 * Tests the byte-level splitting and cleaning functions of text/lines.h. Inputs and expected
 * results are written as items that Bytes turns into raw bytes, so tables can hold CR, LF, NUL and
 * high bytes. SplitText and the streaming LineSplitter are checked against one table, and
 * SplitLines against CR LF and lone LF line ends. Each scan is checked again behind padding that
 * moves the interesting bytes across word boundaries. In the tables, a high byte such as 0xB0 or
 * 0xFF takes the byte after it as part of one character, so a delimiter that starts in that second
 * place is not matched.
 */
#include "text/lines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// The tables write bytes as blank-separated items: CR, LF, TAB, SP and NUL
// stand for those bytes, 0xNN for one byte, anything else for its characters.
std::string Bytes(std::string_view items) {
    // Items are split at single spaces, and an empty item from two spaces in a row adds nothing.
    // Only a four-character item that starts with 0x is read as hex, so 0xB0 gives one byte and
    // longer words are copied as written.
    std::string bytes;
    std::size_t pos = 0;
    while (pos < items.size()) {
        std::size_t end = items.find(' ', pos);
        if (end == std::string_view::npos) {
            end = items.size();
        }
        const std::string_view item = items.substr(pos, end - pos);
        if (item == "CR") {
            bytes += '\r';
        } else if (item == "LF") {
            bytes += '\n';
        } else if (item == "TAB") {
            bytes += '\t';
        } else if (item == "SP") {
            bytes += ' ';
        } else if (item == "NUL") {
            bytes += '\0';
        } else if (item.size() == 4 && item.starts_with("0x")) {
            bytes += static_cast<char>(std::stoi(std::string(item.substr(2)), nullptr, 16));
        } else {
            bytes += item;
        }
        // Steps past the space; after the last item pos passes the end and the loop stops.
        pos = end + 1;
    }
    return bytes;
}

// Copies the streaming splitter's views into strings so its result can be compared with
// SplitText's.
Lines SplitWithSplitter(std::string_view text, std::string_view delimiter) {
    Lines pieces;
    LineSplitter splitter(text, delimiter);
    std::string_view piece;
    while (splitter.Next(piece)) {
        pieces.emplace_back(piece);
    }
    return pieces;
}

// what names the case; text, delimiter and each expected piece are in Bytes notation.
struct SplitCase {
    const char* what;
    const char* text;
    const char* delimiter;
    std::vector<const char*> expected;
};

// gtest prints the case by its description instead of its fields.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.what;
}

class SplitTextTest : public ::testing::TestWithParam<SplitCase> {};

// A final delimiter adds no empty piece, so 1 CR LF 2 CR LF gives 1 and 2. Matches do not overlap,
// so aaaaa cut at aa gives two empty pieces and then a. In 0xFF 0xFF 0xFF CR LF, the first two
// bytes form one character, the third takes the CR, and the LF left alone ends nothing.
TEST_P(SplitTextTest, CutsAtCharacterBoundaries) {
    const SplitCase& c = GetParam();
    Lines expected;
    for (const char* element : c.expected) {
        expected.push_back(Bytes(element));
    }
    const std::string text = Bytes(c.text);
    const std::string delimiter = Bytes(c.delimiter);
    EXPECT_EQ(SplitText(text, delimiter), expected);
    // The streaming splitter is the same algorithm: same pieces, same order.
    EXPECT_EQ(SplitWithSplitter(text, delimiter), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SplitTextTest, ::testing::Values(
    SplitCase{"empty text", "", "CR LF", {}},
    SplitCase{"empty text and delimiter", "", "", {}},
    SplitCase{"no delimiter", "123.456789", "CR LF", {"123.456789"}},
    SplitCase{"two lines", "1 CR LF 2", "CR LF", {"1", "2"}},
    SplitCase{"final CR LF adds nothing", "1 CR LF 2 CR LF", "CR LF", {"1", "2"}},
    SplitCase{"empty line kept", "1 CR LF CR LF 2", "CR LF", {"1", "", "2"}},
    SplitCase{"leading delimiter", "CR LF 1", "CR LF", {"", "1"}},
    SplitCase{"delimiter alone", "CR LF", "CR LF", {""}},
    SplitCase{"two delimiters", "CR LF CR LF", "CR LF", {"", ""}},
    SplitCase{"empty line before the end", "1 CR LF CR LF", "CR LF", {"1", ""}},
    SplitCase{"LF alone is no line end", "1 LF 2 LF", "CR LF", {"1 LF 2 LF"}},
    SplitCase{"CR alone stays", "1 CR CR LF 2", "CR LF", {"1 CR", "2"}},
    SplitCase{"text ending in CR", "1 CR", "CR LF", {"1 CR"}},
    SplitCase{"CR as second byte", "0xB0 CR LF 1", "CR LF", {"0xB0 CR LF 1"}},
    SplitCase{"two-byte char then CR LF", "0xB0 0xA1 CR LF 1", "CR LF", {"0xB0 0xA1", "1"}},
    SplitCase{"UTF-8 three-byte char joins lines", "ab 0xE5 0xBA 0xA6 CR LF 1 CR LF 2", "CR LF",
              {"ab 0xE5 0xBA 0xA6 CR LF 1", "2"}},
    SplitCase{"lone high byte at the end", "1 CR LF 2 0xB0", "CR LF", {"1", "2 0xB0"}},
    SplitCase{"high byte before the last CR LF", "1 CR LF 0xB0 CR LF", "CR LF",
              {"1", "0xB0 CR LF"}},
    // Long enough for the word-at-a-time scan, with a CR hiding as a second
    // byte past the first eight bytes.
    SplitCase{"long line with a hidden CR", "0123456789 0xB0 CR LF 0123456789 CR LF", "CR LF",
              {"0123456789 0xB0 CR LF 0123456789"}},
    SplitCase{"runs of high bytes pair up", "0xFF 0xFF 0xFF CR LF", "CR LF",
              {"0xFF 0xFF 0xFF CR LF"}},
    SplitCase{"empty delimiter gives the whole text", "1 CR LF 2", "", {"1 CR LF 2"}},
    SplitCase{"matches do not overlap", "aaaaa", "aa", {"", "", "a"}},
    SplitCase{"case-sensitive delimiter", "1x2X3", "x", {"1", "2X3"}},
    SplitCase{"high-bit delimiter at boundaries", "1 0xB0 0xB0 0xB0 2", "0xB0", {"1", "", "", "2"}},
    SplitCase{"high-bit delimiter inside a character", "0xC1 0xB0 2", "0xB0", {"0xC1 0xB0 2"}},
    SplitCase{"delimiter longer than the text", "1", "123", {"1"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes _; the descriptions must still differ after that.
        std::string name;
        for (const char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });
// clang-format on

TEST(LineSplitterTest, StaysAtTheEndOnceFinished) {
    // After the last line, Next keeps returning false and leaves its argument as it was.
    LineSplitter splitter("1\r\n", kLineDelimiter);
    std::string_view line = "untouched";
    ASSERT_TRUE(splitter.Next(line));
    EXPECT_EQ(line, "1");
    EXPECT_FALSE(splitter.Next(line));
    EXPECT_FALSE(splitter.Next(line));
    EXPECT_EQ(line, "1");
}

// The second line starts right after 12 CR LF, at offset 4, so the view points into text instead
// of into a copy.
TEST(LineSplitterTest, ViewsPointIntoTheText) {
    const std::string text = "12\r\n345";
    LineSplitter splitter(text, kLineDelimiter);
    std::string_view line;
    ASSERT_TRUE(splitter.Next(line));
    ASSERT_TRUE(splitter.Next(line));
    EXPECT_EQ(line.data(), text.data() + 4);
    EXPECT_EQ(line.size(), 3u);
}

// The word-at-a-time scan at every alignment: a delimiter, a CR hidden behind
// a high byte, and a lone CR at each offset of a line.
TEST(LineSplitterTest, WordScanAgreesAtEveryOffset) {
    // Offsets 0 to 19 put each pattern before, on and across an 8-byte word boundary.
    for (std::size_t offset = 0; offset < 20; ++offset) {
        const std::string pad(offset, '7');
        EXPECT_EQ(SplitText(pad + "\r\n" + pad + "9", kLineDelimiter), (Lines{pad, pad + "9"}))
            << offset;
        // The pad is ASCII, so 0xB0 begins a character that takes the CR, and the line does not
        // end.
        EXPECT_EQ(SplitText(pad + "\xB0\r\n9", kLineDelimiter), (Lines{pad + "\xB0\r\n9"}))
            << offset;
        // A CR that has no LF after it stays in the line; the final CR LF adds no empty line.
        EXPECT_EQ(SplitText(pad + "\r9\r\n", kLineDelimiter), (Lines{pad + "\r9"})) << offset;
    }
}

// Cases for SplitLines: a description, the text and the expected lines, in Bytes notation.
struct LinesCase {
    const char* what;
    const char* text;
    std::vector<const char*> expected;
};

void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.what;
}

class SplitLinesTest : public ::testing::TestWithParam<LinesCase> {};

// A CR LF whose CR is the second byte of a character stays in the line, as SplitText keeps it. Yet
// an LF right after a high byte still ends the line, so 1 0xB0 LF 2 gives 1 0xB0 and 2.
TEST_P(SplitLinesTest, EndsLinesAtCrLfAndLoneLf) {
    const LinesCase& c = GetParam();
    Lines expected;
    for (const char* line : c.expected) {
        expected.push_back(Bytes(line));
    }
    const std::string text = Bytes(c.text);
    EXPECT_EQ(SplitLines(text), expected);
    // Behind a run of ASCII the same text passes the 16- and 8-byte scans.
    for (const std::size_t offset : {7u, 8u, 15u, 16u, 17u, 31u}) {
        const std::string pad(offset, '7');
        Lines padded = expected;
        // Empty text gives no lines, so the padded text becomes one line of pad alone; otherwise
        // the pad joins the first line.
        if (padded.empty()) {
            padded.push_back(pad);
        } else {
            padded[0] = pad + padded[0];
        }
        EXPECT_EQ(SplitLines(pad + text), padded) << offset;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SplitLinesTest, ::testing::Values(
    LinesCase{"empty text", "", {}},
    LinesCase{"CR LF lines", "1 CR LF 2 CR LF", {"1", "2"}},
    LinesCase{"LF lines", "1 LF 2 LF", {"1", "2"}},
    LinesCase{"mixed line ends", "1 LF 2 CR LF 3", {"1", "2", "3"}},
    LinesCase{"empty lines of each kind", "LF CR LF LF", {"", "", ""}},
    LinesCase{"final LF adds no line", "1 LF", {"1"}},
    LinesCase{"lone CR stays", "1 CR 2 LF 3 CR", {"1 CR 2", "3 CR"}},
    LinesCase{"CR CR LF is a CR and a line end", "1 CR CR LF 2", {"1 CR", "2"}},
    LinesCase{"LF CR is a line end and a CR", "1 LF CR 2", {"1", "CR 2"}},
    LinesCase{"CR as second byte keeps its CR LF", "0xB0 CR LF 1", {"0xB0 CR LF 1"}},
    LinesCase{"and an LF behind that one ends the line", "0xB0 CR LF LF 1",
              {"0xB0 CR LF", "1"}},
    LinesCase{"LF behind a lead byte ends the line", "1 0xB0 LF 2", {"1 0xB0", "2"}},
    LinesCase{"LF after a whole character", "0xB0 0xA1 LF 2", {"0xB0 0xA1", "2"}},
    LinesCase{"CR LF after a whole character", "0xB0 0xA1 CR LF 2", {"0xB0 0xA1", "2"}},
    LinesCase{"LF as the byte after a pair's CR", "0xB0 CR 0xB0 LF", {"0xB0 CR 0xB0"}},
    LinesCase{"lone high byte at the end", "1 LF 0xB0", {"1", "0xB0"}},
    LinesCase{"runs of high bytes pair up", "0xFF 0xFF 0xFF CR LF 1", {"0xFF 0xFF 0xFF CR LF 1"}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) {
        std::string name;
        for (const char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });
// clang-format on

// Where a file has no lone LF, SplitLines cuts exactly where the CR LF split
// always has, whatever the bytes: CR LF files keep their rows.
TEST(SplitLinesTest, CutsCrLfTextsAsTheCrLfSplitDoes) {
    // The bytes mix characters, a lone high byte, CR CR LF and a trailing high byte, so the
    // substrings cut through each of them at every position.
    const std::string bytes = "\xB0\xA1\r\n\xFF\r\n\x80\r\r\n \r\n\xA1";
    for (std::size_t begin = 0; begin < bytes.size(); ++begin) {
        // end starts at begin, so empty texts are compared as well.
        for (std::size_t end = begin; end <= bytes.size(); ++end) {
            const std::string text = bytes.substr(begin, end - begin);
            if (text.starts_with('\n')) {
                continue;  // an LF cut off from its CR is a lone one
            }
            EXPECT_EQ(SplitLines(text), SplitText(text, kLineDelimiter)) << begin << ' ' << end;
        }
    }
}

// Lines() gives views like the delimiter splitter does; 345 starts at offset 3, after 12 LF, and
// leaves out its CR LF.
TEST(SplitLinesTest, SplitterYieldsTheSameViews) {
    const std::string text = "12\n345\r\n6";
    LineSplitter splitter = LineSplitter::Lines(text);
    std::string_view line;
    ASSERT_TRUE(splitter.Next(line));
    EXPECT_EQ(line, "12");
    ASSERT_TRUE(splitter.Next(line));
    EXPECT_EQ(line.data(), text.data() + 3);
    EXPECT_EQ(line, "345");
    ASSERT_TRUE(splitter.Next(line));
    EXPECT_EQ(line, "6");
    EXPECT_FALSE(splitter.Next(line));
}

// One input and its expected output, both in Bytes notation, used by the TrimSpaces and
// BytesToText tables.
struct ConversionCase {
    const char* input;
    const char* expected;
};

// Quoted so that an empty or space-only input is visible in failure messages.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class TrimSpacesTest : public ::testing::TestWithParam<ConversionCase> {};

// Spaces are SP and the pair 0xA1 0xA1; tabs, CR and 0xA0 0xA0 are kept. Characters are read from
// the start, so in 1 0xB0 0xA1 0xA1 0xA1 the 0xB0 takes the first 0xA1 and only the last two bytes
// are removed. A trailing lone high byte is dropped, so 12 SP 0xB0 gives 12 SP.
TEST_P(TrimSpacesTest, RemovesSpacesAtBothEnds) {
    const std::string text = Bytes(GetParam().input);
    const std::string expected = Bytes(GetParam().expected);
    EXPECT_EQ(TrimSpaces(text), expected);
    // The view form must give the same result as the copying form in every case.
    EXPECT_EQ(TrimSpacesView(text), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TrimSpacesTest, ::testing::Values(
    ConversionCase{"SP SP 12.5 SP SP", "12.5"},
    ConversionCase{"0xA1 0xA1 12.5 0xA1 0xA1 SP", "12.5"},
    ConversionCase{"SP 0xA1 0xA1 SP 0xA1 0xA1 1", "1"},
    ConversionCase{"TAB 12.5 TAB", "TAB 12.5 TAB"},
    ConversionCase{"12.5 CR", "12.5 CR"},
    ConversionCase{"12.5 0xA0 0xA0", "12.5 0xA0 0xA0"},
    ConversionCase{"1 SP 2", "1 SP 2"},
    ConversionCase{"SP SP SP", ""},
    ConversionCase{"0xA1 0xA1 0xA1 0xA1", ""},
    ConversionCase{"", ""},
    ConversionCase{"12 SP 0xB0", "12 SP"},
    ConversionCase{"0xB0", ""},
    ConversionCase{"1 0xB0 0xA1 0xA1 0xA1", "1 0xB0 0xA1"},
    // A lone 0xA1 is no space, at either end.
    ConversionCase{"0xA1 1", "0xA1 1"},
    ConversionCase{"1 SP 0xA1", "1 SP"},
    // Only the final run of spaces goes.
    ConversionCase{"1 SP 0xA1 0xA1 2 SP", "1 SP 0xA1 0xA1 2"},
    ConversionCase{"0xB0 0xA1 SP", "0xB0 0xA1"}));
// clang-format on

class BytesToTextTest : public ::testing::TestWithParam<ConversionCase> {};

// Everything from the first NUL on is dropped; with no NUL the block comes back whole.
TEST_P(BytesToTextTest, StopsAtTheFirstNul) {
    const std::string block = Bytes(GetParam().input);
    const std::string expected = Bytes(GetParam().expected);
    EXPECT_EQ(BytesToText(block), expected);
    EXPECT_EQ(BytesToTextView(block), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BytesToTextTest, ::testing::Values(
    ConversionCase{"1 2 NUL 3", "12"},
    ConversionCase{"NUL 1 2", ""},
    ConversionCase{"", ""},
    ConversionCase{"0xFF 0xFE 1 NUL 2 NUL", "0xFF 0xFE 1"},
    // Nothing but the NUL is touched: line ends and a byte-order mark stay.
    ConversionCase{"0xEF 0xBB 0xBF 1 CR LF LF CR", "0xEF 0xBB 0xBF 1 CR LF LF CR"}));
// clang-format on

TEST(TextToBytesTest, CopiesTheBytesAsTheyAre) {
    // Three bytes in give the same three bytes out, checked against hex escapes; empty text gives
    // an empty block.
    const std::string bytes(TextToBytes("abc"));
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_EQ(bytes, "\x61\x62\x63");
    EXPECT_TRUE(TextToBytes("").empty());
}

}  // namespace
}  // namespace velmora
