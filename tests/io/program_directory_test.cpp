#include "io/program_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/forked_child.h"

namespace velmora {
namespace {

TEST(ProgramDirectory, IsTheExecutablesDirectoryFoundOnce) {
    const std::optional<std::string> found = InitProgramDirectory();
    ASSERT_TRUE(found.has_value());
    ASSERT_FALSE(found->empty());
    EXPECT_EQ(found->front(), '/');
    EXPECT_NE(found->back(), '/');
    EXPECT_TRUE(std::filesystem::exists(*found + "/program_directory_test"));

    // Moving the working directory afterwards changes nothing.
    const auto working = std::filesystem::current_path();
    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_EQ(ProgramDirectory(), found);
    EXPECT_EQ(InitProgramDirectory(), found);
    std::filesystem::current_path(working);
}

// What the lookup gives when /proc/self/exe is missing or names an
// executable in the root folder: a /proc of the test's own making, in a
// forked child that sees it in place of the real one.
TEST(ProgramDirectory, UnknownIsNotTheRootFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "replacing /proc needs root";
    }
    const struct {
        const char* what;
        const char* executable;  // where /proc/self/exe points; null for none
        std::optional<std::string> expected;
    } cases[] = {
        {"no /proc", nullptr, std::nullopt},
        {"an executable in the root folder", "/velmora", ""},
        {"an executable in a folder", "/opt/velmora/velmora", "/opt/velmora"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::ChildEnd end = testing::RunInChild([&] {
            if (!testing::HideProc() ||
                (c.executable != nullptr &&
                 (::mkdir("/proc/self", 0755) != 0 || ::symlink(c.executable, "/proc/self/exe")))) {
                return testing::kChildSetupFailed;
            }
            return FindProgramDirectory() == c.expected ? 0 : 1;
        });
        EXPECT_EQ(end.exit_code, 0);
    }
}

}  // namespace
}  // namespace velmora
