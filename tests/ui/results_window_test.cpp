// The batch conversion into ResultsWindow and saving its rows, driven
// through the real handlers: the file dialog and the message boxes are
// answered as a user would.
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "convert/line_conversion.h"
#include "support/line_end_cases.h"
#include "support/window_driver.h"
#include "ui/main_window.h"
#include "ui/report_list.h"
#include "ui/results_window.h"
#include "ui/toolkit.h"

namespace velmora {

using testing::CancelFileDialog;
using testing::ChooseFileInDialog;
using testing::Rows;
using testing::RowsOf;
using testing::SeenMessage;

// Each slot drives a freshly opened main window: init opens it through the fixture before every
// test and cleanup closes it after. The same test object serves every slot, so files_made_ keeps
// counting across slots and no two batches in a run read the same file name.
class ResultsWindowTest : public QObject, private testing::BatchWindowFixture {
    Q_OBJECT

  private slots:
    // QVERIFY in init fails the slot before its body runs when the window cannot be opened.
    void init() { QVERIFY(Open()); }
    void cleanup() { Close(); }

    // ---- batch conversion ----------------------------------------------

    void batchListsEveryLineAsReadBesideItsRadians() {
        // The five lines are a plain number, the same number padded with spaces, an empty line, a
        // tab-led number and a number with trailing letters, and each of them must still give a
        // row.
        QVERIFY(
            RunBatch("123.456789\r\n"
                     "  123.456789  \r\n"
                     "\r\n"
                     "\t30.6\r\n"
                     "12.59abc\r\n"));
        // List() yields a pointer, so it is checked before being dereferenced below.
        QVERIFY(List() != nullptr);
        const ReportList& list = *List();
        // The angle column keeps each line as read, spaces and tab included, with only the CR LF
        // gone; the empty line still makes a row, with "0" as its radians.
        const Rows expected = {{"123.456789", "2.160174089302"},
                               {"  123.456789  ", "2.160174089302"},
                               {"", "0"},
                               {"\t30.6", "0.5410520681028"},
                               {"12.59abc", "0.2266019148215"}};
        QCOMPARE(RowsOf(list.Rows()), expected);
        // The same engine as the converter: each row is what it writes.
        for (const auto& [angle, radians] : expected) {
            QCOMPARE(QByteArray::fromStdString(ValueText(angle.toStdString(), LineConversion{})),
                     radians);
        }
        // The view hears of the rows once the handler has returned.
        QTRY_COMPARE(list.model()->rowCount(), 5);
        QCOMPARE(list.model()->index(1, 0).data().toString(), QStringLiteral("  123.456789  "));
        QCOMPARE(list.model()->index(1, 1).data().toString(), QStringLiteral("2.160174089302"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);  // the wait cursor is gone
    }

    // Each row pairs the raw bytes written to the input file with the rows the window must then
    // hold.
    void fileShapesGiveTheirRows_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Rows>("rows");
        // An empty file gives no rows, yet the window still opens (checked in
        // fileShapesGiveTheirRows).
        QTest::newRow("empty file") << QByteArray() << Rows{};
        // The last line is converted even without a CR LF after it.
        QTest::newRow("final line without CR LF")
            << QByteArray("1\r\n180") << Rows{{"1", "0.01745329251944"}, {"180", "3.1415926535"}};
        // The leading mark is not kept in the first row's angle, which reads "180" rather than the
        // mark's bytes followed by 180.
        QTest::newRow("byte-order mark is not part of the first line")
            << QByteArray(
                   "\xEF\xBB\xBF"
                   "180\r\n\xEF\xBB\xBF"
                   "1\r\n")
            // The rest is valid UTF-8, and the second mark (two files
            // joined) is dropped like every invisible character.
            << Rows{{"180", "3.1415926535"}, {"1", "0.01745329251944"}};
        // The length 10 is passed explicitly so the array keeps the embedded NUL and the "2\r\n"
        // after it; the expected rows end at "1", not "12".
        QTest::newRow("text ends at the first NUL")
            << QByteArray(
                   "180\r\n1\0"
                   "2\r\n",
                   10)
            << Rows{{"180", "3.1415926535"}, {"1", "0.01745329251944"}};
        // The line ends and encodings the converter is tested on as well.
        for (const testing::LineEndCase& c : testing::kLineEndCases) {
            // Each shared case's rows are turned from std::string pairs into the Rows type that
            // RowsOf returns.
            Rows rows;
            for (const auto& [angle, radians] : c.rows) {
                rows.append({QByteArray::fromStdString(angle), QByteArray(radians.c_str())});
            }
            // The size is passed explicitly so that any zero bytes in a case's file, such as those
            // of a UTF-16 encoding, are not cut off.
            QTest::newRow(c.name) << QByteArray(c.file.data(),
                                                static_cast<qsizetype>(c.file.size()))
                                  << rows;
        }
    }

