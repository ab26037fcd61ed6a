// velmora-convert -o when the target cannot be written: a path that cannot
// exist, a directory, a write that fails halfway, a full disk, a link that
// another user planted in a shared folder. Each must end with a message and
// exit 1, the previous target intact byte for byte, and no temporary file
// left anywhere. A converter ended by a signal leaves no temporary file
// either.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/converter_process.h"
#include "support/small_disk.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::ReadFile;
using testing::Repeated;
using testing::RunConverter;
using testing::ScratchDirectory;
using testing::WriteFile;

const std::string kPrevious = "30.6------0.5410520681028\r\n";

// About 3.2 MB of output: several of the converter's 1 MiB chunks, so a
// failure can come after part of the output has been written.
std::string ManyAngles() {
    return Repeated("123.456789\r\n", 100'000);
}

struct FaultCase {
    const char* what;
    std::string target;  // the -o argument
    rlim_t file_size_limit;
    std::string reason;  // the end of the message
};

// Every path under root, to notice a file left behind (or one removed).
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Runs the converter into a target that cannot be written; the previous
// results file must keep its bytes and nothing may change under root.
void ExpectNothingLost(const FaultCase& c, const std::string& input, const std::string& previous,
                       const std::string& root) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> before = Tree(root);
    const ChildResult result =
        RunConverter({"-o", c.target, input}, {.file_size_limit = c.file_size_limit});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "velmora-convert: " + c.target + ": " + c.reason + "\n");
    EXPECT_EQ(ReadFile(previous), kPrevious);
    EXPECT_EQ(Tree(root), before) << "a file was left behind or removed";
}

TEST(HostileOutputs, TargetsThatCannotBeWrittenKeepThePreviousFile) {
    ScratchDirectory dir;
    const std::string input = (dir / "angles.txt").string();
    WriteFile(input, ManyAngles());
    fs::create_directory(dir / "out");
    const std::string previous = (dir / "out" / "results.txt").string();
    WriteFile(previous, kPrevious);

    const FaultCase cases[] = {
        {"a regular file used as a directory", previous + "/results.txt", 0,
         "cannot create: a part of the path is not a directory"},
        {"a directory as the target", (dir / "out").string(), 0, "cannot replace: is a directory"},
        // The file size limit makes the write fail with EFBIG once the first
        // chunk is on disk.
        {"a write failing halfway", previous, 1536 * 1024, "write failed: file too large"},
    };
    for (const FaultCase& c : cases) {
        ExpectNothingLost(c, input, previous, dir.path().string());
    }
}

TEST(HostileOutputs, FullDiskKeepsThePreviousFile) {
    testing::SmallDisk disk(256 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.why_not();
    }
    ScratchDirectory dir;
    const std::string input = (dir / "angles.txt").string();
    WriteFile(input, ManyAngles());
    const std::string previous = disk.Path("results.txt");
    WriteFile(previous, kPrevious);
    ExpectNothingLost({"a full disk", previous, 0, "write failed: no space left on device"}, input,
                      previous, disk.path());
}

// With -o, an input that cannot be read is reported and exit is 1; the target
// is then left untouched, so a mistyped name cannot replace the previous
// results with the output of the other inputs (or with an empty file).
TEST(HostileOutputs, UnreadableInputKeepsThePreviousFile) {
    ScratchDirectory dir;
    const std::string previous = (dir / "results.txt").string();
    WriteFile(previous, kPrevious);
    const std::string readable = (dir / "angles.txt").string();
    WriteFile(readable, "123.456789\r\n");
    for (const std::vector<std::string>& inputs :
         {std::vector<std::string>{(dir / "missing.txt").string()},
          std::vector<std::string>{readable, (dir / "missing.txt").string()}}) {
        std::vector<std::string> args = {"-o", previous};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const ChildResult result = RunConverter(args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(ReadFile(previous), kPrevious);
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"angles.txt", "results.txt"}));
    }
}

// Under a file size limit (`ulimit -f`) the kernel would end the converter
// with SIGXFSZ in the middle of its output, without a message, leaving the
// temporary file behind. The converter ignores the signal, so the write fails
// with EFBIG, which is reported, and the temporary file is removed.
TEST(HostileOutputs, FileSizeLimitOfTheShellIsAFailedWrite) {
    ScratchDirectory dir;
    const std::string input = (dir / "angles.txt").string();
    WriteFile(input, ManyAngles());
    const std::string previous = (dir / "results.txt").string();
    WriteFile(previous, kPrevious);
    const std::vector<std::string> before = Tree(dir.path().string());
    const ChildResult result =
        RunConverter({"-o", previous, input},
                     {.file_size_limit = 1536 * 1024, .file_size_signal_ignored = false});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "velmora-convert: " + previous + ": write failed: file too large\n");
    EXPECT_EQ(ReadFile(previous), kPrevious);
    EXPECT_EQ(Tree(dir.path().string()), before) << "the temporary file was left behind";
}

