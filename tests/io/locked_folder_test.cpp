// A results file that an administrator prepared, writable by the user, in a
// folder the user may not write: no temporary file can be made beside it, so
// a writer that is allowed to overwrites it in place, and puts the old
// content back when the write fails. The user who saves is nobody, in a
// forked child; root prepares the folder and the file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "io/files.h"
#include "support/forked_child.h"
#include "support/scratch_directory.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::kNobody;
using testing::ReadFile;

const std::string kOld = std::string(3000, 'o') + "\r\n";

constexpr int kSaved = 0;
constexpr int kFailed = 1;

struct Save {
    std::string bytes;
    LockedFolder locked = LockedFolder::kWriteInPlace;
    rlim_t file_size_limit = 0;  // 0 for none
    bool commit = true;
    std::string temporary_folder = {};  // TMPDIR; the system's when empty
};

class LockedFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "acting as another user needs root";
        }
        ASSERT_FALSE(scratch_.path().empty());
        ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
        ASSERT_TRUE(fs::create_directory(folder_));
        ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
        testing::WriteFile(target_, kOld);
        ASSERT_EQ(::chown(target_.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
    }

    // Saves as nobody; kSaved or kFailed, and the reason in error.
    int SaveAsNobody(const Save& save) {
        const testing::ChildEnd end = testing::RunInChild([&] {
            if (!testing::BecomeUser(kNobody)) {
                return testing::kChildSetupFailed;
            }
            if (!save.temporary_folder.empty()) {
                ::setenv("TMPDIR", save.temporary_folder.c_str(), 1);
            }
            if (save.file_size_limit != 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{save.file_size_limit, save.file_size_limit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            AtomicFileWriter writer(target_, save.locked);
            const bool saved =
                writer.Open() && writer.Write(save.bytes) && (!save.commit || writer.Commit());
            return saved && save.commit ? kSaved : kFailed;
        });
        return end.exit_code;
    }

    testing::ScratchDirectory scratch_;
    const std::string folder_ = (scratch_ / "program").string();
    const std::string target_ = folder_ + "/Velmora结果.txt";
};

TEST_F(LockedFolderTest, AWritableFileIsOverwrittenInPlace) {
    for (const std::string& bytes : {std::string("1------0.01745329251944\r\n"),
                                     std::string(5000, 'n') + "\r\n", std::string()}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(SaveAsNobody({.bytes = bytes}), kSaved);
        EXPECT_EQ(ReadFile(target_), bytes);
        // The same file, with its owner and mode, and nothing beside it.
        struct stat info {};
        ASSERT_EQ(::stat(target_.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kNobody);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(testing::Entries(folder_), std::set<std::string>{"Velmora结果.txt"});
        testing::WriteFile(target_, kOld);
    }
}

TEST_F(LockedFolderTest, AFailedOrAbandonedWriteInPlacePutsTheOldContentBack) {
    const std::string unwritable = (scratch_ / "locked").string();
    ASSERT_TRUE(fs::create_directory(unwritable));
    const struct {
        const char* what;
        Save save;
    } cases[] = {
        // The file size limit stops the new content halfway.
        {"a write that fails", {.bytes = std::string(8000, 'n'), .file_size_limit = 4096}},
        {"a writer abandoned before its commit", {.bytes = "1\r\n", .commit = false}},
        // No temporary file can be made: the old content is kept in memory.
        {"a write that fails, the old content held in memory",
         {.bytes = std::string(8000, 'n'),
          .file_size_limit = 4096,
          .temporary_folder = unwritable}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SaveAsNobody(c.save), kFailed);
        EXPECT_EQ(ReadFile(target_), kOld);
        EXPECT_EQ(testing::Entries(folder_), std::set<std::string>{"Velmora结果.txt"});
    }
}

TEST_F(LockedFolderTest, NotAllowedOrNotWritableTheFileStaysAsItWas) {
    EXPECT_EQ(SaveAsNobody({.bytes = "1\r\n", .locked = LockedFolder::kFail}), kFailed);
    EXPECT_EQ(ReadFile(target_), kOld);
    // A file the user may not write is not written in place either.
    ASSERT_EQ(::chmod(target_.c_str(), 0444), 0);
    EXPECT_EQ(SaveAsNobody({.bytes = "1\r\n"}), kFailed);
    EXPECT_EQ(ReadFile(target_), kOld);
}

}  // namespace
}  // namespace velmora
