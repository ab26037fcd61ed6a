// Exact conversions between the three ways an angle is written: packed
// D.MMSS... as in field books, radians and decimal degrees.
//
// Every result is worked out on integers from the exact value of the input
// double, and rounded once: no floating-point operation decides a digit, so
// the digits are the same on every machine, in every rounding mode and at
// every precision setting. Radians use the formulas' own PI,
// SurveyMath::kPi: the double nearest 3.1415926535, exactly
// 3.14159265350000005412312020780518651..., so that the radians the packed
// angle conversion writes come back as the angle they came from.
//
// A packed input is read by the digits of its shortest decimal, as it was
// written: 12.59 is 12 deg 59', not the 12 deg 58' 99.999..." of the
// double's binary value. Its value is D + MM / 60 + SS.ss... / 3600,
// where D is the whole part of that decimal, MM its first two decimals
// (60 to 99 included, as DmsToRad takes them: 30.6 is 31 deg) and SS.ss...
// the decimals after them with a point after the second. A negative input
// is the mirror of its magnitude.
//
// The results come as integers for the text layer to lay out: 13 significant
// digits, or whole degrees, minutes and seconds. The program's packed to
// radians stays SurveyMath::DmsToRad, whose float steps its users see; the
// exact value is here only for completeness.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace velmora {

enum class AngleUnit { kDms, kRad, kDeg };

// value = digits * 10^exponent.
struct ShortDecimal {
    std::uint64_t digits;
    int exponent;
};

// The shortest decimal that reads back as the double (the read rounds to
// nearest, ties to even), for a finite magnitude (the sign is ignored): the
// fewest significant digits, and of those with that many the one nearest
// the double, ties to an even last digit. digits has at most 17 digits and
// no trailing zero; zero gives {0, 0}.
ShortDecimal ShortestDecimal(double magnitude);

// The minutes (MM, 0 to 99) and whole seconds (SS, 0 to 99) that the exact
// conversions read a finite packed magnitude by: the first two and the next
// two decimals of its shortest decimal (the sign is ignored).
struct WrittenMinutesAndSeconds {
    std::uint32_t minutes;
    std::uint64_t whole_seconds;
};
WrittenMinutesAndSeconds WrittenMinutesAndSecondsOf(double magnitude);

// A value rounded to 13 significant digits:
// 0.d1 d2 ... d13 * 10^decimal_exponent, digits = d1 ... d13 in
// [10^12, 10^13); digits is 0 for zero (a zero input, of either sign).
struct ThirteenDigits {
    bool negative;
    std::uint64_t digits;
    int decimal_exponent;

    bool operator==(const ThirteenDigits&) const = default;
};

// value read as `from` and converted to `to`, rounded once from the exact
// result to 13 significant digits, ties to even. `to` is kRad or kDeg (kDms
// is taken as kDeg). From kDms to kRad this is the exact value of
// D + MM / 60 + SS / 3600 in radians, not the window's conversion
// (SurveyMath::DmsToRad keeps the float rounding of its terms). value must
// be finite.
ThirteenDigits ConvertToThirteenDigits(double value, AngleUnit from, AngleUnit to);

// An angle rounded to `places` decimals of seconds and split into whole
// degrees, minutes and seconds; the rounding carries, so minutes and seconds
// stay below 60.
struct PackedAngle {
    // Whole degrees in base-10^18 chunks, most significant first: one chunk
    // below 10^18 for every everyday angle, up to 18 for the 311 digits of
    // the largest double's radians in degrees.
    static constexpr std::uint64_t kChunkBase = 1'000'000'000'000'000'000;
    static constexpr int kMaxDegreeChunks = 18;

    bool negative;  // false whenever the rounded angle is zero
    int degree_chunk_count;
    std::array<std::uint64_t, kMaxDegreeChunks> degree_chunks;
    std::uint32_t minutes;
    std::uint32_t second_units;  // seconds * 10^places, below 60 * 10^places
    int places;

    std::span<const std::uint64_t> DegreeChunks() const {
        return {degree_chunks.data(), static_cast<std::size_t>(degree_chunk_count)};
    }

    // The same angle and places: the chunks beyond the count do not count.
    friend bool operator==(const PackedAngle& a, const PackedAngle& b) {
        return a.negative == b.negative && std::ranges::equal(a.DegreeChunks(), b.DegreeChunks()) &&
               a.minutes == b.minutes && a.second_units == b.second_units && a.places == b.places;
    }
};

inline constexpr int kMaxPackedPlaces = 6;

// value read as `from` and written packed with `places` (0 to
// kMaxPackedPlaces) decimals of seconds: the exact angle in units of
// 10^-places seconds, rounded to nearest, ties to even. value must be
// finite.
PackedAngle ConvertToPacked(double value, AngleUnit from, int places);

namespace detail {
// The general algorithms on big integers, for every finite input: the public
// functions take 64- and 128-bit fast paths for everyday magnitudes and fall
// back to these; the two are checked against each other.
ShortDecimal ShortestDecimalGeneral(double magnitude);
ThirteenDigits ConvertToThirteenDigitsGeneral(double value, AngleUnit from, AngleUnit to);
PackedAngle ConvertToPackedGeneral(double value, AngleUnit from, int places);
}  // namespace detail

}  // namespace velmora
