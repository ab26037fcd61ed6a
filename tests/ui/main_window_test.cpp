// MainWindow: its controls as laid out in the form, its keys, the single
// conversion and the about label.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>

#include "support/window_driver.h"
#include "ui/main_window.h"
#include "ui/toolkit.h"

namespace velmora {

// A stand-in for xdg-open, first in PATH: it notes the address it was given
// in a file beside it and ends with the status given. Without one, PATH
// holds no xdg-open at all.
class FakeOpener {
  public:
    explicit FakeOpener(std::optional<int> exit_status) : old_path_(qgetenv("PATH")) {
        if (exit_status) {
            const QString script = folder_.filePath(QStringLiteral("xdg-open"));
            QFile file(script);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(
                    QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.address\"\nexit %1\n")
                        .arg(*exit_status)
                        .toUtf8()) < 0) {
                qWarning("cannot write %s", qPrintable(script));
            }
            // The owner must be able to run it, or the lookup through PATH would find a file it
            // cannot start.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH is replaced, not extended: the folder is its only entry, so no other xdg-open on
        // the system can answer, and when no script was written no xdg-open can be found at all.
        qputenv("PATH", QFile::encodeName(folder_.path()));
    }
    // Restoring PATH in the destructor body runs before the members are destroyed, so the
    // directory holding the script is removed only after PATH stops naming it.
    ~FakeOpener() { qputenv("PATH", old_path_); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The address it was given, once it has run.
    QByteArray Address() const {
        // The script writes its first argument to its own path plus ".address", which is this file
        // in the same folder.
        return testing::ReadBytes(folder_.filePath(QStringLiteral("xdg-open.address")));
    }

  private:
    QTemporaryDir folder_;
    QByteArray old_path_;
};

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // A fresh window per test function, opened as if the program ran from kProgramDirectory;
        // cleanup deletes it, so no state passes from one test to the next.
        window_ = new MainWindow(nullptr, kProgramDirectory);
        window_->show();
        // Focus and keyboard tests need the window active before any key is sent.
        QVERIFY(QTest::qWaitForWindowActive(window_));
    }

    // After the Escape test window_ is nullptr, and deleting a null pointer does nothing.
    void cleanup() { delete window_; }

    void controlsHaveTheirKindPlaceAndText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        // The control's name is also the data row's tag, so a failure names the control.
        auto row = [](const char16_t* name, const char* kind, QRect place, const char16_t* text) {
            const QString control = QString::fromUtf16(name);
            QTest::newRow(control.toUtf8().constData())
                << control << QString::fromLatin1(kind) << place << QString::fromUtf16(text);
        };
        row(u"标签3", "QLabel", QRect(0, 136, 400, 32),
            u"   本工具是为想学习测绘编程的读者写的一个示例。\n"
            u"   欢迎访问本程序的说明页，单击这里即可打开。");
        row(u"标签4", "QLabel", QRect(8, 40, 64, 32), u"转化为弧度：");
        row(u"标签2", "QLabel", QRect(216, 8, 152, 32),
            u"例如角度123°45′67.89″输入的格式为123.456789");
        row(u"标签1", "QLabel", QRect(8, 8, 64, 32), u"输入角度：");
        row(u"编辑框2", "QLineEdit", QRect(78, 48, 112, 20), u"");
        row(u"按钮2", "QPushButton", QRect(224, 88, 104, 32), u"批量转换");
        row(u"按钮1_单算", "QPushButton", QRect(48, 88, 104, 32), u"角度转化弧度");
        row(u"编辑框1", "QLineEdit", QRect(78, 10, 112, 20), u"123.456789");
    }

    void controlsHaveTheirKindPlaceAndText() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        // findChild searches all descendants by object name; the class name is then compared
        // exactly, so a subclass of the expected kind would fail.
        QWidget* control = window_->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QCOMPARE(control->geometry(), place);
        // QLabel, QLineEdit and QPushButton all have a "text" property, which lets one check serve
        // every row.
        QCOMPARE(control->property("text").toString(), text);
    }

    // Made from the bottom of the form's list up: the first control of the
    // list lies on top of the others.
    void controlsAreCreatedFromTheBottomOfTheListUp() {
        QStringList created;
        // children() keeps creation order; unnamed widgets are skipped, so only the form's named
        // controls are listed, the file dialog among them.
        for (const QObject* child : window_->children()) {
            if (child->isWidgetType() && !child->objectName().isEmpty()) {
                created.append(child->objectName());
            }
        }
        QCOMPARE(created, QString::fromUtf16(u"编辑框1 按钮1_单算 按钮2 编辑框2 标签1 标签2 标签4 "
                                             u"标签3 通用对话框1")
                              .split(QLatin1Char(' ')));
    }

    void labelsShowTheirTextAsItStands() {
        // Direct children only, so that labels inside the file dialog's own widgets are not
        // counted.
        const QList<QLabel*> labels = window_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(labels.size(), 4);  // 标签1 to 标签4: the loop checks each
        for (QLabel* label : labels) {
            // Plain text keeps markup-like characters from being interpreted, and NoFocus keeps
            // labels out of the four tab stops.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(Control<QLabel>(u"标签1")->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QVERIFY(!Control<QLabel>(u"标签1")->wordWrap());
        QCOMPARE(Control<QLabel>(u"标签2")->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QVERIFY(Control<QLabel>(u"标签2")->wordWrap());
    }

    void editBoxesTakeAnyLengthAndStartWithTheCaretInFront() {
        QCOMPARE(Control<QLineEdit>(u"编辑框1")->cursorPosition(), 0);
        // 100000 characters is far past QLineEdit's default maximum length of 32767, so the
        // comparison fails unless that limit was raised.
        const QString long_text(100000, QLatin1Char('9'));
        Control<QLineEdit>(u"编辑框1")->setText(long_text);
        QCOMPARE(Control<QLineEdit>(u"编辑框1")->text(), long_text);
    }

    void fileDialogOpensOnlyExistingFilesWithQtsOwnDialog() {
        QFileDialog* dialog = Control<QFileDialog>(u"通用对话框1");
        QCOMPARE(dialog->objectName(), QStringLiteral("通用对话框1"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // Qt's own dialog, not the platform's, is what the test driver can find and fill in.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(!dialog->isVisible());
    }

    void windowHasAFixedFrameOfItsOuterSizeCentredOnTheScreen() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("Velmora"));
        // The outer frame, title bar included, is 405 by 202. Because minimum and maximum sizes
        // are equal, the user cannot resize it.
        QCOMPARE(window_->frameGeometry().size(), QSize(405, 202));
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        const QRect screen = window_->screen()->geometry();
        // Integer division: on a 1920 by 1080 screen the frame's top-left corner is (757, 439).
        QCOMPARE(window_->frameGeometry().topLeft(),
                 QPoint((screen.width() - 405) / 2, (screen.height() - 202) / 2));
        const Qt::WindowFlags flags = window_->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(window_->parentWidget() == nullptr);
        QVERIFY(!window_->windowIcon().isNull());
    }

    void tabWalksTheFourStopsAndWrapsBothWays() {
        // Focus starts in the input box. Each forward tab moves one stop, and the fourth tab
        // returns to the input box, which shows the wrap.
        QCOMPARE(QApplication::focusWidget(), Control<QLineEdit>(u"编辑框1"));
        const QList<QWidget*> forward = {
            Control<QPushButton>(u"按钮1_单算"), Control<QPushButton>(u"按钮2"),
            Control<QLineEdit>(u"编辑框2"), Control<QLineEdit>(u"编辑框1")};
        for (QWidget* expected : forward) {
            // Each key goes to whichever widget has focus now, so a wrong stop makes every later
            // comparison fail.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        const QList<QWidget*> backward = {
            Control<QLineEdit>(u"编辑框2"), Control<QPushButton>(u"按钮2"),
            Control<QPushButton>(u"按钮1_单算"), Control<QLineEdit>(u"编辑框1")};
        for (QWidget* expected : backward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
    }

    // The rows fit degrees.minutes seconds read as sexagesimal and multiplied by 3.1415926535 /
    // 180, shown to 13 significant digits: 30.6 is 30°60′, which is 31°, and gives 31 ×
    // 0.017453292519444 = 0.5410520681028.
    void singleConversionShowsTheRadians_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("default angle") << "123.456789"
                                       << "2.160174089302";
        QTest::newRow("sixty minutes make a degree") << "30.6"
                                                     << "0.5410520681028";
        QTest::newRow("minutes as written") << "260.46"
                                            << "4.551236912376";
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("letters") << "abc"
                                 << "0";
        QTest::newRow("degree sign alone") << QString::fromUtf16(u"°") << "0";
        // Leading blanks are skipped and trailing letters ignored: 12.59 is 12°59′, about
        // 12.98333°, which gives 0.2266019148215.
        QTest::newRow("leading blanks, trailing letters") << "  12.59abc"
                                                          << "0.2266019148215";
        // 1e400 overflows a double to infinity, and infinity is shown in this form with its sign.
        QTest::newRow("too large") << "1e400"
                                   << "1.#INF";
        QTest::newRow("too large, negative") << "-1e400"
                                             << "-1.#INF";
        // Full-width digits and point give the same result as the default row.
        QTest::newRow("full-width digits and point")
            << QString::fromUtf16(u"１２３．４５６７８９") << "2.160174089302";
    }

    void singleConversionShowsTheRadians() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // A stale result is placed first, so rows that give "0" prove the box was overwritten and
        // not merely left alone.
        Control<QLineEdit>(u"编辑框2")->setText(QStringLiteral("old result"));
        Control<QLineEdit>(u"编辑框1")->setText(typed);
        QTest::mouseClick(Control<QPushButton>(u"按钮1_单算"), Qt::LeftButton);
        QCOMPARE(Control<QLineEdit>(u"编辑框2")->text(), shown);
        QCOMPARE(Control<QLineEdit>(u"编辑框1")->text(), typed);  // the input is left as typed
    }

    // Return and keypad Enter are tried on both the input box and the conversion button; the
    // result box stays as init left it, empty.
    void enterPressesNothing() {
        for (QWidget* control : {static_cast<QWidget*>(Control<QLineEdit>(u"编辑框1")),
                                 static_cast<QWidget*>(Control<QPushButton>(u"按钮1_单算"))}) {
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Return);
            QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
        }
        QCOMPARE(Control<QLineEdit>(u"编辑框2")->text(), QString());
        QVERIFY(window_->isVisible());
    }

    void escapeInEitherEditBoxClosesTheWindowAndEndsTheProgram_data() {
        QTest::addColumn<QString>("edit_box");
        QTest::newRow("input") << QStringLiteral("编辑框1");
        QTest::newRow("result") << QStringLiteral("编辑框2");
    }

    void escapeInEitherEditBoxClosesTheWindowAndEndsTheProgram() {
        QFETCH(QString, edit_box);
        // QPointer becomes null when the window is destroyed, which window_ alone could not show.
        QPointer<MainWindow> window = window_;
        auto* edit = window_->findChild<QLineEdit*>(edit_box);
        edit->setFocus();
        // A zero-delay timer sends Escape only once the event loop below is running, so that the
        // close can end the loop.
        QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Escape); });
        // Should the window stay, the loop is ended with a code of its own.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        // If Escape had not ended the loop, the guard's 99 would show here instead of 0.
        QCOMPARE(RunEventLoop(), 0);
        QTRY_VERIFY(window.isNull());  // closing destroys it
        // The window is already gone; clearing the pointer stops cleanup from deleting it a second
        // time.
        window_ = nullptr;
    }

    void aboutLabelOpensTheHelpPageBesideTheProgram() {
        QLabel* about = Control<QLabel>(u"标签3");
        QCOMPARE(about->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(about->frameShape(), QFrame::Panel);
        QCOMPARE(about->frameShadow(), QFrame::Sunken);
        QCOMPARE(about->lineWidth(), 1);
        QVERIFY(about->wordWrap());
        // Each line of the about text starts with exactly three blanks before its first character.
        for (const QString& line : about->text().split(QLatin1Char('\n'))) {
            QVERIFY(line.startsWith(QLatin1String("   ")) && line.at(3) != QLatin1Char(' '));
        }

        // The fake opener exits with 0, which counts as the page having opened.
        const FakeOpener opener(0);
        // The press lands inside the label at (20, 10).
        QTest::mousePress(about, Qt::RightButton, {}, QPoint(20, 10));
        QVERIFY(window_->findChildren<QProcess*>().isEmpty());  // the right button opens nothing
        // A left press opens the page even with Control held.
        QTest::mousePress(about, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 10));
        // The program's folder holds a space and a GBK name: the address
        // carries its bytes percent-encoded.
        QTRY_COMPARE(opener.Address(), QByteArray("file:///velmora%20program/%BD%C7/help.html"));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);  // nothing to tell
    }

    // When no program opens the page (xdg-open is missing, or finds no
    // browser), a message box says where the page is.
    void aboutLabelTellsWhereThePageIsWhenNothingOpensIt_data() {
        // 3 makes the script fail as if it found no browser, and no value leaves PATH with no
        // xdg-open at all.
        QTest::addColumn<std::optional<int>>("exit_status");
        QTest::newRow("no program for the page") << std::optional<int>(3);
        QTest::newRow("no xdg-open") << std::optional<int>();
    }

    void aboutLabelTellsWhereThePageIsWhenNothingOpensIt() {
        QFETCH(std::optional<int>, exit_status);
        const FakeOpener opener(exit_status);
        testing::SeenMessage seen;
        // The answer closes any message box that appears and records its icon, caption and text in
        // seen.
        const testing::ModalAnswer answer(testing::AcknowledgeMessage(seen));
        QTest::mousePress(Control<QLabel>(u"标签3"), Qt::LeftButton, {}, QPoint(20, 10));
        QTRY_VERIFY(seen.seen);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.caption, QString::fromUtf16(u"失败"));
        // The folder is shown decoded from GBK, so the bytes BD C7 appear as 角.
        QCOMPARE(seen.text, QString::fromUtf16(u"无法打开说明页，请用浏览器打开此文件：\n"
                                               u"/velmora program/角/help.html"));
    }

    void helpPageIsShippedBesideTheProgram() {
        // The build directory comes from a macro set when the test is compiled.
        QFile page(QStringLiteral(VELMORA_PROGRAM_BUILD_DIR "/help.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        // The page must show the default input format and name the results file.
        QVERIFY(html.contains(QStringLiteral("123.456789")));
        QVERIFY(html.contains(QString::fromUtf16(u"Velmora结果.txt")));
    }

  private:
    // A control of the window by the name it bears in the form.
    template <class Kind>
    Kind* Control(const char16_t* name) const {
        return testing::Find<Kind>(window_, name);
    }

    // Where the window runs from, with a space and a GBK name (角); nothing
    // is written there.
    const std::string kProgramDirectory = "/velmora program/\xBD\xC7";
    // window_ is owned by the test: init creates it, cleanup deletes it, and the Escape test sets
    // it to nullptr once closing has destroyed it.
    MainWindow* window_ = nullptr;
};

}  // namespace velmora

// QTEST_MAIN creates the QApplication and runs every private slot, calling init and cleanup around
// each one.
QTEST_MAIN(velmora::MainWindowTest)
#include "main_window_test.moc"
