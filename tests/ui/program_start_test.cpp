// The desktop program as it is shipped, started as its own process: what it
// does with its command line, and what its start-up leaves in place for the
// rest of its life.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <csignal>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ui/command_line.h"

namespace velmora {

namespace {

// Whether the process ignores sig, read from the signal mask the system
// shows for it; nothing when the process is gone.
std::optional<bool> IgnoresSignal(qint64 pid, int sig) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:")) {
            // A hexadecimal mask in which signal n is bit n - 1.
            const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            return (mask >> (sig - 1) & 1) != 0;
        }
    }
    return std::nullopt;
}

// How a run of the program ended.
struct Finished {
    QProcess::ExitStatus exit_status = QProcess::CrashExit;
    int exit_code = -1;
    QByteArray standard_output;
    QByteArray standard_error;
};

// Runs the program as shipped, without a display (or with DISPLAY set to
// display), and waits for its end.
Finished RunWithoutDisplay(const QStringList& arguments, const QString& display = {}) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    if (!display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), display);
    }
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELMORA_PROGRAM_BUILD_DIR "/velmora"), arguments);
    Finished finished;
    if (!program.waitForFinished(30'000)) {
        program.kill();
        program.waitForFinished();
        return finished;
    }
    finished.exit_status = program.exitStatus();
    finished.exit_code = program.exitCode();
    finished.standard_output = program.readAllStandardOutput();
    finished.standard_error = program.readAllStandardError();
    return finished;
}

}  // namespace

class ProgramStartTest : public QObject {
    Q_OBJECT

