#include "ui/toolkit.h"

#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <cstdint>

#include "rows/gbk.h"
#include "ui/file_names.h"

#ifdef VELMORA_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace velmora {

#ifdef VELMORA_HAVE_XCB
namespace {

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The X11 connection, or null on another window system, where an owned
// window has no taskbar button and an empty caption stays empty, or none at
// all (the headless platform answers the X11 interface too).
xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr && QGuiApplication::platformName() == "xcb" ? x11->connection() : nullptr;
}

}  // namespace
#endif

void UnloadWindow(QWidget& window) {
    window.deleteLater();
}

void ShowMessage(QWidget* parent, std::string_view text, MessageIcon icon,
                 std::string_view caption) {
    QMessageBox::Icon box_icon = QMessageBox::NoIcon;
    if (icon == MessageIcon::kWarning) {
        box_icon = QMessageBox::Warning;
    } else if (icon == MessageIcon::kInformation) {
        box_icon = QMessageBox::Information;
    }
    QMessageBox box(box_icon, FixedText(caption), FixedText(text), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

namespace {

// xdg-open, watched for its outcome while the window that asked lives. Gone
// with that window (the program ends), it is stopped without a word: the
// browser it may have started is a process of its own and stays.
class AddressOpener : public QProcess {
  public:
    using QProcess::QProcess;
    ~AddressOpener() override { disconnect(); }
};

}  // namespace

void OpenWebAddress(QObject& context, const QByteArray& address, std::function<void()> failed) {
    // The toolkit's own call starts xdg-open and forgets it, so a desktop
    // without a browser opens nothing and says nothing. Its exit status
    // tells: 0 when a program took the address.
    auto* opener = new AddressOpener(&context);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({QString::fromLatin1(address)});
    // The browser it may start inherits the streams: it must not write into
    // a pipe that goes with this program.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             opener->deleteLater();
                             failed();
                         }
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status != QProcess::NormalExit || code != 0) {
                             failed();
                         }
                     });
    opener->start();
}

std::string GetEditText(const QLineEdit& edit) {
    return UnicodeToGbk(edit.text());
}

void SetEditText(QLineEdit& edit, std::string_view text) {
    edit.setText(GbkToUnicode(text));
}

bool LoadChineseToolkitTexts() {
    // Qt's own catalogue for its widgets and dialogs, as the system ships it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const bool loaded =
        translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

int RunEventLoop() {
    return QApplication::exec();
}

void PrepareFixedWindow(QWidget& window, std::string_view caption) {
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.setWindowTitle(FixedText(caption));
    QPalette face = window.palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    window.setPalette(face);
    window.setAutoFillBackground(true);
}

QPushButton* MakeButton(QWidget* parent, const char* name, QRect place, std::string_view text) {
    auto* button = new QPushButton(FixedText(text), parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(place);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

bool CloseOnEscape(QWidget& window, const QKeyEvent& key) {
    if (key.key() != Qt::Key_Escape || key.modifiers() != Qt::NoModifier) {
        return false;
    }
    window.close();
    return true;
}

namespace {

// The window manager draws its frame in the screen's own pixels, the same at
// every scale factor, while the controls are laid out in pixels that grow
// with the scale. Taking the frame off the outer size in screen pixels keeps
// the client area at the size the layout was made for, at any scale; taken
// in layout pixels, the frame would shrink with the scale and leave an empty
// band below the controls (about 20 px at scale 1.5, 40 px at 2).
QMargins FrameInLayoutPixels(const QWindow& handle) {
    return (QMarginsF(handle.frameMargins()) * handle.devicePixelRatio()).toMargins();
}

// Re-fits the client area whenever the window may have learnt its frame:
// on X11 the window manager adds the frame after the window is shown.
class OuterSizeKeeper : public QObject {
  public:
    OuterSizeKeeper(QWidget& window, QSize outer)
        : QObject(&window), window_(window), outer_(outer) {
        window.installEventFilter(this);
        Fit();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_) {
            switch (event->type()) {
                case QEvent::Show:
                case QEvent::Move:
                case QEvent::Resize:
                case QEvent::WindowActivate:
                    Fit();
                    break;
                default:
                    break;
            }
        }
        return false;
    }

  private:
    void Fit() {
        QMargins frame;
        if (const QWindow* handle = window_.windowHandle()) {
            frame = FrameInLayoutPixels(*handle);
        }
        const QSize client = outer_.shrunkBy(frame);
        if (window_.minimumSize() != client || window_.maximumSize() != client) {
            window_.setFixedSize(client);
        }
    }

    QWidget& window_;
    QSize outer_;
};

}  // namespace

void KeepOuterSize(QWidget& window, QSize outer) {
    new OuterSizeKeeper(window, outer);
}

void LeaveOutOfTaskbar(QWidget& window) {
#ifdef VELMORA_HAVE_XCB
    // Qt has no call for it; on X11 the window manager reads the hint from
    // the window's _NET_WM_STATE, which Qt completes, keeping this atom, when
    // it maps the window.
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) {
        return;
    }
    const xcb_atom_t state = InternAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip_taskbar = InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip_taskbar == XCB_ATOM_NONE) {
        return;
    }
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window.winId()),
                        state, XCB_ATOM_ATOM, 32, 1, &skip_taskbar);
    xcb_flush(connection);
