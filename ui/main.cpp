// The desktop program: prepares the process, opens MainWindow and runs until
// the last window is gone.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <cfenv>
#include <optional>
#include <string>

#include "io/files.h"
#include "io/program_directory.h"
#include "ui/command_line.h"
#include "ui/main_window.h"
#include "ui/toolkit.h"

int main(int argc, char* argv[]) {
    if (const std::optional<int> answered = velmora::AnswerCommandLine(argc, argv)) {
        return *answered;
    }
    velmora::FailWritesBeyondFileSizeLimit();
    // The program's directory is where the results file is written; it is
    // also the working directory, so relative names mean the same thing.
    // When the system cannot tell where the program is, the windows know it
    // and refuse to save rather than write elsewhere.
    const std::optional<std::string>& directory = velmora::InitProgramDirectory();
    if (directory) {
        const std::string folder = directory->empty() ? std::string("/") : *directory;
        QDir::setCurrent(QFile::decodeName(QByteArray::fromStdString(folder)));
    }

    QApplication application(argc, argv);
    // X11 never shows an empty caption: Qt puts the application's name into
    // it, so the results window (whose caption is empty) reads "Velmora"
    // rather than the executable's file name.
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QString::fromLatin1(velmora::ProgramVersion()));
    velmora::LoadChineseToolkitTexts();

    // The angle arithmetic is exact to the last digit only in the unit's
    // default state: extended precision, round to nearest, all exceptions
    // masked. Set after the toolkit has started, so that nothing it loaded
    // on the way can leave another state behind.
    std::fesetenv(FE_DFL_ENV);

    QPointer<velmora::MainWindow> main_window;
    velmora::LoadWindow(main_window, nullptr, directory);
    return velmora::RunEventLoop();
}
