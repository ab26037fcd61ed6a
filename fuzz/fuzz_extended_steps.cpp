// The integer 80-bit steps against the x87 unit on arbitrary operands: the
// input's first 16 bytes are two doubles' bit patterns (fewer bytes are
// padded with zeros). Each step, and DmsToRad of each operand and of the
// field-book angles nearest it, must give the unit's very bits; on targets
// without the x87 format only the angle conversion's ways (double steps,
// integer steps, reference) are compared. Each property that fails aborts
// with the operands in the message.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/extended_steps.h"
#include "core/survey_math.h"
#include "tests/core/x87_reference.h"

namespace {

std::uint64_t Bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void Expect(const char* step, double a, double b, double mine, double unit) {
    if (Bits(mine) != Bits(unit)) {
        std::fprintf(stderr,
                     "%s differs\n  operands 0x%016llx 0x%016llx\n  got   0x%016llx\n"
                     "  other 0x%016llx\n",
                     step, static_cast<unsigned long long>(Bits(a)),
                     static_cast<unsigned long long>(Bits(b)),
                     static_cast<unsigned long long>(Bits(mine)),
                     static_cast<unsigned long long>(Bits(unit)));
        std::abort();
    }
}

void CheckAngle(double packed) {
    const double fast = velmora::SurveyMath().DmsToRad(packed);
    Expect("DmsToRad against DmsToRadReference", packed, 0, fast,
           velmora::detail::DmsToRadReference(packed));
    const double on_integers = velmora::detail::DmsToRadOnIntegers(packed);
    Expect("DmsToRad on integers against DmsToRadReference", packed, 0, on_integers,
           velmora::detail::DmsToRadReference(packed));
    if (velmora::detail::DoubleStepsAreExact()) {
        Expect("DmsToRad on doubles against on integers", packed, 0,
               velmora::detail::DmsToRadOnDoubles(packed), on_integers);
    }
#if defined(VELMORA_HAVE_X87_REFERENCE)
    // Clang treats the sign of a NaN coming out of arithmetic as unspecified
    // and may flip it while optimising the unit's steps; the payload it keeps.
    // (The GoogleTest property tests, built with GCC, check NaN signs too.)
    const double unit = velmora::x87::DmsToRad(packed);
    const bool both_nan = fast != fast && unit != unit;
    Expect("DmsToRad against the x87 unit", packed, 0, both_nan ? std::fabs(fast) : fast,
           both_nan ? std::fabs(unit) : unit);
#endif
}

// The field-book angles nearest an operand, written to the hundredth and to
// the ten-thousandth of a degree (whole minutes, whole seconds), and the
// doubles just below them: where IntPart alone can read the minutes or the
// hundredths one short, and where the next double must keep its reading.
void CheckWrittenAnglesNear(double a) {
    const double magnitude = std::fabs(a);
    if (!(magnitude < 1e9)) {
        return;
    }
    for (const double scale : {100.0, 10000.0}) {
        const double written = std::nearbyint(magnitude * scale) / scale;
        CheckAngle(written);
        CheckAngle(std::nextafter(written, 0.0));
    }
}

void CheckSteps([[maybe_unused]] double a, [[maybe_unused]] double b) {
#if defined(VELMORA_HAVE_X87_REFERENCE)
    namespace extended = velmora::extended;
    namespace x87 = velmora::x87;
    Expect("sum", a, b, extended::StoredSum(a, b), x87::StoredSum(a, b));
    Expect("difference", a, b, extended::StoredDifference(a, b), x87::StoredDifference(a, b));
    Expect("product", a, b, extended::StoredProduct(a, b), x87::StoredProduct(a, b));
    Expect("quotient", a, b, extended::StoredQuotient(a, b), x87::StoredQuotient(a, b));
    Expect("square root", a, 0, extended::StoredSquareRoot(a), x87::StoredSquareRoot(a));
    Expect("float store", a, 0, extended::StoreAsFloat(a), x87::StoredAsFloat(a));
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[16] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    double a;
    double b;
    std::memcpy(&a, bytes, sizeof a);
    std::memcpy(&b, bytes + 8, sizeof b);
    CheckSteps(a, b);
    CheckSteps(b, a);
    CheckAngle(a);
    CheckAngle(b);
    CheckWrittenAnglesNear(a);
    CheckWrittenAnglesNear(b);
    return 0;
}
