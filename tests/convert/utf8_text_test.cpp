#include "convert/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velmora {
namespace {

struct TextCase {
    const char* what;
    std::string_view text;
    std::string_view gbk;  // what the program reads
};

// clang-format off
const TextCase kCases[] = {
    {"ASCII stays", "123.456789\r\n", "123.456789\r\n"},
    {"full-width digits and point",
     "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x8E\xEF\xBC\x95", "\xA3\xB1\xA3\xB2\xA3\xAE\xA3\xB5"},
    {"ideographic space", "\xE3\x80\x80" "1", "\xA1\xA1" "1"},
    {"Chinese note", "\xE6\xB5\x8B\xE7\xAB\x99" "A", "\xB2\xE2\xD5\xBE" "A"},
    {"degree, prime and double prime", "1\xC2\xB0" "2\xE2\x80\xB2" "3\xE2\x80\xB3",
     "1\xA1\xE3" "2\xA1\xE4" "3\xA1\xE5"},
    {"character GBK lacks", "1\xC3\xA5" "2", "1?2"},
    {"character beyond the BMP", "\xF0\x9F\x98\x80" "1", "?1"},
    {"euro sign", "\xE2\x82\xAC" "1", "?1"},
    {"zero-width space is dropped", "\xE2\x80\x8B" "1", "1"},
    {"byte-order mark inside the text is dropped", "1\n\xEF\xBB\xBF" "2", "1\n2"},
    // 水平 saved as GBK (CB AE C6 BD) is valid UTF-8 for U+02EE U+01BD, which
    // GBK lacks; 中文 (D6 D0 CE C4) is not, D0 and C4 being no trail bytes.
    {"GBK that is valid UTF-8", "1 \xCB\xAE\xC6\xBD", "1 ??"},
    {"GBK that is no valid UTF-8", "1 \xD6\xD0\xCE\xC4", "1 \xD6\xD0\xCE\xC4"},
    {"overlong form is no UTF-8", "\xC0\xB1", "\xC0\xB1"},
    {"surrogate is no UTF-8", "\xED\xA0\x80", "\xED\xA0\x80"},
    {"above U+10FFFF is no UTF-8", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
    {"truncated character is no UTF-8", "1\xE6\xB5", "1\xE6\xB5"},
    {"one bad byte anywhere keeps the text GBK",
     "\xE6\xB5\x8B" "0123456789012345678901234567890123456789\xFF",
     "\xE6\xB5\x8B" "0123456789012345678901234567890123456789\xFF"},
    {"line ends pass through", "\xE6\xB5\x8B\r\n\xE6\xB5\x8B\n", "\xB2\xE2\r\n\xB2\xE2\n"},
};
// clang-format on

TEST(Utf8TextTest, ReadsValidUtf8WithAHighByteAsUtf8AndAnythingElseAsGbk) {
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string storage = "left over";
        EXPECT_EQ(GbkTextOf(c.text, storage), c.gbk);
    }
}

TEST(Utf8TextTest, AnUnchangedTextIsNotCopied) {
    const std::string_view text = "\xB2\xE2 123\r\n";
    std::string storage;
    EXPECT_EQ(GbkTextOf(text, storage).data(), text.data());
    EXPECT_FALSE(IsUtf8WithHighByte("123\r\n"));
    EXPECT_FALSE(IsUtf8WithHighByte(""));
}

// The output's UTF-8: each GBK character decoded, every other byte kept,
// and after a byte that begins no character the next may begin one, as a
// GBK decoder (the window's) resumes.
TEST(Utf8TextTest, WritesGbkAsUtf8KeepingWhatIsNoCharacter) {
    const struct {
        const char* what;
        std::string_view gbk;
        std::string_view utf8;
    } cases[] = {
        {"ASCII as it is", "12.3\r\n", "12.3\r\n"},
        {"two- and three-byte UTF-8", "\xA1\xE3 \xB2\xE2", "\xC2\xB0 \xE6\xB5\x8B"},
        {"ideographic space", "\xA1\xA1", "\xE3\x80\x80"},
        {"a lone last byte stays", "1\xB0", "1\xB0"},
        {"0x80 begins no character", "\x80\xB0\xA1", "\x80\xE5\x95\x8A"},
        {"a lead byte before a byte that is no trail", "\xE9,\xB0\xA1", "\xE9,\xE5\x95\x8A"},
        {"a second byte beyond the table", "\xA1\xFF\xB0\xA1", "\xA1\xFF\xE5\x95\x8A"},
        {"a lead byte before ASCII keeps both", "\xB0\r1", "\xB0\r1"},
        {"a user-defined code stays", "\xAA\xA1", "\xAA\xA1"},
    };
    for (const auto& c : cases) {
        std::string out = "kept|";
        AppendGbkAsUtf8(out, c.gbk);
        EXPECT_EQ(out, "kept|" + std::string(c.utf8)) << c.what;
    }
}

// Every character the GBK table reads back gives the same GBK again, so a
// UTF-8 file read and written as UTF-8 keeps its characters.
TEST(Utf8TextTest, GbkToUtf8AndBackIsTheSameForEveryCharacter) {
    int characters = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            std::string utf8;
            AppendGbkAsUtf8(utf8, gbk);
            if (utf8 == gbk) {
                continue;  // no character
            }
            ++characters;
            std::string back;
            AppendUtf8AsGbk(back, utf8);
            EXPECT_EQ(back, gbk) << std::hex << lead << " " << trail;
        }
    }
    EXPECT_EQ(characters, 21791);  // GBK's two-byte characters
}

}  // namespace
}  // namespace velmora
