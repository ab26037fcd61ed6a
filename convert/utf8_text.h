// Texts that arrive as UTF-8 (files written on Linux, arguments typed in a
// UTF-8 terminal) become the program's GBK text here, before anything reads
// or cuts them, so that they read exactly as the same characters saved as GBK.
//
// The rule is decided once per text (a whole file, or one argument): a text
// that is valid UTF-8 and holds at least one byte above 0x7F is UTF-8;
// anything else (plain ASCII, GBK, or bytes that are no valid UTF-8) is taken
// as GBK, unchanged. A short GBK text can be valid UTF-8 by chance (中文 in
// GBK is D6 D0 CE C4, which UTF-8 reads as two other characters): such a text
// is read as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// What a character GBK cannot hold becomes, as Qt's GBK encoder writes it
// for a typed text: one "?" per character.
inline constexpr char kGbkReplacement = '?';

// True when text is valid UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF) and holds at least one byte above 0x7F.
bool IsUtf8WithHighByte(std::string_view text);

// Appends the GBK form of valid UTF-8 text to out; each character GBK lacks
// becomes kGbkReplacement, and the invisible format characters (zero-width
// space, direction marks, ...) are dropped, as the window's encoder does with
// typed text. The euro sign and private-use characters become the
// replacement too (see make_gbk_table.py).
void AppendUtf8AsGbk(std::string& out, std::string_view utf8);

// The text as the program's GBK text, by the rule above: the text itself, or
// its conversion, stored in storage and viewed from there.
std::string_view GbkTextOf(std::string_view text, std::string& storage);

}  // namespace velmora
