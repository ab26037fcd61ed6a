// Byte-level line handling. Texts are GBK byte strings; a byte 0x80-0xFF that
// is not the last byte of a text begins a two-byte character, whatever the
// second byte is. No code-page conversion happens here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline constexpr std::string_view kLineDelimiter = "\r\n";

// The bytes before the first NUL (all of them when there is none).
std::string BytesToText(std::string_view block);
std::string_view BytesToTextView(std::string_view block);
// The bytes of the text as they are: a view of the text's own bytes, valid
// while the text is, so a save of many megabytes does not copy them.
std::string_view TextToBytes(std::string_view text);

// Cuts text at each delimiter that starts at a character boundary. An empty
// remainder after the last delimiter is not an element; an empty text gives
// no elements; an empty delimiter gives the whole text as one element.
std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter);

// Cuts a batch file's text into its lines. A line ends at
// - CR LF whose CR begins a character (the Windows line end), and at
// - an LF that does not follow a CR (the Linux line end), wherever it stands:
//   an LF never belongs to a two-byte character, so 0xB0 LF is the lone byte
//   0xB0 at the end of its line, and the next line starts behind the LF.
// A CR LF whose CR is the second byte of a character (0xB0 CR LF) is no line
// end, and neither is its LF; a lone CR stays inside its line. As in
// SplitText, an empty remainder after the last line end is not a line.
std::vector<std::string> SplitLines(std::string_view text);

// Yields the pieces of SplitText or SplitLines one by one, as views into the
// text, without building the whole array (the converter streams files of any
// size). The text and the delimiter must outlive the splitter.
class LineSplitter {
  public:
    // Cuts at delimiter, as SplitText does.
    LineSplitter(std::string_view text, std::string_view delimiter);
    // Cuts at the line ends of SplitLines.
    static LineSplitter Lines(std::string_view text);

    // Stores the next piece in line and returns true, or returns false at the end.
    bool Next(std::string_view& line);

  private:
    // Position of the next delimiter that starts at a character boundary at
    // or after start_, or npos when there is none.
    std::size_t FindDelimiter() const;
    // Position of the next line end at or after start_ (npos when there is
    // none); its length, one or two bytes, goes to length.
    std::size_t FindLineEnd(std::size_t& length) const;

    std::string_view text_;
    std::string_view delimiter_;
    bool cuts_lines_ = false;
    std::size_t start_ = 0;
};

// Removes spaces (0x20 and the ideographic space 0xA1 0xA1) at both ends and
// an incomplete two-byte character at the end.
std::string TrimSpaces(std::string_view text);
std::string_view TrimSpacesView(std::string_view text);

}  // namespace velmora