  private slots:
    // A save that crosses the shell's file size limit must fail like a full
    // disk rather than end the program with its rows unsaved; what such a
    // save does is in save_faults_test, which starts the way the program
    // does. Here: the program really starts that way.
    void programKeepsRunningPastTheFileSizeLimit() {
        QProcess program;
        program.setProgram(QStringLiteral(VELMORA_PROGRAM_BUILD_DIR "/velmora"));
        // The signal's default action, as after `ulimit -f` in a shell,
        // whatever started the tests: otherwise an ignored disposition
        // inherited from them would pass for the program's own.
        program.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_DFL); });
        program.start();
        QVERIFY(program.waitForStarted());
        const qint64 pid = program.processId();

        // The program sets it as it starts; a bound on the wait keeps a
        // program that never does from hanging the test.
        QDeadlineTimer deadline(60'000);
        std::optional<bool> ignored = IgnoresSignal(pid, SIGXFSZ);
        while (ignored == false && !deadline.hasExpired()) {
            QThread::msleep(20);
            ignored = IgnoresSignal(pid, SIGXFSZ);
        }
        const bool still_running = !program.waitForFinished(0);
        program.kill();
        program.waitForFinished();
        QVERIFY2(still_running, program.readAllStandardError().constData());
        QCOMPARE(ignored, std::optional<bool>(true));
    }

    // Asked from a terminal, a script or a package check: the answer comes on
    // standard output, the program ends with 0, and no display is needed.
    void helpAndVersionAnswerWithoutADisplay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("first_line");
        QTest::newRow("version") << QStringLiteral("--version")
                                 << QStringLiteral("velmora " VELMORA_VERSION);
        QTest::newRow("help") << QStringLiteral("--help")
                              << QStringLiteral("Usage: velmora [OPTION]... [FILE]...");
    }

    void helpAndVersionAnswerWithoutADisplay() {
        QFETCH(QString, option);
        QFETCH(QString, first_line);
        const Finished program = RunWithoutDisplay({option});
        QCOMPARE(program.exit_status, QProcess::NormalExit);
        QCOMPARE(program.exit_code, 0);
        const QString output = QString::fromUtf8(program.standard_output);
        QCOMPARE(output.section(QLatin1Char('\n'), 0, 0), first_line);
        QVERIFY(output.endsWith(QLatin1Char('\n')));
        QCOMPARE(program.standard_error, QByteArray());
    }

    void helpNamesTheFileArguments() {
        const QString help = QString::fromUtf8(RunWithoutDisplay({"--help"}).standard_output);
        QVERIFY(help.contains(QStringLiteral("[FILE]...")));
        QVERIFY(help.contains(QStringLiteral("Each FILE is converted")));
        QVERIFY(help.contains(QStringLiteral("dropped")));
    }

    // A mistyped option opens no window: it is named, with the usage, and
    // the program ends with 2 before it looks for a display.
    void badUsageEndsWithTheUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        QTest::newRow("unknown long option")
            << QStringList{"--bogus"} << QStringLiteral("unknown option '--bogus'");
        QTest::newRow("unknown short option, after a file")
            << QStringList{"angles.txt", "-x"} << QStringLiteral("unknown option '-x'");
        QTest::newRow("toolkit option without its value")
            << QStringList{"-platform"} << QStringLiteral("option '-platform' needs a value");
        QTest::newRow("standard input")
            << QStringList{"-"} << QStringLiteral("the window reads no standard input");
    }

    void badUsageEndsWithTheUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        const Finished program = RunWithoutDisplay(arguments);
        QCOMPARE(program.exit_status, QProcess::NormalExit);
        QCOMPARE(program.exit_code, 2);
        QCOMPARE(program.standard_output, QByteArray());
        const QStringList lines =
            QString::fromUtf8(program.standard_error).split(QLatin1Char('\n'));
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("velmora: ") + problem),
                 qPrintable(lines.value(0)));
        QCOMPARE(lines.value(1), QStringLiteral("Usage: velmora [--help | --version] [FILE...]"));
    }

    // Without a display, or with one that cannot be reached, the window
    // cannot open: one line says so and points to the converter, and the
    // program ends with 1 instead of the toolkit's abort (134).
    void withoutADisplayOneLineSaysSo_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("says");
        QTest::newRow("no DISPLAY") << QString() << QStringLiteral("DISPLAY is not set");
        // No server answers on a display number this high.
        QTest::newRow("unreachable display")
            << QStringLiteral(":4711") << QStringLiteral("on the display ':4711'");
    }

    void withoutADisplayOneLineSaysSo() {
        QFETCH(QString, display);
        QFETCH(QString, says);
        const Finished program = RunWithoutDisplay({QStringLiteral("angles.txt")}, display);
        QCOMPARE(program.exit_status, QProcess::NormalExit);
        QCOMPARE(program.exit_code, 1);
        QCOMPARE(program.standard_output, QByteArray());
        const QString error = QString::fromUtf8(program.standard_error);
        QCOMPARE(error.count(QLatin1Char('\n')), 1);
        QVERIFY(error.endsWith(QLatin1Char('\n')));
        QVERIFY2(error.startsWith(QStringLiteral("velmora: ")) && error.contains(says) &&
                     error.contains(QStringLiteral("velmora-convert FILE")),
                 qPrintable(error));
    }

    // What the program takes from its arguments: the files in their order,
    // as absolute names of their very bytes, and the toolkit's own options
    // with their values.
    void commandLineKeepsFilesAndToolkitOptionsApart() {
        const QByteArray gbk_name("\xBD\xC7\xB6\xC8.txt");  // 角度.txt in GBK
        const char* const argv[] = {
            "velmora",   "b.txt",         "-platform",          "offscreen", "/data/a.txt",
            "--reverse", "-style=fusion", gbk_name.constData(), "--",        "-x.txt",
            ""};
        const CommandLine command = ReadCommandLine(static_cast<int>(std::size(argv)), argv,
                                                    std::string("/home/user/field book"));
        QVERIFY(!command.exit_code);
        QCOMPARE(command.files,
                 (std::vector<std::string>{"/home/user/field book/b.txt", "/data/a.txt",
                                           "/home/user/field book/" + gbk_name.toStdString(),
                                           "/home/user/field book/-x.txt", ""}));
        QCOMPARE(command.toolkit_arguments,
                 (std::vector<std::string>{"velmora", "-platform", "offscreen", "--reverse",
                                           "-style=fusion"}));

        // Where the working directory is unknown, a relative name is no name
        // at all rather than one in the program's folder.
        const char* const relative[] = {"velmora", "a.txt", "/data/b.txt"};
        QCOMPARE(ReadCommandLine(3, relative, std::nullopt).files,
                 (std::vector<std::string>{"", "/data/b.txt"}));
    }

    // The help page beside the program says which version it describes.
    void helpPageShowsTheVersion() {
        QFile page(QStringLiteral(VELMORA_PROGRAM_BUILD_DIR "/help.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(page.readAll())
                    .contains(QStringLiteral("\u7248\u672c " VELMORA_VERSION)));  // 版本
    }
};

}  // namespace velmora

QTEST_GUILESS_MAIN(velmora::ProgramStartTest)
#include "program_start_test.moc"
