// The compact row storage behind the results list: cells keep exact bytes
// through replacement, and the view hears of appended rows in one step.
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>
#include <string>

#include "rows/report_model.h"

namespace velmora {

class ReportModelTest : public QObject {
    Q_OBJECT

  private slots:
    void cellsKeepTheirBytesThroughReplacement() {
        ReportModel model({{"a", 150, Qt::AlignLeft}, {"b", 150, Qt::AlignHCenter}});
        QCOMPARE(model.AppendRow(), 0);
        QCOMPARE(model.AppendRow(), 1);
        model.SetCellText(0, 0, "123.456789");
        model.SetCellText(0, 1, "2.160174089302");
        model.SetCellText(1, 0, std::string_view("\0x", 2));  // any bytes at all
        model.SetCellText(0, 0, "30.6");                      // shorter
        model.SetCellText(0, 1, "0.5410520681028 and more");  // longer
        model.SetCellText(1, 0, std::string_view("\0y", 2));  // as long: in place
        QCOMPARE(model.CellText(0, 0), std::string_view("30.6"));
        QCOMPARE(model.CellText(0, 1), std::string_view("0.5410520681028 and more"));
        QCOMPARE(model.CellText(1, 0), std::string_view("\0y", 2));
        QCOMPARE(model.CellText(1, 1), std::string_view());

        // A cell's own bytes may be copied into another, however the arena grows.
        for (int i = 0; i < 100; ++i) {
            model.SetCellText(1, 1, model.CellText(0, 1));
            model.SetCellText(0, 1, std::string(model.CellText(1, 1)) + "!");
        }
        const std::string grown = "0.5410520681028 and more" + std::string(99, '!');
        QCOMPARE(model.CellText(1, 1), std::string_view(grown));
        QCOMPARE(model.CellText(0, 1), std::string_view(grown + "!"));

        // A cell whose length takes several bytes in the arena, and a row
        // appended from another row's own cells while the arena grows.
        const std::string line(200000, '7');
        QCOMPARE(model.AppendRow({line, "0"}), 2);
        QCOMPARE(model.AppendRow({model.CellText(2, 0), model.CellText(1, 1)}), 3);
        QCOMPARE(model.CellText(2, 0), std::string_view(line));
        QCOMPARE(model.CellText(3, 0), std::string_view(line));
        QCOMPARE(model.CellText(3, 1), std::string_view(grown));
        QCOMPARE(model.CellText(0, 1), std::string_view(grown + "!"));
    }

