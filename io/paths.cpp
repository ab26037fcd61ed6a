#include "io/paths.h"

namespace velmora {

std::size_t LastSeparator(std::string_view path, char separator, PathEncoding encoding) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        const bool lead_byte = encoding == PathEncoding::kGbk && byte >= 0x81 && byte <= 0xFE;
        if (lead_byte && i + 1 < path.size()) {
            ++i;  // the second byte of the character is never a separator
        } else if (path[i] == separator) {
            last = i;
        }
    }
    return last;
}

}  // namespace velmora
