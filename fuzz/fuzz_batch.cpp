// The whole batch conversion, bytes in to results bytes out.
//
// Every way the program turns a file into results must give the same bytes
// as a reference built from the public pieces in the order of the batch
// command. Each pipeline is one entry of kPipelines: the converter runs in
// this process as it runs from the command line, on a file argument and on
// standard input, with memory files standing in for the disk so that no
// execution touches it; the window's batch and save steps run on a results
// list without any window.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/batch_text.h"
#include "convert/line_check.h"
#include "convert/line_conversion.h"
#include "convert/utf8_text.h"
#include "fuzz/converter_in_process.h"
#include "rows/batch_rows.h"
#include "rows/report_model.h"
#include "text/lines.h"
#include "text/number_text.h"

namespace {

// Today's description of a line's output, which every pipeline is given.
const velmora::LineConversion kConversion;

using velmora::fuzzing::Fail;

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
        for (const velmora::LineProblemAt& at : velmora::ProblemsOfLine(line, kConversion)) {
            expected.push_back(at.problem);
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

std::string ConverterOnFile(std::string_view bytes) {
    return velmora::fuzzing::RunConverterInProcess(bytes, false);
}

std::string ConverterOnStandardInput(std::string_view bytes) {
    return velmora::fuzzing::RunConverterInProcess(bytes, true);
}

std::string StreamedOnOneThread(std::string_view bytes) {
    return velmora::fuzzing::StreamedInTinyPieces(bytes, false, kConversion);
}

std::string StreamedOnTwoThreads(std::string_view bytes) {
    return velmora::fuzzing::StreamedInTinyPieces(bytes, true, kConversion);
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
