/*
 * Checks the two file-reading steps: SkipByteOrderMark drops one whole mark only at the very
 * start, and BatchTextOfFile cuts the text at its first NUL and skips the mark.
 */
#include "convert/batch_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

const std::string kBom(kByteOrderMark);

TEST(SkipByteOrderMarkTest, SkipsOnlyAWholeMarkAtTheStart) {
    EXPECT_EQ(SkipByteOrderMark(kBom + "123\r\n"), "123\r\n");
    EXPECT_EQ(SkipByteOrderMark(kBom), "");
    // Only one mark goes; a second one belongs to the line.
    EXPECT_EQ(SkipByteOrderMark(kBom + kBom + "1"), kBom + "1");
    EXPECT_EQ(SkipByteOrderMark("1" + kBom), "1" + kBom);
    // Two bytes of the mark are not a whole mark, so they stay.
    EXPECT_EQ(SkipByteOrderMark(kBom.substr(0, 2) + "1"), kBom.substr(0, 2) + "1");
    EXPECT_EQ(SkipByteOrderMark(""), "");
}

TEST(BatchTextOfFileTest, EndsAtTheFirstNulAndSkipsTheMark) {
    using namespace std::string_literals;
    EXPECT_EQ(BatchTextOfFile(kBom + "1\r\n\0"
                                     "2"s),
              "1\r\n");
    // The NUL comes first, so the mark behind it is cut away and nothing remains.
    EXPECT_EQ(BatchTextOfFile("\0" + kBom), "");
}

}  // namespace
}  // namespace velmora
