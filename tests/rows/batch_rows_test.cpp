// The window's batch and save steps on their own, in a program with no
// application object, no display and no widgets linked in: what a fuzz
// target gets. Their rows and joined text must be the converter's bytes for
// every file shape, since the window and the converter promise the same
// results.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <algorithm>
#include <limits>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert/batch_text.h"
#include "convert/utf8_text.h"
#include "rows/batch_rows.h"
#include "support/allocation_limit.h"
#include "support/line_end_cases.h"
#include "text/lines.h"

namespace velmora {
namespace {

using namespace std::string_view_literals;

const LineConversion kConversion;

// Two columns as the results window has them; their titles are the window's.
ReportModel NewList() {
    return ReportModel({{"", 150, Qt::AlignLeft}, {"", 150, Qt::AlignHCenter}});
}

// What velmora-convert writes for a file of these bytes, from the public
// steps: the text, its GBK form, its lines.
std::string ConverterResults(std::string_view block) {
    std::string converted;
    std::string results;
    for (const std::string& line : SplitLines(GbkTextOf(BatchTextOfFile(block), converted))) {
        AppendOutputLine(results, line, ValueText(line, kConversion), kConversion);
    }
    return results;
}

std::vector<std::string> Column(const ReportModel& list, int column) {
    std::vector<std::string> cells;
    for (int row = 0; row < list.StoredRowCount(); ++row) {
        cells.push_back(std::string(list.CellText(row, column)));
    }
    return cells;
}

struct FileShape {
    const char* name;
    std::string_view bytes;
    std::vector<std::string> angles;  // column 0, row by row
};

const FileShape kShapes[] = {
    {"two angles", "123.456789\r\n30.6\r\n", {"123.456789", "30.6"}},
    {"blanks, tab and empty line", "  1  \r\n\r\n\t180", {"  1  ", "", "\t180"}},
    {"byte-order mark in front",
     "\xEF\xBB\xBF"
     "1\r\n",
     {"1"}},
    {"NUL ends the text",
     "1\r\n2\0"
     "3\r\n"sv,
     {"1", "2"}},
    {"only NULs", "\0\0\0\0"sv, {}},
    {"empty", "", {}},
    {"CR LF as second byte of a GBK pair", "\xBD\r\n1\r\n2", {"\xBD\r\n1", "2"}},
    {"truncated GBK at the end", "1\r\n\xBD\xC7\xB6", {"1", "\xBD\xC7\xB6"}},
    {"invalid GBK", "\xFF\xFF\r\n\x80", {"\xFF\xFF", "\x80"}},
    {"UTF-16 LE with its mark",
     "\xFF\xFE"
     "1\0\r\0\n\0"sv,
     {"\xFF\xFE"
      "1"}},
    {"UTF-16 BE with its mark",
     "\xFE\xFF\0"
     "1\0\r\0\n"sv,
     {"\xFE\xFF"}},
    {"too large and not numbers", "1e400\r\n-1e400\r\nabc\r\n", {"1e400", "-1e400", "abc"}},
};

TEST(BatchRowsTest, RowsAndJoinedTextAreTheConvertersForEveryFileShape) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);  // headless, as a fuzz target runs
    for (const FileShape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        ReportModel list = NewList();
        ConvertLinesIntoList(list, BatchTextOfFile(shape.bytes), kConversion);
        EXPECT_EQ(Column(list, 0), shape.angles);
        EXPECT_EQ(JoinedRows(list, kConversion), ConverterResults(shape.bytes));
    }
}

TEST(BatchRowsTest, LineEndsAndEncodingsGiveTheirRows) {
    for (const testing::LineEndCase& c : testing::kLineEndCases) {
        SCOPED_TRACE(c.name);
        ReportModel list = NewList();
        ConvertLinesIntoList(list, BatchTextOfFile(c.file), kConversion);
        std::vector<std::string> angles;
        std::vector<std::string> radians;
        for (const testing::Row& row : c.rows) {
            angles.push_back(row.first);
            radians.push_back(row.second);
        }
        EXPECT_EQ(Column(list, 0), angles);
        EXPECT_EQ(Column(list, 1), radians);
        EXPECT_EQ(JoinedRows(list, kConversion), testing::ResultsOfRows(c.rows));
    }
}