    void missingCellsReadEmptyAndAreNotWritten() {
        ReportModel model({{"a", 150, Qt::AlignLeft}, {"b", 150, Qt::AlignHCenter}});
        model.AppendRow();
        for (const auto& [row, column] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 2}}) {
            model.SetCellText(row, column, "x");
            QCOMPARE(model.CellText(row, column), std::string_view());
        }
        QCOMPARE(model.CellText(0, 0), std::string_view());
        QCOMPARE(model.StoredRowCount(), 1);
    }

    void viewHearsOfAppendedRowsOnceTheHandlerHasReturned() {
        ReportModel model({{"a", 150, Qt::AlignLeft}, {"b", 150, Qt::AlignHCenter}});
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        for (int i = 0; i < 1000; ++i) {
            model.SetCellText(model.AppendRow(), 0, "1");
        }
        QCOMPARE(model.rowCount(), 0);  // nothing announced while the handler runs
        QCOMPARE(model.StoredRowCount(), 1000);
        QTRY_COMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 999);
        QCOMPARE(model.rowCount(), 1000);

        // Rows already shown tell the view when a cell changes.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.SetCellText(5, 1, "0");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.index(5, 1).data().toString(), QStringLiteral("0"));
    }

    void truncatedRowsThatWereNeverAnnouncedStayUnknownToTheView() {
        ReportModel model({{"a", 150, Qt::AlignLeft}, {"b", 150, Qt::AlignHCenter}});
        model.AppendRow({"1", "one"});
        QTRY_COMPARE(model.rowCount(), 1);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        const ReportModel::Extent before = model.StoredExtent();
        for (int i = 0; i < 1000; ++i) {
            model.AppendRow({"2", "two"});
        }
        model.TruncateTo(before);
        QCOMPARE(model.StoredRowCount(), 1);
        // The announcement queued by the appends finds nothing to announce.
        QCoreApplication::processEvents();
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(model.rowCount(), 1);

        // The next row takes the place of the dropped ones.
        QCOMPARE(model.AppendRow({"3", "three"}), 1);
        QTRY_COMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 1);
        QCOMPARE(model.CellText(0, 1), std::string_view("one"));
        QCOMPARE(model.CellText(1, 1), std::string_view("three"));

        // Rows the view knows of are removed from it when truncated.
        model.TruncateTo({});
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(2).toInt(), 1);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.StoredRowCount(), 0);
    }

    void rowsWrittenInTwoPartsAreAnnouncedOnceClosed() {
        ReportModel model({{"a", 150, Qt::AlignLeft}, {"b", 150, Qt::AlignHCenter}});
        model.AppendRow({"0", "zero"});
        QTRY_COMPARE(model.rowCount(), 1);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        const std::string long_cell(300, 'x');  // its length takes two bytes
        const ReportModel::RowRun first{2, 2 * ReportModel::StoredCellSize(long_cell.size()) + 4};
        const ReportModel::RowRun second{1, ReportModel::StoredCellSize(3) + 1};
        ReportModel::TwoWriters writers = model.OpenRowsInTwoParts(first, second);
        writers.second.Put({"3"});  // the second part first: neither waits for the other
        writers.first.Put({long_cell, "1"});
        // A window's event loop runs while the runs are written: the view
        // hears of none of their rows.
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 1);
        writers.first.Put({"2", long_cell});
        model.CloseRowsInTwoParts(writers);
        QCOMPARE(model.StoredRowCount(), 4);
        QCOMPARE(model.CellText(1, 0), std::string_view(long_cell));
        QCOMPARE(model.CellText(2, 1), std::string_view(long_cell));
        QCOMPARE(model.CellText(3, 0), std::string_view("3"));
        QCOMPARE(model.CellText(3, 1), std::string_view());
        QTRY_COMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 1);
        QCOMPARE(inserted.at(0).at(2).toInt(), 3);

        // Rows appended afterwards follow them.
        QCOMPARE(model.AppendRow({"4", "four"}), 4);
        QCOMPARE(model.CellText(3, 0), std::string_view("3"));
        QCOMPARE(model.CellText(4, 1), std::string_view("four"));
    }

    // A row appended before the runs were opened is announced while they
    // are written, their rows only once they are closed; runs dropped
    // before that, even runs of no rows, hold back nothing appended later.
    void announcementsStopAtOpenRuns() {
        ReportModel model({{"a", 150, Qt::AlignLeft}, {"b", 150, Qt::AlignHCenter}});
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.AppendRow({"0", "zero"});
        const ReportModel::Extent before = model.StoredExtent();
        ReportModel::TwoWriters writers = model.OpenRowsInTwoParts({1, 4}, {0, 0});
        QTRY_COMPARE(model.rowCount(), 1);
        writers.first.Put({"1", "2"});
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 1);
        model.CloseRowsInTwoParts(writers);
        QTRY_COMPARE(model.rowCount(), 2);
        QCOMPARE(model.CellText(1, 1), std::string_view("2"));

        // An empty second run leaves no room unused behind the first: a run
        // appended next starts where the first one's record ends.
        QCOMPARE(model.StoredExtent().bytes, before.bytes + 4);  // two lengths, "1", "2"

        for (const ReportModel::RowRun run : {ReportModel::RowRun{1, 4}, ReportModel::RowRun{}}) {
            const ReportModel::Extent open = model.StoredExtent();
            model.OpenRowsInTwoParts(run, {});
            model.TruncateTo(open);
            model.AppendRow({"3", "three"});
            QTRY_COMPARE(model.rowCount(), 3);
            model.TruncateTo({2, model.StoredExtent().bytes});
            QTRY_COMPARE(model.rowCount(), 2);
        }
        QCOMPARE(inserted.count(), 4);
    }

    void partsOverrunOrUnfinishedAreRefusedAndDroppedUnannounced() {
        ReportModel model({{"a", 150, Qt::AlignLeft}, {"b", 150, Qt::AlignHCenter}});
        model.AppendRow({"0", "zero"});
        QTRY_COMPARE(model.rowCount(), 1);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        const ReportModel::Extent before = model.StoredExtent();
        ReportModel::TwoWriters writers = model.OpenRowsInTwoParts({1, 4}, {1, 4});
        QVERIFY_THROWS_EXCEPTION(std::logic_error, writers.first.Put({"12", "3"}));  // 5 bytes
        writers.first.Put({"1", "2"});
        QVERIFY_THROWS_EXCEPTION(std::logic_error, writers.first.Put({"1", "2"}));  // a 2nd row
        QVERIFY_THROWS_EXCEPTION(std::logic_error, model.CloseRowsInTwoParts(writers));

        model.TruncateTo(before);
        QCoreApplication::processEvents();
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.StoredRowCount(), 1);
        QCOMPARE(model.AppendRow({"1", "one"}), 1);
        QCOMPARE(model.CellText(0, 1), std::string_view("zero"));
        QCOMPARE(model.CellText(1, 1), std::string_view("one"));
    }
};

}  // namespace velmora

QTEST_GUILESS_MAIN(velmora::ReportModelTest)
#include "report_model_test.moc"
