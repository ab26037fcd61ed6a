// The whole batch conversion, bytes in to results bytes out.
//
// Every way the program turns a file into results must give the same bytes
// as a reference built from the public pieces in the order of the batch
// command. Each pipeline is one entry of kPipelines: the converter runs in
// this process as it runs from the command line, on a file argument and on
// standard input, with memory files standing in for the disk so that no
// execution touches it; the window's batch and save steps run on a results
// list without any window.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/converter.h"
#include "cli/stream_convert.h"
#include "convert/batch_text.h"
#include "convert/line_check.h"
#include "convert/line_conversion.h"
#include "convert/utf8_text.h"
#include "rows/batch_rows.h"
#include "rows/report_model.h"
#include "tests/support/memory_stream.h"
#include "text/lines.h"
#include "text/number_text.h"

namespace {

// Today's description of a line's output, which every pipeline is given.
const velmora::LineConversion kConversion;

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "%s %s\n", what, detail.c_str());
    std::abort();
}

// The lines of a file as the batch command reads them: the bytes become a
// text up to the first NUL, a UTF-8 byte-order mark in front is skipped, a
// UTF-8 text is made GBK, and the text is cut at CR LF and lone LFs.
std::vector<std::string> BatchLines(std::string_view bytes) {
    const std::string text = velmora::BytesToText(bytes);
    std::string converted;
    return velmora::SplitLines(velmora::GbkTextOf(velmora::SkipByteOrderMark(text), converted));
}

// Each line written as angle, "------", radians, CR LF.
std::string ReferenceResults(const std::vector<std::string>& lines) {
    std::string results;
    for (const std::string& line : lines) {
        velmora::AppendOutputLine(results, line, velmora::ValueText(line, kConversion),
                                  kConversion);
    }
    return results;
}

