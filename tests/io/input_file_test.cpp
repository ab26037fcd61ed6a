// Reading a file in pieces: a file cut short while it is read is an error,
// not an end, so its cut last line never passes for a whole one.
#include "io/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/scratch_directory.h"

namespace velmora {
namespace {

// Reads what is left of the input in small pieces; false with the reason
// when a read fails.
bool ReadToEnd(InputFile& input, std::string& data, std::string& error) {
    char piece[7];
    for (;;) {
        const long long n = input.Read(piece, sizeof piece, error);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        data.append(piece, static_cast<std::size_t>(n));
    }
}

class InputFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        testing::WriteFile(path_, "123.456789\r\n30.6\r\n12.59\r\n");
        ASSERT_TRUE(input_.Open(path_, error_)) << error_;
        char start[10];
        ASSERT_EQ(input_.Read(start, sizeof start, error_), 10);
    }

    testing::ScratchDirectory scratch_;
    const std::string path_ = (scratch_ / "angles.txt").string();
    InputFile input_;
    std::string error_;
};

TEST_F(InputFileTest, FileCutShortWhileReadIsAnError) {
    ASSERT_EQ(::truncate(path_.c_str(), 15), 0);  // "30.6" loses its last bytes
    std::string rest;
    EXPECT_FALSE(ReadToEnd(input_, rest, error_));
    EXPECT_EQ(error_, "read error: the file was cut short while it was read");
}

TEST_F(InputFileTest, FileThatGrowsWhileReadIsReadToItsNewEnd) {
    testing::WriteFile(path_, "123.456789\r\n30.6\r\n12.59\r\n1\r\n");
    std::string rest;
    ASSERT_TRUE(ReadToEnd(input_, rest, error_)) << error_;
    EXPECT_EQ(rest, "\r\n30.6\r\n12.59\r\n1\r\n");
}

}  // namespace
}  // namespace velmora
