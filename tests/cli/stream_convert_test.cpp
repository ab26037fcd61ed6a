// The converter's streaming path in this process: a batch file read in
// pieces of every size must give the results of the whole file read at
// once, on one thread or two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/stream_convert.h"
#include "convert/batch_stream.h"
#include "convert/batch_text.h"
#include "convert/line_conversion.h"
#include "convert/utf8_text.h"
#include "support/environment.h"
#include "support/line_end_cases.h"
#include "support/memory_stream.h"
#include "text/lines.h"

namespace velmora {
namespace {

using namespace std::string_literals;

using testing::MemoryOutput;
using testing::MemorySource;

// The results of the whole file read at once, as the window's batch does.
std::string WholeFileResults(std::string_view bytes) {
    std::string converted;
    std::string results;
    for (const std::string& line : SplitLines(GbkTextOf(BatchTextOfFile(bytes), converted))) {
        AppendOutputLine(results, line, ValueText(line, LineConversion{}), LineConversion{});
    }
    return results;
}

// Settings that use the second thread for every block, however small.
ConvertSettings TwoThreads(std::size_t piece_size) {
    return {.piece_size = piece_size, .parallel_after = 0, .parallel_block = 1, .parallel = true};
}

ConvertSettings OneThread(std::size_t piece_size) {
    return {.piece_size = piece_size, .parallel = false};
}

std::string Streamed(std::string_view bytes, const ConvertSettings& settings, std::size_t most,
                     bool seekable, const LineConversion& conversion = {}) {
    MemorySource source(bytes, most, seekable);
    MemoryOutput output;
    EXPECT_EQ(ConvertBatchStream(source, output, conversion, settings), StreamEnd::kDone);
    return output.text;
}

const std::string kLongLine = "  123.456789" + std::string(300, ' ') + "x\xB0";

// Inputs whose bytes that matter can fall on either side of a piece's end.
// clang-format off
const std::vector<std::pair<const char*, std::string>> kBoundaryCases = {
    {"CR LF", "1\r\n2\r\n\r\n3"},
    {"lead byte, then its CR: no line end", "1\xB0\r\n2\r\n"},
    {"two characters, then CR LF", "\xB0\xB0\xB0\xB0\r\n2"},
    {"odd run of high bytes before CR LF", "1\xB0\xB0\xB0\r\n2\n3"},
    {"lead byte before LF", "1\xB0\n2"},
    {"lead byte last", "12\r\n\xB0"},
    {"byte-order mark", "\xEF\xBB\xBF" "1.5\r\n2"},
    {"byte-order mark cut short", "\xEF\xBB"},
    {"byte-order mark, then GBK", "\xEF\xBB\xBF\xB2\xE2\r\n1"},
    {"NUL in a later piece", "1\r\n2\r\n3\0\r\n4\r\n"s},
    {"UTF-8 from a late line", "1\r\n2\r\n3\r\n4\r\n\xE4\xB8\xAD 5\r\n\xEF\xBC\x91\n"},
    {"UTF-8 until a late fault", "1\r\n\xE4\xB8\xAD\r\n2\r\n3\r\n4\r\n\xB0\r\n"},
    {"UTF-8 cut by a NUL", "1\r\n\xE4\xB8\xAD\r\n\xE4\xB8\0\r\n"s},
    {"UTF-8 character cut by the end", "1\r\n\xE4\xB8\xAD\r\n\xE4\xB8"},
    {"line longer than the piece", kLongLine + "\r\n" + kLongLine},
};
// clang-format on

TEST(StreamConvert, EveryPieceSizeGivesTheWholeFileResults) {
    std::vector<std::pair<std::string, std::string>> cases(kBoundaryCases.begin(),
                                                           kBoundaryCases.end());
    for (const testing::LineEndCase& c : testing::kLineEndCases) {
        cases.emplace_back(c.name, std::string(c.file));
    }
    for (const auto& [name, bytes] : cases) {
        const std::string expected = WholeFileResults(bytes);
        for (std::size_t piece = 1; piece <= bytes.size() + 1; ++piece) {
            for (const bool seekable : {false, true}) {
                SCOPED_TRACE(std::string(name) + ", piece " + std::to_string(piece) +
                             (seekable ? ", seekable" : ", pipe"));
                // A pipe that hands out a byte at a time as well, so that a
                // read may end anywhere inside a piece.
                EXPECT_EQ(Streamed(bytes, OneThread(piece), piece, seekable), expected);
                EXPECT_EQ(Streamed(bytes, OneThread(piece), 1, seekable), expected);
                EXPECT_EQ(Streamed(bytes, TwoThreads(piece), piece, seekable), expected);
            }
        }
    }
}

// A text from a pipe that is held until its encoding is known goes to a
// temporary file beyond its memory limit (here a few bytes) and is read
// back from there; where no temporary file can be made, it stays in memory
// and the user hears why. Either way the results are the whole file's.
TEST(StreamConvert, AHeldTextGivesTheWholeFileResultsFromATemporaryFileOrMemory) {
    std::vector<std::pair<std::string, std::string>> cases(kBoundaryCases.begin(),
                                                           kBoundaryCases.end());
    for (const testing::LineEndCase& c : testing::kLineEndCases) {
        cases.emplace_back(c.name, std::string(c.file));
    }
    testing::Environment environment;
    for (const bool file_can_be_made : {true, false}) {
        if (!file_can_be_made) {
            environment.Set("TMPDIR", "/nonexistent/velmora-test");
        }
        for (const auto& [name, bytes] : cases) {
            const std::string expected = WholeFileResults(bytes);
            for (const std::size_t held : {0, 2, 5}) {
                for (const std::size_t piece : {1, 3, 7}) {
                    SCOPED_TRACE(std::string(name) + ", held " + std::to_string(held) + ", piece " +
                                 std::to_string(piece) +
                                 (file_can_be_made ? "" : ", no temporary file"));
                    ConvertSettings settings = TwoThreads(piece);
                    settings.held_in_memory = held;
                    std::string notices;
                    settings.notice = [&](const std::string& notice) { notices += notice; };
                    EXPECT_EQ(Streamed(bytes, settings, piece, false), expected);
                    if (!file_can_be_made && !notices.empty()) {
                        EXPECT_EQ(notices,
                                  "cannot create a temporary file in /nonexistent/velmora-test: "
                                  "no such file or directory; the text is held in memory");
                    }
                    if (file_can_be_made) {
                        EXPECT_EQ(notices, "");
                    }
                }
            }
        }
    }
}

// A line far longer than a read, arriving a few bytes at a time: each read
// looks only at its own bytes for a line end, not the whole line again (that
// took hours here; a pipe's reads are 64 KiB at most).
TEST(StreamConvert, ALongLineArrivingInSmallReadsIsSearchedOnce) {
    const std::string line = "30.6" + std::string(std::size_t{32} << 20, ' ') + "x";
    const std::string input = line + "\n1";
    for (const bool seekable : {false, true}) {
        MemorySource source(input, 64, seekable);
        MemoryOutput output;
        EXPECT_EQ(ConvertBatchStream(source, output, {}, OneThread(64)), StreamEnd::kDone);
        EXPECT_TRUE(output.text == line + "------0.5410520681028\r\n1------0.01745329251944\r\n");
    }
}

// The reading thread and the workers alike write each line as the
// description says, a line too long to be copied included.
TEST(StreamConvert, EveryThreadWritesTheLinesAsDescribed) {
    LineConversion tab_and_lf;
    tab_and_lf.separator = "\t";
    tab_and_lf.line_end = "\n";
    const std::string long_line = "30.6" + std::string(70000, ' ');
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        const std::string line = i == 150 ? long_line : std::to_string(i % 90) + ".3030";
        bytes += line + "\r\n";
        expected += line + "\t" + ValueText(line, tab_and_lf) + "\n";
    }
    for (const auto& settings : {OneThread(4096), TwoThreads(4096)}) {
        EXPECT_TRUE(Streamed(bytes, settings, 4096, true, tab_and_lf) == expected);
    }
}

TEST(StreamConvert, CutIsAfterTheLastLineEnd) {
    const struct {
        std::string_view text;
        std::size_t end;
    } cases[] = {
        {"1\r\n2", 3},
        {"1\n2\r\n", 5},
        {"\xB0\r\n", 0},              // the CR is the character's second byte
        {"\xB0\xB0\r\n", 4},          // a whole character, then CR LF
        {"1\xB0\xB0\xB0\r\n2\n", 8},  // LF after an ASCII byte
        {"1\xB0\xB0\xB0\r\n", 0},     // odd run: the CR is taken
        {"\xB0\n", 2},                // LF ends the line even behind a lead
        {"1\r\n\xB0\r\n", 3},
        {"no line end", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EndOfLastGbkLine(c.text), c.end) << ::testing::PrintToString(c.text);
    }
}

// Random texts of the bytes that matter, cut into tiny pieces: the two
// threads give the whole file's bytes.
TEST(StreamConvert, TwoThreadsGiveTheBytesOfOneOnRandomInputs) {
    using namespace std::string_literals;
    const std::string kNul = "\0"s;
    const std::string tokens[] = {"1",  "2.3030", ".",        " ",           "\r",   "\n",
                                  "-",  "\xB0",   "\xA1",     "\xE4",        "\xB8", "\xAD",
                                  kNul, "1e400",  "\xA1\xA1", "\xEF\xBB\xBF"};
    std::mt19937 random(20260611);
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const std::size_t count = random() % 400;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& token = tokens[random() % std::size(tokens)];
            // NULs are rare, or most texts would end at once.
            if (token != kNul || random() % 20 == 0) {
                bytes.append(token);
            }
        }
        if (round % 2 == 0) {
            // Half the texts without the bytes that are not UTF-8.
            std::erase(bytes, '\xB0');
        }
        const std::string expected = WholeFileResults(bytes);
        const std::size_t piece = 1 + random() % 16;
        const std::size_t most = 1 + random() % 24;
        SCOPED_TRACE(::testing::PrintToString(bytes));
        EXPECT_EQ(Streamed(bytes, TwoThreads(piece), most, round % 3 == 0), expected);
        EXPECT_EQ(Streamed(bytes, OneThread(piece), most, round % 3 != 0), expected);
    }
}

}  // namespace
}  // namespace velmora
