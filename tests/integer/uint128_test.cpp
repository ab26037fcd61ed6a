#include "integer/uint128.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace velmora::uint128 {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A 64-bit value of random width, so that short and long operands, and
// divisors whose low half is zero, all come up often.
std::uint64_t RandomOfAnyWidth(std::mt19937_64& random) {
    const int width = 1 + static_cast<int>(random() % 64);
    std::uint64_t value = random() >> (64 - width);
    if (random() % 8 == 0) {
        value &= ~std::uint64_t{0xFFFFFFFF};  // a zero low half
    }
    return value;
}

// A dividend whose high half is below d, the one condition of DivideNarrow.
UInt128 RandomNarrowDividend(std::uint64_t d, std::mt19937_64& random) {
    const std::uint64_t high = random() % 4 == 0 ? d - 1 : RandomOfAnyWidth(random) % d;
    return {high, random() % 4 == 0 ? kMax : random()};
}

struct Division {
    std::uint64_t quotient;
    std::uint64_t remainder;
};

Division DivideFast(UInt128 n, std::uint64_t d) {
    Division result{};
    result.quotient = DivideNarrow(n, d, result.remainder);
    return result;
}

// The divisions the cheapest cases and the largest quotients and
// remainders come from, and those that need the estimated quotient digits
// corrected.
std::vector<std::pair<UInt128, std::uint64_t>> EdgeDivisions() {
    return {
        {{0, 0}, 1},
        {{0, kMax}, 1},
        {{0, 12345}, kMax},
        {{kMax - 1, kMax}, kMax},  // the largest dividend a divisor allows
        {{0, kMax}, std::uint64_t{1} << 63},
        {{(std::uint64_t{1} << 63) - 1, kMax}, std::uint64_t{1} << 63},
        {{0x7FFFFFFF, 0xFFFFFFFF00000000}, 0x80000000FFFFFFFF},
        {{0x80000000, 0}, 0x8000000000000001},
        {{0xFFFFFFFE, 0xFFFFFFFFFFFFFFFF}, 0xFFFFFFFF00000000},
        {{9'999'999'999'999'999'999u, 0}, 10'000'000'000'000'000'000u},
        {{999, 1}, 1000},
    };
}

// Hands check the edge divisions and a million random ones.
template <class Check>
void ForEachDivision(Check check) {
    for (const auto& [n, d] : EdgeDivisions()) {
        check(n, d);
    }
    std::mt19937_64 random(31);
    for (int i = 0; i < 1'000'000; ++i) {
        std::uint64_t d = RandomOfAnyWidth(random);
        d += d == 0 ? 1 : 0;
        check(RandomNarrowDividend(d, random), d);
    }
}

#if defined(__SIZEOF_INT128__)

using Native = unsigned __int128;

Division DividePortably(UInt128 n, std::uint64_t d) {
    Division result{};
    result.quotient = portable::DivideNarrow(n, d, result.remainder);
    return result;
}

Native ToNative(UInt128 x) {
    return (static_cast<Native>(x.high) << 64) | x.low;
}

UInt128 FromNative(Native x) {
    return {static_cast<std::uint64_t>(x >> 64), static_cast<std::uint64_t>(x)};
}

void ExpectDivision(UInt128 n, std::uint64_t d) {
    const Native dividend = ToNative(n);
    const auto quotient = static_cast<std::uint64_t>(dividend / d);
    const auto remainder = static_cast<std::uint64_t>(dividend % d);
    const Division portable = DividePortably(n, d);
    const Division fast = DivideFast(n, d);
    ASSERT_EQ(portable.quotient, quotient) << n.high << ":" << n.low << " / " << d;
    ASSERT_EQ(portable.remainder, remainder) << n.high << ":" << n.low << " / " << d;
    ASSERT_EQ(fast.quotient, quotient) << n.high << ":" << n.low << " / " << d;
    ASSERT_EQ(fast.remainder, remainder) << n.high << ":" << n.low << " / " << d;
}

TEST(UInt128, DividesAsTheNativeTypeDoes) {
    ForEachDivision(ExpectDivision);
}

TEST(UInt128, MultipliesAndShiftsAsTheNativeTypeDoes) {
    std::mt19937_64 random(37);
    for (int i = 0; i < 1'000'000; ++i) {
        const std::uint64_t a = i == 0 ? kMax : RandomOfAnyWidth(random);
        const std::uint64_t b = i == 0 ? kMax : RandomOfAnyWidth(random);
        const Native product = static_cast<Native>(a) * b;
        ASSERT_EQ(portable::MultiplyWide(a, b), FromNative(product)) << a << " * " << b;
        ASSERT_EQ(MultiplyWide(a, b), FromNative(product)) << a << " * " << b;

        const UInt128 x{random(), random()};
        const std::uint64_t addend = random();
        ASSERT_EQ(MultiplyAdd(x, b, addend), FromNative(ToNative(x) * b + addend));
        ASSERT_EQ(Add(x, addend), FromNative(ToNative(x) + addend));

        const int bits = static_cast<int>(random() % 128);
        ASSERT_EQ(ShiftLeft(x, bits), FromNative(ToNative(x) << bits)) << bits;
        ASSERT_EQ(ShiftRight(x, bits), FromNative(ToNative(x) >> bits)) << bits;
    }
}

#else

// Without a native type the division is checked by multiplying back:
// quotient * d + remainder must give the dividend, with remainder < d.
void ExpectDivision(UInt128 n, std::uint64_t d) {
    const Division fast = DivideFast(n, d);
    ASSERT_LT(fast.remainder, d);
    ASSERT_EQ(Add(MultiplyWide(fast.quotient, d), fast.remainder), n)
        << n.high << ":" << n.low << " / " << d;
}

TEST(UInt128, DivisionMultipliesBackToTheDividend) {
    ForEachDivision(ExpectDivision);
}

// Products whose halves are known: (2^k - 1)^2 = 2^2k - 2^(k+1) + 1.
TEST(UInt128, MultipliesKnownProducts) {
    EXPECT_EQ(MultiplyWide(kMax, kMax), (UInt128{kMax - 1, 1}));
    EXPECT_EQ(MultiplyWide(0xFFFFFFFF, 0xFFFFFFFF), (UInt128{0, 0xFFFFFFFE00000001}));
    EXPECT_EQ(MultiplyWide(std::uint64_t{1} << 63, 2), (UInt128{1, 0}));
    EXPECT_EQ(MultiplyWide(0, kMax), (UInt128{0, 0}));
    EXPECT_EQ(ShiftLeft({0, 1}, 127), (UInt128{std::uint64_t{1} << 63, 0}));
    EXPECT_EQ(ShiftRight({std::uint64_t{1} << 63, 0}, 127), (UInt128{0, 1}));
    EXPECT_EQ(ShiftLeft({1, 0x8000000000000001}, 1), (UInt128{3, 2}));
}

#endif

}  // namespace
}  // namespace velmora::uint128
