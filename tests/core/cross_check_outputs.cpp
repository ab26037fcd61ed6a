// Converts the angles of a file written by cross_check_inputs on the target
// it is built for, and writes the results' bits: first DmsToRad of every
// angle, then the other survey formulas on every 16th angle and its
// neighbour. Built for each CPU and run under each floating-point setting,
// every output must be byte for byte the same.
//
//   cross_check_outputs INPUT OUTPUT [setting]
//     setting: nearest, upward, downward, towardzero, flush-to-zero (with
//     denormals read as zero), x87-53 and x87-24 (the x87 unit's precision),
//     or x87-unit (the steps on the x87 unit itself)
//   cross_check_outputs compare A B   (counts differing results, fails on any)
//   cross_check_outputs steps         (prints which steps DmsToRad takes here)
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/survey_math.h"
#include "tests/core/x87_reference.h"
#include "tests/support/floating_point_setting.h"

namespace {

// The files hold doubles as 8 bytes each, least significant first, on every
// target (s390x stores its own doubles the other way round).
std::vector<double> Read(const char* path) {
    std::vector<double> values;
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        std::perror(path);
        return values;
    }
    unsigned char bytes[8];
    while (std::fread(bytes, sizeof bytes, 1, in) == 1) {
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) {
            bits = (bits << 8) | bytes[i];
        }
        values.push_back(std::bit_cast<double>(bits));
    }
    std::fclose(in);
    return values;
}

bool Write(const char* path, const std::vector<double>& values) {
    std::vector<unsigned char> bytes;
    bytes.reserve(8 * values.size());
    for (const double value : values) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        for (int i = 0; i < 8; ++i) {
            bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
        }
    }
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::perror(path);
        return false;
    }
    return true;
}

double DmsToRad(double packed, bool x87_unit) {
#if defined(VELMORA_HAVE_X87_REFERENCE)
    if (x87_unit) {
        return velmora::x87::DmsToRad(packed);
    }
#else
    (void)x87_unit;
#endif
    return velmora::SurveyMath().DmsToRad(packed);
}

int Convert(const char* input, const char* output, const char* setting) {
    const std::vector<double> angles = Read(input);
    if (angles.empty()) {
        return 1;
    }
    const bool x87_unit = std::strcmp(setting, "x87-unit") == 0;
#if !defined(VELMORA_HAVE_X87_REFERENCE)
    if (x87_unit) {
        std::fprintf(stderr, "no x87 unit here\n");
        return 2;
    }
#endif
    if (!x87_unit && !velmora::ApplyFloatingPointSetting(setting)) {
        std::fprintf(stderr, "setting %s is not available here\n", setting);
        return 2;
    }
    const velmora::SurveyMath math;
    std::vector<double> results;
    for (const double x : angles) {
        results.push_back(DmsToRad(x, x87_unit));
    }
    if (!x87_unit) {  // the unit's own arc tangent is not the definition
        for (std::size_t i = 0; i + 1 < angles.size(); i += 16) {
            const double x = angles[i];
            const double y = angles[i + 1];
            results.insert(results.end(),
                           {math.DegToRad(x), math.RadToDeg(x), math.NormalizeAngle(x),
                            math.IncludedAngle(x, y), math.Distance(x, y), math.Azimuth(x, y)});
        }
    }
    if (!Write(output, results)) {
        return 1;
    }
    return 0;
}

// Compares the results both files hold (the shorter one's count).
int Compare(const char* a_path, const char* b_path) {
    const std::vector<double> a = Read(a_path);
    const std::vector<double> b = Read(b_path);
    const std::size_t count = a.size() < b.size() ? a.size() : b.size();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t a_bits;
        std::uint64_t b_bits;
        std::memcpy(&a_bits, &a[i], sizeof a_bits);
        std::memcpy(&b_bits, &b[i], sizeof b_bits);
        if (a_bits != b_bits && ++differing <= 5) {
            std::printf("  result %zu: %016llx vs %016llx\n", i,
                        static_cast<unsigned long long>(a_bits),
                        static_cast<unsigned long long>(b_bits));
        }
    }
    std::printf("%zu results compared, %zu differ\n", count, differing);
    return count == 0 || differing != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0) {
        return Compare(argv[2], argv[3]);
    }
    if (argc == 2 && std::strcmp(argv[1], "steps") == 0) {
        std::puts(velmora::detail::DoubleStepsAreExact() ? "double" : "integer");
        return 0;
    }
    if (argc == 3 || argc == 4) {
        return Convert(argv[1], argv[2], argc == 4 ? argv[3] : "nearest");
    }
    std::fprintf(stderr, "usage: %s INPUT OUTPUT [setting] | compare A B\n", argv[0]);
    return 2;
}