#else
    (void)window;
#endif
}

namespace {

// Takes drags that carry local files, on the window and on its edit boxes,
// which would otherwise take a file's name as text.
class FileDropTarget : public QObject {
  public:
    FileDropTarget(QWidget& window, std::function<void(std::vector<std::string>)> open)
        : QObject(&window), open_(std::move(open)) {
        window.setAcceptDrops(true);
        window.installEventFilter(this);
        for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
            edit->installEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter: {
                // Every widget a drag reaches hears of it here first; the
                // moves that follow carry the same data.
                auto* drag = static_cast<QDragEnterEvent*>(event);
                carries_files_ =
                    drag->mimeData() != nullptr && !DroppedFiles(*drag->mimeData()).empty();
                return AcceptIfFiles(*drag);
            }
            case QEvent::DragMove:
                return AcceptIfFiles(*static_cast<QDragMoveEvent*>(event));
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                std::vector<std::string> files = drop->mimeData() != nullptr
                                                     ? DroppedFiles(*drop->mimeData())
                                                     : std::vector<std::string>();
                if (files.empty()) {
                    return false;
                }
                drop->acceptProposedAction();
                // The batch runs once the drop is over: the program that the
                // files come from waits for its end.
                QTimer::singleShot(0, this, [this, files = std::move(files)] { open_(files); });
                return true;
            }
            default:
                return false;
        }
    }

  private:
    bool AcceptIfFiles(QDragMoveEvent& drag) const {
        if (carries_files_) {
            drag.acceptProposedAction();
        }
        return carries_files_;
    }

    std::function<void(std::vector<std::string>)> open_;
    bool carries_files_ = false;  // whether the drag under way brings local files
};

}  // namespace

void AcceptFileDrops(QWidget& window, std::function<void(std::vector<std::string>)> open) {
    new FileDropTarget(window, std::move(open));
}

void KeepCaptionEmpty(QWidget& window) {
#ifdef VELMORA_HAVE_XCB
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || !window.windowTitle().isEmpty()) {
        return;
    }
    // Both names the window manager may read, empty: the toolkit wrote the
    // program's name into them when it made the window, and writes them
    // again only when the caption changes.
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                        InternAtom(connection, "_NET_WM_NAME"),
                        InternAtom(connection, "UTF8_STRING"), 8, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        0, nullptr);
    xcb_flush(connection);
#else
    (void)window;
#endif
}

void CentreOnScreen(QWidget& window, QSize outer) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    // Integer halves, as the frame's top left is a whole pixel.
    const int left = area.left() + (area.width() - outer.width()) / 2;
    const int top = area.top() + (area.height() - outer.height()) / 2;
    window.move(left, top);  // moves the frame, not the client area
}

WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

}  // namespace velmora
