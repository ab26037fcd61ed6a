// The desktop program: prepares the process, opens MainWindow, converts the
// files named on the command line and runs until the last window is gone.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <cfenv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/files.h"
#include "io/program_directory.h"
#include "ui/command_line.h"
#include "ui/main_window.h"
#include "ui/toolkit.h"

namespace {

// Writes text whole; false when it could not.
bool Print(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Relative file names are read against the folder the program was
    // started in, before the working directory changes below.
    const velmora::CommandLine command =
        velmora::ReadCommandLine(argc, argv, velmora::WorkingDirectory());
    if (command.exit_code) {
        const bool printed =
            Print(stdout, command.standard_output) && Print(stderr, command.standard_error);
        return printed || *command.exit_code != 0 ? *command.exit_code : 1;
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

    // The toolkit sees only its own options: a FILE argument that happens to
    // look like one of them is never taken for it.
    std::vector<char*> toolkit_argv;
    for (const std::string& argument : command.toolkit_arguments) {
        toolkit_argv.push_back(const_cast<char*>(argument.c_str()));
    }
    auto toolkit_argc = static_cast<int>(toolkit_argv.size());
    toolkit_argv.push_back(nullptr);
    std::optional<velmora::ToolkitStartGuard> starting(std::in_place);
    QApplication application(toolkit_argc, toolkit_argv.data());
    starting.reset();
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
    // Once the event loop runs, as if each file had been chosen in turn.
    if (!command.files.empty()) {
        QTimer::singleShot(0, main_window,
                           [&main_window, &command] { main_window->ConvertFiles(command.files); });
    }
    return velmora::RunEventLoop();
}
