/*
 * Turns a batch file's bytes into text, stripping one leading UTF-8 byte-order mark.
 */
#include "convert/batch_text.h"

#include "text/lines.h"

namespace velmora {

std::string_view SkipByteOrderMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) {
        // Only one mark is removed, so a second mark stays in the first line.
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

std::string_view BatchTextOfFile(std::string_view block) {
    return SkipByteOrderMark(BytesToTextView(block));
}

}  // namespace velmora
