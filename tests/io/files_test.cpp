/*
 * Tests the whole-file read and write helpers and the streaming AtomicFileWriter, each test in its
 * own scratch directory. Reads report a reason through an out string, which is empty on success.
 * Writes must replace the target only once every byte is in, and otherwise leave the old file
 * unchanged. After each action the tests also list the directory, so a stray temporary file fails
 * the check. Write failures come from a lowered file size limit or from scripted write faults.
 */
#include "io/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "support/scratch_directory.h"
#include "support/whole_files.h"
#include "support/write_faults.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using testing::ReadFile;
using testing::WriteWholeFile;

// Each test works in a fresh directory of its own, removed afterwards.
class FilesTest : public ::testing::Test {
  protected:
    // An empty dir_ would make Path("x") give "/x", so the tests would work in the root folder.
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    void Put(const std::string& name, const std::string& bytes) const {
        testing::WriteFile(Path(name), bytes);
    }

    std::set<std::string> Entries() const { return testing::Entries(dir_); }

    // scratch_ is declared before dir_, so it already exists when dir_ reads its path.
    testing::ScratchDirectory scratch_;
    const std::string dir_ = scratch_.path().string();
};

TEST_F(FilesTest, ReadsWholeFilesOrSaysWhyNot) {
    Put("empty.txt", "");
    // The s suffix keeps the embedded NULs; a plain C string would end at the first one.
    Put("nul.txt", "12.3\0\r\n4\0"s);
    fs::create_directory(Path("folder"));
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);

    const struct {
        std::string name;
        std::string data;
        std::string reason;
    } cases[] = {
        {"", "", "no file name"},
        {Path("missing.txt"), "", "no such file or directory"},
        {Path("empty.txt"), "", ""},
        {Path("nul.txt"), "12.3\0\r\n4\0"s, ""},  // NULs are kept
        {Path("folder"), "", "is a directory"},
        // Reading a pipe would wait for its writer; a device could be read
        // forever.
        {Path("pipe"), "", "not a regular file"},
        {"/dev/zero", "", "not a regular file"},
    };
    for (const auto& c : cases) {
        // The "stale" preset proves a successful read clears the reason to "" instead of leaving
        // it untouched.
        std::string error = "stale";
        EXPECT_EQ(ReadWholeFile(c.name, error), c.data) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
}

TEST_F(FilesTest, RefusesFilesOfTwoGibibytesOrMoreBeforeReading) {
    // Sparse files: the size alone must decide, nothing is read.
    const struct {
        const char* name;
        off_t size;
    } cases[] = {{"2GiB", off_t{1} << 31}, {"3GiB", off_t{3} << 30}};
    // ftruncate makes sparse files, so 2^31 bytes (exactly 2 GiB, the first size refused) and 3
    // GiB cost no disk space.
    for (const auto& c : cases) {
        const int fd = ::open(Path(c.name).c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, c.size), 0);
        ::close(fd);
        std::string error;
        EXPECT_EQ(ReadWholeFile(Path(c.name), error), "") << c.name;
        EXPECT_EQ(error, "larger than 2 GiB");
    }
}

TEST_F(FilesTest, WriteWholeFileReplacesOrFailsWithoutSideEffects) {
    Put("old.txt", "a much longer old content\r\n");
    Put("plain", "not a folder");
    fs::create_directory(Path("folder"));

    const struct {
        std::string name;
        std::string data;
        bool ok;
    } cases[] = {
        {Path("new.txt"), "", true},         // the empty block makes a 0-byte file
        {Path("old.txt"), "1.5\r\n", true},  // the old tail is gone
        {"", "x", false},
        {Path("missing/out.txt"), "x", false},
        {Path("plain/out.txt"), "x", false},  // a regular file used as a folder
        {Path("folder"), "x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteWholeFile(c.name, c.data), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(ReadFile(c.name), c.data) << c.name;
        }
    }
    // Nothing else appeared: no missing folder, no temporary files.
    EXPECT_EQ(Entries(), (std::set<std::string>{"new.txt", "old.txt", "plain", "folder"}));
    // The failed write to the folder's own path created nothing inside it.
    EXPECT_TRUE(fs::is_empty(Path("folder")));
    // The regular file used as a folder in a failed path keeps its bytes.
    EXPECT_EQ(ReadFile(Path("plain")), "not a folder");
}

// Lowers the file size limit for one test; writes beyond it fail with EFBIG
// (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ is ignored before the limit is lowered, so a write past the limit fails with
        // EFBIG instead of ending the process.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Restores the saved limit and the handler, so later tests write without the cap.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit saved_{};
    void (*old_handler_)(int);
};

TEST_F(FilesTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    Put("results.txt", "old results\r\n");
    bool written;
    {
        // With a 10-byte cap, the 100-byte write cannot finish. The inner block restores the limit
        // before the checks run.
        FileSizeLimit limit(10);
        written = WriteWholeFile(Path("results.txt"), std::string(100, '9'));
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(Path("results.txt")), "old results\r\n");
    EXPECT_EQ(Entries(), std::set<std::string>{"results.txt"});
}

