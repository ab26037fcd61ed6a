// A save cut short (Ctrl-C, a closed terminal, kill, a power cut) must
// leave the previous file as it was and no temporary file beside it: each
// may be tens of megabytes, and interrupted saves pile up.
//
// The writer's temporary file has no name while it is written, so nothing
// can be left. Where it must have one (no O_TMPFILE, or no /proc to give the
// unnamed file its name at the end; here: no /proc), SIGINT, SIGTERM and
// SIGHUP remove it before the process ends, and what SIGKILL leaves is
// removed by the next save.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "io/files.h"
#include "support/forked_child.h"
#include "support/scratch_directory.h"
#include "support/whole_files.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;
using testing::WriteWholeFile;

const std::string kPrevious = "30.6------0.5410520681028\r\n";

enum class Place { kUnnamed, kNamedWithoutProc };

// Runs in the child: writes pieces into the target until a signal ends it,
// after telling the parent (one byte on ready_fd) that the first is written.
// Bounded, so a parent that never sends the signal cannot fill the disk.
int WriteUntilEnded(const std::string& target, int ready_fd, Place place) {
    if (place == Place::kNamedWithoutProc && !testing::HideProc()) {
        return testing::kChildSetupFailed;
    }
    AtomicFileWriter writer(target);
    const std::string piece(64 * 1024, '7');
    if (!writer.Open() || !writer.Write(piece)) {
        return 1;
    }
    const char ready = 1;
    if (::write(ready_fd, &ready, 1) != 1) {
        return 1;
    }
    for (int i = 0; i < 5000; ++i) {
        if (!writer.Write(piece)) {
            return 1;
        }
        ::usleep(2000);
    }
    return 2;
}

class InterruptedWritesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }

    // Starts a child writing the target, waits until it is halfway, checks
    // what the folder shows meanwhile, and ends the child with signal.
    void InterruptWrite(Place place, int signal) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::_exit(WriteUntilEnded(target_, ends[1], place));
        }
        ::close(ends[1]);
        char ready = 0;
        const bool halfway = ::read(ends[0], &ready, 1) == 1;
        ::close(ends[0]);
        const std::set<std::string> while_writing = testing::Entries(scratch_.path());
        ::kill(pid, signal);
        const testing::ChildEnd end = testing::WaitForChild(pid);
        ASSERT_TRUE(halfway) << "the child ended with " << end.exit_code;
        EXPECT_EQ(end.signal, signal);
        // The write really went the way the case is about.
        EXPECT_EQ(while_writing.size(), place == Place::kUnnamed ? 1u : 2u);
    }

    std::set<std::string> Entries() const { return testing::Entries(scratch_.path()); }

    // Interrupts a write with each signal in turn: the previous file stays,
    // and after the next save, which succeeds, nothing else is there.
    void ExpectNothingLeftAfterEachSignal(Place place) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
            SCOPED_TRACE(::strsignal(signal));
            WriteFile(target_, kPrevious);
            InterruptWrite(place, signal);
            EXPECT_EQ(ReadFile(target_), kPrevious);
            // Only a named file survives SIGKILL, which nothing can catch.
            const bool left = place == Place::kNamedWithoutProc && signal == SIGKILL;
            EXPECT_EQ(Entries().size(), left ? 2u : 1u);

            EXPECT_TRUE(WriteWholeFile(target_, "next\r\n"));
            EXPECT_EQ(ReadFile(target_), "next\r\n");
            EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
        }
    }

    testing::ScratchDirectory scratch_;
    const std::string target_ = (scratch_ / "out.txt").string();
};

TEST_F(InterruptedWritesTest, UnnamedTemporaryFileLeavesNothingWhateverEndsTheProcess) {
    ExpectNothingLeftAfterEachSignal(Place::kUnnamed);
}

TEST_F(InterruptedWritesTest, NamedTemporaryFileIsRemovedOnSignalsOrByTheNextSave) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "hiding /proc needs root";
    }
    ExpectNothingLeftAfterEachSignal(Place::kNamedWithoutProc);
}

// The next save removes only what is surely a leftover of its own kind.
TEST_F(InterruptedWritesTest, NextSaveRemovesOnlyLeftoversOfDeadProcesses) {
    // The process id of a child that has ended and been waited for.
    const pid_t gone = [] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::_exit(0);
        }
        testing::WaitForChild(pid);
        return pid;
    }();
    const std::string old = ".out.txt." + std::to_string(gone);
    const std::string alive = ".out.txt." + std::to_string(::getppid());
    const fs::path dir = scratch_.path();
    WriteFile(dir / (old + ".0.tmp"), "leftover");
    WriteFile(dir / (old + ".1.tmp"), "leftover, another save");
    const std::set<std::string> kept = {
        alive + ".0.tmp",                                 // its process still runs
        ".other.txt." + std::to_string(gone) + ".0.tmp",  // another target's
        old + ".0.tmp.bak",                               // not our form
        old + ".x.tmp",
        "out.txt." + std::to_string(gone) + ".0.tmp",
        old + ".2.tmp",  // a directory
        old + ".3.tmp",  // a link
        old + ".4.tmp",  // a file with another name elsewhere
        old + ".5.tmp",  // another user's
        "elsewhere",
    };
    for (const std::string& name : kept) {
        WriteFile(dir / name, "kept");
    }
    fs::remove(dir / (old + ".2.tmp"));
    fs::create_directory(dir / (old + ".2.tmp"));
    fs::remove(dir / (old + ".3.tmp"));
    fs::create_symlink("elsewhere", dir / (old + ".3.tmp"));
    fs::remove(dir / (old + ".4.tmp"));
    fs::create_hard_link(dir / "elsewhere", dir / (old + ".4.tmp"));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / (old + ".5.tmp")).c_str(), testing::kNobody, testing::kNobody), 0);
    }

    ASSERT_TRUE(WriteWholeFile(target_, kPrevious));
    std::set<std::string> expected = kept;
    expected.insert("out.txt");
    if (!root) {
        expected.erase(old + ".5.tmp");  // the user's own, then
    }
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(ReadFile(dir / "elsewhere"), "kept");
}

}  // namespace
}  // namespace velmora
