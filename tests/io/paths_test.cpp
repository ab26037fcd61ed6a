#include "io/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velmora {
namespace {

// The directory part as the program directory and the atomic writer take it.
std::string DirectoryOf(std::string_view path, char separator, PathEncoding encoding) {
    const std::size_t cut = LastSeparator(path, separator, encoding);
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

TEST(LastSeparator, CutsAtTheLastSeparatorThatIsACharacterOfItsOwn) {
    constexpr PathEncoding kGbk = PathEncoding::kGbk;
    constexpr PathEncoding kBytes = PathEncoding::kSingleByte;
    // "\xD5\x5C" is the GBK character 誠: its second byte is a backslash.
    const struct {
        const char* path;
        char separator;
        PathEncoding encoding;
        const char* expected;
    } cases[] = {
        {"C:\\Tools\\conv.exe", '\\', kGbk, "C:\\Tools"},
        {"C:\\conv.exe", '\\', kGbk, "C:"},  // a drive's root: no trailing backslash
        {"C:\\\xB9\xA4\xD5\x5C\\conv.exe", '\\', kGbk, "C:\\\xB9\xA4\xD5\x5C"},
        {"C:\\Tools\\\xD5\x5C.exe", '\\', kGbk, "C:\\Tools"},
        // Without the code page the trailing byte counts as a separator.
        {"C:\\Tools\\\xD5\x5C.exe", '\\', kBytes, "C:\\Tools\\\xD5"},
        // A lead byte at the very end pairs with nothing.
        {"C:\\Tools\\\xD5", '\\', kGbk, "C:\\Tools"},
        {"/usr/bin/x", '/', kBytes, "/usr/bin"},
        {"/x", '/', kBytes, ""},  // root: appending "/name" still lands in it
        {"/home/测站/velmora", '/', kBytes, "/home/测站"},
        {"conv.exe", '\\', kGbk, ""},
        {"", '/', kBytes, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DirectoryOf(c.path, c.separator, c.encoding), c.expected) << c.path;
    }
    EXPECT_EQ(LastSeparator("name", '/', kBytes), std::string_view::npos);
}

}  // namespace
}  // namespace velmora
