// The packed angles the benchmarks convert: a few thousand field-book
// angles with random digits (up to 359 degrees, four to seven decimals, one
// in eight negative), read as the program reads them, so that a figure shows
// what the data itself costs rather than a branch predictor that has learnt
// a short list by heart; and the loop that runs an operation over inputs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "text/number_text.h"

namespace velmora::bench {

inline std::vector<double> VariedPackedAngles() {
    std::mt19937_64 random(2024);
    std::vector<double> values;
    char text[32];
    for (int i = 0; i < 4096; ++i) {
        const int decimals = 4 + static_cast<int>(random() % 4);
        std::uint64_t scale = 1;
        for (int k = 0; k < decimals; ++k) {
            scale *= 10;
        }
        std::snprintf(text, sizeof text, "%s%d.%0*llu", random() % 8 == 0 ? "-" : "",
                      static_cast<int>(random() % 360), decimals,
                      static_cast<unsigned long long>(random() % scale));
        values.push_back(TextToNumber(text));
    }
    return values;
}

// Runs one operation over the inputs in turn; the per-call figure is the
// reported time per iteration.
template <typename Input, typename Operation>
void RunOver(benchmark::State& state, const Input& inputs, Operation operation) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(operation(inputs[i]));
        i = i + 1 == inputs.size() ? 0 : i + 1;
    }
}

}  // namespace velmora::bench
