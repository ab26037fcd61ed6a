// A batch's long steps on another thread, while the windows stay painted:
// what the user does with the program's windows meanwhile is dropped, as a
// modal window would, so a batch still runs to its end before anything else
// happens; after about half a second a progress window says what is being
// done and offers to cancel.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmora {

// The progress window: what is being done, a bar, and 取消. Closing it or
// Esc cancels too. Its objectName is "BatchProgress".
class BatchProgressWindow : public QDialog {
    Q_OBJECT

  public:
    explicit BatchProgressWindow(QWidget* owner);

    // Reading the file: the bar only shows that something happens.
    void ShowReading();
    // Converting: done lines of total.
    void ShowLines(std::size_t done, std::size_t total);
    void ShowCancelling();

    void reject() override;  // Esc and the close box: cancels, stays open

  signals:
    void CancelRequested();

  private:
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

class BatchProgress : public QObject {
    Q_OBJECT

  public:
    // How long a batch runs before the progress window shows.
    static constexpr std::chrono::milliseconds kShowAfter{500};

    // Holds off the user's input to every window but the progress window and
    // shows the wait cursor until the progress window shows, from now until
    // it goes. owner: the window the progress window belongs to.
    explicit BatchProgress(QWidget& owner);
    ~BatchProgress() override;
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    // Runs work on a thread of its own and returns once it has returned,
    // while this thread's event loop goes on. work must not throw. Where no
    // thread can be had, work runs here and the windows wait.
    void Run(const std::function<void()>& work);
    // From now on the progress counts lines: done() of total, read on this
    // thread; cancel is called here when the user cancels.
    void CountLines(std::size_t total, std::function<std::size_t()> done,
                    std::function<void()> cancel);
    // Whether the user has asked to cancel.
    bool Cancelled() const { return cancelled_; }
    // Shows the progress window now, above every window of the program (for
    // a window that came up meanwhile).
    void KeepOnTop();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowWindow();
    void Update();
    void Cancel();
    void RestoreCursor();

    QWidget& owner_;
    QTimer show_timer_;
    QTimer update_timer_;
    QPointer<BatchProgressWindow> window_;
    bool wait_cursor_ = true;
    bool cancelled_ = false;
    std::size_t total_ = 0;
    std::function<std::size_t()> done_;
    std::function<void()> cancel_;
};

}  // namespace velmora
