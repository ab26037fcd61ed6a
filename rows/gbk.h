// The one place where GBK Texts meet Qt's Unicode strings. Everything below
// the widgets works on GBK byte strings; only what a widget shows or what the
// user types crosses this boundary. The program's own fixed texts are UTF-8
// (ui/texts.h) and cross it as FixedText.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace velmora {

// Decodes GBK bytes for display, as the code page's table reads them: a byte
// the table does not pair shows as a character of its own (0x80 as the euro
// sign, 0xFF as a private-use character) or as a replacement character; no
// byte is thrown away silently except an incomplete last character, which has
// no glyph to show.
QString GbkToUnicode(std::string_view gbk);

// Encodes a typed or shown string as GBK. Characters that GBK lacks become
// the encoder's substitute ("?"), so the result is always a usable Text;
// invisible format characters, the byte-order mark U+FEFF among them, are
// dropped.
std::string UnicodeToGbk(const QString& text);

// One of the program's fixed UTF-8 texts, for a widget.
QString FixedText(std::string_view utf8);

}  // namespace velmora
