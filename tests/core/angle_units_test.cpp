// The exact unit conversions' integers: the shortest decimal of a double,
// and the fast paths against the general algorithms on every kind of
// magnitude. What the digits are worth is checked against a slow reference
// in tests/convert/angle_conversion_test.cpp.
#include "core/angle_units.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

constexpr AngleUnit kUnits[] = {AngleUnit::kDms, AngleUnit::kRad, AngleUnit::kDeg};

TEST(ShortestDecimal, GivesTheFewestDigitsThatReadBack) {
    struct Case {
        double value;
        std::uint64_t digits;
        int exponent;
    };
    const Case cases[] = {
        {0.3, 3, -1},
        {0.1 + 0.2, 30000000000000004, -17},
        {123.456789, 123456789, -6},
        {4.35, 435, -2},
        {1.0, 1, 0},
        {180.0, 18, 1},
        {9007199254740991.0, 9007199254740991, 0},
        // From 2^53 on, and at powers of two, whose interval is narrower
        // below than above.
        {0x1p60, 1152921504606847, 3},
        {0x1p-30, 9313225746154785, -25},
        {0x1p-35, 29103830456733704, -27},
        {1e23, 1, 23},
        {1048576.0000000002, 10485760000000002, -10},
        // Two shortest decimals read back as 2^50 + 0.25: .2 and .3, at equal
        // distance. The even one wins.
        {1125899906842624.25, 11258999068426242, -1},
        {5e-324, 5, -324},
        {1.5e-323, 15, -324},
        {2.2250738585072014e-308, 22250738585072014, -324},
        {1.7976931348623157e308, 17976931348623157, 292},
        {0.0, 0, 0},
        {-123.456789, 123456789, -6},
    };
    for (const Case& c : cases) {
        const ShortDecimal d = ShortestDecimal(c.value);
        EXPECT_EQ(d.digits, c.digits) << c.value;
        EXPECT_EQ(d.exponent, c.exponent) << c.value;
    }
}

// Doubles of every kind: any bit pattern (most of them far beyond the
// everyday range), field-book angles and radians, and the doubles around
// powers of two and ten, where the fast paths' ranges and roundings turn.
std::vector<double> TestValues() {
    std::vector<double> values;
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> angle(0, 1000);
    std::uniform_int_distribution<std::int64_t> typed(0, 999'595'999);
    for (int i = 0; i < 6'000; ++i) {
        std::uint64_t bits = random();
        if ((bits >> 52 & 0x7FF) == 0x7FF) {
            bits ^= std::uint64_t{1} << 62;  // finite only
        }
        values.push_back(std::bit_cast<double>(bits));
        values.push_back(angle(random));
        values.push_back(static_cast<double>(typed(random)) / 1e6);
    }
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(std::nextafter(power, 2 * power));
    }
    for (int exponent = -320; exponent <= 308; ++exponent) {
        values.push_back(std::pow(10.0, exponent));
    }
    return values;
}

TEST(AngleUnits, FastPathsGiveTheGeneralResults) {
    for (const double magnitude : TestValues()) {
        for (const double value : {magnitude, -magnitude}) {
            const ShortDecimal fast = ShortestDecimal(value);
            const ShortDecimal general = detail::ShortestDecimalGeneral(value);
            ASSERT_EQ(fast.digits, general.digits) << value;
            ASSERT_EQ(fast.exponent, general.exponent) << value;
            for (const AngleUnit from : kUnits) {
                for (const AngleUnit to : {AngleUnit::kRad, AngleUnit::kDeg}) {
                    const ThirteenDigits f = ConvertToThirteenDigits(value, from, to);
                    const ThirteenDigits g =
                        detail::ConvertToThirteenDigitsGeneral(value, from, to);
                    ASSERT_TRUE(f == g)
                        << value << " from " << static_cast<int>(from) << " to "
                        << static_cast<int>(to) << ": " << f.digits << "e" << f.decimal_exponent
                        << " against " << g.digits << "e" << g.decimal_exponent;
                }
                for (int places = 0; places <= kMaxPackedPlaces; ++places) {
                    const PackedAngle f = ConvertToPacked(value, from, places);
                    const PackedAngle g = detail::ConvertToPackedGeneral(value, from, places);
                    ASSERT_TRUE(f == g)
                        << value << " from " << static_cast<int>(from) << " places " << places;
                }
            }
        }
    }
}

TEST(ConvertToPacked, SplitsDegreesIntoChunksOfEighteenDigits) {
    // 1e300 degrees: 301 digits, a 1 and 300 zeros, in 17 chunks.
    const PackedAngle angle = ConvertToPacked(1e300, AngleUnit::kDms, 2);
    ASSERT_EQ(angle.degree_chunk_count, 17);
    EXPECT_EQ(angle.degree_chunks[0], 1'000'000'000'000u);  // 13 digits, then 16 * 18
    for (int i = 1; i < 17; ++i) {
        EXPECT_EQ(angle.degree_chunks[i], 0u);
    }
    // The largest double in radians has the most digits: 311.
    EXPECT_EQ(ConvertToPacked(1.7976931348623157e308, AngleUnit::kRad, 6).degree_chunk_count, 18);
}

}  // namespace
}  // namespace velmora
