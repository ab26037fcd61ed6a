// The window that lists a batch: each line of the file beside its value in
// radians, and the button that saves them to the results file. Its controls
// are found by the names they bear in the form (超级列表框1, 按钮1).
#pragma once

#include <QSize>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "convert/line_conversion.h"
#include "rows/report_model.h"

class QPushButton;

namespace velmora {

class ReportList;

// The two columns of the list: "角度" 150 px left-aligned, "弧度" 150 px
// centred. A list of rows built on them holds what the window holds.
std::vector<ReportColumn> ResultsColumns();

class ResultsWindow : public QWidget {
    Q_OBJECT

  public:
    // Outer size of the window, frame included.
    static constexpr QSize kOuterSize{323, 281};

    // Owned by owner: kept above it, without a taskbar button of its own, and
    // destroyed with it. The save writes the results file into
    // program_directory, or into the user's own folder when the user may not
    // write there (ChooseResultsFile), and fails when there is none; each
    // row becomes the output line that conversion gives it.
    ResultsWindow(QWidget* owner, std::optional<std::string> program_directory,
                  const LineConversion& conversion);

    // The rows listed, which the batch appends to.
    ReportModel& Rows();
    const ReportModel& Rows() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void SaveResults();

    // The form's controls, named as in the form.
    QPushButton* 按钮1;       // "保 存": saves the rows to the results file
    ReportList* 超级列表框1;  // the rows: each line beside its value

    std::optional<std::string> program_directory_;  // where the save writes; none: it fails
    // How the save writes a row: the batch's own description.
    const LineConversion conversion_;
};

}  // namespace velmora