TEST(BatchRowsTest, EachRowIsTheLineBesideTheRadiansOfItsTrimmedText) {
    ReportModel list = NewList();
    ConvertLinesIntoList(list, "\xA1\xA1 123.456789 \xA1\xA1\r\n\r\n1e400\r\n12.59abc",
                         kConversion);
    EXPECT_EQ(Column(list, 1),
              (std::vector<std::string>{"2.160174089302", "0", "1.#INF", "0.2266019148215"}));
}

TEST(BatchRowsTest, SecondBatchAppendsAndJoiningWritesEveryRowInOrder) {
    ReportModel list = NewList();
    ConvertLinesIntoList(list, "1\r\n", kConversion);
    ConvertLinesIntoList(list, "\r\n180\r\n", kConversion);
    EXPECT_EQ(JoinedRows(list, kConversion),
              "1------0.01745329251944\r\n------0\r\n180------3.1415926535\r\n");
    EXPECT_EQ(JoinedRows(NewList(), kConversion), "");
}

// count lines of field-book angles, and one line of line_bytes digits among
// them when line_bytes is not 0.
std::string AnglesText(int count, std::size_t line_bytes = 0) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::to_string(i % 360) + "." + std::to_string(i % 5959) + "\r\n";
        if (line_bytes != 0 && i == count / 2) {
            text += std::string(line_bytes, '1') + "\r\n";
        }
    }
    return text;
}

TEST(BatchRowsTest, BatchWithoutMemoryLeavesTheListAsItWas) {
    ReportModel list = NewList();
    ConvertLinesIntoList(list, "1\r\n180\r\n", kConversion);
    const std::string before = JoinedRows(list, kConversion);
    const std::string batch = AnglesText(100000);
    {
        const testing::AllocationLimit limit(64 * 1024);
        EXPECT_THROW(ConvertLinesIntoList(list, batch, kConversion), std::bad_alloc);
        EXPECT_GT(limit.Refused(), 0u);
    }
    EXPECT_EQ(JoinedRows(list, kConversion), before);

    // With memory the same batch lists behind the rows that were there.
    ConvertLinesIntoList(list, batch, kConversion);
    EXPECT_EQ(list.StoredRowCount(), 100002);
    EXPECT_TRUE(JoinedRows(list, kConversion) ==
                before + ConverterResults(batch));  // megabytes to print
}

TEST(BatchRowsTest, SaveHandsOnPiecesThatJoinToTheConvertersText) {
    // A line of 3 MiB in the middle goes on alone; the others in pieces of
    // at most 1 MiB.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::string text = AnglesText(200000, 3 * kPiece);
    ReportModel list = NewList();
    ConvertLinesIntoList(list, text, kConversion);
    std::string joined;
    std::vector<std::size_t> sizes;
    EXPECT_TRUE(PutRowsInPieces(list, kConversion, [&](std::string_view piece) {
        joined.append(piece);
        sizes.push_back(piece.size());
        return true;
    }));
    EXPECT_TRUE(joined == ConverterResults(text));  // not EXPECT_EQ: megabytes to print
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 3 * kPiece), 1);
    EXPECT_LE(std::count_if(sizes.begin(), sizes.end(), [&](auto size) { return size > kPiece; }),
              1);

    // The first failed write ends the save.
    int writes = 0;
    EXPECT_FALSE(
        PutRowsInPieces(list, kConversion, [&writes](std::string_view) { return ++writes < 2; }));
    EXPECT_EQ(writes, 2);
}

TEST(BatchRowsTest, ListsComeAndGoWithoutAnEventLoop) {
    // Each batch queues one announcement for a view; with no event loop it is
    // never delivered and must go with its list (the sanitizer build would
    // report a leak otherwise).
    for (int i = 0; i < 1000; ++i) {
        ReportModel list = NewList();
        ConvertLinesIntoList(list, "1\r\n2\r\n", kConversion);
        ASSERT_EQ(list.StoredRowCount(), 2);
    }
}

