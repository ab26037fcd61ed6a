#include "ui/report_list.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <new>
#include <utility>

#include "convert/utf8_text.h"
#include "rows/gbk.h"
#include "ui/texts.h"
#include "ui/toolkit.h"

namespace velmora {

namespace {

// A row is selected as a whole, but like a classic report list without
// full-row selection only its first cell is drawn highlighted, and only
// while the list has the focus.
class FirstCellSelectionDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!(option.state & QStyle::State_Selected) || ShowsSelection(option, index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The view has already filled the whole selected row with the
        // highlight; this cell paints it over as an unselected one.
        QStyleOptionViewItem plain = option;
        plain.state &= ~QStyle::State_Selected;
        painter->fillRect(plain.rect, plain.palette.brush(QPalette::Base));
        QStyledItemDelegate::paint(painter, plain, index);
    }

  private:
    static bool ShowsSelection(const QStyleOptionViewItem& option, const QModelIndex& index) {
        return index.column() == 0 && option.widget != nullptr && option.widget->hasFocus();
    }
};

// The selected rows as runs of first and last row, in list order and apart
// from each other: selecting every row is one run, however many rows there
// are, where a list of the selected rows would hold ten million entries.
std::vector<std::pair<int, int>> SelectedRuns(const QItemSelection& selection) {
    std::vector<std::pair<int, int>> runs;
    for (const QItemSelectionRange& range : selection) {
        runs.emplace_back(range.top(), range.bottom());
    }
    std::sort(runs.begin(), runs.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& run : runs) {
        if (!merged.empty() && run.first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, run.second);
        } else {
            merged.push_back(run);
        }
    }
    return merged;
}

// Appends a piece of GBK text as the list shows it; a piece of ASCII (the
// separator, the radians, most angles) needs no decoder.
void AppendShown(QString& text, std::string_view gbk) {
    if (FirstHighByte(gbk) == gbk.size()) {
        text.append(QLatin1StringView(gbk.data(), static_cast<qsizetype>(gbk.size())));
    } else {
        text.append(GbkToUnicode(gbk));
    }
}

}  // namespace

ReportList::ReportList(std::vector<ReportColumn> columns, const LineConversion& conversion,
                       QWidget* parent)
    : QTableView(parent), copy_conversion_(conversion) {
    // Other programs read text on the clipboard with the line ends of this
    // system.
    copy_conversion_.line_end = "\n";
    std::vector<int> widths;
    for (const ReportColumn& column : columns) {
        widths.push_back(column.width);
    }
    model_ = new ReportModel(std::move(columns), this);
    setModel(model_);
    setItemDelegate(new FirstCellSelectionDelegate(this));

    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(true);
    setWordWrap(false);
    // Tab leaves the list for the next control instead of walking the cells.
    setTabKeyNavigation(false);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    // Fixed row heights and no row header: the view then never measures
    // rows, which keeps a million of them quick to show and to scroll.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);  // the buttons press, but nothing follows
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    for (std::size_t column = 0; column < widths.size(); ++column) {
        header->resizeSection(static_cast<int>(column), widths[column]);
    }
}

void ReportList::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update();  // the selection appears with the focus
}

void ReportList::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();  // and disappears without it
}

QString ReportList::SelectedRowsText() const {
    QString text;
    const auto put = [&text](std::string_view piece) { AppendShown(text, piece); };
    for (const auto& [first, last] : SelectedRuns(selectionModel()->selection())) {
        for (int row = first; row <= last; ++row) {
            // Each cell decoded on its own, as the list shows it: a cell may
            // end in half a character.
            PutOutputLine(put, model_->CellText(row, 0), model_->CellText(row, 1),
                          copy_conversion_);
        }
    }
    return text;
}

void ReportList::CopySelectedRows() {
    if (!selectionModel()->hasSelection()) {
        return;
    }
    bool copied = false;
    {
        const WaitCursor wait;  // ten million rows take a moment
        try {
            QGuiApplication::clipboard()->setText(SelectedRowsText());
            copied = true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (!copied) {
        ShowMessage(window(), texts::kCopyOutOfMemoryMessage, MessageIcon::kWarning,
                    texts::kBatchFailedCaption);
    }
}

void ReportList::keyPressEvent(QKeyEvent* event) {
    // The view's own copy takes the current cell alone.
    if (event->matches(QKeySequence::Copy)) {
        CopySelectedRows();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);  // Ctrl+A selects every row
}

void ReportList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy =
        menu.addAction(FixedText(texts::kCopyAction), this, &ReportList::CopySelectedRows);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selectionModel()->hasSelection());
    QAction* all = menu.addAction(FixedText(texts::kSelectAllAction), this, &QTableView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(model_->rowCount() > 0);
    menu.exec(event->globalPos());
}

}  // namespace velmora