// Another user replaced the output in a shared folder by a link to the
// user's own settings: the converter refuses to follow it. The user's own
// link there is followed.
TEST(HostileOutputs, LinkPlantedInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as two users needs root";
    }
    ScratchDirectory dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string input = (dir / "angles.txt").string();
    WriteFile(input, "123.456789\r\n");
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path home = dir / "home";
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), testing::kNobody, testing::kNobody), 0);
    const std::string settings = (home / ".bashrc").string();
    const std::string output = (shared / "out.txt").string();
    for (const uid_t owner : {testing::kOtherUser, testing::kNobody}) {
        SCOPED_TRACE(owner == testing::kNobody ? "the user's own link" : "a planted link");
        fs::remove(output);
        WriteFile(settings, kPrevious);
        ASSERT_EQ(::chown(settings.c_str(), testing::kNobody, testing::kNobody), 0);
        fs::create_symlink(settings, output);
        ASSERT_EQ(::lchown(output.c_str(), owner, owner), 0);

        const ChildResult result = RunConverter({"-o", output, input}, {.user = testing::kNobody});
        if (owner == testing::kNobody) {
            EXPECT_EQ(result.exit_code, 0) << result.err;
            EXPECT_EQ(ReadFile(settings), "123.456789------2.160174089302\r\n");
        } else {
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(result.err, "velmora-convert: " + output +
                                      ": refusing to follow a link planted by another user in "
                                      "a shared folder\n");
            EXPECT_EQ(ReadFile(settings), kPrevious);
        }
        EXPECT_TRUE(fs::is_symlink(output));
        EXPECT_EQ(Tree(shared.string()), std::vector<std::string>{output});
    }
    // Nor is one that stands for a folder of the path.
    WriteFile(settings, kPrevious);
    const fs::path team = shared / "team";
    fs::create_symlink(home, team);
    ASSERT_EQ(::lchown(team.c_str(), testing::kOtherUser, testing::kOtherUser), 0);
    const std::string through_folder = (team / ".bashrc").string();
    const ChildResult result =
        RunConverter({"-o", through_folder, input}, {.user = testing::kNobody});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "velmora-convert: " + through_folder +
                              ": refusing to follow a link planted by another user in a shared "
                              "folder\n");
    EXPECT_EQ(ReadFile(settings), kPrevious);
    EXPECT_EQ(testing::Entries(home), std::set<std::string>{".bashrc"});
}

// The tests that run the converter as another user must work wherever the
// checkout is, also in a folder that only its owner may enter.
TEST(HostileOutputs, AnotherUserRunsTheConverterFromAFolderOnlyItsOwnerCanEnter) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    ScratchDirectory owners_only;  // mode 700, as made
    const std::string program = (owners_only / "velmora-convert").string();
    ASSERT_TRUE(fs::copy_file(VELMORA_CONVERT_EXE, program));
    const ChildResult result = RunConverter(
        {"-a", "1"}, {.sink = testing::Sink::kFile, .user = testing::kNobody, .program = program});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "0.01745329251944\n");
}

// Whether the process has a file open in directory.
bool HasFileOpenIn(pid_t pid, const std::string& directory) {
    std::error_code error;
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& fd : fs::directory_iterator(fds, error)) {
        if (fs::read_symlink(fd.path(), error).string().starts_with(directory + "/")) {
            return true;
        }
    }
    return false;
}

// Ends a converter with signal while it reads its input from a pipe, with
// its -o already open; true when it was ended by that signal.
void InterruptConverter(const std::string& output, bool hide_proc, int signal) {
    ScratchDirectory inputs;
    const std::string pipe = (inputs / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    testing::ConverterProcess converter({"-o", output},
                                        {.stdin_path = pipe, .hide_proc = hide_proc});
    // Opening waits for the converter to open the other end.
    const int feed = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(feed, 0);
    const std::string lines = ManyAngles();
    ASSERT_TRUE(testing::detail::WriteAllTo(feed, lines));
    const std::string directory = fs::path(output).parent_path().string();
    for (int i = 0; i < 1000 && !HasFileOpenIn(converter.pid(), directory); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(HasFileOpenIn(converter.pid(), directory));
    ::kill(converter.pid(), signal);
    EXPECT_EQ(converter.Wait().signal, signal);
    ::close(feed);
}

// Ctrl-C, a closed terminal or kill while the converter writes -o: the
// previous output stays, and nothing is left beside it once the next run
// has written it. Without /proc the temporary file has a name from the
// start, which the signals remove and which the next run sweeps away after
// SIGKILL.
TEST(HostileOutputs, InterruptedConverterLeavesNoTemporaryFile) {
    for (const bool hide_proc : {false, true}) {
        if (hide_proc && ::geteuid() != 0) {
            continue;  // hiding /proc needs root
        }
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
            SCOPED_TRACE(std::string(::strsignal(signal)) + (hide_proc ? ", no /proc" : ""));
            ScratchDirectory dir;
            const std::string output = (dir / "out.txt").string();
            WriteFile(output, kPrevious);
            InterruptConverter(output, hide_proc, signal);
            EXPECT_EQ(ReadFile(output), kPrevious);
            const bool left = hide_proc && signal == SIGKILL;
            EXPECT_EQ(dir.Entries().size(), left ? 2u : 1u);

            WriteFile((dir / "in.txt").string(), "1\r\n");
            EXPECT_EQ(RunConverter({"-o", output, (dir / "in.txt").string()}).exit_code, 0);
            EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.txt", "out.txt"}));
        }
    }
}

}  // namespace
}  // namespace velmora
