#include "rows/report_model.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "rows/gbk.h"

namespace velmora {

namespace {

// The most bytes of a cell that the view is given to show. A column is a few
// hundred pixels wide, but a file without CR LF is one line of any length,
// and laying out a line of ten million characters takes the view seconds and
// gigabytes on every repaint. A cell keeps all its bytes; only what is drawn
// stops here, with an ellipsis saying that more follows.
constexpr std::size_t kMaxShownBytes = 4096;

// The cell's text as the view shows it: whole when short, otherwise its
// first characters up to kMaxShownBytes and an ellipsis.
QString ShownText(std::string_view cell) {
    if (cell.size() <= kMaxShownBytes) {
        return GbkToUnicode(cell);
    }
    // Cut between characters by the same rule as the line cutting: a byte
    // 0x80-0xFF begins a two-byte character (it is not the last byte here).
    std::size_t end = 0;
    while (end < kMaxShownBytes) {
        const std::size_t width = static_cast<unsigned char>(cell[end]) >= 0x80 ? 2 : 1;
        if (end + width > kMaxShownBytes) {
            break;
        }
        end += width;
    }
    return GbkToUnicode(cell.substr(0, end)) + QChar(0x2026);
}

// A cell's length in its record: seven bits a byte, low bits first, the top
// bit set on every byte but the last. A radians text or a field-book angle
// takes one byte; a line of 100 MB takes four.
constexpr unsigned kLengthBitsPerByte = 7;
constexpr unsigned char kMoreLengthBytes = 0x80;

std::size_t LengthSize(std::size_t length) {
    std::size_t bytes = 1;
    while (length >= kMoreLengthBytes) {
        length >>= kLengthBitsPerByte;
        ++bytes;
    }
    return bytes;
}

char* PutLength(char* out, std::size_t length) {
    while (length >= kMoreLengthBytes) {
        *out++ = static_cast<char>((length & (kMoreLengthBytes - 1)) | kMoreLengthBytes);
        length >>= kLengthBitsPerByte;
    }
    *out++ = static_cast<char>(length);
    return out;
}

// Reads a length and moves at past it.
std::size_t ReadLength(const char*& at) {
    std::size_t length = 0;
    for (unsigned shift = 0;; shift += kLengthBitsPerByte) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= static_cast<std::size_t>(byte & (kMoreLengthBytes - 1)) << shift;
        if (byte < kMoreLengthBytes) {
            return length;
        }
    }
}

// The cell of a row being appended: missing ones are empty.
std::string_view CellOrEmpty(std::span<const std::string_view> cells, std::size_t column) {
    return column < cells.size() ? cells[column] : std::string_view();
}

std::size_t RecordSizeOf(std::span<const std::string_view> cells, std::size_t columns) {
    std::size_t size = 0;
    for (std::size_t column = 0; column < columns; ++column) {
        size += LengthSize(CellOrEmpty(cells, column).size()) + CellOrEmpty(cells, column).size();
    }
    return size;
}

// Writes a row's record at out and returns its end: the cells' lengths, then
// their bytes.
char* WriteRecord(char* out, std::span<const std::string_view> cells, std::size_t columns) {
    for (std::size_t column = 0; column < columns; ++column) {
        out = PutLength(out, CellOrEmpty(cells, column).size());
    }
    for (std::size_t column = 0; column < columns; ++column) {
        const std::string_view cell = CellOrEmpty(cells, column);
        if (!cell.empty()) {
            std::memcpy(out, cell.data(), cell.size());
            out += cell.size();
        }
    }
    return out;
}

// The second of two runs written at once starts on a cache line of its own,
// so the two threads never write to the same line of the arena: a line
// written by both would travel between the cores on every store.
constexpr std::size_t kCacheLine = 64;

std::size_t RoundUpToCacheLine(const char* base, std::size_t offset) {
    const auto address = reinterpret_cast<std::uintptr_t>(base) + offset;
    return offset + (kCacheLine - address % kCacheLine) % kCacheLine;
}

}  // namespace