// The check reads the lines the conversion reads: one set of findings per
// line, numbered in order, each of them the problems of that very line.
void CheckFindings(std::string_view bytes, const std::vector<std::string>& lines) {
    std::vector<velmora::LineProblem> expected;
    for (const std::string& line : lines) {
        for (const velmora::LineProblem problem : velmora::ProblemsOfLine(line, kConversion)) {
            expected.push_back(problem);
        }
    }
    std::vector<velmora::LineProblem> found;
    std::size_t last_line = 0;
    velmora::CheckBatchText(velmora::BatchTextOfFile(bytes), kConversion,
                            [&](const velmora::LineFinding& f) {
                                if (f.line_number < last_line || f.line_number > lines.size()) {
                                    Fail("a finding is out of order or beyond the last line");
                                }
                                last_line = f.line_number;
                                found.push_back(f.problem);
                            });
    if (found != expected) {
        Fail("the check's findings are not the problems of the lines");
    }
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

// Runs the converter with its standard output (and, for "-", its standard
// input) on memory files, and restores both afterwards.
std::string RunConverterInProcess(std::string_view bytes, bool from_standard_input) {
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
    const int exit_code = velmora::RunConverter({from_standard_input ? "-" : input.Path()});
    ::dup2(saved_in, STDIN_FILENO);
    ::dup2(saved_out, STDOUT_FILENO);
    ::close(saved_in);
    ::close(saved_out);
    if (exit_code != 0) {
        Fail("the converter failed with exit code", std::to_string(exit_code));
    }
    return output.Contents();
}

std::string ConverterOnFile(std::string_view bytes) {
    return RunConverterInProcess(bytes, false);
}

std::string ConverterOnStandardInput(std::string_view bytes) {
    return RunConverterInProcess(bytes, true);
}

using velmora::testing::MemoryOutput;
using velmora::testing::MemorySource;

// The converter's streaming path with pieces of a few bytes, so that every
// line end, character and byte-order mark can fall across a piece's end.
// The sizes come from the input's length, so that each input tries others.
std::string StreamedInTinyPieces(std::string_view bytes, bool two_threads) {
    const std::size_t piece = 1 + bytes.size() % 13;
    MemorySource source(bytes, 1 + bytes.size() % 7, bytes.size() % 2 == 0);
    MemoryOutput output;
    velmora::ConvertSettings settings{.piece_size = piece, .parallel = two_threads};
    // A text held until its encoding is known goes to a temporary file
    // after a few bytes, so that reading it back is tried as well.
    settings.held_in_memory = bytes.size() % 5;
    if (two_threads) {
        settings.parallel_after = 0;
        settings.parallel_block = 1;
    }
    if (velmora::ConvertBatchStream(source, output, kConversion, settings) !=
        velmora::StreamEnd::kDone) {
        Fail("the streaming conversion did not finish");
    }
    return output.text;
}

std::string StreamedOnOneThread(std::string_view bytes) {
    return StreamedInTinyPieces(bytes, false);
}

std::string StreamedOnTwoThreads(std::string_view bytes) {
    return StreamedInTinyPieces(bytes, true);
}

struct Pipeline {
    const char* name;
    std::string (*run)(std::string_view bytes);
};

// Two untitled columns: the rows need no window's texts.
std::vector<velmora::ReportColumn> Columns() {
    return {{"", 150, Qt::AlignLeft}, {"", 150, Qt::AlignHCenter}};
}

// The window's own batch and save steps on a results list: the rows the
// batch command lists for the file, joined as the save command writes them.
std::string WindowBatchAndSave(std::string_view bytes) {
    velmora::ReportModel list(Columns());
    velmora::ConvertLinesIntoList(list, velmora::BatchTextOfFile(bytes), kConversion);
    return velmora::JoinedRows(list, kConversion);
}

// The same on two threads, which large batches take: the text is split at
// the line nearest its middle whatever its size.
std::string WindowBatchOnTwoThreadsAndSave(std::string_view bytes) {
    velmora::ReportModel list(Columns());
    velmora::ConvertLinesIntoList(list, velmora::BatchTextOfFile(bytes), kConversion,
                                  velmora::BatchWork{.min_lines_for_two_threads = 0});
    return velmora::JoinedRows(list, kConversion);
}

// Every pipeline that turns a file into results.
constexpr Pipeline kPipelines[] = {
    {"velmora-convert FILE", ConverterOnFile},
    {"velmora-convert < FILE", ConverterOnStandardInput},
    {"streamed in tiny pieces, one thread", StreamedOnOneThread},
    {"streamed in tiny pieces, two threads", StreamedOnTwoThreads},
    {"window batch, then save", WindowBatchAndSave},
    {"window batch on two threads, then save", WindowBatchOnTwoThreadsAndSave},
};

// Reads the results against the lines they came from: each line comes back
// as itself, "------", a well-formed number text and CR LF, and nothing else
// is in the output.
void CheckShape(std::string_view results, const std::vector<std::string>& lines) {
    std::size_t pos = 0;
    for (const std::string& line : lines) {
        if (results.substr(pos, line.size()) != line) {
            Fail("an output line does not start with its input line");
        }
        pos += line.size();
        if (results.substr(pos, kConversion.separator.size()) != kConversion.separator) {
            Fail("the separator is missing");
        }
        pos += kConversion.separator.size();
        const std::size_t end = results.find(kConversion.line_end, pos);
        if (end == std::string_view::npos) {
            Fail("an output line does not end in CR LF");
        }
        const std::string_view radians = results.substr(pos, end - pos);
        if (radians.empty() || radians.size() > velmora::kMaxNumberTextSize ||
            radians.find_first_of(" \t\r\n") != std::string_view::npos) {
            Fail("the radians text is malformed:", std::string(radians));
        }
        pos = end + kConversion.line_end.size();
    }
    if (pos != results.size()) {
        Fail("the output holds more lines than the input");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = BatchLines(bytes);
    const std::string expected = ReferenceResults(lines);
    CheckShape(expected, lines);
    CheckFindings(bytes, lines);
    for (const Pipeline& pipeline : kPipelines) {
        if (pipeline.run(bytes) != expected) {
            Fail("differs from the reference:", pipeline.name);
        }
    }
    return 0;
}
