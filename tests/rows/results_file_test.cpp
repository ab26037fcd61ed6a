#include "rows/results_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/environment.h"
#include "support/forked_child.h"
#include "support/scratch_directory.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::kNobody;

constexpr std::string_view kName = "Velmora结果.txt";

TEST(DocumentsFolderIn, ReadsTheFormsOfUserDirs) {
    const struct {
        const char* text;
        std::optional<std::string> folder;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/u/Documents"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
        // Written by xdg-user-dirs-update in the user's language.
        {"XDG_DOCUMENTS_DIR=\"$HOME/文档\"", "/home/u/文档"},
        // Shell escapes inside the quotes; a trailing slash is dropped.
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\$1/\"\n", "/home/u/My \"Docs\" $1"},
        // Set to the home folder itself: no documents folder of its own.
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/u"},
        {"  XDG_DOCUMENTS_DIR = \"$HOME/Docs\"\n", "/home/u/Docs"},
        // The last assignment wins, as when a shell sources the file.
        {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "/home/u/B"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\r\n", "/home/u/A"},
        // Comments, other folders and forms the format does not have.
        {"# XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"Documents\"\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=$HOME/Documents\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"$HOMEDIR/x\"\n", std::nullopt},
        {"XDG_DOCUMENTS_DIRS=\"$HOME/x\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DocumentsFolderIn(c.text, "/home/u"), c.folder) << c.text;
    }
}

using testing::Environment;

TEST(FindUserFolders, ReadsUserDirsWhereTheVariablesSay) {
    testing::ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string home = scratch.path().string();
    fs::create_directories(scratch / "settings");
    testing::WriteFile(scratch / "settings/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    fs::create_directories(scratch / ".config");
    testing::WriteFile(scratch / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/elsewhere\"\n");

    Environment environment;
    environment.Set("HOME", home.c_str());
    environment.Set("XDG_DOCUMENTS_DIR", "/from/variable");
    environment.Set("XDG_CONFIG_HOME", (home + "/settings").c_str());
    UserFolders found = FindUserFolders();
    EXPECT_EQ(found.home, home);
    EXPECT_EQ(found.documents, home + "/Docs");

    // XDG_CONFIG_HOME unset, or not absolute: ~/.config.
    for (const char* config : {static_cast<const char*>(nullptr), "settings"}) {
        environment.Set("XDG_CONFIG_HOME", config);
        EXPECT_EQ(FindUserFolders().documents, "/elsewhere");
    }

    // No file: the variable, when it is an absolute path.
    fs::remove(scratch / ".config/user-dirs.dirs");
    EXPECT_EQ(FindUserFolders().documents, "/from/variable");
    environment.Set("XDG_DOCUMENTS_DIR", "Documents");
    EXPECT_EQ(FindUserFolders().documents, "");

    // Without HOME, the user database's home folder.
    environment.Set("HOME", nullptr);
    found = FindUserFolders();
    EXPECT_FALSE(found.home.empty());
    EXPECT_EQ(found.home.front(), '/');
}

// Folders as a system-wide install has them: a program folder that only its
// owner (root) may write, and the saving user's home.
class ChooseResultsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        // Others may enter the scratch folder, to reach what a test puts there.
        ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
        fs::create_directories(program_);
        fs::create_directories(home_);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(home_.c_str(), kNobody, kNobody), 0);
        }
    }

    // ChooseResultsFile in a child that runs as nobody (permissions do not
    // stop root, who runs the tests); the child's exit code is 0 when the
    // choice was expected.
    void ExpectAsNobody(const std::optional<std::string>& program, const UserFolders& user,
                        const ResultsFile& expected) {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "acting as another user needs root";
        }
        const testing::ChildEnd end = testing::RunInChild([&] {
            if (!testing::BecomeUser(kNobody)) {
                return testing::kChildSetupFailed;
            }
            const ResultsFile chosen = ChooseResultsFile(program, kName, user);
            return chosen.path == expected.path && chosen.beside_program == expected.beside_program
                       ? 0
                       : 1;
        });
        EXPECT_EQ(end.exit_code, 0) << "expected " << expected.path;
    }

    std::string Beside() const { return program_ + "/" + std::string(kName); }

    testing::ScratchDirectory scratch_;
    const std::string program_ = (scratch_ / "lib/velmora").string();
    const std::string home_ = (scratch_ / "home").string();
};