TEST_F(FilesTest, ReplacingKeepsPermissionBitsAndSymbolicLinks) {
    Put("results.txt", "old");
    // 0640 differs from the usual default mode, so the check shows that the mode was kept rather
    // than created anew.
    ASSERT_EQ(::chmod(Path("results.txt").c_str(), 0640), 0);
    fs::create_symlink("results.txt", Path("link.txt"));

    // Writing through the link replaces the file it points to and leaves the link itself a link.
    ASSERT_TRUE(WriteWholeFile(Path("link.txt"), "new"));
    EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
    EXPECT_EQ(ReadFile(Path("results.txt")), "new");
    struct stat info {};
    ASSERT_EQ(::stat(Path("results.txt").c_str(), &info), 0);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, AtomicFileWriterStreamsPiecesAndReplacesOnlyOnCommit) {
    Put("out.txt", "previous");
    AtomicFileWriter writer(Path("out.txt"));
    ASSERT_TRUE(writer.Open()) << writer.Error();
    // The empty piece must count as a successful write of nothing.
    for (const char* piece : {"12.3", "------", "", "0.2146755\r\n"}) {
        ASSERT_TRUE(writer.Write(piece)) << writer.Error();
    }
    // Until Commit, the target still shows its old bytes.
    EXPECT_EQ(ReadFile(Path("out.txt")), "previous");
    ASSERT_TRUE(writer.Commit()) << writer.Error();
    EXPECT_EQ(ReadFile(Path("out.txt")), "12.3------0.2146755\r\n");
    EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
}

TEST_F(FilesTest, AbandonedWritesLeaveNothing) {
    {
        AtomicFileWriter abandoned(Path("a.txt"));
        ASSERT_TRUE(abandoned.Open());
        ASSERT_TRUE(abandoned.Write("data"));
        // After Abandon, both Write and Commit are refused.
        abandoned.Abandon();
        EXPECT_FALSE(abandoned.Write("more"));
        EXPECT_FALSE(abandoned.Commit());

        AtomicFileWriter dropped(Path("b.txt"));  // the destructor abandons
        ASSERT_TRUE(dropped.Open());
        ASSERT_TRUE(dropped.Write("data"));
    }
    // Neither the abandoned writer nor the dropped one left a.txt, b.txt or a temporary file.
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FilesTest, ConcurrentSavesUseTheirOwnTemporaryFilesAndTheLastRenameWins) {
    AtomicFileWriter first(Path("out.txt"));
    AtomicFileWriter second(Path("out.txt"));
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    // Each has a temporary file of its own, which has no name until it is
    // complete.
    EXPECT_TRUE(Entries().empty());
    ASSERT_TRUE(first.Write("first, longer\r\n"));
    ASSERT_TRUE(second.Write("second\r\n"));
    ASSERT_TRUE(first.Commit());
    ASSERT_TRUE(second.Commit());
    // The second writer renames last, so its shorter text wins, with no tail left from the first
    // writer's longer text.
    EXPECT_EQ(ReadFile(Path("out.txt")), "second\r\n");
    EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
}

TEST_F(FilesTest, WriterSurvivesShortWritesAndFailsCleanlyAtAnyByte) {
    // The first piece is the 10 bytes "123.456789", so byte 0 lies in the first piece and bytes 12
    // and 31 lie in the 22-byte second piece.
    const std::string data = "123.456789------2.160174089302\r\n";
    const struct {
        const char* what;
        testing::WriteScript script;
        bool ok;
        const char* reason;
    } cases[] = {
        {"short and interrupted writes", {.chunk = 3, .interruptions = 2}, true, ""},
        {"full at byte 0", {.fail_at = 0}, false, "write failed: no space left on device"},
        {"full in the middle", {.chunk = 5, .fail_at = 12}, false, "write failed"},
        {"full at the last byte", {.fail_at = data.size() - 1}, false, "write failed"},
        {"flush fails", {.fail_flush = true}, false, "flush failed: input/output error"},
    };
    for (const auto& c : cases) {
        // Every case starts from "old", because a successful case replaces it.
        Put("out.txt", "old");
        const testing::ScriptedWrites scripted(dir_, c.script);
        AtomicFileWriter writer(Path("out.txt"));
        ASSERT_TRUE(writer.Open()) << c.what;
        // Two pieces, so a failure can fall in either.
        const bool ok =
            writer.Write(data.substr(0, 10)) && writer.Write(data.substr(10)) && writer.Commit();
        EXPECT_EQ(ok, c.ok) << c.what;
        // rfind at position 0 checks for a prefix, so "write failed" matches "write failed: no
        // space left on device", and an empty reason matches any error.
        EXPECT_EQ(writer.Error().rfind(c.reason, 0), 0u) << c.what << ": " << writer.Error();
        // A failed case must leave the target exactly "old", with no partial new bytes.
        EXPECT_EQ(ReadFile(Path("out.txt")), c.ok ? data : "old") << c.what;
        EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"}) << c.what;
    }
}

}  // namespace
}  // namespace velmora
