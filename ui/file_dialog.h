// The batch's file-open dialog. Qt's own dialog lists only files whose names
// are valid UTF-8: it leaves out every other name, and no name it can give
// back would reach such a file. Files from archives made on Windows often
// have GBK names, so below its list the dialog shows the files of its
// folder that it leaves out, their names read as GBK; a double click (or
// Enter) opens one by its very bytes.
#pragma once

#include <string>

class QFileDialog;

namespace velmora {

// Runs the modal file-open dialog; true when the user chose a file.
bool ChooseFile(QFileDialog& dialog);
// The full path of the file chosen in the dialog, in the file system's
// encoding (ready for ReadWholeFile).
std::string ChosenFileName(const QFileDialog& dialog);

}  // namespace velmora