// The same batch on one thread and on two: the work split from the smallest
// batch on, and the value step noting on which threads it ran.
std::mutex converting_threads_mutex;
std::set<std::thread::id> converting_threads;

void NoteThreadAndAppendValue(std::string& out, std::string_view line,
                              const LineConversion& conversion) {
    {
        const std::lock_guard lock(converting_threads_mutex);
        converting_threads.insert(std::this_thread::get_id());
    }
    AppendValueText(out, line, conversion);
}

constexpr BatchWork kOneThread{std::numeric_limits<std::size_t>::max(), AppendValueText};
constexpr BatchWork kTwoThreads{0, NoteThreadAndAppendValue};

// Converts text on two threads into list and returns how many threads did
// the converting.
std::size_t ConvertOnTwoThreads(ReportModel& list, std::string_view text) {
    {
        const std::lock_guard lock(converting_threads_mutex);
        converting_threads.clear();
    }
    ConvertLinesIntoList(list, text, kConversion, kTwoThreads);
    const std::lock_guard lock(converting_threads_mutex);
    return converting_threads.size();
}

// The places where the two threads' share of the text may begin: the middle
// of the text is swept across each, with lines of filler on either side, and
// the rows must be those of one thread wherever the text is cut.
struct CutCase {
    const char* name;
    std::string spot;
};

const CutCase kCutCases[] = {
    {"CR LF", "1\r\n2\r\n"},
    {"lone LF and empty lines", "1\n\n\r\n2\n"},
    {"lone CR inside a line", "1\r\r2\r\r\n"},
    {"CR LF as the second byte of a pair", "1\xB0\r\n2\xB0\r\n\r\n"},
    {"LF behind a lead byte", "1\xB0\n\xB0\n2\n"},
    {"two-byte characters and ideographic spaces", "\xA1\xA1 1 \xA1\xA1\r\n\xB2\xE2\xD5\xBE\r\n"},
    {"lead byte at the very end", "1\r\n\xB0"},
    {"very long line", std::string(50000, '7') + "\r\n"},
};

TEST(BatchRowsTest, TwoThreadsListTheRowsOfOneWhereverTheTextIsCut) {
    constexpr std::string_view kFiller = "5.5\n";
    for (const CutCase& c : kCutCases) {
        SCOPED_TRACE(c.name);
        bool ran_on_two_threads = false;
        // Filler of 40 bytes in all, shared out anew at each step, so that
        // the middle of the text passes every byte of the spot.
        for (std::size_t left = 0; left <= 40; ++left) {
            std::string text;
            while (text.size() < left) {
                text += kFiller;
            }
            text.resize(left);
            text += c.spot;
            for (std::size_t right = 0; right < 40 - left; right += kFiller.size()) {
                text += kFiller;
            }
            ReportModel one = NewList();
            ConvertLinesIntoList(one, text, kConversion, kOneThread);
            ReportModel two = NewList();
            ran_on_two_threads |= ConvertOnTwoThreads(two, text) == 2;
            ASSERT_EQ(Column(two, 0), Column(one, 0)) << "left filler " << left;
            ASSERT_EQ(Column(two, 1), Column(one, 1)) << "left filler " << left;
        }
        EXPECT_TRUE(ran_on_two_threads);
    }
}

// Bytes that make line ends and characters: CR, LF, lead bytes, the
// ideographic space's byte, blanks and the digits of angles.
std::string RandomText(std::mt19937& random) {
    static constexpr std::string_view kBytes = "\r\r\n\n\n\xB0\xA1\xA1  ..0123456789";
    std::uniform_int_distribution<std::size_t> length(0, 120);
    std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
    std::string text(length(random), '\0');
    for (char& byte : text) {
        byte = kBytes[pick(random)];
    }
    return text;
}

