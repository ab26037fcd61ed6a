// The report list of the results window: the view that shows the rows of a
// ReportModel with a header and grid lines, and copies rows to the
// clipboard.
#pragma once

#include <QTableView>
#include <vector>

#include "convert/line_conversion.h"
#include "rows/report_model.h"

namespace velmora {

// The list control: a report view with a header and grid lines. Rows are
// selected whole (click, Shift, Ctrl, Ctrl+A), and the selection is shown on
// the first cell only and only while the list has the focus. Ctrl+C and the
// context menu (复制, 全选) copy the selected rows to the clipboard as output
// lines that conversion writes, each ending in LF.
class ReportList : public QTableView {
    Q_OBJECT

  public:
    ReportList(std::vector<ReportColumn> columns, const LineConversion& conversion,
               QWidget* parent = nullptr);

    ReportModel& Rows() { return *model_; }
    const ReportModel& Rows() const { return *model_; }

    // The selected rows as the clipboard gets them: Unicode, in list order.
    QString SelectedRowsText() const;
    // Puts them on the clipboard; says so when there is no memory for them.
    void CopySelectedRows();

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    ReportModel* model_;
    LineConversion copy_conversion_;  // the save's lines, ending in LF
};

}  // namespace velmora
