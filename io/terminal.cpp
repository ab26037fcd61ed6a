#include "io/terminal.h"

#include <string>

namespace velmora {

bool NamesUtf8(std::string_view name) {
    // The codeset of a locale's name stands between its point and its
    // modifier; a codeset on its own has neither.
    const std::size_t point = name.find('.');
    if (point != std::string_view::npos) {
        name.remove_prefix(point + 1);
    }
    name = name.substr(0, name.find('@'));
    // In ASCII's lower case without hyphens, by hand: the library's case
    // rules follow a locale.
    std::string plain;
    for (const char byte : name) {
        if (byte != '-') {
            plain.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a')
                                                       : byte);
        }
    }
    return plain == "utf8";
}

}  // namespace velmora
