// The integer 80-bit steps against the x87 unit itself (where long double is
// its format), bit for bit, on operands of every magnitude; and the angles
// whose digits depend on those steps, on every target.
#include "core/extended_steps.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/nearest_steps.h"
#include "core/survey_math.h"
#include "tests/core/x87_reference.h"
#include "tests/support/floating_point_setting.h"

namespace velmora {
namespace {

std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Angles whose radians a plain double computation, or an 80-bit one rounded
// differently, gets wrong in the last bit (and often in the 13 digits shown).
// The expected values are the x87 unit's.
TEST(ExtendedSteps, AnglesThatSeparateTheRoundingsConvertAsOnTheX87Unit) {
    const struct {
        double packed;
        double expected;
    } cases[] = {
        // (164.14 - 164) * 100 is 13.99999999999977, whose whole part alone
        // loses a minute (2.866121519936); read as written, 164 deg 14'.
        {164.14, 0x1.6ee69a0ee0c21p+1},
        {312.2, 0x1.5ce132d606dc9p+2},
        {241.400147, 0x1.0df1d8c2f5c5dp+2},
        // Sum * PI rounded once to a double instead of twice ends one unit
        // higher (0.852724239682, 3.825369845458).
        {48.5127, 0x1.b4984583e1817p-1},
        {219.103917, 0x1.e9a5b816ac19cp+1},
        // All-double terms round these the other way.
        {3.4931, 0x1.1176ce17e57dcp-4},
        {4.0109, 0x1.1f532f9050025p-4},
        {12.4721, 0x1.c923eec427752p-3},
        {123.456789, 0x1.148095a59be7fp+1},
        {359.5959, 0x1.921fa0eeba78dp+2},
        // Past the everyday range, and whole parts that wrap.
        {16777216.5, 0x1.1df46b1352668p+18},
        {3e9, 0x1.d5ce3195d5744p+26},
        {1e300, std::numeric_limits<double>::infinity()},
    };
    const SurveyMath math;
    for (const auto& c : cases) {
        EXPECT_EQ(Bits(math.DmsToRad(c.packed)), Bits(c.expected)) << c.packed;
        EXPECT_EQ(Bits(math.DmsToRad(-c.packed)), Bits(-c.expected)) << -c.packed;
        EXPECT_EQ(Bits(detail::DmsToRadReference(c.packed)), Bits(c.expected)) << c.packed;
    }
}

TEST(ExtendedSteps, NaNsKeepTheirPayloadAsFarAsTheFloatTermsAllow) {
    // The seconds term is a float: the payload's low 29 bits are lost, the
    // quiet bit is set; the sign stays with the angle.
    const SurveyMath math;
    EXPECT_EQ(Bits(math.DmsToRad(std::bit_cast<double>(0x7FF4000020000001))), 0x7FFC000020000000u);
    EXPECT_EQ(Bits(math.DmsToRad(std::bit_cast<double>(0xFFF8000000000001))), 0xFFF8000000000000u);
    // Invalid operations give the negative default NaN on every machine.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Bits(extended::StoredDifference(kInf, kInf)), 0xFFF8000000000000u);
    EXPECT_EQ(Bits(extended::StoredProduct(0.0, kInf)), 0xFFF8000000000000u);
    EXPECT_EQ(Bits(math.Distance(kInf, -kInf)), Bits(kInf));
}

// Operands for the property tests: every bit pattern (NaNs, infinities,
// subnormals included), near neighbours of each other for cancellation,
// exponents that put results at the subnormal and overflow edges, and
// short significands like the formulas' own (minutes, 3600, PI).
class OperandSource {
  public:
    explicit OperandSource(std::uint64_t seed) : random_(seed) {}

    double AnyBits() { return std::bit_cast<double>(random_()); }

    // Random significand with a biased exponent in [lo, hi] (0 is subnormal).
    double WithExponent(int lo, int hi) {
        const std::uint64_t biased = lo + random_() % (hi - lo + 1);
        const std::uint64_t fraction =
            random_() >> (12 + (random_() % 4 == 0 ? random_() % 52 : 0));
        return std::bit_cast<double>((random_() & extended::kDoubleSign) | (biased << 52) |
                                     (fraction & extended::kDoubleFraction));
    }

    double Everyday() { return WithExponent(1023 - 40, 1023 + 40); }

