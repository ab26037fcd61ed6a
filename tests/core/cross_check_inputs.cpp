// Writes the packed angles the cross-target check converts, as raw
// little-endian doubles: the angles that separate the roundings (the table of
// extended_steps_test, whose x86-64 results that test holds to the x87
// unit's bits, so every target is held to them too), every whole-second angle
// from 0.0000 to 359.5959 and every whole-minute one to 999.59, read from its
// text as the program reads it, whole minutes around 2^23, 2^24 and 2^31
// hundredths, then random field-book texts with up to eight decimals, then
// random bit patterns (huge values, subnormals, infinities and NaNs among
// them).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "text/number_text.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT RANDOM_COUNT\n", argv[0]);
        return 2;
    }
    std::vector<double> angles;
    for (const char* separating :
         {"164.14", "312.2",       "241.400147", "48.5127",  "219.103917", "3.4931",
          "4.0109", "12.4721",     "123.456789", "359.5959", "16777216.5", "3e9",
          "1e300",  "-164.14",     "-48.5127",   "260.46",   "944.06",     "40658.7",
          "-749.4", "21474836.47", "21474836.48"}) {
        angles.push_back(velmora::TextToNumber(separating));
    }
    char text[32];
    for (int d = 0; d < 360; ++d) {
        for (int m = 0; m < 60; ++m) {
            for (int s = 0; s < 60; ++s) {
                std::snprintf(text, sizeof text, "%d.%02d%02d", d, m, s);
                angles.push_back(velmora::TextToNumber(text));
            }
        }
    }
    // Whole minutes up to 999 degrees, and near 2^23, 2^24 and the last
    // hundredth below 2^31, where IntPart alone reads many minutes and
    // hundredths one short and the conversion takes them as written.
    for (int d = 360; d < 1000; ++d) {
        for (int m = 0; m < 60; ++m) {
            std::snprintf(text, sizeof text, "%d.%02d", d, m);
            angles.push_back(velmora::TextToNumber(text));
        }
    }
    for (const long long start : {838860800LL, 1677721600LL, 2147483648LL}) {
        for (long long k = start - 3000; k < start + 3000; ++k) {
            std::snprintf(text, sizeof text, "%lld.%02lld", k / 100, k % 100);
            angles.push_back(velmora::TextToNumber(text));
        }
    }
    std::mt19937_64 random(20240601);
    const long count = std::stol(argv[2]);
    for (long i = 0; i < count; ++i) {
        if (i % 4 == 3) {
            const std::uint64_t bits = random();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            angles.push_back(value);
            continue;
        }
        const int decimals = 1 + static_cast<int>(random() % 8);
        unsigned long long scale = 1;
        for (int k = 0; k < decimals; ++k) {
            scale *= 10;
        }
        std::snprintf(text, sizeof text, "%s%d.%0*llu", random() % 8 == 0 ? "-" : "",
                      static_cast<int>(random() % 360), decimals,
                      static_cast<unsigned long long>(random() % scale));
        angles.push_back(velmora::TextToNumber(text));
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr ||
        std::fwrite(angles.data(), sizeof(double), angles.size(), out) != angles.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