    // Runs once per row of fileShapesGiveTheirRows_data, each with a new input file.
    void fileShapesGiveTheirRows() {
        QFETCH(QByteArray, file);
        QFETCH(Rows, rows);
        QVERIFY(RunBatch(file));
        QVERIFY(Results() != nullptr);  // even an empty file opens the window
        QCOMPARE(RowsOf(Results()), rows);
    }

    void cellsKeepTheirBytesAndShowThemAsGbk() {
        // 角度 in GBK, then the same word in UTF-8, then an ideographic space.
        QVERIFY(
            RunBatch("\xbd\xc7\xb6\xc8\r\n\xe8\xa7\x92\xe5\xba\xa6\r\n\xa1\xa1"
                     "1\xa1\xa1\r\n"));
        // The stored cells are raw bytes: neither the GBK row nor the UTF-8 row is re-encoded.
        const Rows rows = RowsOf(Results());
        QCOMPARE(rows.value(0).first, QByteArray("\xbd\xc7\xb6\xc8"));
        QCOMPARE(rows.value(1).first, QByteArray("\xe8\xa7\x92\xe5\xba\xa6"));
        // The GBK ideographic spaces around 1 are kept in the angle text, while the radians match
        // those of a plain "1".
        QCOMPARE(rows.value(2), qMakePair(QByteArray("\xa1\xa1"
                                                     "1\xa1\xa1"),
                                          QByteArray("0.01745329251944")));
        QVERIFY(List() != nullptr);
        QTRY_COMPARE(List()->model()->rowCount(), 3);
        // Only the display decodes the bytes as GBK, so row 0 reads 角度.
        QCOMPARE(List()->model()->index(0, 0).data().toString(), QString::fromUtf16(u"角度"));
    }

    void selectionShowsOnTheFirstCellOnlyWhileTheListHasTheFocus() {
        QVERIFY(RunBatch("180\r\n1\r\n"));
        QVERIFY(List() != nullptr);
        ReportList& list = *List();
        QVERIFY(QTest::qWaitForWindowActive(Results()));
        QTRY_COMPARE(list.model()->rowCount(), 2);
        // Row 1 is selected in code, and its two cells are measured next.
        list.selectRow(1);
        const QRect first = list.visualRect(list.model()->index(1, 0));
        const QRect second = list.visualRect(list.model()->index(1, 1));
        // Sample the cells away from their text: right end of the left-aligned
        // first cell, left end of the centred second cell.
        const auto colour_at = [&](QPoint point) {
            // The viewport is grabbed on every call, so each sample reflects the focus state at
            // that moment.
            return list.viewport()->grab().toImage().pixelColor(point);
        };
        // Both points sit 6 pixels in from a cell edge, where no glyph is drawn.
        const QPoint first_blank(first.right() - 6, first.center().y());
        const QPoint second_blank(second.left() + 6, second.center().y());
        const QColor highlight = list.palette().color(QPalette::Active, QPalette::Highlight);
        const QColor base = list.palette().color(QPalette::Active, QPalette::Base);

        // The style may shade the highlight slightly.
        const auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) +
                       qAbs(a.blue() - b.blue()) <=
                   12;
        };

