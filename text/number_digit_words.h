// Eight decimal digits at a time in one 64-bit word: the byte at the lowest
// address is the first (most significant) digit, whatever the byte order of
// the target, so a word is loaded from and stored to text as it reads.
// Each step works on all eight bytes with a few multiplications, in place of
// one division or one multiply-add per digit.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace velmora::number_digit_words {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;
inline constexpr std::uint64_t kAsciiZeros = 0x30 * kEachByte;  // "00000000"

// The word in little-endian order: the first byte of the text is the low
// byte, and a shift to the left moves the bytes towards the end of the text.
// Compilers turn the swap into one instruction, and drop it on
// little-endian targets.
inline std::uint64_t LittleEndian(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        return word;
    }
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) {
        swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFF);
    }
    return swapped;
}

inline std::uint64_t LoadWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return LittleEndian(word);
}

inline void StoreWord(std::uint64_t word, char* bytes) {
    word = LittleEndian(word);
    std::memcpy(bytes, &word, sizeof word);
}

// Whether all eight bytes of the word are ASCII digits. A byte below '0'
// sets its top bit in word - "00000000" and one above '9' in word + 0x46 each;
// a borrow or carry from such a byte may disturb the bytes behind it, but
// then the word is already known not to be all digits.
inline bool AllDigits(std::uint64_t word) {
    return (((word + 0x46 * kEachByte) | (word - kAsciiZeros)) & (0x80 * kEachByte)) == 0;
}

// The value of eight ASCII digits: the digits are combined in pairs, fours
// and eights, each step multiplying every lane by its weight and adding its
// neighbour in the same multiplication.
inline std::uint32_t EightDigitsValue(std::uint64_t word) {
    std::uint64_t value = word - kAsciiZeros;
    value = value * 10 + (value >> 8);  // two-digit numbers in the even bytes
    constexpr std::uint64_t kLanes = 0x000000FF000000FF;
    constexpr std::uint64_t kHundreds = 100 + (std::uint64_t{1'000'000} << 32);
    constexpr std::uint64_t kOnes = 1 + (std::uint64_t{10'000} << 32);
    value = ((value & kLanes) * kHundreds + ((value >> 16) & kLanes) * kOnes) >> 32;
    return static_cast<std::uint32_t>(value);
}

// The eight ASCII digits of value < 10^8, leading zeros included. The value
// is split into 32-bit lanes of four digits, those into 16-bit lanes of two
// and those into bytes of one; the quotients by 100 and by 10 come from
// multiplications by 10486 / 2^20 and 103 / 2^10, exact for every lane value
// below 10^4 and below 100 respectively, and no lane spills into the next.
inline std::uint64_t EightDigitsWord(std::uint32_t value) {
    const std::uint64_t fours = value / 10'000 + (std::uint64_t{value % 10'000} << 32);
    const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007F;
    const std::uint64_t twos = hundreds + ((fours - hundreds * 100) << 16);
    const std::uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000F;
    const std::uint64_t ones = tens + ((twos - tens * 10) << 8);
    return ones + kAsciiZeros;
}

}  // namespace velmora::number_digit_words
