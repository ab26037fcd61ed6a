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

// What a batch will add to a list: its rows and, as an upper bound, the
// arena bytes they take (each value text counted at its longest); and where
// a second thread may take over: the first line that starts in the second
// half of the text's bytes, with the rows and stored bytes in front of it.
// Found by the same cutting as the rows themselves, it lies behind a line
// end, on a character boundary. split_row 0: there is no such line (one line,
// say), and the batch stays on one thread.
struct BatchSize {
    std::size_t rows = 0;
    std::size_t stored_bytes = 0;
    std::size_t split_row = 0;
    std::size_t split_byte = 0;
    std::size_t stored_bytes_before_split = 0;
};

BatchSize MeasureBatch(std::string_view text, std::size_t max_value_size) {
    BatchSize size;
    const std::size_t value_bytes = ReportModel::StoredCellSize(max_value_size);
    const std::size_t middle = text.size() / 2;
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

// How each thread of a batch converts: the line conversion and the call
// that applies it (the tests' own, to fail or to note the thread).
struct RowWork {
    const LineConversion& conversion;
    decltype(BatchWork::append_value) append_value;
};

void AppendRowsOfLines(ReportModel& list, std::string_view text, const RowWork& work) {
    std::string value;  // one buffer for every row's text
    value.reserve(MaxValueTextSize(work.conversion));
    ForEachLine(text, [&](std::string_view line) {
        value.clear();
        work.append_value(value, line, work.conversion);
        list.AppendRow({line, value});
    });
}

// How often a thread writing a run looks whether the other has failed: often
// enough to stop within a millisecond, rarely enough to cost nothing.
constexpr std::size_t kRowsBetweenStopChecks = 4096;

// Writes the rows of the first rows lines of text, unless stop is requested.
void WriteRowsOfLines(ReportModel::RowWriter& writer, std::string_view text, std::size_t rows,
                      const RowWork& work, std::stop_token stop) {
    std::string value;
    value.reserve(MaxValueTextSize(work.conversion));
    LineSplitter lines = LineSplitter::Lines(text);
    std::string_view line;
    for (std::size_t row = 0; row < rows && lines.Next(line); ++row) {
        if (row % kRowsBetweenStopChecks == 0 && stop.stop_requested()) {
            return;
        }
        value.clear();
        work.append_value(value, line, work.conversion);
        writer.Put({line, value});
    }
}

// Converts the batch as two runs, the second on a thread of its own. A
// failure on either thread reaches the caller once both have stopped.
void ConvertOnTwoThreads(ReportModel& list, std::string_view text, const BatchSize& size,
                         const RowWork& work) {
    const ReportModel::RowRun first{size.split_row, size.stored_bytes_before_split};
    const ReportModel::RowRun second{size.rows - size.split_row,
                                     size.stored_bytes - size.stored_bytes_before_split};
    list.ReserveRows(size.rows, ReportModel::StoredSizeOfTwoParts(first, second));
    ReportModel::TwoWriters writers = list.OpenRowsInTwoParts(first, second);
    // The second run's lines start at the split: the line cutting restarts
    // there exactly as it goes on there, since it never looks behind the
    // start of a line.
    const std::string_view second_text = text.substr(size.split_byte);
    std::exception_ptr second_failure;
    const auto write_second = [&](std::stop_token stop) {
        try {
            WriteRowsOfLines(writers.second, second_text, second.rows, work, stop);
        } catch (...) {
            second_failure = std::current_exception();
        }
    };
    {
        std::optional<std::jthread> worker;
        try {
            worker.emplace(write_second);
        } catch (const std::system_error&) {
            // No thread to be had: this one writes both runs.
        }
        // Should this throw, leaving the block asks the worker to stop and
        // waits for it before the rows are dropped.
        WriteRowsOfLines(writers.first, text, first.rows, work, {});
        if (worker) {
            worker->join();
        } else {
            write_second({});
        }
    }
    if (second_failure) {
        std::rethrow_exception(second_failure);
    }
    list.CloseRowsInTwoParts(writers);
}

}  // namespace

void ConvertLinesIntoList(ReportModel& list, std::string_view text,
                          const LineConversion& conversion) {
    BatchWork work;
    if (std::thread::hardware_concurrency() < 2) {
        work.min_lines_for_two_threads = std::numeric_limits<std::size_t>::max();
    }
    ConvertLinesIntoList(list, text, conversion, work);
}

void ConvertLinesIntoList(ReportModel& list, std::string_view text,
                          const LineConversion& conversion, const BatchWork& work) {
    const RowWork row_work{conversion, work.append_value};
    const ReportModel::Extent before = list.StoredExtent();
    try {
        std::string converted;  // the GBK form of a UTF-8 file
        const std::string_view gbk = GbkTextOf(text, converted);
        // Counting the lines first lets the storage be taken once, at its
        // final size: growing it by doubling would hold the old and the
        // doubled storage at once, beside the file's text.
        const BatchSize size = MeasureBatch(gbk, MaxValueTextSize(conversion));
        if (size.split_row != 0 && size.rows >= work.min_lines_for_two_threads) {
            ConvertOnTwoThreads(list, gbk, size, row_work);
        } else {
            list.ReserveRows(size.rows, size.stored_bytes);
            AppendRowsOfLines(list, gbk, row_work);
        }
    } catch (...) {
        // All or nothing: the rows of this batch go again before the view
        // hears of any of them (it is told only once the handler returns).
        list.TruncateTo(before);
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
