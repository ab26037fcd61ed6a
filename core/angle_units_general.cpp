// The general exact unit conversions, for every finite double: subnormals,
// 1e300 and everything between. Every value is a ratio of integers of any
// size, built from the definitions, and rounded once. They are written for
// clarity; angle_units.cpp takes 64- and 128-bit routes for everyday
// magnitudes and falls back to these.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/angle_unit_steps.h"
#include "core/angle_units.h"
#include "integer/uint128.h"

namespace velmora {
namespace angle_units {
namespace {

// A nonnegative whole number of any size, in 64-bit limbs from the lowest
// up, with just the arithmetic the conversions need. Every division is by a
// single word: the denominators are powers of two, powers of ten and single
// words (PI's significand, 180, 3600), divided one after the other, which
// gives the floor of the whole quotient.
class BigWhole {
  public:
    explicit BigWhole(std::uint64_t value) : limbs_{value} {}

    void MultiplyBy(std::uint64_t factor) {
        std::uint64_t carry = 0;
        for (std::uint64_t& limb : limbs_) {
            const uint128::UInt128 product = uint128::MultiplyWide(limb, factor);
            limb = product.low + carry;
            carry = product.high + (limb < carry ? 1 : 0);
        }
        if (carry != 0) {
            limbs_.push_back(carry);
        }
    }

    void MultiplyByPowerOfTen(int power) {
        for (; power > 0; power -= 19) {
            MultiplyBy(kPowersOfTen[std::min(power, 19)]);
        }
    }

    void Add(std::uint64_t addend) {
        for (std::uint64_t& limb : limbs_) {
            limb += addend;
            if (limb >= addend) {
                return;
            }
            addend = 1;  // carried
        }
        limbs_.push_back(addend);
    }

    void ShiftLeft(int bits) {
        limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 64), 0);
        const int rest = bits % 64;
        if (rest != 0) {
            MultiplyBy(std::uint64_t{1} << rest);
        }
    }

    // Divides by 2^bits; true when a bit set was dropped.
    bool ShiftRight(int bits) {
        const auto limbs = static_cast<std::size_t>(bits / 64);
        if (limbs >= limbs_.size()) {
            const bool dropped = !IsZero();
            limbs_.assign(1, 0);
            return dropped;
        }
        bool dropped =
            std::any_of(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(limbs),
                        [](std::uint64_t limb) { return limb != 0; });
        limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(limbs));
        const int rest = bits % 64;
        if (rest != 0) {
            dropped = dropped || (limbs_.front() & ((std::uint64_t{1} << rest) - 1)) != 0;
            for (std::size_t i = 0; i < limbs_.size(); ++i) {
                const std::uint64_t next = i + 1 < limbs_.size() ? limbs_[i + 1] << (64 - rest) : 0;
                limbs_[i] = (limbs_[i] >> rest) | next;
            }
        }
        Trim();
        return dropped;
    }

    // Divides by `divisor` and returns the remainder.
    std::uint64_t DivideBy(std::uint64_t divisor) {
        std::uint64_t remainder = 0;  // below the divisor at every step
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            limbs_[i] = uint128::DivideNarrow({remainder, limbs_[i]}, divisor, remainder);
        }
        Trim();
        return remainder;
    }

    // Divides by 10^power; true when the division left a remainder.
    bool DivideByPowerOfTen(int power) {
        bool remainder = false;
        for (; power > 0; power -= 19) {
            remainder = DivideBy(kPowersOfTen[std::min(power, 19)]) != 0 || remainder;
        }
        return remainder;
    }

    bool IsZero() const { return limbs_.size() == 1 && limbs_[0] == 0; }
    bool FitsInWord() const { return limbs_.size() == 1; }
    std::uint64_t LowWord() const { return limbs_[0]; }

    int BitWidth() const {
        return 64 * static_cast<int>(limbs_.size() - 1) + std::bit_width(limbs_.back());
    }

  private:
    void Trim() {
        while (limbs_.size() > 1 && limbs_.back() == 0) {
            limbs_.pop_back();
        }
    }

    std::vector<std::uint64_t> limbs_;  // never empty; no zero limb on top but a lone 0
};

// numerator * 2^power_of_two * 10^power_of_ten / divisor, exactly.
struct ExactValue {
    BigWhole numerator;
    std::uint64_t divisor;
    int power_of_two;
    int power_of_ten;
};