    double Special() {
        constexpr double kSpecials[] = {0.0,
                                        -0.0,
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(),
                                        std::bit_cast<double>(0x7FF8000000000123),
                                        std::bit_cast<double>(0xFFF0000000000001),
                                        std::numeric_limits<double>::denorm_min(),
                                        std::numeric_limits<double>::max(),
                                        1.0,
                                        3600.0};
        return kSpecials[random_() % std::size(kSpecials)];
    }

    // A pair for one binary operation, of one of the kinds above.
    std::pair<double, double> Pair() {
        switch (random_() % 8) {
            case 0:
                return {AnyBits(), AnyBits()};
            case 1:
                return {Special(), random_() % 2 ? Special() : Everyday()};
            case 2: {  // near neighbours: cancellation in sums and differences
                const double a = Everyday();
                const double b = std::bit_cast<double>(Bits(a) + (random_() % 4096) - 2048);
                return {a, random_() % 2 ? -b : b};
            }
            case 3:  // products and quotients at the subnormal edge
                return {WithExponent(0, 600), WithExponent(0, 1100)};
            case 4:  // and at the overflow edge
                return {WithExponent(1500, 2046), WithExponent(900, 2046)};
            case 5:  // exponents up to 70 apart: the sticky bit of sums
                return {Everyday(), WithExponent(1023 - 110, 1023 + 110)};
            default:
                return {Everyday(), Everyday()};
        }
    }

  private:
    std::mt19937_64 random_;
};

constexpr int kOperandCount = 1000000;

#if defined(VELMORA_HAVE_X87_REFERENCE)
// One binary step against the unit, on kOperandCount pairs.
template <typename Integer, typename Unit>
void ExpectSameAsTheUnit(const char* name, Integer integer, Unit unit) {
    OperandSource source(Bits(static_cast<double>(name[0] * 31 + name[1])));
    for (int i = 0; i < kOperandCount; ++i) {
        const auto [a, b] = source.Pair();
        ASSERT_EQ(Bits(integer(a, b)), Bits(unit(a, b)))
            << name << std::hexfloat << " of " << a << " and " << b;
    }
}
#endif

TEST(ExtendedSteps, BinaryStepsMatchTheX87UnitBitForBit) {
#if defined(VELMORA_HAVE_X87_REFERENCE)
    ExpectSameAsTheUnit("sum", extended::StoredSum, x87::StoredSum);
    ExpectSameAsTheUnit("difference", extended::StoredDifference, x87::StoredDifference);
    ExpectSameAsTheUnit("product", extended::StoredProduct, x87::StoredProduct);
    ExpectSameAsTheUnit("quotient", extended::StoredQuotient, x87::StoredQuotient);
#else
    GTEST_SKIP() << "long double is not the x87 format here";
#endif
}

TEST(ExtendedSteps, UnaryStepsMatchTheX87UnitBitForBit) {
#if defined(VELMORA_HAVE_X87_REFERENCE)
    using extended::DivideBySmallConstant;
    using extended::Load;
    using extended::Store;
    OperandSource source(11);
    for (int i = 0; i < kOperandCount; ++i) {
        const double x = source.Pair().first;
        ASSERT_EQ(Bits(extended::StoredSquareRoot(x)), Bits(x87::StoredSquareRoot(x)))
            << std::hexfloat << x;
        ASSERT_EQ(Bits(extended::StoreAsFloat(x)), Bits(x87::StoredAsFloat(x)))
            << std::hexfloat << x;
        ASSERT_EQ(Bits(Store(DivideBySmallConstant<225, 4>(Load(x)))),
                  Bits(x87::StoredQuotient(x, 3600)))
            << std::hexfloat << x;
        ASSERT_EQ(Bits(Store(DivideBySmallConstant<45, 2>(Load(x)))),
                  Bits(x87::StoredQuotient(x, 180)))
            << std::hexfloat << x;
    }
#else
    GTEST_SKIP() << "long double is not the x87 format here";
#endif
}

#if defined(VELMORA_HAVE_X87_REFERENCE) && defined(__SSE2_MATH__)
// The property tests only mean something if their operands reach the cases
// where rounding twice differs from rounding once.
TEST(ExtendedSteps, OperandsReachTheDoubleRoundingCases) {
    OperandSource source(3);
    int differing = 0;
    for (int i = 0; i < kOperandCount; ++i) {
        const double a = source.Everyday();
        const double b = source.Everyday();
        differing += Bits(x87::StoredProduct(a, b)) != Bits(a * b) ? 1 : 0;
    }
    EXPECT_GT(differing, 100);
}
#endif

// Packed angles as typed (two to eight decimals), their neighbours, values up
// to and past 2^24 degrees, and any bits at all.
std::vector<double> PackedAngles(int count) {
    std::mt19937_64 random(99);
    OperandSource source(5);
    std::vector<double> angles;
    for (int i = 0; i < count; ++i) {
        const double scale = std::pow(10.0, 2 + static_cast<int>(random() % 7));
        double x = std::round(static_cast<double>(random() % 36000000000) / 1e8 * scale) / scale;
        switch (random() % 6) {
            case 0:
                x = std::nextafter(x, 1e9);
                break;
            case 1:
                x = source.WithExponent(1023, 1023 + 40);
                break;
            case 2:
                x = source.Pair().first;
                break;
            default:
                break;
        }
        angles.push_back(x);
    }
    return angles;
}

// Every whole-minute angle below 1000 degrees and the doubles either side of
// it, where IntPart alone may read one minute or hundredth short (and the
// neighbours must keep its reading), and the same near 2^23, 2^24 and the
// last hundredth below 2^31, where the minutes and hundredths as written stop.
std::vector<double> WrittenAngles() {
    std::vector<double> angles;
    const auto add_with_neighbours = [&](double x) {
        angles.insert(angles.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, 1e300)});
    };
    for (int hundredths = 0; hundredths < 100000; ++hundredths) {
        add_with_neighbours(hundredths / 100.0);
    }
    for (const double start : {0x1p23, 0x1p24, 21474836.48}) {
        for (int k = -3000; k < 3000; ++k) {
            add_with_neighbours(std::round(start * 100 + k) / 100);
        }
    }
    return angles;
}

