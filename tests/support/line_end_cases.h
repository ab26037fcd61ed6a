// Files with every kind of line end and encoding, and the rows each gives.
// The window's batch (its rows library and the window itself) and the
// converter (on a file and on standard input) are run on the same table,
// since both programs promise the same rows and the same results bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/line_conversion.h"

namespace velmora::testing {

// One row: the line as the list shows it (GBK bytes) and its radians.
using Row = std::pair<std::string, std::string>;

struct LineEndCase {
    const char* name;
    std::string_view file;
    std::vector<Row> rows;
};

// The results file the rows give: what the converter writes for the file.
inline std::string ResultsOfRows(const std::vector<Row>& rows) {
    std::string results;
    for (const Row& row : rows) {
        AppendOutputLine(results, row.first, row.second, LineConversion{});
    }
    return results;
}

inline constexpr const char* kOne = "0.01745329251944";
inline constexpr const char* kAngle = "2.160174089302";  // 123.456789

// clang-format off
inline const std::vector<LineEndCase> kLineEndCases = {
    {"CR LF GBK file", "123.456789\r\n\xB2\xE2\xD5\xBE" "A\r\n1\r\n",
     {{"123.456789", kAngle}, {"\xB2\xE2\xD5\xBE" "A", "0"}, {"1", kOne}}},
    {"LF file", "123.456789\n30.6\n", {{"123.456789", kAngle}, {"30.6", "0.5410520681028"}}},
    {"mixed line ends", "12.3456\r\n45.0000\n90.1234",
     {{"12.3456", "0.2196012049263"}, {"45.0000", "0.785398163375"},
      {"90.1234", "1.574451821957"}}},
    {"lone CR stays in its line", "1\r2\r\n", {{"1\r2", kOne}}},
    {"empty lines of each kind", "\n\r\n1\n", {{"", "0"}, {"", "0"}, {"1", kOne}}},
    {"CR LF as the second byte of a GBK pair", "\xB0\r\n1\r\n1",
     {{"\xB0\r\n1", "0"}, {"1", kOne}}},
    {"LF behind a lead byte ends the line", "1\xB0\n1\n", {{"1\xB0", kOne}, {"1", kOne}}},
    {"UTF-8 file",
     "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x8E\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96"
     "\xEF\xBC\x97\xEF\xBC\x98\xEF\xBC\x99\n\xE6\xB5\x8B\xE7\xAB\x99" "A\n\xE3\x80\x80" "1\n",
     {{"\xA3\xB1\xA3\xB2\xA3\xB3\xA3\xAE\xA3\xB4\xA3\xB5\xA3\xB6\xA3\xB7\xA3\xB8\xA3\xB9", kAngle},
      {"\xB2\xE2\xD5\xBE" "A", "0"}, {"\xA1\xA1" "1", kOne}}},
    {"UTF-8 line ending in a three-byte character, with a mark and CR LF",
     "\xEF\xBB\xBF" "1 \xE6\xB5\x8B\r\n1\r\n", {{"1 \xB2\xE2", kOne}, {"1", kOne}}},
    {"UTF-8 character GBK lacks", "1\xC3\xA5\n", {{"1?", kOne}}},
    // Two files an editor saved with a mark, joined (cat a.txt b.txt): the
    // second mark stands at the start of a line and is dropped there too.
    {"UTF-8 files joined, each with its byte-order mark",
     "\xEF\xBB\xBF" "1\r\n\xEF\xBB\xBF" "30.6\r\n1\xEF\xBB\xBF\n",
     {{"1", kOne}, {"30.6", "0.5410520681028"}, {"1", kOne}}},
    // 水平 in GBK is valid UTF-8 for two characters GBK lacks.
    {"GBK note that is valid UTF-8", "1 \xCB\xAE\xC6\xBD\r\n", {{"1 ??", kOne}}},
    {"one byte that is no UTF-8 keeps the file GBK", "1 \xE6\xB5\x8B\xFF\n1\n",
     {{"1 \xE6\xB5\x8B\xFF", kOne}, {"1", kOne}}},
};
// clang-format on

}  // namespace velmora::testing
