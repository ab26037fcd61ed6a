// velmora-convert when the system refuses it memory or a second thread: it
// says so and exits with 1, leaving the target of -o as it was and no
// temporary file, or goes on with one thread; it is never aborted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/converter_process.h"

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

TEST(ResourceLimits, RunningOutOfMemoryIsReportedAndTheTargetKept) {
#ifdef VELMORA_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer maps terabytes of shadow memory";
#endif
    // One line of 48 MB must be held whole; the converter may map 20 MB.
    ScratchDirectory dir;
    WriteFile(dir / "line.txt", "30.6" + std::string(std::size_t{48} << 20, ' '));
    WriteFile(dir / "out.txt", kPrevious);
    const ChildResult result = RunConverter(
        {"-o", "out.txt", "line.txt"},
        {.working_directory = dir.path().string(), .address_space_limit = rlim_t{20} << 20});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "velmora-convert: out of memory\n");
    EXPECT_EQ(ReadFile(dir / "out.txt"), kPrevious);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"line.txt", "out.txt"}));
}

TEST(ResourceLimits, WithoutASecondThreadTheConversionGoesOnInOne) {
#ifdef VELMORA_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer starts its threads its own way";
#endif
    // 4 MB of angles: enough for the conversion to want its workers.
    const std::string input = Repeated("123.456789\r\n", 400'000);
    ScratchDirectory dir;
    WriteFile(dir / "in.txt", input);
    const ChildResult plain =
        RunConverter({(dir / "in.txt").string()}, {.sink = testing::Sink::kFile});
    // The C library takes the stack limit as each new thread's stack size:
    // a terabyte cannot be mapped, so no thread can start.
    const ChildResult one_thread =
        RunConverter({(dir / "in.txt").string()},
                     {.sink = testing::Sink::kFile, .stack_limit = rlim_t{1} << 40});
    EXPECT_EQ(one_thread.signal, 0);
    EXPECT_EQ(one_thread.exit_code, 0) << one_thread.err;
    EXPECT_EQ(one_thread.err, "");
    EXPECT_EQ(plain.out.size(), input.size() / 12 * 32);
    EXPECT_TRUE(one_thread.out == plain.out);
}

}  // namespace
}  // namespace velmora
