// Per-value cost of every direction of the unit conversions, from the
// number a line was read as to its text appended to the output, on a few
// thousand field-book values with random digits; and the general
// algorithms beside the fast paths they stand behind.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/field_book_angles.h"
#include "convert/angle_conversion.h"
#include "core/angle_units.h"
#include "core/survey_math.h"
#include "text/number_text.h"

namespace velmora {
namespace {

// The same angles in radians and in decimal degrees, each as the 13-digit
// text a computation would hand back reads.
std::vector<double> Converted(AngleUnit to) {
    std::vector<double> values;
    std::string text;
    for (const double packed : bench::VariedPackedAngles()) {
        text.clear();
        AppendConvertedAngle(text, packed, AngleUnit::kDms, to, 2);
        values.push_back(TextToNumber(text));
    }
    return values;
}

std::vector<double> InputsIn(AngleUnit unit) {
    return unit == AngleUnit::kDms ? bench::VariedPackedAngles() : Converted(unit);
}

using bench::RunOver;

// One value read in `from` appended in `to`, the converter's step.
template <AngleUnit kFrom, AngleUnit kTo>
void BM_Convert(benchmark::State& state) {
    std::string out;
    const int places = static_cast<int>(state.range(0));
    RunOver(state, InputsIn(kFrom), [&](double value) {
        out.clear();
        AppendConvertedAngle(out, value, kFrom, kTo, places);
        return out.size();
    });
}

constexpr AngleUnit kDms = AngleUnit::kDms;
constexpr AngleUnit kRad = AngleUnit::kRad;
constexpr AngleUnit kDeg = AngleUnit::kDeg;

BENCHMARK(BM_Convert<kRad, kDms>)->Name("RadToDms")->Arg(2)->Arg(6);
BENCHMARK(BM_Convert<kDeg, kDms>)->Name("DegToDms")->Arg(2);
BENCHMARK(BM_Convert<kDms, kDms>)->Name("DmsToDms")->Arg(2);
BENCHMARK(BM_Convert<kDms, kDeg>)->Name("DmsToDeg")->Arg(2);
BENCHMARK(BM_Convert<kRad, kDeg>)->Name("RadToDeg")->Arg(2);
BENCHMARK(BM_Convert<kDeg, kRad>)->Name("DegToRad")->Arg(2);
BENCHMARK(BM_Convert<kRad, kRad>)->Name("RadToRad")->Arg(2);
BENCHMARK(BM_Convert<kDeg, kDeg>)->Name("DegToDeg")->Arg(2);
// Today's conversion through the same call, for comparison.
BENCHMARK(BM_Convert<kDms, kRad>)->Name("DmsToRad")->Arg(2);

void BM_ShortestDecimal(benchmark::State& state) {
    RunOver(state, bench::VariedPackedAngles(),
            [](double value) { return ShortestDecimal(value).digits; });
}
BENCHMARK(BM_ShortestDecimal);

// The general algorithms alone, as the extremes take them.
void BM_ShortestDecimalGeneral(benchmark::State& state) {
    RunOver(state, bench::VariedPackedAngles(),
            [](double value) { return detail::ShortestDecimalGeneral(value).digits; });
}
BENCHMARK(BM_ShortestDecimalGeneral);

void BM_RadToDmsGeneral(benchmark::State& state) {
    RunOver(state, InputsIn(kRad), [](double value) {
        return detail::ConvertToPackedGeneral(value, kRad, 2).second_units;
    });
}
BENCHMARK(BM_RadToDmsGeneral);

void BM_RadToDegGeneral(benchmark::State& state) {
    RunOver(state, InputsIn(kRad), [](double value) {
        return detail::ConvertToThirteenDigitsGeneral(value, kRad, kDeg).digits;
    });
}
BENCHMARK(BM_RadToDegGeneral);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
