/*
 * Measures the number at the start of a text by handing it to the general number reader's own
 * parser.
 */
#include "text/number_extent.h"

namespace velmora {

std::size_t NumberTextSize(std::string_view text) {
    return detail::NumberPrefixEnd(text);
}

}  // namespace velmora
