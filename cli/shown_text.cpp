/*
 * Scans the text once, copying each run of ordinary bytes with one append and putting a visible
 * escape in place of each control byte or two-byte C1 sequence; ShownName builds on AppendShown.
 */
#include "cli/shown_text.h"

namespace velmora {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

bool IsC0OrDel(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// C2 80 to C2 9F: U+0080 to U+009F in UTF-8.
bool IsC1At(std::string_view text, std::size_t i) {
    // The size check comes after the first byte's test, so a lone C2 at the end of the text is not
    // C1 and is copied as an ordinary byte.
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

void AppendEscape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\t':
            out.append("\\t");
            return;
        case '\n':
            out.append("\\n");
            return;
        case '\r':
            out.append("\\r");
            return;
        case 0x7F:
            out.append("\\x7f");
            return;
        default:
            out.push_back('\\');
            // Three octal digits, high to low: ESC, 0x1B, gives 0, 3 and 3, so \033.
            out.push_back(static_cast<char>('0' + (byte >> 6)));
            out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
            out.push_back(static_cast<char>('0' + (byte & 7)));
    }
}

}  // namespace

void AppendShown(std::string& out, std::string_view text) {
    std::size_t plain = 0;  // start of the bytes not yet appended
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = IsC1At(text, i);
        if (!c1 && !IsC0OrDel(byte)) {
            continue;
        }
        out.append(text.substr(plain, i - plain));
        if (c1) {
            const auto code = static_cast<unsigned char>(text[++i]);
            out.append("\\u00");
            out.push_back(kDigits[code >> 4]);
            out.push_back(kDigits[code & 0xF]);
        } else {
            AppendEscape(out, byte);
        }
        plain = i + 1;
    }
    // The run after the last escape, or the whole text when nothing was escaped.
    out.append(text.substr(plain));
}

std::string ShownName(std::string_view name) {
    if (name.empty()) {
        return "''";
    }
    std::string shown;
    AppendShown(shown, name);
    return shown;
}

}  // namespace velmora
