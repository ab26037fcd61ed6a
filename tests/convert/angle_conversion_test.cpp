// The unit conversions as a line's number goes through them: the bytes of
// every direction, the round trip through the window's own radians, and a
// comparison with a slow exact reference.
#include "convert/angle_conversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "core/angle_units.h"
#include "core/survey_math.h"
#include "tests/convert/angle_reference.h"
#include "tests/support/packed_angles.h"
#include "text/angle_text.h"
#include "text/number_text.h"

namespace velmora {
namespace {

constexpr AngleUnit kDms = AngleUnit::kDms;
constexpr AngleUnit kRad = AngleUnit::kRad;
constexpr AngleUnit kDeg = AngleUnit::kDeg;
constexpr AngleUnit kUnits[] = {kDms, kRad, kDeg};

std::string Converted(double value, AngleUnit from, AngleUnit to, int places = 2) {
    std::string out;
    AppendConvertedAngle(out, value, from, to, places);
    return out;
}

struct Case {
    const char* input;  // read by TextToNumber, as a line is
    AngleUnit from;
    AngleUnit to;
    int places;
    const char* expected;
};

void ExpectCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(Converted(TextToNumber(c.input), c.from, c.to, c.places), c.expected)
            << c.input << " from " << static_cast<int>(c.from) << " to " << static_cast<int>(c.to)
            << " places " << c.places;
    }
}

TEST(AppendConvertedAngle, ReadsPackedAnglesAsWritten) {
    ExpectCases({
        // D + MM / 60 + SS.ss / 3600 = 123 + 45 / 60 + 67.89 / 3600, exactly.
        {"123.456789", kDms, kDeg, 2, "123.7688583333"},
        // 67.89" carry into the minutes: the field book normalised.
        {"123.456789", kDms, kDms, 2, "123.460789"},
        // 12.59 is 12 deg 59', not the 58' 99.99..." of its binary value.
        {"12.59", kDms, kDeg, 2, "12.98333333333"},
        {"260.46", kDms, kDeg, 2, "260.7666666667"},
        // 60 minutes make a degree, as in the forward conversion.
        {"30.6", kDms, kDeg, 2, "31"},
        {"30.6", kDms, kDms, 2, "31.000000"},
        {"99.9999", kDms, kDms, 2, "100.403900"},
        {"123.45", kDms, kDms, 6, "123.4500000000"},
        {"-0.3", kDms, kDeg, 2, "-0.5"},
        {"-123.456789", kDms, kDms, 2, "-123.460789"},
    });
}

TEST(AppendConvertedAngle, PackedOutputRoundsWithCarries) {
    ExpectCases({
        // 59.996" at two places is the next minute, and here the next
        // degree; 59'60" never appears.
        {"10.5959996", kDms, kDms, 2, "11.000000"},
        {"359.5959996", kDms, kDms, 2, "360.000000"},
        {"0.5959999", kDms, kDms, 0, "1.0000"},
        {"6.283185307", kRad, kDms, 2, "360.000000"},
        // Exact ties go to the even unit: 0.125" and 0.135" at two places,
        // 1/32 deg = 112.5" and 3/32 deg = 337.5" at none.
        {"0.0000125", kDms, kDms, 2, "0.000012"},
        {"0.0000135", kDms, kDms, 2, "0.000014"},
        {"0.03125", kDeg, kDms, 0, "0.0152"},
        {"0.09375", kDeg, kDms, 0, "0.0538"},
        {"0.0002", kDeg, kDms, 3, "0.0000720"},
    });
}

TEST(AppendConvertedAngle, WritesEveryNumberOfPlaces) {
    // The window's radians of 123 deg 46' 07.89" back at 0 to 6 places.
    const char* const expected[] = {"123.4608",     "123.46079",     "123.460789",    "123.4607890",
                                    "123.46078900", "123.460789000", "123.4607890003"};
    for (int places = 0; places <= kMaxPackedPlaces; ++places) {
        EXPECT_EQ(Converted(TextToNumber("2.160174089302"), kRad, kDms, places), expected[places])
            << places;
    }
    // Places outside 0 to 6 are taken as the nearest of those.
    EXPECT_EQ(Converted(TextToNumber("2.160174089302"), kRad, kDms, -1), expected[0]);
    EXPECT_EQ(Converted(TextToNumber("2.160174089302"), kRad, kDms, 9), expected[6]);
}

