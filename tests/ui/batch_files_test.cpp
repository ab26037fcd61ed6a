// Batch files as they reach the window from outside the file dialog and
// beyond what it shows: files named on the command line and dropped on a
// window (GBK names included), files that cannot be read, the folder the
// dialog starts in, and a long batch's progress, with its cancel.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "convert/line_conversion.h"
#include "rows/batch_rows.h"
#include "rows/report_model.h"
#include "support/window_driver.h"
#include "ui/main_window.h"
#include "ui/report_list.h"
#include "ui/results_window.h"

namespace velmora {

using testing::AcknowledgeMessage;
using testing::ChooseFileInDialog;
using testing::ModalAnswer;
using testing::Rows;
using testing::RowsOf;
using testing::SeenMessage;

namespace {

// 角度.txt with its name in GBK, as archives made on Windows unpack it: no
// valid UTF-8, so the toolkit can neither list nor name it.
const QByteArray kGbkName = "\xBD\xC7\xB6\xC8.txt";

// The value step of a batch waits at the line "gate" until the test opens
// it; after half a minute it opens by itself, so that a failing test ends.
std::atomic<bool> gate_open = true;

void GatedAppendValue(std::string& out, std::string_view line, const LineConversion& conversion) {
    if (line == "gate") {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!gate_open && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    AppendValueText(out, line, conversion);
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Drops the addresses on target as a file manager does: enter, then drop.
// True when the target took both.
bool DropAddresses(QWidget& target, const QList<QUrl>& addresses) {
    QMimeData data;
    data.setUrls(addresses);
    const QPoint at = target.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

// A file's address as a file manager writes it: every byte of its name
// percent-encoded.
QUrl AddressOf(const QByteArray& path) {
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
}

}  // namespace

class BatchFilesTest : public QObject, private testing::BatchWindowFixture {
    Q_OBJECT

  private slots:
    void init() { QVERIFY(Open()); }
    void cleanup() {
        gate_open = true;
        Close();
    }

    // ---- files from outside the dialog ---------------------------------

    // As if each had been chosen in the dialog, in order, into one window; a
    // file that cannot be read is named in a warning and the others list.
    void filesFromTheCommandLineListInOrder() {
        const QByteArray first = NewFile("first.txt", "1\r\n");
        const QByteArray gbk = NewFile(kGbkName, "180\r\n");
        const QByteArray missing = folder_->filePath(QStringLiteral("missing.txt")).toUtf8();
        const QByteArray last = NewFile("last.txt", "30.6\r\n");
        SeenMessage warning;
        {
            const ModalAnswer answer(AcknowledgeMessage(warning));
            main_->ConvertFiles({first.toStdString(), gbk.toStdString(), missing.toStdString(),
                                 last.toStdString()});
        }
        QCOMPARE(RowsOf(Results()), (Rows{{"1", "0.01745329251944"},
                                          {"180", "3.1415926535"},
                                          {"30.6", "0.5410520681028"}}));
        QCOMPARE(warning.text, QString::fromUtf16(u"读取失败！\n") + QString::fromUtf8(missing));
        QTRY_COMPARE(List()->model()->rowCount(), 3);
    }

    void droppedFilesListLikeChosenOnes_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("on the main window") << QStringLiteral("MainWindow");
        QTest::newRow("on the angle's edit box") << QStringLiteral("编辑框1");
        QTest::newRow("on the results window") << QStringLiteral("ResultsWindow");
    }

    // A GBK name arrives percent-encoded, and opens; addresses of other
    // machines and other schemes are passed over.
    void droppedFilesListLikeChosenOnes() {
        QFETCH(QString, target);
        Rows rows;
        if (target == QLatin1String("ResultsWindow")) {
            QVERIFY(main_->findChild<ResultsWindow*>() == nullptr);
            main_->ConvertFiles({NewFile("before.txt", "1\r\n").toStdString()});
            rows.append(qMakePair(QByteArray("1"), QByteArray("0.01745329251944")));
        }
        QWidget* drop_on = target == QLatin1String("MainWindow") ? static_cast<QWidget*>(main_)
                           : target == QLatin1String("ResultsWindow")
                               ? static_cast<QWidget*>(Results())
                               : main_->findChild<QLineEdit*>(target);
        QVERIFY(drop_on != nullptr);
        const QByteArray gbk = NewFile(kGbkName, "180\r\n");
        const QByteArray spaced = NewFile("field book 2.txt", "30.6\r\n");
        QVERIFY(DropAddresses(*drop_on, {AddressOf(gbk), QUrl("https://example.com/a.txt"),
                                         QUrl("file://surveyhost/b.txt"), AddressOf(spaced)}));
        // The batch runs once the drop is over.
        rows.append(qMakePair(QByteArray("180"), QByteArray("3.1415926535")));
        rows.append(qMakePair(QByteArray("30.6"), QByteArray("0.5410520681028")));
        QTRY_COMPARE(RowsOf(Results()), rows);
        QCOMPARE(Control<QLineEdit>(u"编辑框1")->text(), QStringLiteral("123.456789"));
    }

    // A drag without local files is not taken for a batch: text still drops
    // into an edit box, and the window refuses the rest.
    void dragsWithoutLocalFilesAreNoBatch() {
        QVERIFY(!DropAddresses(*main_, {QUrl("https://example.com/a.txt")}));
        QMimeData text;
        text.setText(QStringLiteral("123.456789"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, {});
        QCoreApplication::sendEvent(main_, &enter);
        QVERIFY(!enter.isAccepted());
        QCoreApplication::processEvents();
        QVERIFY(Results() == nullptr);
    }

    // ---- files that cannot be read -------------------------------------

    // Such a file is no empty file: a warning names it, no rows are added
    // and no empty results window opens, so nothing can replace the saved
    // results with an empty file. An empty file still opens an empty window.
    void unreadableFileWarnsAndListsNothing_data() {
        QTest::addColumn<bool>("window_open");
        QTest::newRow("no results window yet") << false;
        QTest::newRow("results window open") << true;
    }

    void unreadableFileWarnsAndListsNothing() {
        QFETCH(bool, window_open);
        QVERIFY(testing::WriteBytes(ResultsFilePath(), "1------0.01745329251944\r\n"));
        if (window_open) {
            main_->ConvertFiles({NewFile("first.txt", "180\r\n").toStdString()});
        }
        const Rows before = RowsOf(Results());
        const QByteArray folder = folder_->path().toUtf8();
        for (const QByteArray& unreadable : {folder + "/missing.txt", folder}) {
            SeenMessage warning;
            {
                const ModalAnswer answer(AcknowledgeMessage(warning));
                main_->ConvertFiles({unreadable.toStdString()});
            }
            QCOMPARE(warning.icon, QMessageBox::Warning);
            QCOMPARE(warning.caption, QString::fromUtf16(u"失败"));
            QCOMPARE(warning.text,
                     QString::fromUtf16(u"读取失败！\n") + QString::fromUtf8(unreadable));
            QVERIFY(!warning.wait_cursor);
            QCOMPARE(Results() != nullptr, window_open);
            QCOMPARE(RowsOf(Results()), before);
        }
        if (window_open) {
            QCOMPARE(Save().text, QString::fromUtf16(u"保存成功！"));
            QCOMPARE(testing::ReadBytes(ResultsFilePath()),
                     QByteArray("180------3.1415926535\r\n"));
        } else {
            QCOMPARE(testing::ReadBytes(ResultsFilePath()),
                     QByteArray("1------0.01745329251944\r\n"));
        }
    }

    // ---- the file dialog's folder --------------------------------------

    // The first time in the program's folder, then in the folder of the
    // file taken last (by any way), also after a restart; a folder that is
    // gone gives the program's folder again.
    void fileDialogStartsWhereTheLastFileCameFrom() {
        QCOMPARE(DialogFolder(), ProgramDirectory());

        const QTemporaryDir elsewhere;  // outlives the program's own folder
        const QString field = elsewhere.filePath(QStringLiteral("field"));
        QVERIFY(QDir().mkpath(field));
        const QString chosen = field + QStringLiteral("/angles.txt");
        QVERIFY(testing::WriteBytes(chosen, "1\r\n"));
        QVERIFY(AnswerBatchDialog(ChooseFileInDialog(chosen)));
        QCOMPARE(DialogFolder(), field);

        const QByteArray dropped = NewFile("dropped.txt", "1\r\n");
        QVERIFY(DropAddresses(*main_, {AddressOf(dropped)}));
        QTRY_COMPARE(DialogFolder(), folder_->path());

        QVERIFY(AnswerBatchDialog(ChooseFileInDialog(chosen)));
        // Remembered for the user, where the next run reads it.
        const QString settings =
            qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/velmora/velmora.conf");
        QVERIFY(QString::fromUtf8(testing::ReadBytes(settings)).contains(field));
        Close();
        QVERIFY(Open());
        QCOMPARE(DialogFolder(), field);

        QVERIFY(QDir(field).removeRecursively());
        QCOMPARE(DialogFolder(), ProgramDirectory());
    }

    // Names that are not UTF-8 are missing from the dialog's own list: they
    // are listed below it, read as GBK, once the dialog shows their folder
    // (hidden files and folders left out), and a double click opens the
    // file by its very bytes.
    void fileDialogListsGbkNamesBelowItsOwnAndOpensThem() {
        NewFile(kGbkName, "180\r\n");
        NewFile("\xB1\xB8.txt", "1\r\n");   // 备.txt
        NewFile(".\xB1\xB8.txt", "1\r\n");  // hidden
        NewFile("angles.txt", "1\r\n");     // listed by the dialog itself
        QCOMPARE(::mkdir((QFile::encodeName(folder_->path()) + "/\xB1\xB8").constData(), 0700), 0);
        bool hidden_in_program_folder = false;
        QStringList listed;
        QVERIFY(AnswerBatchDialog([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* names = modal->findChild<QListWidget*>(QStringLiteral("OtherNamesList"));
            if (dialog == nullptr || names == nullptr) {
                modal->close();
                return;
            }
            hidden_in_program_folder = !names->isVisible();
            dialog->setDirectory(folder_->path());
            for (int row = 0; row < names->count(); ++row) {
                listed.append(names->item(row)->text());
            }
            // The panel has just appeared: its list is laid out once the
            // dialog has had its events.
            QTest::qWait(50);
            // A double click, as the user gives it: a click, then the second
            // press that makes it double.
            const QPoint on_second = names->visualItemRect(names->item(1)).center();
            QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, on_second);
            QTest::mouseDClick(names->viewport(), Qt::LeftButton, {}, on_second);
            if (modal->isVisible()) {
                static_cast<QDialog*>(modal)->reject();  // the double click took no file
            }
        }));
        QVERIFY(hidden_in_program_folder);
        QCOMPARE(listed, QString::fromUtf16(u"备.txt 角度.txt").split(QLatin1Char(' ')));
        QCOMPARE(RowsOf(Results()), (Rows{{"180", "3.1415926535"}}));
    }

    // ---- a long batch --------------------------------------------------

    void longBatchShowsItsProgressAndKeepsTheWindowsPainted_data() {
        QTest::addColumn<bool>("window_open");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("listed into a new window") << false << false;
        QTest::newRow("cancelled in a new window") << false << true;
        QTest::newRow("cancelled behind rows") << true << true;
    }

    // The batch waits at its line "gate" until the progress window has been
    // looked at: it counts the lines done in Chinese; both windows go on
    // painting; input to them is dropped; 取消 leaves the rows exactly as
    // they were (no results window where there was none).
    void longBatchShowsItsProgressAndKeepsTheWindowsPainted() {
        QFETCH(bool, window_open);
        QFETCH(bool, cancel);
        Rows before;
        if (window_open) {
            main_->ConvertFiles({NewFile("first.txt", "1\r\n").toStdString()});
            before = RowsOf(Results());
            QTRY_COMPARE(List()->model()->rowCount(), 1);
        }
        QByteArray lines;
        for (int i = 0; i < 10000; ++i) {
            lines += i == 5000 ? "gate\r\n" : "180\r\n";
        }
        const QByteArray file = NewFile("long.txt", lines);
        main_->SetBatchWork({std::numeric_limits<std::size_t>::max(), GatedAppendValue});
        gate_open = false;

        QString shown;
        int bar_value = -1;
        int bar_maximum = -1;
        bool painted = false;
        bool input_dropped = false;
        QString cancelling;
        const auto look = [&](QWidget* progress) {
            QTRY_VERIFY(progress->findChild<QLabel*>()->text().contains(QLatin1String("4,096")));
            shown = progress->findChild<QLabel*>()->text();
            bar_value = progress->findChild<QProgressBar*>()->value();
            bar_maximum = progress->findChild<QProgressBar*>()->maximum();
            QCOMPARE(progress->windowTitle(), QString::fromUtf16(u"批量转换"));

            PaintCounter main_paints(*main_);
            PaintCounter results_paints(*Results());
            main_->update();
            Results()->update();
            painted =
                QTest::qWaitFor([&] { return main_paints.count > 0 && results_paints.count > 0; });

            QLineEdit* angle = Control<QLineEdit>(u"编辑框1");
            QTest::keyClick(angle, Qt::Key_Escape);
            QTest::keyClicks(angle, QStringLiteral("9"));
            QTest::mouseClick(Control<QPushButton>(u"按钮2"), Qt::LeftButton);
            QCoreApplication::processEvents();
            input_dropped = main_->isVisible() && angle->text() == QLatin1String("123.456789") &&
                            QApplication::activeModalWidget() == progress;

            if (cancel) {
                auto* cancel_button = progress->findChild<QPushButton*>();
                QCOMPARE(cancel_button->text(), QString::fromUtf16(u"取消"));
                QTest::mouseClick(cancel_button, Qt::LeftButton);
                cancelling = progress->findChild<QLabel*>()->text();
            }
        };
        SeenMessage unexpected;
        {
            const ModalAnswer message(AcknowledgeMessage(unexpected));
            QTimer watch;
            bool looked = false;
            connect(&watch, &QTimer::timeout, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (looked || modal == nullptr ||
                    modal->objectName() != QLatin1String("BatchProgress")) {
                    return;
                }
                looked = true;
                look(modal);
                gate_open = true;
            });
            watch.start(10);
            main_->ConvertFiles({file.toStdString()});
        }
        QVERIFY(!unexpected.seen);
        QCOMPARE(shown, QString::fromUtf16(u"正在转换：已完成 4,096 行，共 10,000 行"));
        QCOMPARE(bar_value, 4096);
        QCOMPARE(bar_maximum, 10000);
        QVERIFY(painted);
        QVERIFY(input_dropped);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(main_->findChild<QWidget*>(QStringLiteral("BatchProgress")) == nullptr);
        if (cancel) {
            QCOMPARE(cancelling, QString::fromUtf16(u"正在取消……"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(Results() != nullptr, window_open);
            QCOMPARE(RowsOf(Results()), before);
            if (window_open) {
                QCOMPARE(List()->model()->rowCount(), before.size());
            }
        } else {
            QVERIFY(Results() != nullptr);
            QCOMPARE(ListRows()->StoredRowCount(), 10000);
            QCOMPARE(ListRows()->CellText(5000, 0), std::string_view("gate"));
            QCOMPARE(ListRows()->CellText(9999, 1), std::string_view("3.1415926535"));
            QTRY_COMPARE(List()->model()->rowCount(), 10000);
        }
    }

  private:
    // A new file in the test's folder; its full name as bytes.
    QByteArray NewFile(const QByteArray& name, const QByteArray& bytes) {
        const QByteArray path = QFile::encodeName(folder_->path()) + "/" + name;
        // QFile cannot name a GBK file: the bytes go through the system.
        FILE* out = std::fopen(path.constData(), "wb");
        if (out == nullptr || std::fwrite(bytes.constData(), 1, bytes.size(), out) !=
                                  static_cast<std::size_t>(bytes.size())) {
            qWarning("cannot write %s", path.constData());
        }
        if (out != nullptr) {
            std::fclose(out);
        }
        return path;
    }

    // The folder the file dialog shows when the batch button is clicked.
    QString DialogFolder() {
        QString folder;
        const bool answered = AnswerBatchDialog([&folder](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                folder = dialog->directory().absolutePath();
            }
            static_cast<QDialog*>(modal)->reject();
        });
        return answered ? folder : QStringLiteral("(no dialog)");
    }

    template <class Kind>
    Kind* Control(const char16_t* name) const {
        return testing::Find<Kind>(main_, name);
    }
};

}  // namespace velmora

QTEST_MAIN(velmora::BatchFilesTest)
#include "batch_files_test.moc"
