// The window's batch and save steps on their own, in a program with no
// application object, no display and no widgets linked in: what a fuzz
// target gets. Their rows and joined text must be the converter's bytes for
// every file shape, since the window and the converter promise the same
// results.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "convert/batch_rows.h"
#include "convert/results.h"
#include "convert/utf8_text.h"
#include "line_end_cases.h"
#include "support/allocation_limit.h"
#include "text/lines.h"

namespace velmora {
namespace {

using namespace std::string_view_literals;

ReportModel NewList() {
    return ReportModel(ResultsColumns());
}

// What velmora-convert writes for a file of these bytes, from the public
// steps: the text, its GBK form, its lines.
std::string ConverterResults(std::string_view block) {
    std::string converted;
    std::string results;
    for (const std::string& line : SplitLines(GbkTextOf(BatchTextOfFile(block), converted))) {
        AppendResultLine(results, line, RadiansTextOfLine(line));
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
        ConvertLinesIntoList(list, BatchTextOfFile(shape.bytes));
        EXPECT_EQ(Column(list, 0), shape.angles);
        EXPECT_EQ(JoinedRows(list), ConverterResults(shape.bytes));
    }
}

TEST(BatchRowsTest, LineEndsAndEncodingsGiveTheirRows) {
    for (const testing::LineEndCase& c : testing::kLineEndCases) {
        SCOPED_TRACE(c.name);
        ReportModel list = NewList();
        ConvertLinesIntoList(list, BatchTextOfFile(c.file));
        std::vector<std::string> angles;
        std::vector<std::string> radians;
        for (const testing::Row& row : c.rows) {
            angles.push_back(row.first);
            radians.push_back(row.second);
        }
        EXPECT_EQ(Column(list, 0), angles);
        EXPECT_EQ(Column(list, 1), radians);
        EXPECT_EQ(JoinedRows(list), testing::ResultsOfRows(c.rows));
    }
}

TEST(BatchRowsTest, EachRowIsTheLineBesideTheRadiansOfItsTrimmedText) {
    ReportModel list = NewList();
    ConvertLinesIntoList(list, "\xA1\xA1 123.456789 \xA1\xA1\r\n\r\n1e400\r\n12.59abc");
    EXPECT_EQ(Column(list, 1),
              (std::vector<std::string>{"2.160174089302", "0", "1.#INF", "0.2266019148215"}));
}

TEST(BatchRowsTest, SecondBatchAppendsAndJoiningWritesEveryRowInOrder) {
    ReportModel list = NewList();
    ConvertLinesIntoList(list, "1\r\n");
    ConvertLinesIntoList(list, "\r\n180\r\n");
    EXPECT_EQ(JoinedRows(list), "1------0.01745329251944\r\n------0\r\n180------3.1415926535\r\n");
    EXPECT_EQ(JoinedRows(NewList()), "");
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
    ConvertLinesIntoList(list, "1\r\n180\r\n");
    const std::string before = JoinedRows(list);
    const std::string batch = AnglesText(100000);
    {
        const testing::AllocationLimit limit(64 * 1024);
        EXPECT_THROW(ConvertLinesIntoList(list, batch), std::bad_alloc);
        EXPECT_GT(limit.Refused(), 0u);
    }
    EXPECT_EQ(JoinedRows(list), before);

    // With memory the same batch lists behind the rows that were there.
    ConvertLinesIntoList(list, batch);
    EXPECT_EQ(list.StoredRowCount(), 100002);
    EXPECT_EQ(JoinedRows(list), before + ConverterResults(batch));
}

TEST(BatchRowsTest, SaveHandsOnPiecesThatJoinToTheConvertersText) {
    // A line of 3 MiB in the middle goes on alone; the others in pieces of
    // at most 1 MiB.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::string text = AnglesText(200000, 3 * kPiece);
    ReportModel list = NewList();
    ConvertLinesIntoList(list, text);
    std::string joined;
    std::vector<std::size_t> sizes;
    EXPECT_TRUE(PutRowsInPieces(list, [&](std::string_view piece) {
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
    EXPECT_FALSE(PutRowsInPieces(list, [&writes](std::string_view) { return ++writes < 2; }));
    EXPECT_EQ(writes, 2);
}

TEST(BatchRowsTest, ListsComeAndGoWithoutAnEventLoop) {
    // Each batch queues one announcement for a view; with no event loop it is
    // never delivered and must go with its list (the sanitizer build would
    // report a leak otherwise).
    for (int i = 0; i < 1000; ++i) {
        ReportModel list = NewList();
        ConvertLinesIntoList(list, "1\r\n2\r\n");
        ASSERT_EQ(list.StoredRowCount(), 2);
    }
}

}  // namespace
}  // namespace velmora
