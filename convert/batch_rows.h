// The batch and save handlers' work on the rows, apart from the windows: how
// a file's text becomes rows of the results list, and how the rows become
// the text of the results file. The handlers call exactly these, and they
// need Qt Core only, so a test or a fuzz target can run the window's own
// batch code without a display.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/report_model.h"
#include "convert/results.h"

namespace velmora {

// The two columns of ResultsWindow's list: "角度" 150 px left-aligned, "弧度"
// 150 px centred. A list of rows built on them holds what the window holds.
std::vector<ReportColumn> ResultsColumns();

// Appends one row per line of a file's text: a UTF-8 text is first made GBK
// (GbkTextOf), then cut by SplitLines (at CR LF and at a lone LF). Column 0
// holds the line as read, untrimmed; column 1 the radians of the trimmed cell
// text. All or nothing: when memory runs out (std::bad_alloc, or
// std::length_error for more rows than a view can count) the list keeps only
// the rows it had and the exception goes on to the caller.
// A batch of many lines is converted on two threads at once, each taking
// about half of the text; the rows are the same either way.
void ConvertLinesIntoList(ReportModel& list, std::string_view text);

// Batches of fewer lines stay on the calling thread: they take at most a few
// milliseconds there, less than a second thread could save.
inline constexpr std::size_t kMinLinesForTwoThreads = 100'000;

// How ConvertLinesIntoList shares out its work. The tests take the second
// thread to small texts, and let a line's conversion fail on either thread.
struct BatchWork {
    // Fewer lines than this stay on the calling thread.
    std::size_t min_lines_for_two_threads = kMinLinesForTwoThreads;
    // Appends the radians text of one line.
    void (*append_radians)(std::string& out, std::string_view line) = AppendRadiansTextOfLine;
};
void ConvertLinesIntoList(ReportModel& list, std::string_view text, const BatchWork& work);

// Hands the results file's text to write in order, in pieces of about a
// mebibyte (a line longer than that goes alone, as it is), so the whole text
// is never held at once. Stops at the first write that returns false and
// returns false; throws std::bad_alloc when the piece buffer cannot be had.
bool PutRowsInPieces(const ReportModel& list, const std::function<bool(std::string_view)>& write);

// The results file's text: per row, column 0, "------", column 1 and CR LF.
std::string JoinedRows(const ReportModel& list);

}  // namespace velmora
