// Per-call cost of the conversion engine on realistic field-book angles:
// reading the packed angle, converting it, writing the radians. The general
// twins of the number text conversions are measured beside the fast paths.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/field_book_angles.h"
#include "core/survey_math.h"
#include "text/number_text.h"

namespace velmora {
namespace {

// Angles as surveyors type them: whole degrees, a point, minutes and seconds
// with or without decimals.
constexpr std::array<std::string_view, 16> kAngles = {
    "123.4567", "0.3015",   "359.595999",  "45.0000",   "12.59",    "270.1530",
    "88.0805",  "180",      "-123.456789", "30.6",      "1.000001", "315.4512",
    "90.3030",  "212.2536", "5.5959",      "147.03215",
};

std::vector<double> PackedAngles() {
    std::vector<double> values;
    for (const auto text : kAngles) {
        values.push_back(TextToNumber(text));
    }
    return values;
}

std::vector<double> RadianValues() {
    std::vector<double> values;
    for (const double packed : PackedAngles()) {
        values.push_back(SurveyMath().DmsToRad(packed));
    }
    return values;
}

using bench::RunOver;

void BM_TextToNumber(benchmark::State& state) {
    RunOver(state, kAngles, [](std::string_view text) { return TextToNumber(text); });
}
BENCHMARK(BM_TextToNumber);

// Coordinates and constants written out to full precision: long runs of
// digits, which the reader takes eight at a time.
constexpr std::array<std::string_view, 8> kLongNumbers = {
    "2.160174089301847", "0.01745329251994",   "123456.7890123456", "-3.141592653589793",
    "6378137.000000001", "0.5000000000000001", "98765432.10987654", "4510238.123456789",
};

void BM_TextToNumberLongDigits(benchmark::State& state) {
    RunOver(state, kLongNumbers, [](std::string_view text) { return TextToNumber(text); });
}
BENCHMARK(BM_TextToNumberLongDigits);

void BM_TextToNumberGeneral(benchmark::State& state) {
    RunOver(state, kAngles,
            [](std::string_view text) { return detail::TextToNumberGeneral(text); });
}
BENCHMARK(BM_TextToNumberGeneral);

void BM_DmsToRad(benchmark::State& state) {
    const SurveyMath math;
    RunOver(state, PackedAngles(), [&math](double packed) { return math.DmsToRad(packed); });
}
BENCHMARK(BM_DmsToRad);

// The integer steps alone, which every angle took before the double steps
// and which still serve other rounding modes and x87 builds.
void BM_DmsToRadOnIntegers(benchmark::State& state) {
    RunOver(state, PackedAngles(),
            [](double packed) { return detail::DmsToRadOnIntegers(packed); });
}
BENCHMARK(BM_DmsToRadOnIntegers);

// Sixteen angles in turn let the branch predictor learn every branch; a few
// thousand field-book angles with random digits (ddd.mmss and up to three
// more decimals, one in eight negative) show what the data itself costs.
void BM_DmsToRadVariedAngles(benchmark::State& state) {
    const SurveyMath math;
    RunOver(state, bench::VariedPackedAngles(),
            [&math](double packed) { return math.DmsToRad(packed); });
}
BENCHMARK(BM_DmsToRadVariedAngles);

void BM_NumberToText(benchmark::State& state) {
    RunOver(state, RadianValues(), [](double radians) { return NumberToText(radians); });
}
BENCHMARK(BM_NumberToText);

// The batch conversion's form: appending to a text that keeps its capacity.
void BM_AppendNumberText(benchmark::State& state) {
    std::string out;
    RunOver(state, RadianValues(), [&out](double radians) {
        out.clear();
        AppendNumberText(out, radians);
        return out.size();
    });
}
BENCHMARK(BM_AppendNumberText);

void BM_NumberToTextGeneral(benchmark::State& state) {
    RunOver(state, RadianValues(),
            [](double radians) { return detail::NumberToTextGeneral(radians); });
}
BENCHMARK(BM_NumberToTextGeneral);

// One whole line as the converter handles it: read, convert, append.
void BM_ConvertAngle(benchmark::State& state) {
    const SurveyMath math;
    std::string out;
    RunOver(state, kAngles, [&](std::string_view text) {
        out.clear();
        AppendNumberText(out, math.DmsToRad(TextToNumber(text)));
        return out.size();
    });
}
BENCHMARK(BM_ConvertAngle);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
