// Writes the unit conversions of generated values in every direction and at
// every number of places, one line a value, for comparison between targets
// and floating-point settings: every output must be byte for byte the same.
// The values are made from texts and bit patterns alone, so they are the
// same everywhere too: every 60th whole-second angle to 359 deg 59' 59" and
// its radians as the window writes them, angles typed with three decimals
// of seconds up to 999 deg, degrees with up to ten decimals, and any bit
// pattern.
//
//   units_cross_check [setting] > output
//     setting: as tests/support/floating_point_setting.h names them
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/angle_conversion.h"
#include "core/angle_units.h"
#include "core/survey_math.h"
#include "tests/support/floating_point_setting.h"
#include "text/number_text.h"

namespace {

using velmora::AngleUnit;

// The value's text in every direction and at every number of places.
void WriteConversions(double value) {
    constexpr AngleUnit kUnits[] = {AngleUnit::kDms, AngleUnit::kRad, AngleUnit::kDeg};
    std::string line;
    for (const AngleUnit from : kUnits) {
        for (const AngleUnit to : kUnits) {
            const int last_places = to == AngleUnit::kDms ? velmora::kMaxPackedPlaces : 2;
            for (int places = to == AngleUnit::kDms ? 0 : 2; places <= last_places; ++places) {
                velmora::AppendConvertedAngle(line, value, from, to, places);
                line += ' ';
            }
        }
    }
    line.back() = '\n';
    std::fputs(line.c_str(), stdout);
}

void WriteConversions(const char* text) {
    WriteConversions(velmora::TextToNumber(text));
}

// A fixed sequence of 64-bit patterns (splitmix64).
std::uint64_t NextPattern(std::uint64_t& state) {
    std::uint64_t z = state += 0x9E3779B97F4A7C15;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
}

}  // namespace

int main(int argc, char** argv) {
    const char* setting = argc > 1 ? argv[1] : "nearest";
    if (!velmora::ApplyFloatingPointSetting(setting)) {
        std::fprintf(stderr, "this target has no setting %s\n", setting);
        return 2;
    }
    // 59 and 60 have no common divisor: every number of seconds comes up.
    char text[64];
    for (long long second = 0; second < 360 * 3600; second += 59) {
        std::snprintf(text, sizeof text, "%lld.%02lld%02lld", second / 3600, second / 60 % 60,
                      second % 60);
        WriteConversions(text);
        const double radians = velmora::SurveyMath().DmsToRad(velmora::TextToNumber(text));
        WriteConversions(velmora::NumberToText(radians).c_str());
    }
    std::uint64_t state = 17;
    for (int i = 0; i < 10'000; ++i) {
        const auto pattern = static_cast<long long>(NextPattern(state) >> 1);
        std::snprintf(text, sizeof text, "%lld.%02lld%02lld%03lld", pattern % 1000,
                      pattern / 1000 % 60, pattern / 60'000 % 60, pattern / 3'600'000 % 1000);
        WriteConversions(text);
        std::snprintf(text, sizeof text, "%lld.%010lld", pattern % 360,
                      pattern / 360 % 10'000'000'000);
        WriteConversions(text);
        WriteConversions(std::bit_cast<double>(NextPattern(state)));
    }
    return 0;
}
