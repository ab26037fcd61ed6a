// File names as the windows meet them: files dropped on a window, a name
// shown in a message, and the folder the file dialog starts in. Names are
// the file system's bytes; on Linux they are UTF-8 by convention, but files
// unpacked from archives made on Windows often carry GBK names, which must
// open all the same.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

namespace velmora {

// The local files among the addresses dropped, in their order, each as the
// bytes of its name: percent-encoded bytes are taken as they are, so a GBK
// name arrives unchanged. Addresses of other machines and other schemes are
// left out.
std::vector<std::string> DroppedFiles(const QMimeData& data);

// Whether a name is valid UTF-8, as the toolkit needs it to be to list it.
bool IsUtf8Name(std::string_view name);

// A file name for a message: read as UTF-8 when it is valid UTF-8, else as
// GBK.
QString ShownFileName(std::string_view name);

// The folder the file dialog starts in: the folder of the batch file opened
// last, also in an earlier run of the program (remembered for each user in
// $XDG_CONFIG_HOME/velmora/velmora.conf), while it exists; otherwise
// fallback.
QString FileDialogStartFolder(const QString& fallback);
// Remembers the folder of a batch file (a full path) for the next dialog. A
// folder the dialog cannot show (a name that is not UTF-8) is not
// remembered.
void RememberFolderOf(std::string_view file_name);

}  // namespace velmora
