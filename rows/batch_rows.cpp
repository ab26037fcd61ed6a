#include "rows/batch_rows.h"

#include <exception>
#include <limits>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>

#include "convert/utf8_text.h"
#include "text/lines.h"

namespace velmora {

namespace {

// A save hands the results text on in pieces of this size: big enough that
// the writes cost little, small enough that the file's text is never held
// whole (ten million rows make 320 MB).
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

// Calls visit with every line of a batch text, in order: the one place where
// the text is cut into lines, so that counting and listing agree.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    LineSplitter lines = LineSplitter::Lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        visit(line);
    }
}

BatchOfLines::Size MeasureBatch(std::string_view text, std::size_t max_value_size) {
    BatchOfLines::Size size;
    const std::size_t value_bytes = ReportModel::StoredCellSize(max_value_size);
    const std::size_t middle = text.size() / 2;
    // The split is found by the same cutting as the rows themselves, so it
    // lies behind a line end, on a character boundary.
    ForEachLine(text, [&](std::string_view line) {
        const auto start = static_cast<std::size_t>(line.data() - text.data());
        if (size.split_row == 0 && size.rows != 0 && start >= middle) {
            size.split_row = size.rows;
            size.split_byte = start;
            size.stored_bytes_before_split = size.stored_bytes;
        }
        ++size.rows;
        size.stored_bytes += ReportModel::StoredCellSize(line.size()) + value_bytes;
    });
    return size;
}

// How often a thread writing a run looks whether it is to stop (the other
// failed, or the batch was cancelled) and counts its progress: often enough
// to stop within a millisecond, rarely enough to cost nothing.
constexpr std::size_t kRowsBetweenStopChecks = 4096;

// Writes the rows of the first rows lines of text, unless stop is requested
// first; true when all are written. Adds the rows written to written as it
// goes.
bool WriteRowsOfLines(ReportModel::RowWriter& writer, std::string_view text, std::size_t rows,
                      const LineConversion& conversion, const BatchWork& work, std::stop_token stop,
                      std::atomic<std::size_t>& written) {
    std::string value;  // one buffer for every row's text
    value.reserve(MaxValueTextSize(conversion));
    LineSplitter lines = LineSplitter::Lines(text);
    std::string_view line;
    std::size_t row = 0;
    std::size_t counted = 0;  // the rows already added to written
    for (; row < rows && lines.Next(line); ++row) {
        if (row - counted == kRowsBetweenStopChecks) {
            written.fetch_add(row - counted, std::memory_order_relaxed);
            counted = row;
            if (stop.stop_requested()) {
                return false;
            }
        }
        value.clear();
        work.append_value(value, line, conversion);
        writer.Put({line, value});
    }
    written.fetch_add(row - counted, std::memory_order_relaxed);
    return row == rows;
}

}  // namespace

BatchWork MachineBatchWork() {
    BatchWork work;
    if (std::thread::hardware_concurrency() < 2) {
        work.min_lines_for_two_threads = std::numeric_limits<std::size_t>::max();
    }
    return work;
}

BatchOfLines::BatchOfLines(std::string_view text, const LineConversion& conversion,
                           const BatchWork& work)
    : conversion_(conversion), work_(work) {
    gbk_ = GbkTextOf(text, converted_);
    // Counting the lines first lets the storage be taken once, at its final
    // size: growing it by doubling would hold the old and the doubled
    // storage at once, beside the file's text.
    size_ = MeasureBatch(gbk_, MaxValueTextSize(conversion_));
    two_threads_ = size_.split_row != 0 && size_.rows >= work_.min_lines_for_two_threads;
    if (two_threads_) {
        first_ = {size_.split_row, size_.stored_bytes_before_split};
        second_ = {size_.rows - size_.split_row,
                   size_.stored_bytes - size_.stored_bytes_before_split};
    } else {
        first_ = {size_.rows, size_.stored_bytes};
    }
}

void BatchOfLines::Open(ReportModel& list) {
    before_ = list.StoredExtent();
    writers_.emplace(list.OpenRowsInTwoParts(first_, second_));
    list_ = &list;
}

bool BatchOfLines::Write() {
    if (two_threads_) {
        return WriteOnTwoThreads();
    }
    return WriteRowsOfLines(writers_->first, gbk_, first_.rows, conversion_, work_,
                            stop_.get_token(), written_);
}

// The second run on a thread of its own. A failure on either thread stops
// the other and reaches the caller once both have stopped.
bool BatchOfLines::WriteOnTwoThreads() {
    // The second run's lines start at the split: the line cutting restarts
    // there exactly as it goes on there, since it never looks behind the
    // start of a line.
    const std::string_view second_text = gbk_.substr(size_.split_byte);
    std::exception_ptr second_failure;
    bool second_done = false;
    const auto write_second = [&] {
        try {
            second_done = WriteRowsOfLines(writers_->second, second_text, second_.rows, conversion_,
                                           work_, stop_.get_token(), written_);
        } catch (...) {
            second_failure = std::current_exception();
            stop_.request_stop();
        }
    };
    bool first_done = false;
    {
        std::optional<std::jthread> worker;
        try {
            worker.emplace(write_second);
        } catch (const std::system_error&) {
            // No thread to be had: this one writes both runs.
        }
        try {
            first_done = WriteRowsOfLines(writers_->first, gbk_, first_.rows, conversion_, work_,
                                          stop_.get_token(), written_);
        } catch (...) {
            stop_.request_stop();  // the worker stops before the rows go
            throw;
        }
        if (worker) {
            worker->join();
        } else {
            write_second();
        }
    }
    if (second_failure) {
        std::rethrow_exception(second_failure);
    }
    return first_done && second_done;
}

void BatchOfLines::Close() {
    list_->CloseRowsInTwoParts(*writers_);
    writers_.reset();
}

void BatchOfLines::Abandon() {
    if (list_ != nullptr) {
        list_->TruncateTo(before_);
        writers_.reset();
    }
}

void ConvertLinesIntoList(ReportModel& list, std::string_view text,
                          const LineConversion& conversion) {
    ConvertLinesIntoList(list, text, conversion, MachineBatchWork());
}

void ConvertLinesIntoList(ReportModel& list, std::string_view text,
                          const LineConversion& conversion, const BatchWork& work) {
    BatchOfLines batch(text, conversion, work);
    batch.Open(list);
    try {
        batch.Write();
        batch.Close();
    } catch (...) {
        // All or nothing: the rows of this batch go again before the view
        // hears of any of them.
        batch.Abandon();
        throw;
    }
}

bool PutRowsInPieces(const ReportModel& list, const LineConversion& conversion,
                     const std::function<bool(std::string_view)>& write) {
    std::string piece;
    piece.reserve(kPieceSize);
    bool ok = true;
    const auto put = [&](std::string_view bytes) {
        if (!ok) {
            return;
        }
        if (piece.size() + bytes.size() > kPieceSize) {
            ok = write(piece);
            piece.clear();
        }
        if (ok && bytes.size() > kPieceSize) {
            ok = write(bytes);  // a huge line goes on as it is, without a copy
        } else if (ok) {
            piece.append(bytes);
        }
    };
    const int rows = list.StoredRowCount();
    for (int row = 0; row < rows && ok; ++row) {
        PutOutputLine(put, list.CellText(row, 0), list.CellText(row, 1), conversion);
    }
    return ok && (piece.empty() || write(piece));
}

std::string JoinedRows(const ReportModel& list, const LineConversion& conversion) {
    std::string text;
    PutRowsInPieces(list, conversion, [&text](std::string_view piece) {
        text.append(piece);
        return true;
    });
    return text;
}

}  // namespace velmora
