// Packed angle texts made from whole numbers, for the round trips through
// radians that the engine's and the converter's tests make.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace velmora::testing {

// The packed text D.MMSSsss of a whole number of thousandths of a second.
inline std::string PackedThousandths(std::int64_t thousandths) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld%02lld%03lld",
                  static_cast<long long>(thousandths / 3'600'000),
                  static_cast<long long>(thousandths / 60'000 % 60),
                  static_cast<long long>(thousandths / 1000 % 60),
                  static_cast<long long>(thousandths % 1000));
    return text;
}

}  // namespace velmora::testing