TEST(AppendConvertedAngle, WritesRadiansAndDegreesWithThirteenDigits) {
    ExpectCases({
        {"3.1415926535", kRad, kDeg, 2, "180"},
        {"180", kDeg, kRad, 2, "3.1415926535"},
        {"123.456789", kDeg, kRad, 2, "2.154727451928"},
        {"1e-7", kDeg, kDeg, 2, "1e-007"},
        {"0.00001", kRad, kRad, 2, "1e-005"},
        {"1e13", kRad, kRad, 2, "1e+013"},
        // Rounded once from the exact value, ties to even: the window's
        // writer rounds 1234567890122.5 up, and the double nearest
        // 1.3909734069405 (just below it) up through its 17 digits.
        {"1234567890122.5", kDeg, kDeg, 2, "1234567890122"},
        {"9999999999999.5", kDeg, kDeg, 2, "1e+013"},
        {"1.3909734069405", kRad, kRad, 2, "1.39097340694"},
        // 1 + 14/60 + 4.4444044482/3600 is exactly 1.2345678901245.
        {"1.14044444044482", kDms, kDeg, 2, "1.234567890124"},
    });
}

TEST(AppendConvertedAngle, ExactTiesOfRadiansGoToEven) {
    // PI times small odd numbers and powers of two (all exact) are ties in
    // degrees: PI / 128 is 1.40625 deg = 5062.5", 3 PI / 128 is 15187.5",
    // PI / 2^19 is 0.00034332275390625 deg and 3 PI / 2^18 is
    // 0.0020599365234375 deg, 14 digits ending in 5. The engine's 128 bits
    // of 180 / PI lie just below it, so a tie looks like a value just below
    // the midpoint there; ties with an odd last digit show it was decided
    // exactly.
    const double pi = SurveyMath::kPi;
    EXPECT_EQ(Converted(pi / 128, kRad, kDms, 0), "1.2422");
    EXPECT_EQ(Converted(3 * pi / 128, kRad, kDms, 0), "4.1308");
    EXPECT_EQ(Converted(-pi / 128, kRad, kDms, 1), "-1.24225");
    EXPECT_EQ(Converted(pi / 524288, kRad, kDeg), "0.0003433227539062");
    EXPECT_EQ(Converted(3 * pi / 262144, kRad, kDeg), "0.002059936523438");
}

TEST(AppendConvertedAngle, ZeroHasNoSign) {
    for (const AngleUnit from : kUnits) {
        EXPECT_EQ(Converted(-0.0, from, kDeg), "0");
        EXPECT_EQ(Converted(-0.0, from, kDms), "0.000000");
    }
    ExpectCases({
        {"-1e-12", kRad, kDms, 6, "0.0000000000"},
        {"-0.0000001", kDms, kDms, 2, "0.000000"},
        {"-1e-12", kRad, kDeg, 2, "-5.729577951472e-011"},
    });
}

TEST(AppendConvertedAngle, HandlesSubnormalsAndHugeValues) {
    ExpectCases({
        {"5e-324", kRad, kDeg, 2, "2.830787630992e-322"},
        {"5e-324", kDeg, kRad, 2, "8.623072240676e-326"},
        // 0.00...05 (324 decimals): 5e-320 seconds.
        {"5e-324", kDms, kDeg, 2, "1.388888888889e-323"},
        {"-5e-324", kRad, kDms, 6, "0.0000000000"},
        {"2.2250738585072014e-308", kDms, kDeg, 2, "6.180760718076e-308"},
        {"1e300", kRad, kDeg, 2, "5.729577951472e+301"},
        {"1e300", kDms, kDeg, 2, "1e+300"},
        {"1.7976931348623157e308", kRad, kDeg, 2, "1.030002294902e+310"},
        {"1.7976931348623157e308", kDeg, kRad, 2, "3.137566414295e+306"},
    });
    // Every digit of the whole degrees, in as many base-10^18 chunks.
    std::string one_and_300_zeros(1, '1');
    one_and_300_zeros.append(300, '0');
    EXPECT_EQ(Converted(TextToNumber("1e300"), kDms, kDms), one_and_300_zeros + ".000000");
    EXPECT_EQ(Converted(TextToNumber("1e300"), kDeg, kDms, 0),
              "10000000000000000525047602552044202487044685811081591549158541155118024579889081957"
              "86371375080447864043704443832883878176942523235360430575644792184786706982848387200"
              "92657580373783023379478809005936895323497079994508111903896764088007465274278014249"
              "4579258788820056842838115669472196386865459400540160.0000");
}

