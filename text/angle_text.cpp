#include "text/angle_text.h"

#include <cstdint>
#include <span>
#include <string>

#include "integer/powers.h"
#include "text/number_digit_words.h"
#include "text/number_layout.h"

namespace velmora {
namespace {

// The `count` digits of value, leading zeros included, ending just before
// `end`; returns where they begin.
char* WriteDigitsBackwards(std::uint64_t value, int count, char* end) {
    for (int i = 0; i < count; ++i) {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return end;
}

// The digits of value without leading zeros (one "0" for zero).
char* WriteWholeBackwards(std::uint64_t value, char* end) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

constexpr int kChunkDigits = 18;
constexpr int kMaxPlaces = 6;
// Room for the first chunk: any 64-bit value, should a caller pass a first
// chunk of 10^18 or more.
constexpr int kMaxWordDigits = 20;

}  // namespace

void AppendThirteenDigitsText(std::string& out, bool negative, std::uint64_t digits,
                              int decimal_exponent) {
    if (digits == 0) {
        out += '0';
        return;
    }
    // The layout's fixed-size copies may write up to kLayoutRoom bytes; out
    // grows by that much and is cut back to the text.
    const std::size_t old_size = out.size();
    out.resize(old_size + number_layout::kLayoutRoom);
    const std::size_t size = number_layout::LayOutThirteenDigits(
        number_layout::ThirteenDigitsOf(digits), decimal_exponent, negative, out.data() + old_size);
    out.resize(old_size + size);
}

namespace {

// Everyday angles: degrees below 10^8, and minutes and seconds with up to
// four decimals, eight digits in all. Each of the two numbers becomes eight
// ASCII digits with a few multiplications (EightDigitsWord) in place of a
// division for every digit, stored whole into a buffer: the minutes and
// seconds first, then the degrees over their leading zeros. The text is the
// part from the degrees' first digit on, copied once.
constexpr std::uint64_t kLeastWideDegrees = 100'000'000;
constexpr int kMostNarrowPlaces = 4;

void AppendEverydayPackedAngleText(std::string& out, bool negative, std::uint64_t degrees,
                                   std::uint32_t minutes, std::uint32_t second_units,
                                   int decimals) {
    const int after_point = 4 + decimals;  // minutes, whole seconds, decimals
    const auto minutes_and_seconds =
        static_cast<std::uint32_t>(minutes * powers::kPowersOfTen[2 + decimals] + second_units);
    int degree_digits = 1;
    while (degree_digits < 8 && degrees >= powers::kPowersOfTen[degree_digits]) {
        ++degree_digits;
    }
    char buffer[1 + 8 + 1 + 8];
    char* const point = buffer + 1 + 8;
    number_digit_words::StoreWord(number_digit_words::EightDigitsWord(minutes_and_seconds),
                                  point + 1 + after_point - 8);
    number_digit_words::StoreWord(
        number_digit_words::EightDigitsWord(static_cast<std::uint32_t>(degrees)), point - 8);
    *point = '.';
    char* start = point - degree_digits;
    if (negative) {
        *--start = '-';
    }
    out.append(start, point + 1 + after_point);
}

}  // namespace

// The text is written backwards into one buffer: the seconds, the minutes,
// the point, the first chunk of degrees and the sign. Only the largest
// angles have further chunks, which go between the first and the point.
void AppendPackedAngleText(std::string& out, bool negative,
                           std::span<const std::uint64_t> degree_chunks, std::uint32_t minutes,
                           std::uint32_t second_units, int places) {
    const int decimals = places < 0 ? 0 : places > kMaxPlaces ? kMaxPlaces : places;
    if (degree_chunks.size() == 1 && degree_chunks[0] < kLeastWideDegrees &&
        decimals <= kMostNarrowPlaces) {
        AppendEverydayPackedAngleText(out, negative, degree_chunks[0], minutes, second_units,
                                      decimals);
        return;
    }
    char buffer[1 + kMaxWordDigits + 3 + 2 + kMaxPlaces];
    char* const end = buffer + sizeof buffer;
    char* point = WriteDigitsBackwards(second_units, 2 + decimals, end);
    point = WriteDigitsBackwards(minutes, 2, point);
    *--point = '.';
    char* start = WriteWholeBackwards(degree_chunks.empty() ? 0 : degree_chunks.front(), point);
    if (negative) {
        *--start = '-';
    }
    if (degree_chunks.size() <= 1) {
        out.append(start, end);
        return;
    }
    out.append(start, point);
    for (const std::uint64_t chunk : degree_chunks.subspan(1)) {
        char digits[kChunkDigits];
        WriteDigitsBackwards(chunk, kChunkDigits, digits + kChunkDigits);
        out.append(digits, kChunkDigits);
    }
    out.append(point, end);
}

}  // namespace velmora
