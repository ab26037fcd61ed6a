// Text that the converter prints on a terminal but does not choose itself
// (file names, the lines --check quotes): a terminal obeys control
// characters, so a line or a name could clear the screen, set the window's
// title, write the clipboard, or move back over its own finding with a CR
// and print a forged one. They are written as visible escapes instead:
//
//   \t \n \r            tab, line feed, carriage return
//   \000 ... \037       every other C0 control in octal (\033 is ESC)
//   \x7f                DEL
//   \u0080 ... \u009f   the C1 controls, as UTF-8 writes them (C2 80 to C2 9F),
//                       which a UTF-8 terminal obeys like ESC sequences
//
// Every other byte is written as it is, so text in UTF-8 or GBK shows as
// before (no GBK character holds a byte below 0x40 or 0x7F). A backslash
// stays a backslash.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Appends text to out with its control characters escaped as above.
void AppendShown(std::string& out, std::string_view text);

// A file name for a message: escaped as above, and '' for the empty name,
// which would otherwise leave the message beginning with its colon.
std::string ShownName(std::string_view name);

}  // namespace velmora
