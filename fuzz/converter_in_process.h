// The converter as the fuzz targets run it: in this process, as it runs
// from the command line, on a file argument and on standard input, with
// memory files standing in for the disk so that no execution touches it;
// and its streaming path in pieces of a few bytes on one and two threads.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/converter.h"
#include "cli/stream_convert.h"
#include "convert/line_conversion.h"
#include "tests/support/memory_stream.h"

namespace velmora::fuzzing {

[[noreturn]] inline void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "%s %s\n", what, detail.c_str());
    std::abort();
}

// A file that lives in memory only; its descriptor is kept for the whole run.
class MemoryFile {
  public:
    explicit MemoryFile(const char* name) : fd_(::memfd_create(name, 0)) {
        if (fd_ < 0) {
            Fail("memfd_create failed");
        }
    }
    int fd() const { return fd_; }
    // A path the converter can open like any regular file.
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

    void Replace(std::string_view bytes) const {
        if (::ftruncate(fd_, 0) != 0 ||
            ::pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
            ::lseek(fd_, 0, SEEK_SET) != 0) {
            Fail("cannot fill a memory file");
        }
    }
    std::string Contents() const {
        std::string bytes(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
        if (::pread(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            Fail("cannot read a memory file");
        }
        return bytes;
    }

  private:
    int fd_;
};

// Runs the converter with these options and the input as its one FILE, or
// on standard input, with its standard output (and standard input) on
// memory files, and restores both afterwards. The exit code must be
// `expected_exit` (1 when --check finds something).
inline std::string RunConverterInProcess(std::string_view bytes, bool from_standard_input,
                                         std::vector<std::string> args = {},
                                         int expected_exit = 0) {
    static const MemoryFile input("velmora-fuzz-input");
    static const MemoryFile output("velmora-fuzz-output");
    input.Replace(bytes);
    output.Replace("");
    const int saved_in = ::dup(STDIN_FILENO);
    const int saved_out = ::dup(STDOUT_FILENO);
    if (saved_in < 0 || saved_out < 0 || ::dup2(output.fd(), STDOUT_FILENO) < 0 ||
        (from_standard_input && ::dup2(input.fd(), STDIN_FILENO) < 0)) {
        Fail("cannot redirect the standard streams");
    }
    args.push_back(from_standard_input ? "-" : input.Path());
    const int exit_code = RunConverter(args);
    ::dup2(saved_in, STDIN_FILENO);
    ::dup2(saved_out, STDOUT_FILENO);
    ::close(saved_in);
    ::close(saved_out);
    if (exit_code != expected_exit) {
        Fail("the converter exited with", std::to_string(exit_code));
    }
    return output.Contents();
}

// The converter's streaming path with pieces of a few bytes, so that every
// line end, character and byte-order mark can fall across a piece's end.
// The sizes come from the input's length, so that each input tries others.
inline std::string StreamedInTinyPieces(std::string_view bytes, bool two_threads,
                                        const LineConversion& conversion) {
    const std::size_t piece = 1 + bytes.size() % 13;
    testing::MemorySource source(bytes, 1 + bytes.size() % 7, bytes.size() % 2 == 0);
    testing::MemoryOutput output;
    ConvertSettings settings{.piece_size = piece, .parallel = two_threads};
    // A text held until its encoding is known goes to a temporary file
    // after a few bytes, so that reading it back is tried as well.
    settings.held_in_memory = bytes.size() % 5;
    if (two_threads) {
        settings.parallel_after = 0;
        settings.parallel_block = 1;
    }
    if (ConvertBatchStream(source, output, conversion, settings) != StreamEnd::kDone) {
        Fail("the streaming conversion did not finish");
    }
    return output.text;
}

}  // namespace velmora::fuzzing
