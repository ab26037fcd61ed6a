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

// The index of the first byte above 0x7F, or the size when there is none.
std::size_t FirstHighByte(std::string_view text);

// True when text is valid UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF) and holds at least one byte above 0x7F.
bool IsUtf8WithHighByte(std::string_view text);

// How much of a text is valid UTF-8: valid is the end of the last whole
// valid character before the first fault (the text's size when there is
// none); broken tells whether the bytes from there can never become valid,
// whatever follows (false when they are a character cut off by the end).
struct Utf8Prefix {
    std::size_t valid;
    bool broken;
};
Utf8Prefix ValidUtf8Prefix(std::string_view text);

// The UTF-8 validity of a text that arrives in pieces, judged as
// IsUtf8WithHighByte judges the whole text (a character may be cut between
// two pieces).
class Utf8Validity {
  public:
    // Takes the next piece; false once the text can no longer be valid.
    bool Feed(std::string_view piece);
    // At the end of the text: whether everything fed was valid UTF-8.
    bool Valid() const { return !broken_ && cut_size_ == 0; }

  private:
    char cut_[3] = {};  // the start of a character cut off by a piece's end
    std::size_t cut_size_ = 0;
    bool broken_ = false;
};

// Appends the GBK form of valid UTF-8 text to out; each character GBK lacks
// becomes kGbkReplacement, and the invisible format characters (zero-width
// space, direction marks, ...) are dropped, as the window's encoder does with
// typed text. The euro sign and private-use characters become the
// replacement too (see make_gbk_table.py).
void AppendUtf8AsGbk(std::string& out, std::string_view utf8);

// Appends the UTF-8 form of the program's GBK text to out, for output read
// as UTF-8: ASCII as it is; a two-byte GBK code (gbk_table::IsTwoByteCode)
// is written as its character's UTF-8 bytes when GBK has a character
// there, else as its two bytes; any other byte stays as it is, and the next
// byte may begin a character again, as a GBK decoder resumes.
void AppendGbkAsUtf8(std::string& out, std::string_view gbk);

// The text as the program's GBK text, by the rule above: the text itself, or
// its conversion, stored in storage and viewed from there.
std::string_view GbkTextOf(std::string_view text, std::string& storage);

}  // namespace velmora