TEST(AppendConvertedAngle, WritesInfinitiesAndNaNsAsTheWindowDoes) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double indefinite = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});
    const double quiet = std::bit_cast<double>(std::uint64_t{0x7FF8000000000000});
    for (const AngleUnit from : kUnits) {
        for (const AngleUnit to : kUnits) {
            EXPECT_EQ(Converted(kInf, from, to), "1.#INF");
            EXPECT_EQ(Converted(-kInf, from, to), "-1.#INF");
            EXPECT_EQ(Converted(indefinite, from, to), "-1.#IND");
            EXPECT_EQ(Converted(quiet, from, to), "1.#QNAN");
        }
    }
}

TEST(AppendConvertedAngle, PackedToRadiansStaysTheWindowsConversion) {
    for (const char* text : {"123.456789", "12.59", "-30.6", "260.46", "1e300", "5e-324"}) {
        const double value = TextToNumber(text);
        EXPECT_EQ(Converted(value, kDms, kRad), NumberToText(SurveyMath().DmsToRad(value))) << text;
    }
}

TEST(AppendConvertedAngle, AppendsToWhatTheOutputHolds) {
    std::string out = "123.456789------";
    AppendConvertedAngle(out, TextToNumber("123.456789"), kDms, kDms, 2);
    AppendConvertedAngle(out, 1.0, kRad, kDeg, 2);
    EXPECT_EQ(out, "123.456789------123.46078957.29577951472");
}

using testing::PackedThousandths;

// Packed to radians as the window writes them, and that text back to a
// packed angle with three decimals of seconds.
std::string RoundTrip(const std::string& packed) {
    const std::string radians = NumberToText(SurveyMath().DmsToRad(TextToNumber(packed)));
    return Converted(TextToNumber(radians), kRad, kDms, 3);
}

TEST(RoundTrip, EveryWholeSecondAngleComesBack) {
    int failures = 0;
    for (std::int64_t second = 0; second < 360 * 3600; ++second) {
        const std::string packed = PackedThousandths(second * 1000);
        const std::string back = RoundTrip(packed.substr(0, packed.size() - 3));
        if (back != packed && ++failures <= 10) {
            ADD_FAILURE() << packed << " came back as " << back;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(RoundTrip, RandomAnglesWithThreeDecimalsComeBack) {
    std::mt19937_64 random(17);
    std::uniform_int_distribution<std::int64_t> thousandths(0, 1000LL * 3600 * 1000 - 1);
    int failures = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const std::string packed = PackedThousandths(thousandths(random));
        const std::string back = RoundTrip(packed);
        if (back != packed && ++failures <= 10) {
            ADD_FAILURE() << packed << " came back as " << back;
        }
    }
    EXPECT_EQ(failures, 0);
}

// Each direction on doubles from the whole range of magnitudes, against the
// slow reference. Few, since the reference is slow; the fuzz target runs
// millions.
TEST(AppendConvertedAngle, AgreesWithTheExactReference) {
    std::mt19937_64 random(1);
    std::uniform_int_distribution<int> places(0, kMaxPackedPlaces);
    for (int i = 0; i < 3000; ++i) {
        // Alternately any bits and everyday angles up to 1000.
        const double value = i % 2 == 0
                                 ? std::bit_cast<double>(random())
                                 : std::uniform_real_distribution<double>(-1000, 1000)(random);
        for (const AngleUnit from : kUnits) {
            for (const AngleUnit to : kUnits) {
                const int n = places(random);
                ASSERT_EQ(Converted(value, from, to, n),
                          reference::ConvertedAngle(value, from, to, n))
                    << std::bit_cast<std::uint64_t>(value) << " from " << static_cast<int>(from)
                    << " to " << static_cast<int>(to) << " places " << n;
            }
        }
    }
}

// The exact packed-to-radians value the engine also offers (the converter
// keeps the window's DmsToRad).
TEST(ConvertToThirteenDigits, ExactPackedToRadiansAgreesWithTheExactReference) {
    std::mt19937_64 random(3);
    for (int i = 0; i < 1000; ++i) {
        std::uint64_t bits = random();
        if ((bits >> 52 & 0x7FF) == 0x7FF) {
            bits ^= std::uint64_t{1} << 62;  // finite only
        }
        const double value = i % 2 == 0
                                 ? std::bit_cast<double>(bits)
                                 : std::uniform_real_distribution<double>(-1000, 1000)(random);
        const ThirteenDigits exact = ConvertToThirteenDigits(value, kDms, kRad);
        std::string text;
        AppendThirteenDigitsText(text, exact.negative, exact.digits, exact.decimal_exponent);
        ASSERT_EQ(text, reference::ExactPackedToRadiansText(value))
            << std::bit_cast<std::uint64_t>(value);
    }
}

}  // namespace
}  // namespace velmora