ReportModel::ReportModel(std::vector<ReportColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

int ReportModel::AppendRow() {
    return AppendCells({});
}

int ReportModel::AppendRow(std::initializer_list<std::string_view> cells) {
    return AppendCells(std::span(cells.begin(), cells.size()));
}

int ReportModel::AppendCells(std::span<const std::string_view> cells) {
    if (AnyPointsIntoArena(cells)) {
        // Another row's bytes: the arena may move while it grows.
        const std::vector<std::string> copies(cells.begin(), cells.end());
        const std::vector<std::string_view> views(copies.begin(), copies.end());
        return AppendCells(views);
    }
    const int row = StoredRowCount();
    if (row == std::numeric_limits<int>::max()) {
        throw std::length_error("a list counts at most 2^31 - 1 rows");
    }
    // Every step that may throw comes before the row is stored, so a row
    // that cannot be had leaves the list as it was.
    MakeArenaRoom(RecordSize(cells));
    MakeRowRoom();
    ScheduleAnnouncement();
    row_offsets_.push_back(arena_size_);
    AppendRecord(cells);
    return row;
}

void ReportModel::ReserveRows(std::size_t rows, std::size_t stored_bytes) {
    const auto most_rows = static_cast<std::size_t>(std::numeric_limits<int>::max());
    if (rows > most_rows - row_offsets_.size()) {
        throw std::length_error("a list counts at most 2^31 - 1 rows");
    }
    // Exactly what is asked: a batch knows its rows, and growing by doubling
    // would hold the old and the doubled storage at once.
    row_offsets_.reserve(row_offsets_.size() + rows);
    if (arena_capacity_ - arena_size_ < stored_bytes) {
        GrowArena(arena_size_ + stored_bytes);
    }
}

std::size_t ReportModel::StoredCellSize(std::size_t cell_bytes) {
    return LengthSize(cell_bytes) + cell_bytes;
}

ReportModel::RowWriter::RowWriter(const ReportModel& list, std::size_t first_byte,
                                  std::size_t most_bytes, std::uint64_t* offsets, std::size_t rows)
    : arena_(list.arena_.get()),
      columns_(list.columns_.size()),
      at_(first_byte),
      end_(first_byte + most_bytes),
      next_offset_(offsets),
      offsets_end_(offsets + rows) {}

void ReportModel::RowWriter::Put(std::span<const std::string_view> cells) {
    // Checked on every row, at the cost of two comparisons: a run whose
    // measure disagreed with its lines would otherwise write over the other
    // run's records.
    if (IsFull() || end_ - at_ < RecordSizeOf(cells, columns_)) {
        throw std::logic_error("a row beyond the rows or bytes of its run");
    }
    *next_offset_++ = at_;
    at_ = static_cast<std::size_t>(WriteRecord(arena_ + at_, cells, columns_) - arena_);
}

std::size_t ReportModel::StoredSizeOfTwoParts(RowRun first, RowRun second) {
    return first.most_bytes + (kCacheLine - 1) + second.most_bytes;
}

ReportModel::TwoWriters ReportModel::OpenRowsInTwoParts(RowRun first, RowRun second) {
    const std::size_t rows = first.rows + second.rows;
    ReserveRows(rows, StoredSizeOfTwoParts(first, second));
    // Within the capacity just reserved: neither allocates nor throws.
    const std::size_t first_row = row_offsets_.size();
    open_runs_from_ = static_cast<int>(first_row);
    row_offsets_.resize(first_row + rows);
    const std::size_t second_start =
        RoundUpToCacheLine(arena_.get(), arena_size_ + first.most_bytes);
    std::uint64_t* offsets = row_offsets_.data() + first_row;
    // The row offsets need no such care: the first writer reaches the line
    // the two runs share in its last rows, the second in its first rows.
    return {RowWriter(*this, arena_size_, first.most_bytes, offsets, first.rows),
            RowWriter(*this, second_start, second.most_bytes, offsets + first.rows, second.rows)};
}

void ReportModel::CloseRowsInTwoParts(const TwoWriters& writers) {
    if (!writers.first.IsFull() || !writers.second.IsFull()) {
        throw std::logic_error("a run was not written to its end");
    }
    // An empty second run wrote nothing behind the first one's records.
    const bool second_is_empty = writers.second.offsets_end_ == writers.first.offsets_end_;
    arena_size_ = second_is_empty ? writers.first.at_ : writers.second.at_;
    open_runs_from_ = kNoOpenRuns;
    ScheduleAnnouncement();
}

ReportModel::Extent ReportModel::StoredExtent() const {
    return {StoredRowCount(), arena_size_};
}

void ReportModel::TruncateTo(const Extent& extent) {
    if (extent.rows >= 0 && extent.rows <= open_runs_from_) {
        open_runs_from_ = kNoOpenRuns;  // the open runs go, even runs of no rows
    }
    if (extent.rows < 0 || extent.rows >= StoredRowCount()) {
        return;
    }
    const bool announced = extent.rows < announced_rows_;
    if (announced) {
        beginRemoveRows(QModelIndex(), extent.rows, announced_rows_ - 1);
    }
    row_offsets_.resize(static_cast<std::size_t>(extent.rows));
    arena_size_ = std::min(arena_size_, extent.bytes);
    if (announced) {
        announced_rows_ = extent.rows;
        endRemoveRows();
    }
}

void ReportModel::SetCellText(int row, int column, std::string_view text) {
    if (!HasCell(row, column)) {
        return;
    }
    if (PointsIntoArena(text)) {
        // Another cell's bytes: the arena may move while it grows.
        const std::string copy(text);
        SetCellText(row, column, copy);
        return;
    }
    const std::string_view old = CellText(row, column);
    if (text.size() == old.size()) {
        // Same length: the record keeps its shape and the bytes go in place.
        if (!text.empty()) {
            std::memcpy(arena_.get() + (old.data() - arena_.get()), text.data(), text.size());
        }
    } else {
        MoveRowWithCell(row, column, text);
    }
    if (row < announced_rows_) {
        const QModelIndex changed = index(row, column);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

// A cell of another length changes the record's shape, so the row is written
// anew at the end of the arena and its old record stays behind unused. A
// batch writes each row whole (RowWriter), so only cells replaced later
// leave such space.
void ReportModel::MoveRowWithCell(int row, int column, std::string_view text) {
    std::vector<std::string_view> cells(columns_.size());
    std::size_t size = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const bool replaced = c == static_cast<std::size_t>(column);
        size += StoredCellSize(replaced ? text.size() : CellText(row, static_cast<int>(c)).size());
    }
    MakeArenaRoom(size);
    // Taken only now: making room may have moved the arena.
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const bool replaced = c == static_cast<std::size_t>(column);
        cells[c] = replaced ? text : CellText(row, static_cast<int>(c));
    }
    const std::size_t offset = arena_size_;
    AppendRecord(cells);  // copies from below arena_size_ to above it: no overlap
    row_offsets_[static_cast<std::size_t>(row)] = offset;
}

std::string_view ReportModel::CellText(int row, int column) const {
    if (!HasCell(row, column)) {
        return {};
    }
    const char* at = arena_.get() + row_offsets_[static_cast<std::size_t>(row)];
    std::size_t start = 0;
    std::size_t size = 0;
    for (int c = 0; c < columnCount(); ++c) {
        const std::size_t length = ReadLength(at);
        if (c < column) {
            start += length;
        } else if (c == column) {
            size = length;
        }
    }
    return {at + start, size};
}

int ReportModel::StoredRowCount() const {
    return static_cast<int>(row_offsets_.size());
}

void ReportModel::PublishPendingRows() {
    publish_scheduled_ = false;
    // Rows still being written stay unannounced.
    const int stored = open_runs_from_ == kNoOpenRuns ? StoredRowCount() : open_runs_from_;
    if (stored == announced_rows_) {
        return;
    }
    beginInsertRows(QModelIndex(), announced_rows_, stored - 1);
    announced_rows_ = stored;
    endInsertRows();
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : announced_rows_;
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= announced_rows_) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return ShownText(CellText(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                columns_[static_cast<std::size_t>(index.column())].alignment | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount()) {
        return {};
    }
    return FixedText(columns_[static_cast<std::size_t>(section)].title);
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
    // Selectable, never editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool ReportModel::HasCell(int row, int column) const {
    return row >= 0 && row < StoredRowCount() && column >= 0 && column < columnCount();
}

bool ReportModel::PointsIntoArena(std::string_view text) const {
    const std::less_equal<const char*> at_or_before;
    return !text.empty() && arena_ != nullptr && at_or_before(arena_.get(), text.data()) &&
           at_or_before(text.data(), arena_.get() + arena_size_);
}

bool ReportModel::AnyPointsIntoArena(std::span<const std::string_view> cells) const {
    return std::any_of(cells.begin(), cells.end(),
                       [this](std::string_view cell) { return PointsIntoArena(cell); });
}

std::size_t ReportModel::RecordSize(std::span<const std::string_view> cells) const {
    return RecordSizeOf(cells, columns_.size());
}

void ReportModel::MakeArenaRoom(std::size_t bytes) {
    if (arena_capacity_ - arena_size_ >= bytes) {
        return;
    }
    // Rows appended one by one without a reservation grow the arena by
    // doubling, so that appending stays linear.
    GrowArena(std::max(arena_size_ + bytes, 2 * arena_capacity_));
}

void ReportModel::GrowArena(std::size_t capacity) {
    // Left uninitialised: every byte below arena_size_ is written before it
    // is read, and zeroing a few hundred megabytes would cost time.
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (arena_size_ != 0) {
        std::memcpy(grown.get(), arena_.get(), arena_size_);
    }
    arena_ = std::move(grown);
    arena_capacity_ = capacity;
}

void ReportModel::MakeRowRoom() {
    if (row_offsets_.size() == row_offsets_.capacity()) {
        row_offsets_.reserve(std::max<std::size_t>(16, 2 * row_offsets_.capacity()));
    }
}

// Needs room for the record (MakeArenaRoom); allocates nothing.
void ReportModel::AppendRecord(std::span<const std::string_view> cells) {
    const char* end = WriteRecord(arena_.get() + arena_size_, cells, columns_.size());
    arena_size_ = static_cast<std::size_t>(end - arena_.get());
}

void ReportModel::ScheduleAnnouncement() {
    // Telling the view row by row would make it relayout a million times;
    // one queued announcement lets the handler finish first and the view
    // take all new rows at once.
    if (!publish_scheduled_) {
        QMetaObject::invokeMethod(this, &ReportModel::PublishPendingRows, Qt::QueuedConnection);
        publish_scheduled_ = true;
    }
}

}  // namespace velmora
