// Drives the program's modal windows from a test: the file dialog and the
// message boxes run nested event loops inside the handler under test, so
// they are answered from a timer once they have appeared.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>

class QTimer;
class QWidget;

namespace velmora {
class MainWindow;
class ReportList;
class ReportModel;
class ResultsWindow;
}  // namespace velmora

namespace velmora::testing {

// Answers the next modal window that appears with answer, once; a batch's
// progress window is passed over.
class ModalAnswer {
  public:
    explicit ModalAnswer(std::function<void(QWidget*)> answer);
    ~ModalAnswer();
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    bool Answered() const { return answered_; }

  private:
    std::function<void(QWidget*)> answer_;
    QTimer* timer_;
    bool answered_ = false;
};

// What a message box showed before it was answered with OK.
struct SeenMessage {
    bool seen = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    bool application_modal = false;
    bool wait_cursor = false;  // the wait cursor still showing over the box
};

// Answers the file dialog by typing path and pressing Open.
std::function<void(QWidget*)> ChooseFileInDialog(const QString& path);
// Answers the file dialog with Cancel.
std::function<void(QWidget*)> CancelFileDialog();
// Records the message box into seen and presses OK.
std::function<void(QWidget*)> AcknowledgeMessage(SeenMessage& seen);

// Writes bytes to a new file; false when it cannot.
bool WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

// The name of the results file that a save writes in the program directory.
inline const QString kResultsFile = QString::fromUtf16(u"Velmora结果.txt");

// A control of a window by the name it bears in the form, or null.
template <class Control>
Control* Find(const QWidget* window, const char16_t* name) {
    return window == nullptr ? nullptr : window->findChild<Control*>(QString::fromUtf16(name));
}

// A list's rows, each as the bytes of its two cells; none for no list.
using Rows = QList<QPair<QByteArray, QByteArray>>;
Rows RowsOf(const ReportModel& rows);
Rows RowsOf(const ResultsWindow* window);

// What a test of the batch and its results starts from: an empty folder for
// its files and the main window, shown and active, running as if from the
// folder "program" in it (or from program_directory when given). The test
// class derives from it beside QObject, calls QVERIFY(Open()) from init() and
// Close() from cleanup().
class BatchWindowFixture {
  protected:
    // False when the folder or the window cannot be had.
    [[nodiscard]] bool Open(const QString& program_directory = {});
    // The same, as when the system cannot tell where the program is.
    [[nodiscard]] bool OpenWithoutProgramDirectory();
    void Close();

    // The folder the window runs from, where it saves the results file.
    const QString& ProgramDirectory() const { return program_directory_; }
    QString ResultsFilePath() const;
    // Makes the program's folder a path that cannot exist: it is moved aside
    // and a regular file takes its name. Tests run as root, whom permissions
    // do not stop, but nobody can make a file inside a regular file.
    [[nodiscard]] bool BlockProgramDirectory();
    [[nodiscard]] bool UnblockProgramDirectory();

    // Clicks the batch button and answers the file dialog with answer; false
    // when no dialog appeared.
    [[nodiscard]] bool AnswerBatchDialog(const std::function<void(QWidget*)>& answer);
    // Clicks the results window's save button and presses OK on the message
    // box that tells how the save went; seen is false when there was no
    // results window or no message box.
    SeenMessage Save();

    // The results window the batch opened, its list and its rows, or null.
    ResultsWindow* Results() const;
    ReportList* List() const;
    ReportModel* ListRows() const;

    [[nodiscard]] bool ShowMainWindow(std::optional<std::string> program_directory);

    std::optional<QTemporaryDir> folder_;
    QString program_directory_;
    MainWindow* main_ = nullptr;
};

}  // namespace velmora::testing
