/*
 * Turns the program's arguments into a CommandLine: FILE names made absolute against the working
 * directory, the toolkit's own options passed on, or the text and exit status for --help,
 * --version and bad usage. ReadCommandLine walks argv once and stops at the first help, version or
 * usage error; WorkingDirectory supplies the folder it resolves names against. ToolkitStartGuard
 * shares two globals with its message handler: built before the toolkit starts, it holds the
 * toolkit's messages, and its destructor, run once the toolkit has started, passes them on to the
 * handler that was there before. A fatal message in between ends the program with exit status 1
 * and the no-display line from NoDisplayMessage.
 */
#include "ui/command_line.h"

#include <unistd.h>
#include <QList>
#include <QtGlobal>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifndef VELMORA_VERSION
// Shows in the --version text and in ProgramVersion when the build defines no version.
#define VELMORA_VERSION "unknown"
#endif

namespace velmora {
namespace {

// Repeated under every usage error, before the hint to try --help.
constexpr std::string_view kUsage = "Usage: velmora [--help | --version] [FILE...]\n";

constexpr std::string_view kHelp =
    "Usage: velmora [OPTION]... [FILE]...\n"
    "\n"
    "Opens the Velmora window, which converts packed field-book angles\n"
    "(123 deg 45 min 67.89 sec typed as 123.456789) to radians: one angle\n"
    "typed in, or a whole text file of angles with 批量转换 (batch).\n"
    "\n"
    "Each FILE is converted as if it had been chosen with 批量转换, in the\n"
    "order given, its rows behind the previous file's in one results window.\n"
    "FILE names are taken as the bytes they are, so names in GBK (common in\n"
    "archives from Windows) open too. Files can also be dropped on the\n"
    "window, or opened with Velmora from a file manager.\n"
    "\n"
    "The results of a batch are saved as Velmora结果.txt in the folder that\n"
    "holds this program where the user may write it; otherwise (a system-wide\n"
    "install) in the user's documents folder, under Velmora (else ~/Velmora),\n"
    "and the message after the save says where. help.html beside the program\n"
    "explains the notation and the file formats. The same conversion without\n"
    "a window: velmora-convert --help.\n"
    "\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           take every later argument as a FILE, even one starting with -\n"
    "The toolkit's own options (-platform, -display, -style, ...) are passed on.\n"
    "\n"
    "Exit status: 0 once the window is closed; 1 when no window can be opened\n"
    "(no display); 2 on bad usage.\n";

// The toolkit's own options that take a value (as the next argument), and
// those that take none. The toolkit reads them with one dash or two;
// -style and -stylesheet also as -style=VALUE.
constexpr std::array<std::string_view, 15> kToolkitOptionsWithValue = {"platform",
                                                                       "platformpluginpath",
                                                                       "platformtheme",
                                                                       "plugin",
                                                                       "qwindowgeometry",
                                                                       "geometry",
                                                                       "qwindowtitle",
                                                                       "title",
                                                                       "qwindowicon",
                                                                       "icon",
                                                                       "session",
                                                                       "display",
                                                                       "name",
                                                                       "style",
                                                                       "stylesheet"};
// Passed on as the single argument they are; none takes the next argument.
constexpr std::array<std::string_view, 6> kToolkitFlags = {"reverse", "widgetcount", "nograb",
                                                           "dograb",  "sync",        "testability"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
    // A linear scan, enough for lists of 15 and 6 names.
    for (std::string_view known : names) {
        if (known == name) {
            return true;
        }
    }
    return false;
}

// The option's name without its dashes ("-platform" and "--platform" give
// "platform").
std::string_view OptionName(std::string_view argument) {
    // Expects at least one leading dash, which the caller has checked. "-style=x" and "--style=x"
    // both give "style=x".
    argument.remove_prefix(1);
    if (argument.starts_with('-')) {
        argument.remove_prefix(1);
    }
    return argument;
}

// The value rides in the same argument, so "--style=fusion" goes on whole and the next argument
// stays a FILE or option.
bool TakesValueInline(std::string_view name) {
    return name.starts_with("style=") || name.starts_with("stylesheet=") ||
           name.starts_with("qmljsdebugger=");
}

// Starts from an empty CommandLine, so files and toolkit arguments gathered so far are dropped
// with the error.
CommandLine UsageError(std::string_view problem) {
    CommandLine command;
    command.exit_code = 2;
    command.standard_error = "velmora: " + std::string(problem) + "\n" + std::string(kUsage) +
                             "Try 'velmora --help' for more information.\n";
    return command;
}

std::string AbsoluteName(std::string_view name,
                         const std::optional<std::string>& working_directory) {
    // Absolute names and the empty name come back unchanged.
    if (name.empty() || name.starts_with('/')) {
        return std::string(name);
    }
    // A relative name with no known working directory becomes the empty string.
    if (!working_directory) {
        return {};
    }
    const std::string& folder = *working_directory;
    // "/home/a" and "x.txt" give "/home/a/x.txt"; "/" and "x" give "/x", with no doubled slash.
    return folder + (folder.ends_with('/') ? "" : "/") + std::string(name);
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv,
                            const std::optional<std::string>& working_directory) {
    CommandLine command;
    // The toolkit expects the program name first; "velmora" stands in when argc is 0.
    command.toolkit_arguments.emplace_back(argc > 0 ? argv[0] : "velmora");
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // After "--" even "-x" is a FILE; otherwise only arguments without a leading dash are.
        if (options_end || !argument.starts_with('-')) {
            command.files.push_back(AbsoluteName(argument, working_directory));
        } else if (argument == "-") {
            return UsageError(
                "the window reads no standard input: name a FILE, or use "
                "velmora-convert");
        } else if (argument == "--") {
            options_end = true;
        } else if (argument == "--help" || argument == "-h") {
            command.exit_code = 0;
            command.standard_output = std::string(kHelp);
            return command;
        } else if (argument == "--version") {
            command.exit_code = 0;
            command.standard_output = std::string("velmora ") + VELMORA_VERSION + "\n";
            return command;
        } else if (const std::string_view name = OptionName(argument);
                   Contains(kToolkitFlags, name) || TakesValueInline(name)) {
            command.toolkit_arguments.emplace_back(argument);
        } else if (Contains(kToolkitOptionsWithValue, name)) {
            // A value option as the last argument has nothing to take.
            if (i + 1 == argc) {
                return UsageError("option '" + std::string(argument) + "' needs a value");
            }
            command.toolkit_arguments.emplace_back(argument);
            // The next argument is taken as the value even when it starts with a dash.
            command.toolkit_arguments.emplace_back(argv[++i]);
        } else {
            return UsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    return command;
}

std::optional<std::string> WorkingDirectory() {
    // getcwd reports ERANGE until the buffer holds the whole path.
    std::string buffer(256, '\0');
    // Doubles from 256 bytes (512, 1024, ...) until getcwd fits; any error other than ERANGE gives
    // no directory.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
    // getcwd writes a terminated string inside the larger buffer; cut to its length so no trailing
    // NULs remain.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

const char* ProgramVersion() {
    return VELMORA_VERSION;
}

std::string NoDisplayMessage(const std::optional<std::string>& display_variable) {
    // A set but unusable display is named; with none set the message says DISPLAY is not set.
    const std::string problem =
        display_variable ? "cannot open the window on the display '" + *display_variable + "'"
                         : std::string("no display to open the window on (DISPLAY is not set)");
    return "velmora: " + problem +
           "; without a window, convert files with velmora-convert FILE... "
           "(see velmora-convert --help)\n";
}

namespace {

// What the toolkit said while it started, passed on once it has started.
QtMessageHandler previous_handler = nullptr;
// Global because the handler is a plain function; it exists only while a ToolkitStartGuard does.
QList<std::pair<QtMsgType, QString>>* held_messages = nullptr;

std::optional<std::string> DisplayVariable() {
    // DISPLAY wins over WAYLAND_DISPLAY; an empty value counts as unset.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::string(value);
        }
    }
    return std::nullopt;
}

void HoldOrEnd(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    if (type == QtFatalMsg) {
        // The toolkit found no window system to work with: it would abort,
        // and what it says about reinstalling does not help a user without
        // a display. One line that does help, and a plain failure.
        const std::string line = NoDisplayMessage(DisplayVariable());
        // Written straight to stderr: the message handler is HoldOrEnd itself, so logging through
        // the toolkit would come back here.
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        // _Exit leaves without running exit handlers or the toolkit's abort, giving the exit
        // status 1 the help text promises.
        std::_Exit(1);
    }
    // Held in order of arrival until the guard's destructor replays them.
    held_messages->append({type, message});
}

}  // namespace

ToolkitStartGuard::ToolkitStartGuard() {
    held_messages = new QList<std::pair<QtMsgType, QString>>;
    // Kept so the destructor can put it back and hand the held messages to it.
    previous_handler = qInstallMessageHandler(HoldOrEnd);
}

ToolkitStartGuard::~ToolkitStartGuard() {
    // Restored before the replay, so the replayed messages go to the previous handler instead of
    // being appended to the list being walked.
    qInstallMessageHandler(previous_handler);
    // The held messages carry no context, so the replay reports them without file, line or
    // function.
    const QMessageLogContext context;
    for (const auto& [type, message] : *held_messages) {
        qt_message_output(type, context, message);
    }
    delete held_messages;
    held_messages = nullptr;
}

}  // namespace velmora
