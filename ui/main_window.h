// The program's first window: the angle input with the single conversion,
// the batch conversion into ResultsWindow, and the about label that opens
// the program's help page. Its controls are found by the names they bear in
// the form (编辑框1, 按钮2, ...), as objectName.
#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "convert/line_conversion.h"
#include "rows/batch_rows.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class BatchProgress;
class ResultsWindow;

class MainWindow : public QWidget {
    Q_OBJECT

  public:
    // Outer size of the window, frame included.
    static constexpr QSize kOuterSize{405, 202};
    // The help page shipped beside the executable.
    static constexpr const char* kHelpPageName = "help.html";

    // A main window has no owner; the parameter is there so that LoadWindow
    // can create every window alike. program_directory is the folder the
    // program runs from: the results file is saved there and the help page
    // is found there. Without it (the system could not tell) saving fails
    // and the help page does not open.
    MainWindow(QWidget* owner, std::optional<std::string> program_directory);

    // Converts each file (a full path, as bytes) in turn exactly as if it
    // had been chosen with 按钮2: the command line's files and those dropped
    // on a window. Called while a batch runs, the files wait for it.
    void ConvertFiles(const std::vector<std::string>& file_names);

    // How a batch shares out its work (the tests slow it down, and stop it).
    void SetBatchWork(const BatchWork& work) { batch_work_ = work; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What became of one batch file.
    enum class BatchOutcome { kListed, kCancelled, kUnreadable, kOutOfMemory, kNoWindow };

    void CreateControls();
    void ConvertOneAngle();
    void ConvertFileOfAngles();
    void ConvertFile(const std::string& file_name);
    BatchOutcome ListFile(const std::string& file_name);
    BatchOutcome ListLines(BatchProgress& progress, BatchOfLines& lines);
    void CloseResultsWindow(bool opened_by_batch);
    void OpenProgramPage();
    QString FallbackFolder() const;

    // The form's controls, named as in the form.
    QFileDialog* 通用对话框1;  // the batch's file-open dialog, shown only by it
    QLabel* 标签3;             // the about text; a click opens the help page
    QLabel* 标签4;             // "转化为弧度：", before the result
    QLabel* 标签2;             // the example of the packed notation
    QLabel* 标签1;             // "输入角度：", before the input
    QLineEdit* 编辑框2;        // the single conversion's result
    QPushButton* 按钮2;        // "批量转换": the batch conversion
    QPushButton* 按钮1_单算;   // "角度转化弧度": the single conversion
    QLineEdit* 编辑框1;        // the angle to convert

    // Where the results file is saved and the help page found; none when the
    // system could not tell.
    std::optional<std::string> program_directory_;
    // What a line becomes: the batch's rows and their save, and (read as
    // typed) the single conversion.
    const LineConversion conversion_;
    QPointer<ResultsWindow> results_window_;  // while open: the batch appends to it
    BatchWork batch_work_ = MachineBatchWork();
    // Files waiting for the batch that runs, and whether one runs.
    std::deque<std::string> waiting_files_;
    bool converting_ = false;
};

}  // namespace velmora
