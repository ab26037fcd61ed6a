// The rows of the results list: a table model over compact row storage. A
// batch may bring a million rows, so the cells live in one byte arena instead
// of one object per cell, and a view learns of appended rows in one
// announcement instead of one per row. Needs Qt Core only (no widgets, no
// display), so the batch code built on it runs wherever Qt Core does.
#pragma once

#include <QAbstractTableModel>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// One column of a report list: its title (UTF-8), width in pixels and the
// alignment of its cells.
struct ReportColumn {
    std::string title;
    int width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Rows of GBK cells. Every cell keeps the exact bytes it was given; the view
// sees them decoded for display only, a very long cell only in its first
// few thousand bytes.
class ReportModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit ReportModel(std::vector<ReportColumn> columns, QObject* parent = nullptr);

    // How much a list holds: its rows and the bytes of its arena. A batch
    // notes it before appending and truncates back to it if it cannot finish.
    struct Extent {
        int rows = 0;
        std::size_t bytes = 0;
    };

    // Adds an empty row after the last and returns its index. The view hears
    // of it once the running handler has returned (see PublishPendingRows).
    int AppendRow();
    // Adds a row holding these cells (missing ones empty, extra ones
    // dropped). Throws std::bad_alloc and leaves the list as it was when
    // there is no memory for it.
    int AppendRow(std::initializer_list<std::string_view> cells);
    // Makes room for rows more rows whose cells take stored_bytes of the
    // arena in all (see StoredCellSize), so that appending them allocates
    // nothing. Throws std::bad_alloc, or std::length_error beyond the
    // 2^31 - 1 rows a view can count; the list stays as it was.
    void ReserveRows(std::size_t rows, std::size_t stored_bytes);
    // The arena bytes a cell of this many bytes takes when appended.
    static std::size_t StoredCellSize(std::size_t cell_bytes);
    Extent StoredExtent() const;
    // Drops the rows appended since extent was taken (cells replaced since
    // then must not belong to older rows). The view hears of the removal
    // only of rows it was told about.
    void TruncateTo(const Extent& extent);
    // Replaces a cell's bytes; a missing row or column changes nothing.
    void SetCellText(int row, int column, std::string_view text);
    // A cell's bytes; a missing row or column gives the empty text.
    std::string_view CellText(int row, int column) const;
    // Every stored row, announced to the view or not yet.
    int StoredRowCount() const;
    // Announces the rows appended since the last announcement in one step.
    void PublishPendingRows();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    bool HasCell(int row, int column) const;
    bool PointsIntoArena(std::string_view text) const;
    bool AnyPointsIntoArena(std::span<const std::string_view> cells) const;
    int AppendCells(std::span<const std::string_view> cells);
    void MoveRowWithCell(int row, int column, std::string_view text);
    std::size_t RecordSize(std::span<const std::string_view> cells) const;
    void MakeArenaRoom(std::size_t bytes);
    void GrowArena(std::size_t capacity);
    void MakeRowRoom();
    void AppendRecord(std::span<const std::string_view> cells);
    void ScheduleAnnouncement();

    std::vector<ReportColumn> columns_;
    // Each row is one record in the arena: the lengths of its cells as
    // variable-length numbers (one byte below 128), then the cells' bytes
    // back to back. Per row that is its 8-byte offset and, for short cells,
    // one byte per cell beside the bytes themselves. The arena is grown by
    // hand rather than a std::string, whose reserve may double what is asked.
    std::unique_ptr<char[]> arena_;
    std::size_t arena_size_ = 0;
    std::size_t arena_capacity_ = 0;
    std::vector<std::uint64_t> row_offsets_;  // where each row's record starts
    int announced_rows_ = 0;                  // rows the view has been told about
    bool publish_scheduled_ = false;
};

}  // namespace velmora
