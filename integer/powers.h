// The powers of a small base that fit in 64 bits, worked out while
// compiling: the scales of the number text and of the exact unit
// conversions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::powers {

// base^0 ... base^(count - 1) as 64-bit integers.
template <std::uint64_t kBase, std::size_t kCount>
constexpr std::array<std::uint64_t, kCount> PowersOf() {
    std::array<std::uint64_t, kCount> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= kBase;
    }
    return powers;
}

// 10^0 ... 10^19, all below 2^64.
inline constexpr auto kPowersOfTen = PowersOf<10, 20>();
// 5^0 ... 5^27, the largest power of five below 2^63.
inline constexpr auto kPowersOfFive = PowersOf<5, 28>();

}  // namespace velmora::powers