TEST(BatchRowsTest, TwoThreadsListTheRowsOfOneForRandomTexts) {
    // Two batches into each list, so that the second also goes behind rows
    // that two threads wrote.
    std::mt19937 random(20261212);
    for (int i = 0; i < 3000; ++i) {
        const std::string first = RandomText(random);
        const std::string second = RandomText(random);
        ReportModel one = NewList();
        ReportModel two = NewList();
        for (const std::string& text : {first, second}) {
            ConvertLinesIntoList(one, text, kConversion, kOneThread);
            ConvertOnTwoThreads(two, text);
        }
        ASSERT_EQ(JoinedRows(two, kConversion), JoinedRows(one, kConversion))
            << ::testing::PrintToString(first) << " then " << ::testing::PrintToString(second);
        ASSERT_EQ(Column(two, 0), Column(one, 0));
    }
}

// The value step running out of memory on the line "fail", on whichever
// thread converts it.
void FailingAppendValue(std::string& out, std::string_view line, const LineConversion& conversion) {
    if (line == "fail") {
        throw std::bad_alloc();
    }
    AppendValueText(out, line, conversion);
}

TEST(BatchRowsTest, FailureOnEitherThreadLeavesTheListAsItWas) {
    const std::string half = AnglesText(1000);
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {
        {"first thread", "fail\n" + half + half},
        {"second thread", half + half + "fail\n"},
        {"both threads", "fail\n" + half + half + "fail\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ReportModel list = NewList();
        ConvertLinesIntoList(list, half, kConversion, kOneThread);
        const std::string before = JoinedRows(list, kConversion);
        EXPECT_THROW(ConvertLinesIntoList(list, c.text, kConversion, {0, FailingAppendValue}),
                     std::bad_alloc);
        EXPECT_EQ(list.StoredRowCount(), 1000);
        EXPECT_TRUE(JoinedRows(list, kConversion) == before);

        // The list goes on as if the batch had never been.
        ConvertLinesIntoList(list, half, kConversion, {0, AppendValueText});
        EXPECT_TRUE(JoinedRows(list, kConversion) == before + ConverterResults(half));
    }
}

// The batch that the value step cancels when it meets the line "cancel".
BatchOfLines* batch_to_cancel = nullptr;

void CancellingAppendValue(std::string& out, std::string_view line,
                           const LineConversion& conversion) {
    if (line == "cancel") {
        batch_to_cancel->Cancel();
    }
    AppendValueText(out, line, conversion);
}

// The steps a window runs on its threads: the lines written are counted up
// to all of them, and a batch cancelled on either thread stops within a few
// thousand lines and leaves the list as it was, on one thread and on two.
TEST(BatchRowsTest, BatchInStepsCountsItsLinesAndCancelsToTheListAsItWas) {
    const std::string part = AnglesText(20000);
    const struct {
        const char* name;
        std::string text;
        std::size_t min_lines_for_two_threads;
    } kCases[] = {
        {"one thread", part + "cancel\n" + part, std::numeric_limits<std::size_t>::max()},
        {"first of two threads", "cancel\n" + part + part, 0},
        {"second of two threads", part + part + "cancel\n" + part, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ReportModel list = NewList();
        ConvertLinesIntoList(list, "1\r\n180\r\n", kConversion);
        const std::string before = JoinedRows(list, kConversion);

        BatchOfLines whole(c.text, kConversion, {c.min_lines_for_two_threads, AppendValueText});
        ReportModel other = NewList();
        whole.Open(other);
        EXPECT_TRUE(whole.Write());
        EXPECT_EQ(whole.LinesWritten(), whole.Lines());
        whole.Close();
        EXPECT_EQ(other.StoredRowCount(), static_cast<int>(whole.Lines()));

        BatchOfLines batch(c.text, kConversion,
                           {c.min_lines_for_two_threads, CancellingAppendValue});
        batch_to_cancel = &batch;
        batch.Open(list);
        EXPECT_FALSE(batch.Write());
        EXPECT_LT(batch.LinesWritten(), batch.Lines() - 4096);
        batch.Abandon();
        EXPECT_EQ(list.StoredRowCount(), 2);
        EXPECT_EQ(JoinedRows(list, kConversion), before);
        ConvertLinesIntoList(list, "30.6\r\n", kConversion);
        EXPECT_EQ(JoinedRows(list, kConversion), before + "30.6------0.5410520681028\r\n");
    }
}

}  // namespace
}  // namespace velmora
