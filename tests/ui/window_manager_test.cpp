// The windows on a real X11 desktop with a window manager, at scale factor 2
// on a 1280 x 800 screen (see CMakeLists.txt): what only a window system with
// frames, a taskbar and a clipboard shared with other programs shows.
#include <xcb/xcb.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "support/window_driver.h"
#include "ui/main_window.h"
#include "ui/report_list.h"
#include "ui/results_window.h"

namespace velmora {

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The atoms of the window's _NET_WM_STATE, as the window manager reads them.
std::vector<xcb_atom_t> WindowStates(const QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return {};
    }
    xcb_connection_t* connection = x11->connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                         Atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    std::vector<xcb_atom_t> states;
    if (reply != nullptr && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        states.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return states;
}

// A text property of the window as the window manager reads it; nothing
// when the window has no such property.
std::optional<QByteArray> TextProperty(const QWidget& window, const char* name) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return std::nullopt;
    }
    xcb_connection_t* connection = x11->connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                         Atom(connection, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    std::optional<QByteArray> value;
    if (reply != nullptr && reply->type != XCB_ATOM_NONE) {
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return value;
}

bool HasState(const QWidget& window, const char* state) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const std::vector<xcb_atom_t> states = WindowStates(window);
    return x11 != nullptr &&
           std::find(states.begin(), states.end(), Atom(x11->connection(), state)) != states.end();
}

}  // namespace

class WindowManagerTest : public QObject, private testing::BatchWindowFixture {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
    }
    void init() { QVERIFY(Open()); }
    void cleanup() { Close(); }

    // The window manager's frame is as many screen pixels at scale 2 as at
    // scale 1; the client area keeps the size the controls were laid out
    // for, so no empty band opens below them.
    void mainWindowKeepsItsLayoutAtScaleTwo() {
        const QWindow* handle = main_->windowHandle();
        QVERIFY(handle != nullptr);
        QTRY_VERIFY(handle->frameMargins().top() > 0);      // the frame has arrived
        const QMargins frame = handle->frameMargins() * 2;  // in screen pixels
        QTRY_COMPARE(main_->height() + frame.top() + frame.bottom(),
                     MainWindow::kOuterSize.height());
        QCOMPARE(main_->width() + frame.left() + frame.right(), MainWindow::kOuterSize.width());
    }

    // An owned window has no taskbar button of its own; the main window has.
    void resultsWindowHasNoTaskbarButton() {
        QVERIFY(RunBatch());
        QVERIFY(Results() != nullptr);
        QTRY_VERIFY(HasState(*Results(), "_NET_WM_STATE_SKIP_TASKBAR"));
        QVERIFY(!HasState(*main_, "_NET_WM_STATE_SKIP_TASKBAR"));
    }

    // The results window's caption is empty: the title bar shows nothing,
    // not the program's name that the toolkit puts into an empty caption.
    void resultsWindowShowsAnEmptyCaption() {
        QVERIFY(RunBatch());
        QVERIFY(Results() != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(Results()));
        QCOMPARE(TextProperty(*Results(), "_NET_WM_NAME"), std::optional<QByteArray>(""));
        QCOMPARE(TextProperty(*Results(), "WM_NAME"), std::optional<QByteArray>(""));
        QCOMPARE(TextProperty(*main_, "_NET_WM_NAME"), std::optional<QByteArray>("Velmora"));
    }

    // Rows copied in the window are read by another program as UTF-8 text
    // with LF line ends.
    void copiedRowsReachOtherPrograms() {
        const QString path = folder_->filePath(QStringLiteral("angles.txt"));
        QVERIFY(testing::WriteBytes(path,
                                    "123.456789\r\n\xa1\xa1"
                                    "1\r\n"));
        QVERIFY(AnswerBatchDialog(testing::ChooseFileInDialog(path)));
        ReportList* list = testing::Find<ReportList>(Results(), u"超级列表框1");
        QVERIFY(list != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(Results()));
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);

        // The window answers xclip from its event loop, which QTRY keeps
        // running while xclip waits.
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
        QVERIFY(xclip.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(xclip.state(), QProcess::NotRunning, 10000);
        QCOMPARE(xclip.exitCode(), 0);
        QCOMPARE(xclip.readAllStandardOutput(), QByteArray("123.456789------2.160174089302\n"
                                                           "\xe3\x80\x80"
                                                           "1------0.01745329251944\n"));
    }

    // At scale 2 the file dialog's natural size is taller than this screen;
    // it is fitted into it, frame included, so its buttons can be reached.
    void fileDialogFitsOnTheScreen() {
        QRect dialog_frame;
        QRect available;
        bool exposed = false;
        QVERIFY(AnswerBatchDialog([&](QWidget* modal) {
            exposed = QTest::qWaitForWindowExposed(modal);
            QTest::qWait(200);  // the window manager places it
            dialog_frame = modal->frameGeometry();
            available = modal->screen()->availableGeometry();
            static_cast<QDialog*>(modal)->reject();
        }));
        QVERIFY(exposed);
        QVERIFY2(available.contains(dialog_frame),
                 qPrintable(QStringLiteral("dialog %1x%2 at %3,%4 on %5x%6")
                                .arg(dialog_frame.width())
                                .arg(dialog_frame.height())
                                .arg(dialog_frame.x())
                                .arg(dialog_frame.y())
                                .arg(available.width())
                                .arg(available.height())));
    }

  private:
    [[nodiscard]] bool RunBatch() {
        const QString path = folder_->filePath(QStringLiteral("angles.txt"));
        return testing::WriteBytes(path, "1\r\n") &&
               AnswerBatchDialog(testing::ChooseFileInDialog(path));
    }
};

}  // namespace velmora

QTEST_MAIN(velmora::WindowManagerTest)
#include "window_manager_test.moc"
