/*
 * Drives the main window and its modal dialogs from Qt tests. A ModalAnswer polls every 5 ms for
 * the active modal widget and hands it once to an answer function, such as those made by
 * ChooseFileInDialog, CancelFileDialog and AcknowledgeMessage. The click that opens a dialog
 * returns only after that dialog has closed, so the ModalAnswer must exist before the click.
 * BatchWindowFixture owns a temporary folder and the main window: Open or
 * OpenWithoutProgramDirectory comes first, the click helpers and lookups work on the window it
 * shows, and Close removes both.
 */
#include "support/window_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "rows/report_model.h"
#include "ui/main_window.h"
#include "ui/report_list.h"
#include "ui/results_window.h"
#include "ui/toolkit.h"

namespace velmora::testing {

ModalAnswer::ModalAnswer(std::function<void(QWidget*)> answer)
    : answer_(std::move(answer)), timer_(new QTimer) {
    // The timer has no parent, so only the destructor frees it.
    timer_->setInterval(5);
    QObject::connect(timer_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        // A long batch's progress window is no answer to wait for.
        if (modal == nullptr || answered_ ||
            modal->objectName() == QLatin1String("BatchProgress")) {
            return;
        }
        // Stopped and marked before the answer runs, so the answer is given at most once even if
        // the timer comes due again.
        timer_->stop();
        answered_ = true;
        answer_(modal);
    });
    timer_->start();
}

// Deleting the timer stops it, so the lambda that captures this cannot run once the object is
// gone.
ModalAnswer::~ModalAnswer() {
    delete timer_;
}

std::function<void(QWidget*)> ChooseFileInDialog(const QString& path) {
    // Captures path by value, so the returned function does not depend on the caller's string.
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) {
            modal->close();  // not the dialog expected: the test sees no rows
            return;
        }
        // selectFile drops the file list's selection, which the dialog restores
        // from the last time and would prefer to the typed name.
        dialog->selectFile(path);
        // Puts the path into the dialog's file-name field, which accept() then reads.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        // QFileDialog hides accept(); through QDialog it still checks the file.
        static_cast<QDialog*>(dialog)->accept();
    };
}

std::function<void(QWidget*)> CancelFileDialog() {
    return [](QWidget* modal) {
        // A modal widget that is no QDialog is left open, though the ModalAnswer still counts as
        // answered.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    };
}

std::function<void(QWidget*)> AcknowledgeMessage(SeenMessage& seen) {
    // Holds seen by reference, so seen must outlive the ModalAnswer that runs this, as it does in
    // Save.
    return [&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            modal->close();
            return;
        }
        // Every field is read before OK is clicked, while the box still shows them; wait_cursor is
        // true for any override cursor.
        seen.seen = true;
        seen.icon = box->icon();
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.buttons = box->standardButtons();
        seen.application_modal = box->windowModality() == Qt::ApplicationModal;
        seen.wait_cursor = QApplication::overrideCursor() != nullptr;
        box->button(QMessageBox::Ok)->click();
    };
}

// WriteOnly creates the file or truncates an existing one; the result is true only when every byte
// was written.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file and an empty one both give an empty array.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

// Keeps the view's length, so embedded NUL bytes are copied too.
QByteArray Bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Takes the first two columns of each stored row, in row order.
Rows RowsOf(const ReportModel& rows) {
    Rows cells;
    for (int row = 0; row < rows.StoredRowCount(); ++row) {
        cells.append({Bytes(rows.CellText(row, 0)), Bytes(rows.CellText(row, 1))});
    }
    return cells;
}

Rows RowsOf(const ResultsWindow* window) {
    return window == nullptr ? Rows() : RowsOf(window->Rows());
}

bool BatchWindowFixture::Open(const QString& program_directory) {
    // emplace destroys any earlier temporary folder and makes a fresh one.
    if (!folder_.emplace().isValid()) {
        return false;
    }
    program_directory_ = program_directory.isEmpty() ? folder_->filePath(QStringLiteral("program"))
                                                     : program_directory;
    // mkpath also makes missing parents and succeeds when the folder already exists.
    if (!QDir().mkpath(program_directory_)) {
        return false;
    }
    // The window gets the path in the file system's 8-bit encoding.
    return ShowMainWindow(QFile::encodeName(program_directory_).toStdString());
}

bool BatchWindowFixture::OpenWithoutProgramDirectory() {
    program_directory_.clear();
    return folder_.emplace().isValid() && ShowMainWindow(std::nullopt);
}

bool BatchWindowFixture::ShowMainWindow(std::optional<std::string> program_directory) {
    main_ = new MainWindow(nullptr, std::move(program_directory));
    main_->show();
    // False when the window does not become active within QTest's default wait.
    return QTest::qWaitForWindowActive(main_);
}

QString BatchWindowFixture::ResultsFilePath() const {
    return program_directory_ + QLatin1Char('/') + kResultsFile;
}

bool BatchWindowFixture::BlockProgramDirectory() {
    // Renames first so the name is free for the regular file; if the write fails, the folder stays
    // under its .away name.
    return QDir().rename(program_directory_, program_directory_ + QStringLiteral(".away")) &&
           WriteBytes(program_directory_, "not a folder");
}

bool BatchWindowFixture::UnblockProgramDirectory() {
    // Reverses BlockProgramDirectory step by step, and needs it to have succeeded.
    return QFile::remove(program_directory_) &&
           QDir().rename(program_directory_ + QStringLiteral(".away"), program_directory_);
}

void BatchWindowFixture::Close() {
    // The window goes before the folder it runs from is removed; a second Close does nothing more.
    delete main_;
    main_ = nullptr;
    folder_.reset();
}

bool BatchWindowFixture::AnswerBatchDialog(const std::function<void(QWidget*)>& answer) {
    auto* batch = Find<QPushButton>(main_, u"按钮2");
    if (batch == nullptr) {
        return false;
    }
    // Made before the click, because the click returns only after the dialog it opens has closed.
    const ModalAnswer dialog(answer);
    QTest::mouseClick(batch, Qt::LeftButton);
    return dialog.Answered();
}

SeenMessage BatchWindowFixture::Save() {
    SeenMessage seen;
    auto* save = Find<QPushButton>(Results(), u"按钮1");
    if (save != nullptr) {
        // Scoped inside the if, so its timer is gone before seen is returned.
        const ModalAnswer answer(AcknowledgeMessage(seen));
        QTest::mouseClick(save, Qt::LeftButton);
    }
    return seen;
}

ResultsWindow* BatchWindowFixture::Results() const {
    // findChild searches every descendant of the main window and returns the first ResultsWindow.
    return main_ == nullptr ? nullptr : main_->findChild<ResultsWindow*>();
}

ReportList* BatchWindowFixture::List() const {
    return Find<ReportList>(Results(), u"超级列表框1");
}

ReportModel* BatchWindowFixture::ListRows() const {
    ResultsWindow* results = Results();
    return results == nullptr ? nullptr : &results->Rows();
}

}  // namespace velmora::testing
