// The batch and save handlers' work on the rows, apart from the windows: how
// a file's text becomes rows of the results list, and how the rows become
// the text of the results file. The handlers call exactly these, and they
// need Qt Core only, so a test or a fuzz target can run the window's own
// batch code without a display.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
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

// How a batch shares out its work on this machine: on two threads only where
// there are two cores.
BatchWork MachineBatchWork();

// ConvertLinesIntoList in its steps, for a window that goes on painting and
// showing progress while the lines are converted on other threads:
//   1. the constructor (any thread) makes the text GBK and counts its lines;
//   2. Open (the list's thread) takes the storage of the rows behind the
//      last row;
//   3. Write (any one thread) converts the lines into that storage, while
//      the list's thread may go on showing the rows it had;
//   4. Close (the list's thread) adds the rows, or Abandon leaves the list
//      exactly as it was before Open.
class BatchOfLines {
  public:
    // Keeps a view of text, which has to outlive the batch. Throws
    // std::bad_alloc when a UTF-8 text cannot be made GBK.
    BatchOfLines(std::string_view text, const LineConversion& conversion, const BatchWork& work);
    BatchOfLines(const BatchOfLines&) = delete;
    BatchOfLines& operator=(const BatchOfLines&) = delete;

    // The rows the batch adds.
    std::size_t Lines() const { return size_.rows; }
    // Throws std::bad_alloc, or std::length_error for more rows than a view
    // can count; the list is then as it was.
    void Open(ReportModel& list);
    // Converts every line, on two threads for many lines; false when Cancel
    // stopped it before the end. A line's conversion that throws (std::
    // bad_alloc) stops both threads, and the exception goes on to the caller.
    // Either way the rows stay open for Abandon.
    bool Write();
    // Asks a running Write to stop within a few thousand lines (any thread).
    void Cancel() { stop_.request_stop(); }
    // Lines written so far, counted a few thousand at a time (any thread).
    std::size_t LinesWritten() const { return written_.load(std::memory_order_relaxed); }
    // After a Write that returned true.
    void Close();
    void Abandon();

    // What the constructor measured: its rows and, as an upper bound, the
    // arena bytes they take (each value text counted at its longest); and
    // where a second thread may take over: the first line that starts in the
    // second half of the text's bytes, with the rows and stored bytes in
    // front of it. split_row 0: there is no such line (one line, say).
    struct Size {
        std::size_t rows = 0;
        std::size_t stored_bytes = 0;
        std::size_t split_row = 0;
        std::size_t split_byte = 0;
        std::size_t stored_bytes_before_split = 0;
    };

  private:
    bool WriteOnTwoThreads();

    LineConversion conversion_;
    BatchWork work_;
    std::string converted_;  // the GBK form of a UTF-8 text
    std::string_view gbk_;   // the text as GBK: the caller's or converted_
    Size size_;
    bool two_threads_ = false;
    ReportModel::RowRun first_;
    ReportModel::RowRun second_;
    ReportModel* list_ = nullptr;
    ReportModel::Extent before_;
    std::optional<ReportModel::TwoWriters> writers_;
    std::stop_source stop_;
    std::atomic<std::size_t> written_ = 0;
};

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
