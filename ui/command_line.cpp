#include "ui/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace velmora {
namespace {

constexpr std::string_view kHelp =
    "Usage: velmora [--help | --version]\n"
    "\n"
    "Opens the Velmora window, which converts packed field-book angles\n"
    "(123 deg 45 min 67.89 sec typed as 123.456789) to radians: one angle\n"
    "typed in, or a whole text file of angles with 批量转换 (batch).\n"
    "\n"
    "The results of a batch are saved as Velmora结果.txt in the folder that\n"
    "holds this program, which must be writable by the user; help.html beside\n"
    "the program explains the notation and the file formats. The same\n"
    "conversion on the command line: velmora-convert --help.\n"
    "\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n";

// Both answers go out whole; a failure to write them is the exit code.
int Print(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            return Print(kHelp);
        }
        if (argument == "--version") {
            return Print(std::string("velmora ") + VELMORA_VERSION + "\n");
        }
    }
    return std::nullopt;
}

const char* ProgramVersion() {
    return VELMORA_VERSION;
}

}  // namespace velmora