TEST(ExtendedSteps, DmsToRadMatchesTheX87UnitBitForBit) {
#if defined(VELMORA_HAVE_X87_REFERENCE)
    const SurveyMath math;
    std::vector<double> angles = WrittenAngles();
    const std::vector<double> more = PackedAngles(kOperandCount);
    angles.insert(angles.end(), more.begin(), more.end());
    for (const double x : angles) {
        ASSERT_EQ(Bits(math.DmsToRad(x)), Bits(x87::DmsToRad(x))) << std::hexfloat << x;
    }
#else
    GTEST_SKIP() << "long double is not the x87 format here";
#endif
}

// The double steps of the everyday angles (core/nearest_steps.h) against the
// integer steps: where a step has no doubt its double must be the integer
// step's, and the doubts must stay rare. The steps hold only while doubles
// round once, to nearest.
class ExtendedStepsOnDoubles : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!detail::DoubleStepsAreExact()) {
            GTEST_SKIP() << "doubles carry excess precision here";
        }
    }

    // Counts over kOperandCount steps: differences between the double and
    // the integer step (all of which must be doubted), and doubts.
    struct Tally {
        int differing = 0;
        int doubted = 0;
    };

    template <typename Operands>
    static Tally Compare(const char* name, Operands operands, nearest::Step (*step)(double, double),
                         double (*stored)(double, double)) {
        Tally tally;
        for (int i = 0; i < kOperandCount; ++i) {
            const auto [a, b] = operands();
            const nearest::Step mine = step(a, b);
            const bool same = Bits(mine.rounded) == Bits(stored(a, b));
            tally.differing += same ? 0 : 1;
            tally.doubted += mine.doubt != 0 ? 1 : 0;
            if (!same && mine.doubt == 0) {
                ADD_FAILURE() << name << std::hexfloat << " of " << a << " and " << b;
                return tally;
            }
        }
        return tally;
    }

    static constexpr int kFewDoubts = kOperandCount / 256;
};

TEST_F(ExtendedStepsOnDoubles, ProductsAreTheIntegerStepsUnlessDoubted) {
    OperandSource source(21);
    std::mt19937_64 random(21);
    const auto operands = [&] {
        const double a = std::fabs(source.Everyday());
        // PI as the formula uses it, or any other factor.
        return std::pair{a, random() % 2 ? SurveyMath::kPi : std::fabs(source.Everyday())};
    };
    const Tally tally = Compare("product", operands, nearest::Product, extended::StoredProduct);
    EXPECT_GT(tally.differing, 50);  // the operands reach the double roundings
    EXPECT_LT(tally.doubted, kFewDoubts);
}

