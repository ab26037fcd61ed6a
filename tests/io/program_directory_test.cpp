#include "io/program_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace velmora {
namespace {

TEST(ProgramDirectory, IsTheExecutablesDirectoryFoundOnce) {
    const std::string found = InitProgramDirectory();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), '/');
    EXPECT_NE(found.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(found + "/program_directory_test"));

    // Moving the working directory afterwards changes nothing.
    const auto working = std::filesystem::current_path();
    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_EQ(ProgramDirectory(), found);
    EXPECT_EQ(InitProgramDirectory(), found);
    std::filesystem::current_path(working);
}

}  // namespace
}  // namespace velmora
