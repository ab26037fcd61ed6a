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

#include "convert/line_conversion.h"
#include "rows/report_model.h"

namespace velmora {

// Appends one row per line of a file's text: a UTF-8 text is first made GBK
// (GbkTextOf), then cut by SplitLines (at CR LF and at a lone LF). Column 0
// holds the line as read, untrimmed; column 1 the text of its value as
// conversion gives it. All or nothing: when memory runs out (std::bad_alloc, or
// std::length_error for more rows than a view can count) the list keeps only
// the rows it had and the exception goes on to the caller.
// A batch of many lines is converted on two threads at once, each taking
// about half of the text; the rows are the same either way.
void ConvertLinesIntoList(ReportModel& list, std::string_view text,
                          const LineConversion& conversion);

// Batches of fewer lines stay on the calling thread: they take at most a few
// milliseconds there, less than a second thread could save.
inline constexpr std::size_t kMinLinesForTwoThreads = 100'000;

// How ConvertLinesIntoList shares out its work. The tests take the second
// thread to small texts, and let a line's conversion fail on either thread.
struct BatchWork {
    // Fewer lines than this stay on the calling thread.
    std::size_t min_lines_for_two_threads = kMinLinesForTwoThreads;
    // Appends the text of one line's value.
    void (*append_value)(std::string& out, std::string_view line,
                         const LineConversion& conversion) = AppendValueText;
};
void ConvertLinesIntoList(ReportModel& list, std::string_view text,
                          const LineConversion& conversion, const BatchWork& work);

// Hands the results file's text (per row, the output line of column 0 and
// column 1) to write in order, in pieces of about a mebibyte (a line longer
// than that goes alone, as it is), so the whole text is never held at once.
// Stops at the first write that returns false and returns false; throws
// std::bad_alloc when the piece buffer cannot be had.
bool PutRowsInPieces(const ReportModel& list, const LineConversion& conversion,
                     const std::function<bool(std::string_view)>& write);

// The results file's text at once.
std::string JoinedRows(const ReportModel& list, const LineConversion& conversion);

}  // namespace velmora
