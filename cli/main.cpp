#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "cli/converter.h"
#include "io/files.h"
#include "io/input_file.h"

#ifdef _WIN32
// windows.h first: shellapi.h needs its definitions.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "io/windows_names.h"

namespace {

// main's argv on Windows is in the ANSI code page, which cannot hold every
// file name, nor full-width digits on a Western system. The wide command
// line holds them all; it is passed on as UTF-8, the encoding io/ takes
// names in there, and the one -a reads as typed text.
std::vector<std::string> WideArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        args.push_back(velmora::Utf8FromWide(wide[i]));
    }
    LocalFree(wide);
    return args;
}

}  // namespace
#endif

int main(int argc, char** argv) try {
    // Before anything is opened: a closed standard input or output must not
    // lend its number to the first file the converter opens.
    velmora::KeepStandardDescriptorsApart();
#ifdef _WIN32
    // The bytes in and out must be those on Linux: no CR LF for LF, and no
    // end of input at a Ctrl-Z byte.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::vector<std::string> args = WideArguments(argc, argv);
#else
    // A reader that goes away (velmora-convert big.txt | head) makes write(2)
    // fail with EPIPE instead of killing the converter at once: the write to
    // standard output then ends it quietly, and a write elsewhere (a pipe
    // given as -o /dev/fd/N) is told apart. Windows has no such signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
#endif
    // Likewise a file size limit (ulimit -f) would end it halfway through
    // the output.
    velmora::FailWritesBeyondFileSizeLimit();
    return velmora::RunConverter(args);
} catch (const std::bad_alloc&) {
    // Not even the arguments could be copied.
    velmora::ReportOutOfMemory();
    return 1;
}