TEST_F(ExtendedStepsOnDoubles, SumsAreTheIntegerStepsUnlessDoubted) {
    // As the sums of the parts: a larger first operand and a second one up to
    // 2^70 times smaller, of either sign, so that the errors span every bit.
    OperandSource source(22);
    std::mt19937_64 random(22);
    const auto operands = [&] {
        const double a = std::fabs(source.Everyday());
        const double b = std::ldexp(source.Everyday(), -static_cast<int>(random() % 70) - 41);
        return std::pair{a, std::fabs(b) < a ? b : -0.5 * a};
    };
    const Tally tally = Compare("sum", operands, nearest::Sum, extended::StoredSum);
    EXPECT_GT(tally.differing, 50);
    EXPECT_LT(tally.doubted, kFewDoubts);
}

TEST_F(ExtendedStepsOnDoubles, QuotientsBySmallDivisorsNeverRoundTwiceDifferently) {
    // Dividends of every normal magnitude whose quotient stays normal.
    OperandSource source(23);
    for (int i = 0; i < kOperandCount; ++i) {
        const double a = source.WithExponent(40, 2000);
        ASSERT_EQ(Bits(nearest::Quotient<3600>(a)), Bits(extended::StoredQuotient(a, 3600)))
            << std::hexfloat << a;
        ASSERT_EQ(Bits(nearest::Quotient<180>(a)), Bits(extended::StoredQuotient(a, 180)))
            << std::hexfloat << a;
    }
}

TEST(DmsToRadOnDoubles, MatchesTheIntegerStepsBitForBit) {
    if (!detail::DoubleStepsAreExact()) {
        GTEST_SKIP() << "doubles carry excess precision here";
    }
    // The edges of the double steps' range, whole degrees whose sum with PI
    // is a tie, angles just below a whole degree (minus one minute) or just
    // above one (seconds of pure noise), then the angles of every kind.
    std::vector<double> angles = {0x1p-16,
                                  std::nextafter(0x1p-16, 0.0),
                                  0x1p23,
                                  std::nextafter(0x1p23, 0.0),
                                  3.0,
                                  48.0,
                                  std::nextafter(1.0, 0.0),
                                  std::nextafter(60.0, 0.0),
                                  std::nextafter(359.0, 1e9),
                                  0.0099,
                                  0.0199};
    const std::vector<double> written = WrittenAngles();
    const std::vector<double> more = PackedAngles(kOperandCount);
    angles.insert(angles.end(), written.begin(), written.end());
    angles.insert(angles.end(), more.begin(), more.end());
    for (const double x : angles) {
        ASSERT_EQ(Bits(detail::DmsToRadOnDoubles(x)), Bits(detail::DmsToRadOnIntegers(x)))
            << std::hexfloat << x;
        ASSERT_EQ(Bits(detail::DmsToRadOnDoubles(-x)), Bits(detail::DmsToRadOnIntegers(-x)))
            << std::hexfloat << -x;
    }
}

TEST(ExtendedSteps, ArcTangentIsWithinOneUnitOfTheX87Unit) {
#if defined(VELMORA_HAVE_X87_REFERENCE)
    OperandSource source(13);
    for (int i = 0; i < 200000; ++i) {
        const double q = i % 2 ? source.Everyday() : source.WithExponent(1023 - 70, 1023 + 70);
        const extended::Extended mine = extended::AtanExtended(extended::Load(q));
        const long double value =
            std::ldexp(static_cast<long double>(mine.significand), mine.exponent) *
            (mine.negative ? -1 : 1);
        const long double unit = std::atan(static_cast<long double>(q));
        ASSERT_LE(std::fabs(value - unit), std::ldexp(std::fabs(unit), -63)) << std::hexfloat << q;
    }
#endif
    // atan(1) is PI/4 and atan(infinity) PI/2, rounded like any other step.
    EXPECT_EQ(extended::Store(extended::AtanExtended(extended::Load(1.0))), 0x1.921fb54442d18p-1);
    EXPECT_EQ(extended::Store(
                  extended::AtanExtended(extended::Load(-std::numeric_limits<double>::infinity()))),
              -0x1.921fb54442d18p+0);
    EXPECT_EQ(extended::Store(extended::AtanExtended(extended::Load(0x1p-40))), 0x1p-40);
}