TEST_F(ChooseResultsFileTest, BesideTheProgramWhereTheUserMayWrite) {
    // The tests' own user may write in the folder (root may write anywhere).
    const ResultsFile chosen = ChooseResultsFile(program_, kName, {home_, ""});
    EXPECT_EQ(chosen.path, Beside());
    EXPECT_TRUE(chosen.beside_program);
    // A folder open to every user.
    ASSERT_EQ(::chmod(program_.c_str(), 0777), 0);
    ExpectAsNobody(program_, {home_, ""}, {Beside(), true});
}

TEST_F(ChooseResultsFileTest, BesideTheProgramWhenTheUserMayWriteTheResultsFile) {
    testing::WriteFile(Beside(), "old results\r\n");
    ASSERT_EQ(::chmod(Beside().c_str(), 0666), 0);
    ExpectAsNobody(program_, {home_, ""}, {Beside(), true});
    EXPECT_FALSE(fs::exists(home_ + "/Velmora"));
}

TEST_F(ChooseResultsFileTest, InTheUsersOwnFolderWhereTheUserMayNotWrite) {
    // A results file of another user does not make the folder the user's.
    testing::WriteFile(Beside(), "root's results\r\n");
    ExpectAsNobody(program_, {home_, ""}, {home_ + "/Velmora/" + std::string(kName), false});
    EXPECT_TRUE(fs::is_directory(home_ + "/Velmora"));
    const struct stat made = [&] {
        struct stat status {};
        ::stat((home_ + "/Velmora").c_str(), &status);
        return status;
    }();
    EXPECT_EQ(made.st_uid, kNobody);

    // In the documents folder where there is one; a folder made before is
    // used as it is.
    const std::string documents = home_ + "/文档";
    fs::create_directories(documents + "/Velmora");
    ExpectAsNobody(program_, {home_, documents},
                   {documents + "/Velmora/" + std::string(kName), false});
    // A documents folder that is named but missing: the home folder.
    ExpectAsNobody(program_, {home_, home_ + "/Missing"},
                   {home_ + "/Velmora/" + std::string(kName), false});
    EXPECT_FALSE(fs::exists(home_ + "/Missing"));
}

TEST_F(ChooseResultsFileTest, NowhereWithoutAFolderOfTheUsersOwn) {
    ExpectAsNobody(program_, {"", ""}, {"", true});
    // An unknown program folder is not the root folder.
    EXPECT_EQ(ChooseResultsFile(std::nullopt, kName, {home_, ""}).path, "");
}

TEST_F(ChooseResultsFileTest, AMissingProgramFolderStaysTheTarget) {
    // The save then fails and says so, instead of saving elsewhere.
    const std::string missing = (scratch_ / "gone").string();
    ExpectAsNobody(missing, {home_, ""}, {missing + "/" + std::string(kName), true});
    testing::WriteFile(scratch_ / "file", "");
    const ResultsFile chosen = ChooseResultsFile((scratch_ / "file").string(), kName, {home_, ""});
    EXPECT_EQ(chosen.path, (scratch_ / "file").string() + "/" + std::string(kName));
    EXPECT_TRUE(chosen.beside_program);
}

TEST_F(ChooseResultsFileTest, NeverUnderUsrEvenForRoot) {
    for (const char* folder : {"/usr/lib/velmora", "/usr/local/lib/velmora", "/usr"}) {
        const ResultsFile chosen = ChooseResultsFile(folder, kName, {home_, ""});
        EXPECT_EQ(chosen.path, home_ + "/Velmora/" + std::string(kName)) << folder;
        EXPECT_FALSE(chosen.beside_program);
    }
    // Only the folder /usr and what is in it.
    EXPECT_TRUE(ChooseResultsFile((scratch_ / "usr").string(), kName, {home_, ""}).beside_program);
}

}  // namespace
}  // namespace velmora
