#include "convert/batch_rows.h"

#include "convert/results.h"
#include "convert/texts.h"
#include "convert/utf8_text.h"
#include "text/lines.h"
#include "text/number_text.h"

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
// arena bytes they take (each radians text counted at its longest).
struct BatchSize {
    std::size_t rows = 0;
    std::size_t stored_bytes = 0;
};

BatchSize MeasureBatch(std::string_view text) {
    BatchSize size;
    const std::size_t radians_bytes = ReportModel::StoredCellSize(kMaxNumberTextSize);
    ForEachLine(text, [&size, radians_bytes](std::string_view line) {
        ++size.rows;
        size.stored_bytes += ReportModel::StoredCellSize(line.size()) + radians_bytes;
    });
    return size;
}

void AppendRowsOfLines(ReportModel& list, std::string_view text) {
    std::string radians;  // one buffer for every row's text
    radians.reserve(kMaxNumberTextSize);
    ForEachLine(text, [&list, &radians](std::string_view line) {
        radians.clear();
        AppendRadiansTextOfLine(radians, line);
        list.AppendRow({line, radians});
    });
}

}  // namespace

std::vector<ReportColumn> ResultsColumns() {
    return {{std::string(texts::kAngleColumn), 150, Qt::AlignLeft},
            {std::string(texts::kRadiansColumn), 150, Qt::AlignHCenter}};
}

void ConvertLinesIntoList(ReportModel& list, std::string_view text) {
    const ReportModel::Extent before = list.StoredExtent();
    try {
        std::string converted;  // the GBK form of a UTF-8 file
        const std::string_view gbk = GbkTextOf(text, converted);
        // Counting the lines first lets the storage be taken once, at its
        // final size: growing it by doubling would hold the old and the
        // doubled storage at once, beside the file's text.
        const BatchSize size = MeasureBatch(gbk);
        list.ReserveRows(size.rows, size.stored_bytes);
        AppendRowsOfLines(list, gbk);
    } catch (...) {
        // All or nothing: the rows of this batch go again before the view
        // hears of any of them (it is told only once the handler returns).
        list.TruncateTo(before);
        throw;
    }
}

bool PutRowsInPieces(const ReportModel& list, const std::function<bool(std::string_view)>& write) {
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
        PutResultLine(put, list.CellText(row, 0), list.CellText(row, 1));
    }
    return ok && (piece.empty() || write(piece));
}

std::string JoinedRows(const ReportModel& list) {
    std::string text;
    PutRowsInPieces(list, [&text](std::string_view piece) {
        text.append(piece);
        return true;
    });
    return text;
}

}  // namespace velmora