// The steps use no floating-point instruction for a result, so the process's
// rounding mode and the x87 precision setting cannot change any bit.
class FloatingPointSettings : public ::testing::Test {
  protected:
    void TearDown() override { RestoreDefaultFloatingPointSetting(); }

    static std::vector<std::uint64_t> Results(const std::vector<double>& angles) {
        const SurveyMath math;
        std::vector<std::uint64_t> results;
        for (const double x : angles) {
            results.push_back(Bits(math.DmsToRad(x)));
            results.push_back(Bits(math.DegToRad(x)));
            results.push_back(Bits(math.Distance(x, 1.5)));
            results.push_back(Bits(math.Azimuth(1.5, x)));
            results.push_back(Bits(math.NormalizeAngle(x)));
        }
        return results;
    }
};

TEST_F(FloatingPointSettings, RoundingModesAndPrecisionChangeNoBit) {
    const std::vector<double> angles = PackedAngles(100000);
    const std::vector<std::uint64_t> nearest = Results(angles);
    EXPECT_EQ(detail::DoubleStepsAreExact(), nearest::kNoExcessPrecision);
    for (const char* const mode : {"upward", "downward", "towardzero"}) {
        ASSERT_TRUE(ApplyFloatingPointSetting(mode));
        // Angles go to the integer steps in these modes.
        EXPECT_FALSE(detail::DoubleStepsAreExact()) << "rounding mode " << mode;
        EXPECT_EQ(Results(angles), nearest) << "rounding mode " << mode;
    }
    RestoreDefaultFloatingPointSetting();
#if defined(VELMORA_HAVE_X87_CONTROL)
    ASSERT_TRUE(ApplyFloatingPointSetting("x87-53"));
    EXPECT_EQ(Results(angles), nearest) << "x87 at 53 bits";
#endif
}

// A library built with -ffast-math anywhere in the process switches on
// flush-to-zero and denormals-are-zero for every thread. The double steps
// meet no subnormal; everything else decides by the bits, so no result
// changes, subnormal angles (which compare equal to zero then) included.
TEST_F(FloatingPointSettings, FlushingSubnormalsToZeroChangesNoBit) {
#if defined(__SSE2_MATH__) && defined(VELMORA_HAVE_MXCSR)
    std::vector<double> angles = PackedAngles(100000);
    for (const std::uint64_t subnormal :
         {std::uint64_t{1}, std::uint64_t{0x000FFFFFFFFFFFFF}, std::uint64_t{0x0000000012345678}}) {
        angles.push_back(std::bit_cast<double>(subnormal));
        angles.push_back(-std::bit_cast<double>(subnormal));
    }
    const std::vector<std::uint64_t> usual = Results(angles);
    ASSERT_TRUE(ApplyFloatingPointSetting("flush-to-zero"));
    const bool double_steps = detail::DoubleStepsAreExact();
    const std::vector<std::uint64_t> flushed = Results(angles);
    RestoreDefaultFloatingPointSetting();
    EXPECT_EQ(double_steps, nearest::kNoExcessPrecision);
    for (std::size_t i = 0; i < usual.size(); ++i) {
        ASSERT_EQ(flushed[i], usual[i]) << std::hexfloat << angles[i / 5] << " result " << i % 5;
    }
#else
    GTEST_SKIP() << "no MXCSR here";
#endif
}

// The start-up check that keeps the double steps honest is only as good as
// its angles: fusing (x - D) * 100 into its whole part, or x * 100 into the
// seconds' difference, must change at least one of them.
TEST(DmsToRadOnDoubles, ContractionProbesCatchEachFusedProduct) {
    bool minutes_change = false;
    bool seconds_change = false;
    for (const double x : detail::ContractionProbes()) {
        const double degrees = IntPart(x);
        const double whole_minutes = std::trunc((x - degrees) * 100);
        const double fused_fraction = std::fma(x - degrees, 100, -whole_minutes);
        const double fraction = (x - degrees) * 100 - whole_minutes;
        minutes_change |= (fused_fraction < 0) != (fraction < 0) ||
                          (fused_fraction > 0.999999999999) != (fraction > 0.999999999999);
        const double hundredths = IntPart(x * 100);
        seconds_change |= std::fma(x, 100, -hundredths) != x * 100 - hundredths;
    }
    EXPECT_TRUE(minutes_change);
    EXPECT_TRUE(seconds_change);
}

}  // namespace
}  // namespace velmora