struct BigSplit {
    BigWhole whole;
    Fraction fraction;
};

// x * 10^scale split at its point. Worked out as floor(2 * x * 10^scale):
// every multiplication first, then the divisions one after the other, each
// a floor of the last; the lowest bit of the result is then the half, and
// the division left a remainder exactly when one of the steps did.
BigSplit SplitScaled(const ExactValue& x, int scale) {
    BigWhole n = x.numerator;
    const int two = x.power_of_two + 1;
    const int ten = x.power_of_ten + scale;
    if (two > 0) {
        n.ShiftLeft(two);
    }
    n.MultiplyByPowerOfTen(ten);
    bool rest = false;
    if (two < 0) {
        rest = n.ShiftRight(-two);
    }
    if (ten < 0) {
        rest = n.DivideByPowerOfTen(-ten) || rest;
    }
    if (x.divisor != 1) {
        rest = n.DivideBy(x.divisor) != 0 || rest;
    }
    const bool half = (n.LowWord() & 1) != 0;
    n.ShiftRight(1);
    if (half) {
        return {n, rest ? Fraction::kAboveHalf : Fraction::kHalf};
    }
    return {n, rest ? Fraction::kBelowHalf : Fraction::kZero};
}

Split SplitToWord(const ExactValue& x, int scale) {
    const BigSplit split = SplitScaled(x, scale);
    return {split.whole.LowWord(), split.fraction};
}

// ---------------------------------------------------------------------------
// The shortest decimal

// The same interval as the fast path takes, worked out at any exponent: the
// scale can be a negative power of ten (for doubles from 2^53 on), and the
// ends can need a thousand bits before they are scaled.
ScaledInterval ShortestSearchInterval(Decoded v) {
    const RoundingInterval gaps = RoundingIntervalOf(v);
    const std::uint64_t quarters = v.significand << 2;
    const int places = PlacesForInterval(v.exponent);
    const int quarter_exponent = v.exponent - 2;
    const Split below = SplitToWord(
        {BigWhole(quarters - gaps.quarter_places_below), 1, quarter_exponent, 0}, places);
    const Split above = SplitToWord({BigWhole(quarters + 2), 1, quarter_exponent, 0}, places);
    ScaledInterval interval;
    interval.low = below.whole + (below.fraction != Fraction::kZero || !gaps.ends_included ? 1 : 0);
    interval.high =
        above.whole - (above.fraction == Fraction::kZero && !gaps.ends_included ? 1 : 0);
    interval.value = SplitToWord({BigWhole(quarters), 1, quarter_exponent, 0}, places);
    interval.places = places;
    return interval;
}

// ---------------------------------------------------------------------------
// Exact values in degrees and radians

// D + MM / 60 + seconds / (3600 * 10^places) over the common denominator:
// ((3600 D + 60 MM) * 10^places + seconds) / (3600 * 10^places).
ExactValue DegreesOfPackedDigits(ShortDecimal decimal) {
    if (decimal.exponent >= 0) {
        return {BigWhole(decimal.digits), 1, 0, decimal.exponent};
    }
    const PackedDigits digits = PackedDigitsOf(decimal.digits, -decimal.exponent);
    BigWhole n(digits.degrees);
    n.MultiplyBy(3600);
    n.Add(60 * std::uint64_t{digits.minutes});
    n.MultiplyByPowerOfTen(digits.seconds_places);
    n.Add(digits.seconds);
    return {n, 3600, 0, -digits.seconds_places};
}

ExactValue DegreesOf(std::uint64_t magnitude_bits, AngleUnit from) {
    const Decoded v = Decode(magnitude_bits);
    switch (from) {
        case AngleUnit::kDms:
            return DegreesOfPackedDigits(
                detail::ShortestDecimalGeneral(std::bit_cast<double>(magnitude_bits)));
        case AngleUnit::kRad: {
            // v * 180 / PI, PI = significand * 2^exponent.
            BigWhole n(v.significand);
            n.MultiplyBy(180);
            return {n, kPi.significand, v.exponent - kPi.exponent, 0};
        }
        case AngleUnit::kDeg:
            break;
    }
    return {BigWhole(v.significand), 1, v.exponent, 0};
}

