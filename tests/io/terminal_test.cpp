#include "io/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace velmora {
namespace {

TEST(TerminalTest, TellsUtf8ByTheCodesetOrTheLocalesName) {
    for (const char* utf8 :
         {"UTF-8", "utf8", "zh_CN.UTF-8", "C.utf8", "en_US.UTF-8@euro", "Utf-8"}) {
        EXPECT_TRUE(NamesUtf8(utf8)) << utf8;
    }
    for (const char* other : {"", "C", "POSIX", "ANSI_X3.4-1968", "zh_CN.GBK", "zh_CN.GB18030",
                              "en_US.ISO-8859-1", "utf", "UTF-16", "zh_CN.UTF-8x", "UTF8.GBK"}) {
        EXPECT_FALSE(NamesUtf8(other)) << other;
    }
}

TEST(TerminalTest, AFileOrAPipeIsNoTerminal) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_FALSE(IsUtf8Terminal(ends[1]));
    ::close(ends[0]);
    ::close(ends[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    EXPECT_FALSE(IsUtf8Terminal(null));
    ::close(null);
}

}  // namespace
}  // namespace velmora
