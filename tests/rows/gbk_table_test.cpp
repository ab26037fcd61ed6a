// The converter's UTF-8 to GBK conversion against the GBK encoder the window
// uses for typed text (ICU's, through Qt), character by character over the
// whole Basic Multilingual Plane, so that a UTF-8 file or argument reads the
// same in the converter as the same characters typed into the window.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "convert/utf8_text.h"
#include "rows/gbk.h"

namespace velmora {
namespace {

std::string Utf8Of(char32_t code_point) {
    return QString::fromUcs4(&code_point, 1).toStdString();
}

std::string ConverterGbk(char32_t code_point) {
    std::string gbk;
    AppendUtf8AsGbk(gbk, Utf8Of(code_point));
    return gbk;
}

std::string WindowGbk(char32_t code_point) {
    return UnicodeToGbk(QString::fromUcs4(&code_point, 1));
}

// The euro sign (0x80 in the window's codec) and the private-use characters
// (its user-defined codes) are left out of the converter's table on purpose:
// 0x80 would begin a two-byte character in the program's text, and a
// private character has no agreed shape. Both become the replacement there.
bool IsLeftOut(char32_t code_point) {
    return code_point == 0x20AC || (code_point >= 0xE000 && code_point <= 0xE864) ||
           code_point == 0xF8F5;
}

TEST(GbkTableTest, AgreesWithTheWindowsEncoderOnEveryBmpCharacter) {
    int differences = 0;
    for (char32_t code_point = 1; code_point <= 0xFFFF; ++code_point) {
        if (code_point >= 0xD800 && code_point <= 0xDFFF) {
            continue;  // surrogates are no characters
        }
        const std::string converter = ConverterGbk(code_point);
        const std::string window = WindowGbk(code_point);
        const bool agrees = IsLeftOut(code_point)
                                ? converter == std::string(1, kGbkReplacement) && !window.empty()
                                : converter == window;
        if (!agrees && ++differences <= 20) {
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(code_point) << " converter "
                          << QByteArray::fromStdString(converter).toHex().toStdString()
                          << " window " << QByteArray::fromStdString(window).toHex().toStdString();
        }
    }
    EXPECT_EQ(differences, 0);
}

// A byte-order mark pasted with an angle (copied from a file an editor saved
// with one) would read as "?" and make the angle 0.
TEST(GbkTableTest, ATypedByteOrderMarkIsDropped) {
    EXPECT_EQ(UnicodeToGbk(QString::fromUtf8("\xEF\xBB\xBF"
                                             "30.6\xEF\xBB\xBF")),
              "30.6");
}

TEST(GbkTableTest, CharactersBeyondTheBmpAreReplacedOnceEach) {
    for (const char32_t code_point : {0x1F600u, 0x20000u, 0x10FFFFu}) {
        EXPECT_EQ(ConverterGbk(code_point), WindowGbk(code_point))
            << std::hex << static_cast<unsigned>(code_point);
        EXPECT_EQ(ConverterGbk(code_point), std::string(1, kGbkReplacement));
    }
}

// The converter's UTF-8 output shows a GBK line as the window shows it,
// character by character, except where the window's codec has characters
// of the user-defined areas (private-use characters with no agreed shape),
// which the converter keeps as their bytes.
TEST(GbkTableTest, OutputInUtf8ShowsEveryCharacterAsTheWindowDoes) {
    int differences = 0;
    int kept = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            std::string converter;
            AppendGbkAsUtf8(converter, gbk);
            const QString window = GbkToUnicode(gbk);
            if (converter == gbk) {
                ++kept;
                const bool private_use = window.size() == 1 && window[0].unicode() >= 0xE000 &&
                                         window[0].unicode() <= 0xF8FF;
                EXPECT_TRUE(private_use) << std::hex << lead << " " << trail;
                continue;
            }
            if (QString::fromStdString(converter) != window && ++differences <= 20) {
                ADD_FAILURE() << std::hex << lead << " " << trail;
            }
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(kept, 126 * 190 - 21791);
}

}  // namespace
}  // namespace velmora
