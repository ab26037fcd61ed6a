#include "ui/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <cerrno>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "convert/batch_text.h"
#include "io/files.h"
#include "rows/batch_rows.h"
#include "rows/gbk.h"
#include "ui/batch_progress.h"
#include "ui/file_dialog.h"
#include "ui/file_names.h"
#include "ui/program_icon.h"
#include "ui/report_list.h"
#include "ui/results_window.h"
#include "ui/texts.h"
#include "ui/toolkit.h"

namespace velmora {

namespace {

// A fixed frame with a title bar and a close box, and no minimise or
// maximise button.
constexpr Qt::WindowFlags kFixedFrame = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

QLabel* MakeLabel(QWidget* parent, const char* name, QRect place, std::string_view text,
                  bool word_wrap) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(place);
    // Plain text: an ampersand or an angle bracket is shown as it stands.
    label->setTextFormat(Qt::PlainText);
    label->setText(FixedText(text));
    label->setWordWrap(word_wrap);
    label->setAlignment(word_wrap ? Qt::AlignLeft | Qt::AlignTop
                                  : Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit* MakeEditBox(QWidget* parent, const char* name, QRect place, std::string_view text) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setGeometry(place);
    edit->setMaxLength(std::numeric_limits<int>::max());  // no length limit
    SetEditText(*edit, text);
    edit->setCursorPosition(0);
    return edit;
}

// A batch file as its reading thread leaves it.
struct FileOfLines {
    std::string block;  // the file's bytes, which the lines point into
    std::string error;  // why it could not be read; empty when it was
    std::optional<BatchOfLines> lines;
};

// Reads the file and measures its lines, into file.
void ReadFileOfLines(const std::string& file_name, const LineConversion& conversion,
                     const BatchWork& work, FileOfLines& file) {
    try {
        file.block = ReadWholeFile(file_name, file.error);
        if (file.error.empty()) {
            file.lines.emplace(BatchTextOfFile(file.block), conversion, work);
        }
    } catch (const std::bad_alloc&) {
        file.error = SystemErrorText(ENOMEM);
    }
}

}  // namespace

MainWindow::MainWindow(QWidget* owner, std::optional<std::string> program_directory)
    : QWidget(owner, kFixedFrame), program_directory_(std::move(program_directory)) {
    setObjectName(QStringLiteral("MainWindow"));
    PrepareFixedWindow(*this, texts::kMainCaption);
    setWindowIcon(ProgramIcon());

    CreateControls();
    setTabOrder(编辑框1, 按钮1_单算);
    setTabOrder(按钮1_单算, 按钮2);
    setTabOrder(按钮2, 编辑框2);
    编辑框1->setFocus();

    KeepOuterSize(*this, kOuterSize);
    CentreOnScreen(*this, kOuterSize);

    connect(按钮1_单算, &QPushButton::clicked, this, [this] { ConvertOneAngle(); });
    connect(按钮2, &QPushButton::clicked, this, [this] { ConvertFileOfAngles(); });
    标签3->installEventFilter(this);
    AcceptFileDrops(*this, [this](const std::vector<std::string>& files) { ConvertFiles(files); });
}

// Created from the bottom of the form's list up, so that the first control
// of the list lies on top.
void MainWindow::CreateControls() {
    编辑框1 = MakeEditBox(this, "编辑框1", QRect(78, 10, 112, 20), texts::kDefaultAngle);
    按钮1_单算 = MakeButton(this, "按钮1_单算", QRect(48, 88, 104, 32), texts::kConvertButton);
    按钮2 = MakeButton(this, "按钮2", QRect(224, 88, 104, 32), texts::kBatchButton);
    编辑框2 = MakeEditBox(this, "编辑框2", QRect(78, 48, 112, 20), "");
    标签1 = MakeLabel(this, "标签1", QRect(8, 8, 64, 32), texts::kAngleLabel, false);
    标签2 = MakeLabel(this, "标签2", QRect(216, 8, 152, 32), texts::kExampleLabel, true);
    标签4 = MakeLabel(this, "标签4", QRect(8, 40, 64, 32), texts::kRadiansLabel, false);
    标签3 = MakeLabel(this, "标签3", QRect(0, 136, 400, 32), texts::kAboutText, true);
    标签3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    标签3->setLineWidth(1);
    标签3->setCursor(Qt::PointingHandCursor);

    通用对话框1 = new QFileDialog(this);
    通用对话框1->setObjectName(QStringLiteral("通用对话框1"));
    // Qt's own dialog behaves the same on every desktop; the chosen file and
    // its folder must exist.
    通用对话框1->setOption(QFileDialog::DontUseNativeDialog);
    通用对话框1->setFileMode(QFileDialog::ExistingFile);
    通用对话框1->setAcceptMode(QFileDialog::AcceptOpen);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Esc closes the window and so ends the program.
    if (!CloseOnEscape(*this, *event)) {
        QWidget::keyPressEvent(event);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == 标签3 && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        OpenProgramPage();
    }
    return QWidget::eventFilter(watched, event);  // the press goes on as usual
}

void MainWindow::ConvertOneAngle() {
    // The whole text, untrimmed: reading skips leading white space itself and
    // ignores whatever follows the number.
    LineConversion as_typed = conversion_;
    as_typed.source = ValueSource::kWholeText;
    SetEditText(*编辑框2, ValueText(GetEditText(*编辑框1), as_typed));
}

void MainWindow::ConvertFileOfAngles() {
    // Like the system's own open dialogs, it starts where the user last took
    // a file from.
    通用对话框1->setDirectory(FileDialogStartFolder(FallbackFolder()));
    // Cancelling the dialog ends the command: the file chosen last is not
    // converted again and no window opens.
    if (!ChooseFile(*通用对话框1)) {
        return;
    }
    ConvertFiles({ChosenFileName(*通用对话框1)});
}

void MainWindow::ConvertFiles(const std::vector<std::string>& file_names) {
    waiting_files_.insert(waiting_files_.end(), file_names.begin(), file_names.end());
    // A batch shows its progress in an event loop of its own, in which files
    // dropped or named before it began may arrive: they wait their turn.
    if (converting_) {
        return;
    }
    converting_ = true;
    while (!waiting_files_.empty()) {
        const std::string file_name = std::move(waiting_files_.front());
        waiting_files_.pop_front();
        ConvertFile(file_name);
    }
    converting_ = false;
}

void MainWindow::ConvertFile(const std::string& file_name) {
    const BatchOutcome outcome = ListFile(file_name);
    if (outcome != BatchOutcome::kUnreadable) {
        RememberFolderOf(file_name);  // where the next dialog starts
    }
    switch (outcome) {
        case BatchOutcome::kUnreadable: {
            // Never an empty list for a file that could not be read: saved,
            // it would replace good results with nothing.
            const std::string message = std::string(texts::kReadFailedMessage) + "\n" +
                                        ShownFileName(file_name).toStdString();
            ShowMessage(this, message, MessageIcon::kWarning, texts::kReadFailedCaption);
            break;
        }
        case BatchOutcome::kOutOfMemory:
            // Worth telling, since the same file may well list once other
            // programs have let go of their memory. The rows already listed
            // stay as they were.
            ShowMessage(this, texts::kBatchOutOfMemoryMessage, MessageIcon::kWarning,
                        texts::kBatchFailedCaption);
            break;
        case BatchOutcome::kListed:
        case BatchOutcome::kCancelled:
        case BatchOutcome::kNoWindow:
            break;
    }
}

// Reads the file and converts its lines into the results window on threads
// of their own, while the windows stay painted; all or nothing: a batch
// that fails or is cancelled leaves the rows as they were, and closes the
// results window again if it opened it.
MainWindow::BatchOutcome MainWindow::ListFile(const std::string& file_name) {
    BatchProgress progress(*this);
    FileOfLines file;
    progress.Run([&] { ReadFileOfLines(file_name, conversion_, batch_work_, file); });
    if (file.error == SystemErrorText(ENOMEM)) {
        return BatchOutcome::kOutOfMemory;
    }
    if (!file.error.empty()) {
        return BatchOutcome::kUnreadable;
    }
    if (progress.Cancelled()) {
        return BatchOutcome::kCancelled;
    }
    // The results window belongs to this one; while this one is hidden
    // there is nowhere to show rows.
    const bool opens_window = results_window_.isNull();
    if (!LoadWindow(results_window_, this, program_directory_, conversion_)) {
        return BatchOutcome::kNoWindow;
    }
    if (opens_window) {
        AcceptFileDrops(*results_window_,
                        [this](const std::vector<std::string>& files) { ConvertFiles(files); });
    }
    progress.KeepOnTop();
    const BatchOutcome outcome = ListLines(progress, *file.lines);
    if (outcome != BatchOutcome::kListed) {
        CloseResultsWindow(opens_window);
    }
    return outcome;
}

// Converts the lines into the results window's rows on threads of their
// own, counting them in the progress window.
MainWindow::BatchOutcome MainWindow::ListLines(BatchProgress& progress, BatchOfLines& lines) {
    try {
        lines.Open(results_window_->Rows());
    } catch (const std::bad_alloc&) {
        return BatchOutcome::kOutOfMemory;
    } catch (const std::length_error&) {
        return BatchOutcome::kOutOfMemory;  // more rows than a list can count
    }
    progress.CountLines(
        lines.Lines(), [&lines] { return lines.LinesWritten(); }, [&lines] { lines.Cancel(); });
    bool written = false;
    bool out_of_memory = false;
    progress.Run([&] {
        try {
            written = lines.Write();
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
        }
    });
    if (written) {
        lines.Close();
        return BatchOutcome::kListed;
    }
    lines.Abandon();
    return out_of_memory ? BatchOutcome::kOutOfMemory : BatchOutcome::kCancelled;
}

// Closes the results window when the failed batch opened it: the program is
// then as it was before the batch.
void MainWindow::CloseResultsWindow(bool opened_by_batch) {
    if (!opened_by_batch || results_window_.isNull()) {
        return;
    }
    results_window_->hide();
    UnloadWindow(*results_window_);
    results_window_ = nullptr;  // the next batch opens a new one at once
}

QString MainWindow::FallbackFolder() const {
    if (!program_directory_) {
        return QDir::homePath();
    }
    return QFile::decodeName(
        QByteArray::fromStdString(program_directory_->empty() ? "/" : *program_directory_));
}

void MainWindow::OpenProgramPage() {
    if (!program_directory_) {
        return;  // a help.html found anywhere else would not be ours
    }
    const std::string page = *program_directory_ + "/" + kHelpPageName;
    // Percent-encoded, the address carries the path's bytes whatever they
    // are.
    const QByteArray address = "file://" + QByteArray::fromStdString(page).toPercentEncoding("/");
    OpenWebAddress(*this, address, [this, page] {
        const std::string message =
            std::string(texts::kHelpPageFailedMessage) + "\n" + ShownFileName(page).toStdString();
        ShowMessage(this, message, MessageIcon::kWarning, texts::kHelpPageFailedCaption);
    });
}

}  // namespace velmora
