// The terminal's encoding from the locale the environment names, asked of
// the C library without making it the process's locale (newlocale rather
// than setlocale): the converter's output bytes must not depend on it.
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "io/terminal.h"

namespace velmora {
namespace {

// The locale name that decides LC_CTYPE: the first of these that is set
// and not empty.
std::string_view CharacterLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

}  // namespace

bool IsUtf8Terminal(int descriptor) {
    if (::isatty(descriptor) != 1) {
        return false;
    }
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) {
        // A locale that is named but not installed: its name still says
        // what the terminal shows.
        return NamesUtf8(CharacterLocaleName());
    }
    const bool utf8 = NamesUtf8(::nl_langinfo_l(CODESET, locale));
    ::freelocale(locale);
    return utf8;
}

}  // namespace velmora
