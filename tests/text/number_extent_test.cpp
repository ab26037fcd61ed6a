#include "text/number_extent.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/number_text.h"

namespace velmora {
namespace {

struct ExtentCase {
    std::string_view text;
    std::size_t size;
};

// clang-format off
const ExtentCase kCases[] = {
    {"123.456789", 10},
    {"  \t-12.5x", 8},
    {"12.5 ", 4},
    {".5", 2},
    {"1.", 2},
    {"1.5e-3,", 6},
    {"1.5D+3", 6},
    {"1e", 1},                  // a marker without digits is left unread
    {"1e+", 1},
    {"1e5e5", 3},
    {"1.2.3", 3},
    {"\xA3\xAD\xA3\xB1\xA3\xAE\xA3\xB5\xA3\xE5\xA3\xB2" "x", 12},  // full-width -1.5e2
    {"\xA1\xA1" "1\xA1\xE3", 3},                                  // ideographic space, 1°
    {"12\xB0", 2},              // an incomplete last character ends it
    {"", 0},
    {"abc", 0},
    {"-", 0},
    {".", 0},
    {"+.e5", 0},
    {"  ", 0},
};
// clang-format on

TEST(NumberTextSizeTest, MeasuresTheNumberTheReaderReads) {
    for (const ExtentCase& c : kCases) {
        EXPECT_EQ(NumberTextSize(c.text), c.size) << c.text;
        // What lies behind the number does not change its value.
        EXPECT_EQ(TextToNumber(c.text.substr(0, c.size)), TextToNumber(c.text)) << c.text;
    }
}

}  // namespace
}  // namespace velmora
