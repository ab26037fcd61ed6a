// The converter's pipeline in memory, stage by stage, on the same million
// angles as bench/convert_vs_awk.sh: how much of a run goes to deciding the
// file's encoding, cutting lines, trimming them, and the whole line
// conversion (without any file I/O).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/line_conversion.h"
#include "convert/utf8_text.h"
#include "text/lines.h"

namespace velmora {
namespace {

// Same Park-Miller sequence and line shapes as the awk generator of
// convert_vs_awk.sh, so both benchmarks see the same kind of text.
std::string MillionAngles() {
    constexpr std::uint64_t kModulus = 2147483647;
    std::uint64_t x = 20240611;
    auto next = [&x] { return x = x * 16807 % kModulus; };
    auto two_digits = [](std::uint64_t value) {
        return std::string{static_cast<char>('0' + value / 10),
                           static_cast<char>('0' + value % 10)};
    };
    std::string text;
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t degrees = next() % 360;
        const std::uint64_t minutes = next() % 60;
        const std::uint64_t seconds = next() % 60;
        text += std::to_string(degrees) + "." + two_digits(minutes) + two_digits(seconds);
        if (next() % 4 == 0) {
            text += two_digits(next() % 100);
        }
        text += "\r\n";
    }
    return text;
}

const std::string& Angles() {
    static const std::string text = MillionAngles();
    return text;
}

// The same angles, each behind a UTF-8 note (测站 and a full-width digit),
// with LF line ends, as a Linux editor saves a field book.
const std::string& Utf8Angles() {
    static const std::string text = [] {
        std::string utf8;
        LineSplitter splitter = LineSplitter::Lines(Angles());
        std::string_view line;
        while (splitter.Next(line)) {
            utf8.append(line).append(" \xE6\xB5\x8B\xE7\xAB\x99\xEF\xBC\x91\n");
        }
        return utf8;
    }();
    return text;
}

// The scan that finds the ASCII file to be GBK: paid by every batch file.
void BM_DecideEncoding(benchmark::State& state) {
    std::string converted;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GbkTextOf(Angles(), converted).data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Angles().size()));
}
BENCHMARK(BM_DecideEncoding)->Unit(benchmark::kMillisecond);

void BM_Utf8ToGbk(benchmark::State& state) {
    std::string converted;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GbkTextOf(Utf8Angles(), converted).data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Utf8Angles().size()));
}
BENCHMARK(BM_Utf8ToGbk)->Unit(benchmark::kMillisecond);

// The generic cut at a delimiter, for comparison with the batch's own.
void BM_SplitAtCrLf(benchmark::State& state) {
    for (auto _ : state) {
        LineSplitter splitter(Angles(), kLineDelimiter);
        std::string_view line;
        std::size_t count = 0;
        while (splitter.Next(line)) {
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Angles().size()));
}
BENCHMARK(BM_SplitAtCrLf)->Unit(benchmark::kMillisecond);

void BM_SplitLines(benchmark::State& state) {
    for (auto _ : state) {
        LineSplitter splitter = LineSplitter::Lines(Angles());
        std::string_view line;
        std::size_t count = 0;
        while (splitter.Next(line)) {
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Angles().size()));
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

void BM_SplitAndTrim(benchmark::State& state) {
    for (auto _ : state) {
        LineSplitter splitter = LineSplitter::Lines(Angles());
        std::string_view line;
        std::size_t kept = 0;
        while (splitter.Next(line)) {
            kept += TrimSpacesView(line).size();
        }
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_SplitAndTrim)->Unit(benchmark::kMillisecond);

// Everything velmora-convert does per line, into a buffer emptied at each
// megabyte as the converter's output is.
void BM_ConvertLines(benchmark::State& state) {
    std::string out;
    out.reserve((1 << 20) + 4096);
    std::string value;
    std::string converted;
    const LineConversion conversion;
    for (auto _ : state) {
        LineSplitter splitter = LineSplitter::Lines(GbkTextOf(Angles(), converted));
        std::string_view line;
        while (splitter.Next(line)) {
            value.clear();
            AppendValueText(value, line, conversion);
            AppendOutputLine(out, line, value, conversion);
            if (out.size() >= (1 << 20)) {
                benchmark::DoNotOptimize(out.data());
                out.clear();
            }
        }
    }
}
BENCHMARK(BM_ConvertLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