        // With the list focused, only the first cell of the selected row shows the highlight, even
        // though the selection behaviour is whole rows.
        list.setFocus();
        QVERIFY(near(colour_at(first_blank), highlight));
        QVERIFY(near(colour_at(second_blank), base));
        // Moving the focus to the button removes the highlight from the first cell as well.
        testing::Find<QPushButton>(Results(), u"按钮1")->setFocus();
        QVERIFY(near(colour_at(first_blank), base));
        QVERIFY(list.selectionModel()->isRowSelected(1, {}));  // hidden, not lost
    }

    void secondBatchAppendsToTheOpenWindow() {
        QVERIFY(RunBatch("1\r\n"));
        // QPointer becomes null if the window is destroyed, so the comparison below also catches a
        // window closed and reopened.
        QPointer<ResultsWindow> first = Results();
        QVERIFY(RunBatch("180\r\n30.6\r\n"));
        QCOMPARE(Results(), first.data());
        // The second file's rows follow the first file's rows in reading order.
        QCOMPARE(RowsOf(Results()), (Rows{{"1", "0.01745329251944"},
                                          {"180", "3.1415926535"},
                                          {"30.6", "0.5410520681028"}}));
        QTRY_COMPARE(List()->model()->rowCount(), 3);
    }

    void cancellingTheDialogDoesNothing() {
        // Cancel answers the file dialog with a cancel; with no earlier batch, no results window
        // may appear.
        QVERIFY(Cancel());
        QVERIFY(Results() == nullptr);  // no window opens

        QVERIFY(RunBatch("1\r\n"));
        QVERIFY(Cancel());
        // The file chosen last is not converted again.
        QCOMPARE(RowsOf(Results()), (Rows{{"1", "0.01745329251944"}}));
    }

    // A path typed into the dialog while the results window is open brings
    // up the completion list; the path is taken while the list is up, and
    // the list must go with the dialog: left open, it keeps the mouse grab
    // and swallows the next click anywhere in the program.
    void takenPathLeavesNoCompletionListBehind() {
        // The batch leaves the results window open, and its file path is reused for the second
        // pick.
        QVERIFY(RunBatch("1\r\n"));
        const QString path = last_file_;
        bool completion_shown = false;
        // The callback runs against the modal file dialog before it is answered.
        QVERIFY(AnswerBatchDialog([&](QWidget* modal) {
            // The line edit is looked up by object name; if it or its completer is missing,
            // completion_shown stays false and the check after the dialog fails.
            auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QCompleter* completer = name == nullptr ? nullptr : name->completer();
            if (completer != nullptr) {
                name->setText(path);
                completer->setCompletionPrefix(path);
                // complete() pops up the list, and qWaitFor runs the event loop until the popup is
                // visible or its default timeout passes.
                completer->complete();
                completion_shown =
                    QTest::qWaitFor([completer] { return completer->popup()->isVisible(); });
            }
            // The path is then chosen as usual while the completion list is still up.
            testing::ChooseFileInDialog(path)(modal);
        }));
        QVERIFY(completion_shown);
        // Converting the same one-line file twice appends an identical second row.
        QCOMPARE(RowsOf(Results()), (Rows{{"1", "0.01745329251944"}, {"1", "0.01745329251944"}}));
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    // ---- the window ----------------------------------------------------

    void resultsWindowIsAnOwnedFixedWindowWithItsControls() {
        // An empty file is enough to open the window.
        QVERIFY(RunBatch(""));
        ResultsWindow* results = Results();
        QVERIFY(results != nullptr);
        QVERIFY(results->isWindow());
        // The window is owned by the main window, yet it is a separate top-level dialog with no
        // title and no minimise or maximise buttons.
        QCOMPARE(results->parentWidget(), main_);
        QCOMPARE(results->windowType(), Qt::Dialog);
        QCOMPARE(results->windowTitle(), QString());
        QVERIFY(!(results->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(results->frameGeometry().size(), QSize(323, 281));
        // Equal minimum and maximum sizes make the 323 by 281 frame impossible to resize.
        QCOMPARE(results->minimumSize(), results->maximumSize());
        const QRect screen = results->screen()->geometry();
        // The frame is centred with integer division: on a 1920 by 1080 screen its top left is at
        // (798, 399).
        QCOMPARE(results->frameGeometry().topLeft(),
                 QPoint((screen.width() - 323) / 2, (screen.height() - 281) / 2));

        auto* save = testing::Find<QPushButton>(results, u"按钮1");
        QVERIFY(save != nullptr);
        QCOMPARE(save->geometry(), QRect(208, 224, 88, 24));
        QCOMPARE(save->text(), QString::fromUtf16(u"保 存"));

        QVERIFY(List() != nullptr);
        ReportList& list = *List();
        QCOMPARE(list.objectName(), QStringLiteral("超级列表框1"));
        QCOMPARE(list.geometry(), QRect(8, 0, 304, 216));
        QCOMPARE(list.model()->headerData(0, Qt::Horizontal).toString(),
                 QString::fromUtf16(u"角度"));
        QCOMPARE(list.model()->headerData(1, Qt::Horizontal).toString(),
                 QString::fromUtf16(u"弧度"));
        // Both columns are a fixed 150 wide.
        QCOMPARE(list.horizontalHeader()->sectionSize(0), 150);
        QCOMPARE(list.horizontalHeader()->sectionSize(1), 150);
        QVERIFY(list.showGrid());
        QVERIFY(!list.isSortingEnabled());
        QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
        // Rows have a fixed height that the user cannot drag.
        QCOMPARE(list.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    }

    // Made from the bottom of the form's list up.
    void controlsAreCreatedFromTheBottomOfTheListUp() {
        QVERIFY(RunBatch(""));
        QStringList created;
        // children() lists the window's children in creation order, and non-widgets such as
        // layouts or actions are skipped.
        for (const QObject* child : Results()->children()) {
            if (child->isWidgetType()) {
                created.append(child->objectName());
            }
        }
        // The list must come before the button.
        QCOMPARE(created, QString::fromUtf16(u"超级列表框1 按钮1").split(QLatin1Char(' ')));
    }

    // ---- copying -------------------------------------------------------

    // Rows are picked as in any list (click, Shift, Ctrl, Ctrl+A) and copied
    // with Ctrl+C as the save writes them, in list order, as Unicode text
    // with LF line ends.
    void ctrlCCopiesTheSelectedRowsAsSaved() {
        // The second line: an ideographic space and 1, in GBK.
        QVERIFY(
            RunBatch("123.456789\r\n\xa1\xa1"
                     "1\r\n30.6\r\n180\r\n"));
        QVERIFY(List() != nullptr);
        ReportList& list = *List();
        QTRY_COMPARE(list.model()->rowCount(), 4);
        list.setFocus();
        // A plain click on row 3 and a Ctrl-click on row 0 select both rows, yet row 0 is copied
        // first because copying follows list order, not click order.
        ClickRow(list, 3, {});
        ClickRow(list, 0, Qt::ControlModifier);
        QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("123.456789------2.160174089302\n180------3.1415926535\n"));

        // A plain click on row 1 and a Shift-click on row 2 select the range from 1 to 2.
        ClickRow(list, 1, {});
        ClickRow(list, 2, Qt::ShiftModifier);
        QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromUtf16(u"\u30001------0.01745329251944\n30.6------0.5410520681028\n"));

        QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
        // Ctrl+A selects all four rows; each copied line ends with LF, so splitting gives 5 parts,
        // the last of them empty.
        QCOMPARE(QGuiApplication::clipboard()->text().split(QLatin1Char('\n')).size(), 5);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QLatin1String("123.456789------")));
        // The save still writes CR LF.
        QCOMPARE(Save().text, QString::fromUtf16(u"保存成功！"));
        // The saved file uses CR LF, unlike the LF of the clipboard.
        QVERIFY(
            testing::ReadBytes(ResultsFilePath()).startsWith("123.456789------2.160174089302\r\n"));
    }

    // The context menu offers 复制 (only with a selection) and 全选.
    void contextMenuCopiesAndSelectsAll() {
        QVERIFY(RunBatch("1\r\n180\r\n"));
        QVERIFY(List() != nullptr);
        ReportList& list = *List();
        QTRY_COMPARE(list.model()->rowCount(), 2);
        // The clipboard is cleared so that the final check shows the context menu's copy put the
        // text there.
        QGuiApplication::clipboard()->clear();

        QStringList offered;
        // It starts as true, so the check below passes only if the menu really reports 复制 as
        // disabled.
        bool copy_enabled = true;
        ChooseFromContextMenu(list, [&](QMenu* menu) {
            for (const QAction* action : menu->actions()) {
                offered.append(action->text());
            }
            copy_enabled = menu->actions().value(0)->isEnabled();
            // value(1) gives null if the menu has fewer than two actions, and
            // ChooseFromContextMenu then triggers nothing.
            return menu->actions().value(1);  // 全选
        });
        QCOMPARE(offered, QString::fromUtf16(u"复制 全选").split(QLatin1Char(' ')));
        QVERIFY(!copy_enabled);  // nothing was selected
        // 全选 selected both rows.
        QCOMPARE(list.selectionModel()->selectedRows().size(), 2);

        // With both rows now selected, 复制 is enabled and triggered.
        ChooseFromContextMenu(list, [](QMenu* menu) { return menu->actions().value(0); });
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("1------0.01745329251944\n180------3.1415926535\n"));
    }

    void columnsAlignAndHeaderClicksDoNothing() {
        QVERIFY(RunBatch("180\r\n1\r\n"));
        QVERIFY(List() != nullptr);
        ReportList& list = *List();
        QTRY_COMPARE(list.model()->rowCount(), 2);
        const auto alignment = [&](int column) {
            return list.model()
                ->index(0, column)
                .data(Qt::TextAlignmentRole)
                .value<Qt::Alignment>();
        };
        // Only the horizontal bits are compared, so any vertical alignment flag is ignored.
        QCOMPARE(alignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(alignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

        QHeaderView* header = list.horizontalHeader();
        // The click lands 20 pixels inside the second header section, halfway down the header.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 20, header->height() / 2));
        // The header click selected nothing and did not reorder the rows.
        QVERIFY(!list.selectionModel()->hasSelection());
        QCOMPARE(RowsOf(list.Rows()), (Rows{{"180", "3.1415926535"}, {"1", "0.01745329251944"}}));
    }

    void listHasTheFocusFirstAndTabMovesToTheButtonAndBack() {
        QVERIFY(RunBatch("1\r\n"));
        ResultsWindow* results = Results();
        QVERIFY(QTest::qWaitForWindowActive(results));
        ReportList* list = List();
        auto* save = testing::Find<QPushButton>(results, u"按钮1");
        QVERIFY(list != nullptr && save != nullptr);
        // QTRY_COMPARE is needed because the focus reaches the list only after the window has been
        // activated.
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), save);
        QTest::keyClick(save, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        // Enter on the button saves nothing: no message box, window stays.
        save->setFocus();
        // Return on the focused save button shows no message box and leaves the window open.
        QTest::keyClick(save, Qt::Key_Return);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(Results() != nullptr);
    }

    void escapeClosesOnlyTheResultsWindowAndTheNextBatchStartsEmpty() {
        QVERIFY(RunBatch("1\r\n"));
        QPointer<ResultsWindow> results = Results();
        QVERIFY(List() != nullptr);
        QTest::keyClick(List(), Qt::Key_Escape);
        // QTRY_VERIFY waits until the window is actually deleted, which nulls the QPointer.
        QTRY_VERIFY(results.isNull());
        QVERIFY(main_->isVisible());
        QVERIFY(RunBatch("180\r\n"));
        // The new window holds only the new batch's row, not the row of the closed window.
        QCOMPARE(RowsOf(Results()), (Rows{{"180", "3.1415926535"}}));
    }

    void closingTheMainWindowTakesTheResultsWindowWithIt() {
        QVERIFY(RunBatch("1\r\n"));
        QPointer<ResultsWindow> results = Results();
        main_->close();
        QTRY_VERIFY(results.isNull());
        // The pointer is cleared once the main window has been closed, so the fixture no longer
        // holds it.
        main_ = nullptr;
    }

    // ---- saving --------------------------------------------------------

    void saveWritesEveryRowAndClosesTheWindow_data() {
        QTest::addColumn<QByteArrayList>("files");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("two rows") << QByteArrayList{"123.456789\r\n30.6\r\n"}
                                  << QByteArray(
                                         "123.456789------2.160174089302\r\n"
                                         "30.6------0.5410520681028\r\n");
        // An empty line is saved as "------0", and the angle keeps its spaces on both sides.
        QTest::newRow("empty line and untrimmed angle")
            << QByteArrayList{"\r\n 180 \r\n"}
            << QByteArray("------0\r\n 180 ------3.1415926535\r\n");
        QTest::newRow("two batches, in list order")
            << QByteArrayList{"1\r\n", "180\r\n"}
            << QByteArray("1------0.01745329251944\r\n180------3.1415926535\r\n");
        // An empty list writes an empty file and still reports success.
        QTest::newRow("empty list") << QByteArrayList{""} << QByteArray();
    }

    void saveWritesEveryRowAndClosesTheWindow() {
        QFETCH(QByteArrayList, files);
        QFETCH(QByteArray, saved);
        // A file from an earlier save is replaced, not extended.
        QVERIFY(testing::WriteBytes(ResultsFilePath(), "old results, longer\r\n"));
        // Several batches append to the same open window before the single save.
        for (const QByteArray& file : files) {
            QVERIFY(RunBatch(file));
        }
        QPointer<ResultsWindow> results = Results();

        // Save answers the message box and returns what that box showed.
        const SeenMessage message = Save();
        QVERIFY(message.seen);
        QCOMPARE(message.icon, QMessageBox::Information);
        QCOMPARE(message.caption, QString::fromUtf16(u"成功"));
        QCOMPARE(message.text, QString::fromUtf16(u"保存成功！"));
        QCOMPARE(message.buttons, QMessageBox::Ok);
        // The box is application modal and is shown without the wait cursor.
        QVERIFY(message.application_modal);
        QVERIFY(!message.wait_cursor);
        // The old, longer file content is fully replaced by the saved rows.
        QCOMPARE(testing::ReadBytes(ResultsFilePath()), saved);
        // After a successful save the window closes and is deleted.
        QTRY_VERIFY(results.isNull());
    }

    void failedSaveWarnsAndKeepsTheRowsForAnotherTry() {
        QVERIFY(RunBatch("180\r\n1\r\n"));
        // BlockProgramDirectory makes the program directory impossible to write, so the save must
        // fail.
        QVERIFY(BlockProgramDirectory());
        QPointer<ResultsWindow> results = Results();

        const SeenMessage failure = Save();
        QVERIFY(failure.seen);
        QCOMPARE(failure.icon, QMessageBox::Warning);
        QCOMPARE(failure.caption, QString::fromUtf16(u"失败"));
        QCOMPARE(failure.text, QString::fromUtf16(u"保存失败！"));
        QCOMPARE(failure.buttons, QMessageBox::Ok);
        // Deferred deletions are run now, so a deleteLater queued by the failed save would already
        // have destroyed the window before the checks below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!results.isNull());
        QVERIFY(results->isVisible());
        QCOMPARE(RowsOf(Results()), (Rows{{"180", "3.1415926535"}, {"1", "0.01745329251944"}}));

        // The cause removed, the same rows save.
        QVERIFY(UnblockProgramDirectory());
        // The rows kept by the failed save are the ones written once the directory is unblocked.
        QCOMPARE(Save().text, QString::fromUtf16(u"保存成功！"));
        QCOMPARE(testing::ReadBytes(ResultsFilePath()),
                 QByteArray("180------3.1415926535\r\n1------0.01745329251944\r\n"));
    }

  private:
    // Runs the batch command on a new file holding bytes; false when the file
    // could not be written or no dialog appeared.
    [[nodiscard]] bool RunBatch(const QByteArray& bytes) {
        // Each batch gets a new numbered file (angles-1.txt, angles-2.txt and so on), so a later
        // batch never overwrites the file an earlier batch read.
        last_file_ = folder_->filePath(QStringLiteral("angles-%1.txt").arg(++files_made_));
        // The && short-circuits, so the dialog is never answered for a file that could not be
        // written.
        return testing::WriteBytes(last_file_, bytes) &&
               AnswerBatchDialog(ChooseFileInDialog(last_file_));
    }

    // Answers the batch command's file dialog with a cancel instead of a file.
    [[nodiscard]] bool Cancel() { return AnswerBatchDialog(CancelFileDialog()); }

    static void ClickRow(ReportList& list, int row, Qt::KeyboardModifiers modifiers) {
        // It clicks the centre of the row's first cell with the given modifiers.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers,
                          list.visualRect(list.model()->index(row, 0)).center());
    }

    // Opens the list's context menu below its rows and triggers the action
    // that choose picks from it.
    static void ChooseFromContextMenu(ReportList& list,
                                      const std::function<QAction*(QMenu*)>& choose) {
        // The timer is armed before the event is sent so it can answer a menu that is up while
        // sendEvent has not yet returned; it polls every 5 ms until a QMenu is the active popup.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // The timer is stopped first, so choose runs only once.
                answer.stop();
                QAction* action = choose(menu);
                // The menu is closed before the action is triggered; a disabled action, such as 复制
                // with nothing selected, is never triggered.
                menu->close();
                if (action != nullptr && action->isEnabled()) {
                    action->trigger();
                }
            }
        });
        answer.start(5);
        // The point lies 5 pixels above the viewport's bottom, below the rows, so the right-click
        // lands on no row.
        const QPoint below_rows(20, list.viewport()->height() - 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, below_rows,
                                list.viewport()->mapToGlobal(below_rows));
        QCoreApplication::sendEvent(list.viewport(), &event);
    }

    // Numbers the input files RunBatch writes and keeps growing for the whole run.
    int files_made_ = 0;
    QString last_file_;  // the file the last batch read
};

}  // namespace velmora

QTEST_MAIN(velmora::ResultsWindowTest)
#include "results_window_test.moc"
