// The packed angles the benchmarks convert: a few thousand field-book
// angles with random digits (up to 359 degrees, four to seven decimals, one
// in eight negative), read as the program reads them, so that a figure shows
// what the data itself costs rather than a branch predictor that has learnt
// a short list by heart.
#pragma once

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

}  // namespace velmora::bench
