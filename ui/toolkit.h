// The window services the command handlers are written against: a thin layer
// over Qt, so that each handler reads as its plain list of steps. What the
// user types and sees in an edit box is a GBK Text; captions, labels and
// messages are the program's fixed UTF-8 texts (ui/texts.h).
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/texts.h"

class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace velmora {

// Creates the window (owned by owner, when given, and made from the owner and
// the further arguments), shows and activates it, and returns true. A window
// that is already open is brought forward, keeps its contents and is not made
// twice. An owner that is not open: nothing happens, false.
template <class Window, class... Arguments>
bool LoadWindow(QPointer<Window>& window, QWidget* owner, const Arguments&... arguments) {
    if (owner != nullptr && !owner->isVisible()) {
        return false;
    }
    if (window.isNull()) {
        window = new Window(owner, arguments...);
        window->show();
    } else if (window->isMinimized()) {
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
    return true;
}

// Destroys the window once the running handler has returned, without asking.
void UnloadWindow(QWidget& window);

// The icon flags of a message box.
enum class MessageIcon { kNone = 0, kWarning = 48, kInformation = 64 };

// A message box with an OK button, modal to the whole program, centred on
// parent. Returns when the user has answered it.
void ShowMessage(QWidget* parent, std::string_view text, MessageIcon icon,
                 std::string_view caption = texts::kDefaultMessageCaption);

// Asks the desktop to open the address (xdg-open) and returns at once.
// When no program can open it (xdg-open is missing, or fails), failed is
// called later on this thread, unless context is gone by then.
void OpenWebAddress(QObject& context, const QByteArray& address, std::function<void()> failed);

// The whole text of an edit box, and replacing it whole.
std::string GetEditText(const QLineEdit& edit);
void SetEditText(QLineEdit& edit, std::string_view text);

// Makes the toolkit's own texts (the file dialog, the message boxes'
// buttons) Simplified Chinese like the rest of the program, whatever the
// system's language; false when the translations are not installed, and the
// toolkit then speaks English. Call once the application exists.
bool LoadChineseToolkitTexts();

// Runs the event loop until the last window is gone; returns the exit code.
int RunEventLoop();

// The common start of both windows: destroyed when closed (the next time it
// is loaded it is new and empty), the caption, and the face colour of the
// buttons behind the controls.
void PrepareFixedWindow(QWidget& window, std::string_view caption);

// A push button at place (in the parent's client area) that is never a
// default button: Enter presses nothing.
QPushButton* MakeButton(QWidget* parent, const char* name, QRect place, std::string_view text);

// Closes the window when the key is Esc without modifiers; true when it did.
// Enter and every other key are left to the window.
bool CloseOnEscape(QWidget& window, const QKeyEvent& key);

// Keeps the frame of a top-level window at outer size, whatever frame the
// window system draws: the client area is the outer size less the frame, and
// follows the frame when the window manager reports it late. Without a frame
// (offscreen) the client area takes the whole size.
void KeepOuterSize(QWidget& window, QSize outer);
// Asks the window system to give the window no taskbar button of its own,
// as an owned window has none. Call before the window is shown.
void LeaveOutOfTaskbar(QWidget& window);
// Lets files be dropped on the window, its controls included (an edit box
// still takes dropped text as before): open gets the names of the local
// files dropped, once the drop is over and the program is back in its event
// loop. Call once the window's controls exist.
void AcceptFileDrops(QWidget& window, std::function<void(std::vector<std::string>)> open);
// Places the window's frame of outer size in the middle of its screen.
void CentreOnScreen(QWidget& window, QSize outer);
// Makes the title bar of a window whose caption is empty show nothing: on
// X11 the toolkit puts the program's name into an empty caption. Call
// before the window is shown.
void KeepCaptionEmpty(QWidget& window);

// Shows the wait cursor over the whole program while it lives.
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace velmora
