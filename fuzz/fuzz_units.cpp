// The unit conversions against a slow exact reference, for any double and
// any number of places.
//
// Each input gives two numbers: its first eight bytes as the bit pattern of
// a double (when there are eight), which reaches every exponent, subnormals,
// infinities and NaNs, and the input read as a text, which reaches the
// decimals a field book holds. The byte after the first eight (when there
// is one) picks the places, and the one after it a single direction;
// without them every direction is checked, with 2 places. Each direction's
// text must be the reference's, and each fast path must give its general
// twin's integers. Each property that fails aborts with the offending
// input in the message.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/angle_conversion.h"
#include "core/angle_units.h"
#include "tests/convert/angle_reference.h"
#include "text/angle_text.h"
#include "text/number_text.h"

namespace {

using velmora::AngleUnit;

constexpr AngleUnit kUnits[] = {AngleUnit::kDms, AngleUnit::kRad, AngleUnit::kDeg};

[[noreturn]] void Fail(const char* property, double value, int from, int to, int places,
                       const std::string& got, const std::string& expected) {
    std::fprintf(stderr,
                 "%s\n  value bits 0x%016llx, from %d to %d, places %d\n  got      \"%s\"\n"
                 "  expected \"%s\"\n",
                 property, static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)),
                 from, to, places, got.c_str(), expected.c_str());
    std::abort();
}

// The integers of the fast paths and of the general algorithms, for a
// finite value.
void CheckFastPaths(double value, AngleUnit from, AngleUnit to, int places) {
    const int f = static_cast<int>(from);
    const int t = static_cast<int>(to);
    if (to == AngleUnit::kDms) {
        if (velmora::ConvertToPacked(value, from, places) !=
            velmora::detail::ConvertToPackedGeneral(value, from, places)) {
            Fail("ConvertToPacked differs from ConvertToPackedGeneral", value, f, t, places, "",
                 "");
        }
    } else if (velmora::ConvertToThirteenDigits(value, from, to) !=
               velmora::detail::ConvertToThirteenDigitsGeneral(value, from, to)) {
        Fail("ConvertToThirteenDigits differs from ConvertToThirteenDigitsGeneral", value, f, t,
             places, "", "");
    }
}

void CheckDirection(double value, AngleUnit from, AngleUnit to, int places) {
    std::string got = "line------";
    velmora::AppendConvertedAngle(got, value, from, to, places);
    const std::string expected =
        "line------" + velmora::reference::ConvertedAngle(value, from, to, places);
    if (got != expected) {
        Fail("AppendConvertedAngle differs from the reference", value, static_cast<int>(from),
             static_cast<int>(to), places, got, expected);
    }
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if ((bits & 0x7FF0000000000000) != 0x7FF0000000000000) {
        CheckFastPaths(value, from, to, places);
    }
}

void CheckShortestDecimal(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if ((bits & 0x7FF0000000000000) == 0x7FF0000000000000 || (bits << 1) == 0) {
        return;
    }
    const velmora::ShortDecimal fast = velmora::ShortestDecimal(value);
    const velmora::reference::Decimal reference = velmora::reference::ShortestDecimal(value);
    const std::string got = std::to_string(fast.digits) + "e" + std::to_string(fast.exponent);
    const std::string expected = velmora::reference::ScientificText(reference);
    if (got != expected) {
        Fail("ShortestDecimal differs from the reference", value, 0, 0, 0, got, expected);
    }
}

// The exact packed-to-radians value the engine also offers (the converter
// keeps the window's DmsToRad).
void CheckExactPackedToRadians(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if ((bits & 0x7FF0000000000000) == 0x7FF0000000000000) {
        return;
    }
    const velmora::ThirteenDigits exact =
        velmora::ConvertToThirteenDigits(value, AngleUnit::kDms, AngleUnit::kRad);
    std::string got;
    velmora::AppendThirteenDigitsText(got, exact.negative, exact.digits, exact.decimal_exponent);
    const std::string expected = velmora::reference::ExactPackedToRadiansText(value);
    if (got != expected) {
        Fail("the exact packed to radians differs from the reference", value, 0, 1, 0, got,
             expected);
    }
}

void CheckValue(double value, int places, int direction) {
    CheckShortestDecimal(value);
    CheckExactPackedToRadians(value);
    if (direction >= 0) {
        CheckDirection(value, kUnits[direction / 3], kUnits[direction % 3], places);
        return;
    }
    for (const AngleUnit from : kUnits) {
        for (const AngleUnit to : kUnits) {
            CheckDirection(value, from, to, places);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int places = 2;
    int direction = -1;
    if (size > 8) {
        // Now and then a value outside 0 to 6, which must be clamped.
        places = static_cast<int>(data[8] % 9) - 1;
    }
    if (size > 9) {
        direction = data[9] % 9;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckValue(velmora::TextToNumber(text), places, direction);
    if (size >= sizeof(std::uint64_t)) {
        std::uint64_t bits;
        std::memcpy(&bits, data, sizeof bits);
        CheckValue(std::bit_cast<double>(bits), places, direction);
    }
    return 0;
}
