#include <csignal>
#include <string>
#include <vector>

#include "cli/converter.h"
#include "io/files.h"
#include "io/input_file.h"

int main(int argc, char** argv) {
    // Before anything is opened: a closed standard input or output must not
    // lend its number to the first file the converter opens.
    velmora::KeepStandardDescriptorsApart();
    // A reader that goes away (velmora-convert big.txt | head) makes write(2)
    // fail with EPIPE instead of killing the converter at once: the write to
    // standard output then ends it quietly, and a write elsewhere (a pipe
    // given as -o /dev/fd/N) is told apart.
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a file size limit (ulimit -f) would end it halfway through
    // the output.
    velmora::FailWritesBeyondFileSizeLimit();
    return velmora::RunConverter(std::vector<std::string>(argv + 1, argv + argc));
}
