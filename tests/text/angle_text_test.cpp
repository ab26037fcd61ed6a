// The layout of the exact unit conversions' results: the window's number
// layout for 13 digits, and the fixed-width packed form.
#include "text/angle_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/number_text.h"

namespace velmora {
namespace {

std::string ThirteenDigitsText(bool negative, std::uint64_t digits, int decimal_exponent) {
    std::string out;
    AppendThirteenDigitsText(out, negative, digits, decimal_exponent);
    return out;
}

TEST(AppendThirteenDigitsText, LaysDigitsOutAsTheWindowDoes) {
    // Values whose 13 digits NumberToText finds too, at every form it has:
    // below 1e-4, positional below one, positional, from 1e13 on, and the
    // largest and smallest exponents.
    struct Case {
        double value;
        std::uint64_t digits;
        int decimal_exponent;
    };
    const Case cases[] = {
        {0.00001, 1'000'000'000'000, -4},
        {0.0001, 1'000'000'000'000, -3},
        {0.000123, 1'230'000'000'000, -3},
        {2.160174089302, 2'160'174'089'302, 1},
        {123.456789, 1'234'567'890'000, 3},
        {9999999999999.0, 9'999'999'999'999, 13},
        {1e13, 1'000'000'000'000, 14},
        {12345678901234.0, 1'234'567'890'123, 14},
        {1.7976931348623157e308, 1'797'693'134'862, 309},
        {4.9406564584124654e-324, 4'940'656'458'412, -323},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThirteenDigitsText(false, c.digits, c.decimal_exponent), NumberToText(c.value));
        EXPECT_EQ(ThirteenDigitsText(true, c.digits, c.decimal_exponent), NumberToText(-c.value));
    }
    // Beyond what a double reaches: radians of the largest double in
    // degrees, and of the smallest subnormal in degrees to radians.
    EXPECT_EQ(ThirteenDigitsText(false, 1'030'002'294'902, 311), "1.030002294902e+310");
    EXPECT_EQ(ThirteenDigitsText(true, 8'623'072'240'676, -325), "-8.623072240676e-326");
    EXPECT_EQ(ThirteenDigitsText(true, 0, 0), "0");
}

TEST(AppendPackedAngleText, WritesFixedWidthsAfterThePoint) {
    struct Case {
        bool negative;
        std::vector<std::uint64_t> chunks;
        std::uint32_t minutes;
        std::uint32_t second_units;
        int places;
        const char* expected;
    };
    const Case cases[] = {
        {false, {123}, 46, 789, 2, "123.460789"},
        {true, {0}, 0, 5, 0, "-0.0005"},
        {false, {0}, 0, 0, 2, "0.000000"},
        {false, {7}, 5, 59'999'999, 6, "7.0559999999"},
        {false, {359}, 59, 599, 1, "359.59599"},
        // Chunks after the first keep their leading zeros.
        {false, {1, 5, 0}, 0, 0, 0, "1000000000000000005000000000000000000.0000"},
        {true, {999'999'999'999'999'999, 1}, 1, 2, 0, "-999999999999999999000000000000000001.0102"},
        // Places outside 0 to 6 are taken as the nearest of those.
        {false, {1}, 2, 3, -1, "1.0203"},
        {false, {1}, 2, 3'000'000, 9, "1.0203000000"},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        AppendPackedAngleText(out, c.negative, c.chunks, c.minutes, c.second_units, c.places);
        EXPECT_EQ(out, std::string("x") + c.expected);
    }
}

}  // namespace
}  // namespace velmora
