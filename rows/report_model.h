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
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

// Leaves the elements that resize() adds uninitialised, as new T does: the
// writers of a batch set every row's offset themselves, and zeroing tens of
// megabytes first would only cost time.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>& /*other*/) noexcept {}
    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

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

    // Writes the records of a run of rows into its own part of the arena, so
    // that two threads can fill one batch at once (see OpenRowsInTwoParts).
    // Allocates nothing.
    class RowWriter {
      public:
        // Writes the next row of the run (missing cells empty, extra ones
        // dropped). Throws std::logic_error, writing nothing, for a row
        // beyond the run's rows or bytes.
        void Put(std::span<const std::string_view> cells);
        void Put(std::initializer_list<std::string_view> cells) {
            Put(std::span(cells.begin(), cells.size()));
        }

      private:
        friend class ReportModel;
        RowWriter(const ReportModel& list, std::size_t first_byte, std::size_t most_bytes,
                  std::uint64_t* offsets, std::size_t rows);
        bool IsFull() const { return next_offset_ == offsets_end_; }

        char* arena_;
        std::size_t columns_;
        std::size_t at_;   // where the next record goes
        std::size_t end_;  // the first byte beyond the run's part
        std::uint64_t* next_offset_;
        std::uint64_t* offsets_end_;
    };
    // A run of rows and the most arena bytes their records take (the sum of
    // StoredCellSize over their cells, or more).
    struct RowRun {
        std::size_t rows = 0;
        std::size_t most_bytes = 0;
    };
    struct TwoWriters {
        RowWriter first;
        RowWriter second;
    };
    // The arena bytes two runs may take in all: what ReserveRows needs for
    // OpenRowsInTwoParts to allocate nothing.
    static std::size_t StoredSizeOfTwoParts(RowRun first, RowRun second);
    // Stores the rows of both runs behind the last row, their records still
    // to be written, one writer per run; the writers may run on two threads
    // at once, also while the model's own thread goes on serving a view (it
    // reads only the rows announced before, and announces none of the open
    // runs). Throws as ReserveRows does, and then stores nothing. The rows
    // must not be read, nor others appended, until CloseRowsInTwoParts;
    // TruncateTo may drop them at any time once no writer runs. A run may
    // have no rows.
    TwoWriters OpenRowsInTwoParts(RowRun first, RowRun second);
    // Ends the two runs once both writers are done, on the model's thread;
    // the view hears of their rows once the running handler has returned.
    // Each has to have written all of its rows (std::logic_error otherwise).
    // The space the first run did not use stays unused in front of the
    // second, like the old record of a moved row.
    void CloseRowsInTwoParts(const TwoWriters& writers);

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
    // Where each row's record starts.
    std::vector<std::uint64_t, UninitialisedAllocator<std::uint64_t>> row_offsets_;
    int announced_rows_ = 0;  // rows the view has been told about
    // While runs are open: their first row, which no announcement reaches.
    int open_runs_from_ = kNoOpenRuns;
    static constexpr int kNoOpenRuns = -1;
    bool publish_scheduled_ = false;
};

}  // namespace velmora
