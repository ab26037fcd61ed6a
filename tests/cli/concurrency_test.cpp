// Two converters writing the same -o target at once. Each replaces the target
// whole by a rename, so whichever finishes last wins, and the target is
// always one complete output: never a mix of the two, never cut short, and
// never with a temporary file left beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/converter_process.h"

namespace velmora {
namespace {

using testing::ChildResult;
using testing::ConverterProcess;
using testing::ReadFile;
using testing::Repeated;
using testing::RunConverter;
using testing::ScratchDirectory;
using testing::WriteFile;

TEST(Concurrency, TwoConvertersOnOneTargetLeaveOneWholeOutput) {
    constexpr int kRounds = 200;
    ScratchDirectory dir;
    // Outputs of different lengths, one of them spanning several of the
    // converter's write chunks, so a mix or a cut would show in the bytes.
    const std::string long_input = (dir / "long.txt").string();
    const std::string short_input = (dir / "short.txt").string();
    WriteFile(long_input, Repeated("123.456789\r\n", 40'000));
    WriteFile(short_input, Repeated("30.6\r\n", 1'000));
    const std::string target = (dir / "results.txt").string();

    // What each produces alone.
    ASSERT_EQ(RunConverter({"-o", target, long_input}).exit_code, 0);
    const std::string long_output = ReadFile(target);
    ASSERT_EQ(RunConverter({"-o", target, short_input}).exit_code, 0);
    const std::string short_output = ReadFile(target);
    ASSERT_EQ(long_output, Repeated("123.456789------2.160174089302\r\n", 40'000));
    ASSERT_EQ(short_output, Repeated("30.6------0.5410520681028\r\n", 1'000));

    int long_won = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        // Alternate which one starts first.
        const bool long_first = round % 2 == 0;
        ConverterProcess first({"-o", target, long_first ? long_input : short_input}, {});
        ConverterProcess second({"-o", target, long_first ? short_input : long_input}, {});
        // While they run, whoever reads the target sees one whole output.
        while (!first.Exited() || !second.Exited()) {
            const std::string seen = ReadFile(target);
            ASSERT_TRUE(seen == long_output || seen == short_output)
                << "read a target of " << seen.size() << " bytes while it was replaced";
        }
        const ChildResult first_result = first.Wait();
        const ChildResult second_result = second.Wait();
        ASSERT_EQ(first_result.exit_code, 0) << first_result.err;
        ASSERT_EQ(second_result.exit_code, 0) << second_result.err;

        const std::string result = ReadFile(target);
        ASSERT_TRUE(result == long_output || result == short_output)
            << "a mixed or truncated target of " << result.size() << " bytes";
        long_won += result == long_output;
        ASSERT_EQ(dir.Entries(),
                  (std::vector<std::string>{"long.txt", "results.txt", "short.txt"}));
    }
    // Not asserted (the outcome of each race is the scheduler's), but shown.
    std::printf("the long output won %d of %d rounds\n", long_won, kRounds);
}

}  // namespace
}  // namespace velmora