// Degrees times PI / 180; the divisor of degrees (1 or 3600) times 180 stays
// within one word.
ExactValue RadiansOf(std::uint64_t magnitude_bits, AngleUnit from) {
    if (from == AngleUnit::kRad) {
        const Decoded v = Decode(magnitude_bits);
        return {BigWhole(v.significand), 1, v.exponent, 0};
    }
    ExactValue x = DegreesOf(magnitude_bits, from);
    x.numerator.MultiplyBy(kPi.significand);
    x.power_of_two += kPi.exponent;
    x.divisor *= 180;
    return x;
}

// ---------------------------------------------------------------------------
// Rounding

// The scale that leaves 13 digits before the point, first estimated from
// the bits (off by one at most either way), then moved while the floor lies
// outside [10^12, 10^13); the floor grows with the scale, so the moves never
// turn back.
ThirteenDigits ThirteenDigitsOf(const ExactValue& x) {
    const int binary_log = x.numerator.BitWidth() - std::bit_width(x.divisor) + x.power_of_two;
    int scale = 12 - x.power_of_ten - (binary_log * 78913 >> 18);
    for (;;) {
        const BigSplit scaled = SplitScaled(x, scale);
        if (!scaled.whole.FitsInWord() || scaled.whole.LowWord() >= kPowersOfTen[13]) {
            --scale;
            continue;
        }
        if (scaled.whole.LowWord() < kPowersOfTen[12]) {
            ++scale;
            continue;
        }
        return RoundedThirteen({scaled.whole.LowWord(), scaled.fraction}, scale);
    }
}

// Degrees as base-10^18 chunks, most significant first.
void SetDegreeChunks(BigWhole degrees, PackedAngle& angle) {
    std::uint64_t chunks[PackedAngle::kMaxDegreeChunks];
    int count = 0;
    do {
        chunks[count++] = degrees.DivideBy(PackedAngle::kChunkBase);
    } while (!degrees.IsZero());
    angle.degree_chunk_count = count;
    std::reverse_copy(chunks, chunks + count, angle.degree_chunks.begin());
}

PackedAngle PackedOf(ExactValue degrees, int places, bool negative) {
    degrees.numerator.MultiplyBy(3600);
    const BigSplit scaled = SplitScaled(degrees, places);
    BigWhole units = scaled.whole;
    if (RoundsUp({units.LowWord(), scaled.fraction})) {
        units.Add(1);
    }
    const bool zero = units.IsZero();
    const std::uint64_t per_minute = 60 * kPowersOfTen[places];
    const std::uint64_t within_degree = units.DivideBy(60 * per_minute);
    PackedAngle angle;
    angle.negative = negative && !zero;
    SetDegreeChunks(units, angle);
    angle.minutes = static_cast<std::uint32_t>(within_degree / per_minute);
    angle.second_units = static_cast<std::uint32_t>(within_degree % per_minute);
    angle.places = places;
    return angle;
}

}  // namespace
}  // namespace angle_units

namespace detail {

using angle_units::kSignBit;

ShortDecimal ShortestDecimalGeneral(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude) & ~kSignBit;
    if (bits == 0) {
        return {0, 0};
    }
    return angle_units::ShortestInInterval(
        angle_units::ShortestSearchInterval(angle_units::Decode(bits)));
}

ThirteenDigits ConvertToThirteenDigitsGeneral(double value, AngleUnit from, AngleUnit to) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t magnitude_bits = bits & ~kSignBit;
    if (magnitude_bits == 0) {
        return {false, 0, 0};
    }
    ThirteenDigits result = angle_units::ThirteenDigitsOf(
        to == AngleUnit::kRad ? angle_units::RadiansOf(magnitude_bits, from)
                              : angle_units::DegreesOf(magnitude_bits, from));
    result.negative = magnitude_bits != bits;
    return result;
}

PackedAngle ConvertToPackedGeneral(double value, AngleUnit from, int places) {
    places = std::clamp(places, 0, kMaxPackedPlaces);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t magnitude_bits = bits & ~kSignBit;
    if (magnitude_bits == 0) {
        PackedAngle zero;
        angle_units::PackedFromSecondUnits(0, places, false, zero);
        return zero;
    }
    return angle_units::PackedOf(angle_units::DegreesOf(magnitude_bits, from), places,
                                 magnitude_bits != bits);
}

}  // namespace detail
}  // namespace velmora
