#include "text/number_digit_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace velmora::number_digit_words {
namespace {

std::string AsText(std::uint64_t word) {
    std::string text(8, '\0');
    StoreWord(word, text.data());
    return text;
}

std::uint64_t AsWord(const std::string& text) {
    return LoadWord(text.data());
}

TEST(DigitWords, WritesEightDigitsWithLeadingZeros) {
    std::mt19937_64 random(3);
    for (int i = 0; i < 1'000'000; ++i) {
        // Every power of ten and its neighbours first, then random values.
        std::uint32_t value = static_cast<std::uint32_t>(random() % 100'000'000);
        if (i < 27) {
            const std::uint32_t powers[] = {1,       10,        100,        1'000,      10'000,
                                            100'000, 1'000'000, 10'000'000, 100'000'000};
            value = powers[i / 3] + static_cast<std::uint32_t>(i % 3) - 1;
        }
        if (value >= 100'000'000) {
            continue;  // beyond eight digits
        }
        char expected[16];
        std::snprintf(expected, sizeof expected, "%08u", static_cast<unsigned>(value));
        ASSERT_EQ(AsText(EightDigitsWord(value)), expected);
    }
}

// Each byte from one of a few groups: digits and the bytes right around them
// (where a borrow or carry between bytes would show), points, NUL and bytes
// with the top bit set.
std::string RandomBytes(std::mt19937_64& random) {
    const std::string others = std::string("/:.\0 e", 6) + "\x80\xA3\xB0\xB9\xFF";
    std::string text;
    for (int i = 0; i < 8; ++i) {
        text += random() % 4 != 0 ? static_cast<char>('0' + random() % 10)
                                  : others[random() % others.size()];
    }
    return text;
}

TEST(DigitWords, ReadsOnlyWordsOfEightDigits) {
    std::mt19937_64 random(5);
    for (int i = 0; i < 1'000'000; ++i) {
        const std::string text = RandomBytes(random);
        bool all_digits = true;
        std::uint32_t value = 0;
        for (const char c : text) {
            all_digits = all_digits && c >= '0' && c <= '9';
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        const std::uint64_t word = AsWord(text);
        ASSERT_EQ(AllDigits(word), all_digits) << text;
        if (all_digits) {
            ASSERT_EQ(EightDigitsValue(word), value) << text;
        }
    }
    EXPECT_EQ(EightDigitsValue(AsWord("99999999")), 99'999'999u);
    EXPECT_EQ(EightDigitsValue(AsWord("00000000")), 0u);
    EXPECT_EQ(EightDigitsValue(AsWord("10000000")), 10'000'000u);
}

}  // namespace
}  // namespace velmora::number_digit_words
