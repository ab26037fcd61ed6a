#include "ui/batch_progress.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>
#include <system_error>
#include <thread>

#include "rows/gbk.h"
#include "ui/texts.h"

namespace velmora {
namespace {

// How often the progress window reads the lines done: often enough to
// move smoothly, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kUpdateEvery{100};

// A fixed frame with a title bar and a close box, like the program's other
// windows.
constexpr Qt::WindowFlags kProgressFrame =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// What the user does: pressing, typing, scrolling, dropping, closing. Moving
// the mouse and everything that paints go on.
bool IsUserInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::InputMethod:
            return true;
        case QEvent::Close:
            return event.spontaneous();  // the close box, not the program's own close()
        default:
            return false;
    }
}

// The bar counts in int; a list holds at most 2^31 - 1 rows, so do the lines.
int BarValue(std::size_t lines) {
    return static_cast<int>(std::min<std::size_t>(lines, std::numeric_limits<int>::max()));
}

}  // namespace

BatchProgressWindow::BatchProgressWindow(QWidget* owner) : QDialog(owner, kProgressFrame) {
    setObjectName(QStringLiteral("BatchProgress"));
    setWindowTitle(FixedText(texts::kProgressCaption));
    setWindowModality(Qt::ApplicationModal);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    bar_ = new QProgressBar(this);
    cancel_ = new QPushButton(FixedText(texts::kCancelButton), this);
    cancel_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    // Wide enough for ten million lines of ten million without resizing.
    setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 48);
    connect(cancel_, &QPushButton::clicked, this, &BatchProgressWindow::reject);
}

void BatchProgressWindow::ShowReading() {
    text_->setText(FixedText(texts::kProgressReading));
    bar_->setRange(0, 0);  // moves without a figure
}

void BatchProgressWindow::ShowLines(std::size_t done, std::size_t total) {
    const QLocale numbers(QLocale::Chinese, QLocale::China);  // 1,234,567
    text_->setText(FixedText(texts::kProgressConverting)
                       .arg(numbers.toString(static_cast<qulonglong>(done)),
                            numbers.toString(static_cast<qulonglong>(total))));
    bar_->setRange(0, BarValue(total));
    bar_->setValue(BarValue(done));
}

void BatchProgressWindow::ShowCancelling() {
    text_->setText(FixedText(texts::kProgressCancelling));
    cancel_->setEnabled(false);
}

void BatchProgressWindow::reject() {
    // Stays until the batch has stopped, which takes a moment.
    emit CancelRequested();
}

BatchProgress::BatchProgress(QWidget& owner) : owner_(owner) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    show_timer_.setSingleShot(true);
    connect(&show_timer_, &QTimer::timeout, this, &BatchProgress::ShowWindow);
    show_timer_.start(kShowAfter);
    connect(&update_timer_, &QTimer::timeout, this, &BatchProgress::Update);
}

BatchProgress::~BatchProgress() {
    RestoreCursor();
    delete window_;
}

void BatchProgress::Run(const std::function<void()>& work) {
    QEventLoop loop;
    std::thread worker;
    try {
        worker = std::thread([&work, &loop] {
            work();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    loop.exec();
    worker.join();
}

void BatchProgress::CountLines(std::size_t total, std::function<std::size_t()> done,
                               std::function<void()> cancel) {
    total_ = total;
    done_ = std::move(done);
    cancel_ = std::move(cancel);
    Update();
}

void BatchProgress::KeepOnTop() {
    if (window_ != nullptr) {
        window_->raise();
        window_->activateWindow();
    }
}

bool BatchProgress::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType() || !IsUserInput(*event)) {
        return false;
    }
    const auto* widget = static_cast<QWidget*>(watched);
    if (window_ != nullptr && (widget == window_ || window_->isAncestorOf(widget))) {
        return false;
    }
    // Dropped. An ignored close event leaves its window open.
    event->ignore();
    return true;
}

void BatchProgress::ShowWindow() {
    window_ = new BatchProgressWindow(&owner_);
    connect(window_, &BatchProgressWindow::CancelRequested, this, &BatchProgress::Cancel);
    Update();
    RestoreCursor();  // the window says the program is busy, and 取消 takes a click
    window_->show();
    KeepOnTop();
    update_timer_.start(kUpdateEvery);
}

void BatchProgress::Update() {
    if (window_ == nullptr) {
        return;
    }
    if (cancelled_) {
        window_->ShowCancelling();
    } else if (done_) {
        window_->ShowLines(done_(), total_);
    } else {
        window_->ShowReading();
    }
}

void BatchProgress::Cancel() {
    cancelled_ = true;
    if (cancel_) {
        cancel_();
    }
    Update();
}

void BatchProgress::RestoreCursor() {
    if (wait_cursor_) {
        QApplication::restoreOverrideCursor();
        wait_cursor_ = false;
    }
}

}  // namespace velmora
