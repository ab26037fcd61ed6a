// A save into a folder that everybody may write to (sticky, like /tmp or a
// team's shared folder) must not be aimed elsewhere by a symbolic link that
// another user put in the place of the results file: the save fails, and the
// file the link points to keeps every byte. The user's own links, and those
// of the folder's owner, are followed as anywhere else: the rule the system
// applies when it opens a path (protected_symlinks).
//
// The user who saves is nobody, in a forked child; root sets the scene and
// plays the other user, whose links it makes and hands over with lchown.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "io/files.h"
#include "support/forked_child.h"
#include "support/scratch_directory.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::kNobody;
using testing::kOtherUser;
using testing::ReadFile;

const std::string kSettings = "alias ls='ls --color'\n";
const std::string kResults = "123.456789------2.160174089302\r\n";

constexpr int kSaved = 0;
constexpr int kFailed = 1;
constexpr int kRefusedLink = 2;

struct Link {
    std::string name;    // in the shared folder
    std::string points;  // what the link holds
    uid_t owner;
};

struct LinkCase {
    const char* what;
    mode_t folder_mode;
    std::vector<Link> links;  // the first is the results file's name
    int expected;
};

class PlantedLinksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "acting as two users needs root";
        }
        ASSERT_FALSE(scratch_.path().empty());
        ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
        ASSERT_TRUE(fs::create_directory(shared_));
        ASSERT_TRUE(fs::create_directory(home_));
        ASSERT_EQ(::chown(home_.c_str(), kNobody, kNobody), 0);
    }

    // Sets the scene of one case: the user's settings file, the shared
    // folder with its mode, and the links in it.
    void Prepare(const LinkCase& c) {
        fs::remove_all(shared_);
        ASSERT_TRUE(fs::create_directory(shared_));
        ASSERT_EQ(::chmod(shared_.c_str(), c.folder_mode), 0);
        testing::WriteFile(settings_, kSettings);
        ASSERT_EQ(::chown(settings_.c_str(), kNobody, kNobody), 0);
        for (const Link& link : c.links) {
            const std::string path = shared_ + "/" + link.name;
            ASSERT_EQ(::symlink(link.points.c_str(), path.c_str()), 0);
            ASSERT_EQ(::lchown(path.c_str(), link.owner, link.owner), 0);
        }
    }

    // Saves as nobody; kSaved, kFailed or kRefusedLink.
    static int SaveAsNobody(const std::string& target) {
        return testing::RunInChild([&] {
                   if (!testing::BecomeUser(kNobody)) {
                       return testing::kChildSetupFailed;
                   }
                   AtomicFileWriter writer(target);
                   if (writer.Open() && writer.Write(kResults) && writer.Commit()) {
                       return kSaved;
                   }
                   return writer.Error() ==
                                  "refusing to follow a link planted by another user in a "
                                  "shared folder"
                              ? kRefusedLink
                              : kFailed;
               })
            .exit_code;
    }

    std::vector<std::string> SharedEntries() const {
        const std::set<std::string> names = testing::Entries(shared_);
        return {names.begin(), names.end()};
    }

    testing::ScratchDirectory scratch_;
    const std::string shared_ = (scratch_ / "shared").string();
    const std::string home_ = (scratch_ / "home").string();
    const std::string settings_ = home_ + "/.bashrc";
    const std::string results_ = shared_ + "/Velmora结果.txt";
};

TEST_F(PlantedLinksTest, LinksOfOthersInSharedFoldersAreNotFollowed) {
    const std::string missing = home_ + "/.profile";
    const LinkCase cases[] = {
        {"another user's link in a shared folder",
         01777,
         {{"Velmora结果.txt", settings_, kOtherUser}},
         kRefusedLink},
        // Nothing may be created at the end of a planted link either.
        {"another user's link to a missing file",
         01777,
         {{"Velmora结果.txt", missing, kOtherUser}},
         kRefusedLink},
        // Each link on the way is judged where it lies.
        {"the user's own link leading to a planted one",
         01777,
         {{"Velmora结果.txt", "planted", kNobody}, {"planted", settings_, kOtherUser}},
         kRefusedLink},
        {"the user's own link in a shared folder",
         01777,
         {{"Velmora结果.txt", settings_, kNobody}},
         kSaved},
        {"the folder owner's link in a shared folder",
         01777,
         {{"Velmora结果.txt", settings_, 0}},
         kSaved},
        // Without the sticky bit anybody may replace any name there anyway.
        {"another user's link in a folder that is not sticky",
         0777,
         {{"Velmora结果.txt", settings_, kOtherUser}},
         kSaved},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c);
        if (HasFatalFailure()) {
            return;
        }
        std::vector<std::string> names;
        for (const Link& link : c.links) {
            names.push_back(link.name);
        }
        std::sort(names.begin(), names.end());

        EXPECT_EQ(SaveAsNobody(results_), c.expected);
        EXPECT_EQ(ReadFile(settings_), c.expected == kSaved ? kResults : kSettings);
        EXPECT_FALSE(fs::exists(missing));
        // The links stay links, and no temporary file is left beside them.
        EXPECT_EQ(SharedEntries(), names);
        EXPECT_TRUE(fs::is_symlink(results_));
    }
}

// The same rule holds for every folder on the path: a planted link that
// stands for a folder would otherwise lead the save into the other user's
// files as surely as one that stands for the file. The links here point at
// the user's home, and the save aims at the settings file through them.
TEST_F(PlantedLinksTest, LinksOfOthersAreNotFollowedAsFoldersOfThePathEither) {
    struct FolderCase {
        const char* what;
        mode_t folder_mode;
        uid_t owner;         // of the link "team" in the shared folder
        std::string target;  // relative to the test's folder
        int expected;
    };
    const FolderCase cases[] = {
        {"another user's link as a folder", 01777, kOtherUser, "shared/team/.bashrc", kRefusedLink},
        {"the user's own link leading through a planted one", 01777, kOtherUser, "mine/.bashrc",
         kRefusedLink},
        // A team's folder: sticky, writable by its group only.
        {"another user's link as a folder of a team's folder", 01775, kOtherUser,
         "shared/team/.bashrc", kRefusedLink},
        {"the user's own link as a folder", 01777, kNobody, "shared/team/.bashrc", kSaved},
        {"the user's own link through the user's own", 01777, kNobody, "mine/.bashrc", kSaved},
        {"another user's link as a folder, not sticky", 0777, kOtherUser, "shared/team/.bashrc",
         kSaved},
    };
    const std::string mine = (scratch_ / "mine").string();
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare({c.what, c.folder_mode, {{"team", home_, c.owner}}, kSaved});
        fs::remove(mine);
        ASSERT_EQ(::symlink("shared/team", mine.c_str()), 0);
        ASSERT_EQ(::lchown(mine.c_str(), kNobody, kNobody), 0);
        if (HasFatalFailure()) {
            return;
        }

        EXPECT_EQ(SaveAsNobody((scratch_ / c.target).string()), c.expected);
        EXPECT_EQ(ReadFile(settings_), c.expected == kSaved ? kResults : kSettings);
        EXPECT_EQ(testing::Entries(home_), std::set<std::string>{".bashrc"});
    }
}

// A team's folder (sticky, writable by its group) is shared like /tmp.
TEST_F(PlantedLinksTest, ATeamsFolderIsShared) {
    Prepare({"", 01775, {{"Velmora结果.txt", settings_, kOtherUser}}, kRefusedLink});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(SaveAsNobody(results_), kRefusedLink);
    EXPECT_EQ(ReadFile(settings_), kSettings);
}

}  // namespace
}  // namespace velmora
