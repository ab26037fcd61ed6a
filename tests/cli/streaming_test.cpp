// velmora-convert reading in pieces: its results come out while its input is
// still arriving, a check numbers lines across pieces, and an input far
// larger than the memory it may use goes through.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "support/converter_process.h"

namespace velmora {
namespace {

using testing::ChildResult;
using testing::ConverterProcess;
using testing::ScratchDirectory;
using testing::Sink;
using testing::WriteFile;

const std::string kLine = "12.3030\n";
const std::string kLineResult = "12.3030------0.218311600605\r\n";

// A named pipe the test writes to and the converter reads as its standard
// input. The test's end is opened for reading and writing, so that opening
// it does not wait and the converter sees the end only once it is closed.
class TestPipe {
  public:
    TestPipe() {
        EXPECT_EQ(::mkfifo(path().c_str(), 0600), 0);
        fd_ = ::open(path().c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd_.load(), 0);
    }
    ~TestPipe() { Close(); }
    std::string path() const { return (dir_ / "pipe").string(); }
    bool Write(std::string_view bytes) { return testing::detail::WriteAllTo(fd_, bytes); }
    // True for the call that closed it.
    bool Close() {
        const int fd = fd_.exchange(-1);
        return fd >= 0 && ::close(fd) == 0;
    }

  private:
    ScratchDirectory dir_;
    std::atomic<int> fd_{-1};
};

TEST(Streaming, LinesFromAPipeComeOutBeforeItsEnd) {
    TestPipe input;
    ASSERT_TRUE(input.Write(kLine));
    std::string out;
    std::atomic<bool> answered_before_end{false};
    std::mutex mutex;
    std::condition_variable done;
    bool closed = false;
    const auto close_input = [&] {
        const std::lock_guard lock(mutex);
        closed = true;
        done.notify_all();
        return input.Close();
    };
    ConverterProcess converter(
        {}, {.stdin_path = input.path(), .on_output = [&](std::string_view piece) {
                 out.append(piece);
                 // The first line's results came while the pipe was
                 // open: send a second line and end the input.
                 if (out == kLineResult && input.Write(kLine) && close_input()) {
                     answered_before_end = true;
                 }
             }});
    // Ends the input should the results never come, so that a converter
    // that waits for its input's end fails the test instead of hanging it.
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(60), [&] { return closed; })) {
            lock.unlock();
            close_input();
        }
    });
    const ChildResult result = converter.Wait();
    close_input();
    guard.join();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(answered_before_end);
    EXPECT_EQ(out, kLineResult + kLineResult);
}

// Waits up to a minute for the converter to end by itself; true when it
// did. One that does not is ended, so that the test fails instead of hanging.
bool EndsByItself(ConverterProcess& converter) {
    for (int i = 0; i < 6000; ++i) {
        if (converter.Exited()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(converter.pid(), SIGKILL);
    return false;
}

// The text ends at its first NUL: the results are written then, and nothing
// behind it is waited for, however long the pipe stays open or whatever it
// still holds.
TEST(Streaming, ANulOnAPipeEndsTheTextAtOnce) {
    TestPipe input;
    ASSERT_TRUE(input.Write(kLine + std::string(1, '\0') + kLine));
    ConverterProcess converter({}, {.stdin_path = input.path(), .sink = Sink::kFile});
    EXPECT_TRUE(EndsByItself(converter));
    input.Close();
    const ChildResult result = converter.Wait();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, kLineResult);

    ConverterProcess on_zeros({"--check"}, {.stdin_path = "/dev/zero", .sink = Sink::kFile});
    EXPECT_TRUE(EndsByItself(on_zeros));
    const ChildResult zeros = on_zeros.Wait();
    EXPECT_EQ(zeros.exit_code, 0) << zeros.err;
    EXPECT_EQ(zeros.out, "");
}

TEST(Streaming, CheckNumbersLinesAcrossPieces) {
    // 3 MB of angles, then a line without a number and a UTF-8 one (the
    // text is UTF-8, so the finding quotes the line as the file holds it).
    constexpr std::size_t kAngles = 400'000;
    std::string input;
    for (std::size_t i = 0; i < kAngles; ++i) {
        input += "1.2\r\n";
    }
    input += "x\r\n1.2\r\n\xE4\xB8\xAD\r\n1.2";
    ScratchDirectory dir;
    WriteFile(dir / "in", input);
    const ChildResult result = testing::RunConverter(
        {"--check", "in"}, {.working_directory = dir.path().string(), .sink = Sink::kFile});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.out,
              "in:400001: no number, read as 0: 'x'\n"
              "in:400003: no number, read as 0: '\xE4\xB8\xAD'\n");
}

// Writes lines copies of line into a converter's standard input, a pipe,
// while the converter may map 200 MB in all, and checks that every result
// line comes out as result_line.
void ExpectPipeGoesThroughIn200Mb(const std::string& line, const std::string& result_line,
                                  std::size_t lines) {
    TestPipe input;
    std::size_t size = 0;
    std::size_t mismatches = 0;
    ConverterProcess converter({}, {.stdin_path = input.path(),
                                    .on_output =
                                        [&](std::string_view piece) {
                                            for (const char c : piece) {
                                                mismatches +=
                                                    c != result_line[size % result_line.size()];
                                                ++size;
                                            }
                                        },
                                    .address_space_limit = rlim_t{200} << 20});
    constexpr std::size_t kBlockLines = 10'000;
    std::thread writer([&] {
        std::string block;
        for (std::size_t i = 0; i < kBlockLines; ++i) {
            block += line;
        }
        for (std::size_t written = 0; written < lines && input.Write(block);) {
            written += kBlockLines;
        }
        input.Close();
    });
    const ChildResult result = converter.Wait();
    writer.join();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(size, (lines + kBlockLines - 1) / kBlockLines * kBlockLines * result_line.size());
    EXPECT_EQ(mismatches, 0u);
}

TEST(Streaming, InputLargerThanItsMemoryGoesThrough) {
#ifdef VELMORA_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer maps terabytes of shadow memory";
#endif
    // 320 MB of angles: the old whole-input reading could not hold them.
    const std::string line = "12.3030 " + std::string(91, 'x') + "\n";
    ExpectPipeGoesThroughIn200Mb(line, line.substr(0, line.size() - 1) + "------0.218311600605\r\n",
                                 3'200'000);
}

// A UTF-8 text from a pipe is held until it ends, since its last byte may
// still make it GBK: past a few megabytes it is held in a temporary file,
// so 256 MB go through.
TEST(Streaming, Utf8PipeLargerThanItsMemoryGoesThrough) {
#ifdef VELMORA_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer maps terabytes of shadow memory";
#endif
    // 12.3030 水平, 16 bytes a line.
    ExpectPipeGoesThroughIn200Mb("12.3030 \xE6\xB0\xB4\xE5\xB9\xB3\n",
                                 "12.3030 \xCB\xAE\xC6\xBD------0.218311600605\r\n",
                                 std::size_t{256} << 20 >> 4);
}

}  // namespace
}  // namespace velmora
