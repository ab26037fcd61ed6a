// A batch that runs out of memory, through the window's real batch handler:
// whether the file cannot be read or its rows cannot be listed, the user is
// told "内存不足，未能转换！" and the rows listed before stay exactly as they
// were, without the view ever hearing of a row of the failed batch. With
// memory again, the same file lists.
//
// The shortage is this program's own operator new refusing large requests
// (support/allocation_limit.h), armed once the file dialog has been answered,
// on every thread: the batch reads and converts on threads of its own.
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <string>

#include "rows/report_model.h"
#include "support/allocation_limit.h"
#include "support/window_driver.h"
#include "ui/report_list.h"
#include "ui/results_window.h"

namespace velmora {

using testing::AcknowledgeMessage;
using testing::ChooseFileInDialog;
using testing::ModalAnswer;
using testing::Rows;
using testing::RowsOf;
using testing::SeenMessage;

namespace {

const QByteArray kFirstBatch = "180\r\n 1 \r\n";
const Rows kFirstRows = {{"180", "3.1415926535"}, {" 1 ", "0.01745329251944"}};

// 1,000,000 bytes of angles, 12 bytes a line.
constexpr int kLines = 83'333;
constexpr std::size_t kFileBytes = kLines * 12;

QByteArray AnglesFile() {
    QByteArray file;
    for (int i = 0; i < kLines; ++i) {
        file += "123.456789\r\n";
    }
    return file;
}

}  // namespace

class BatchMemoryTest : public QObject, private testing::BatchWindowFixture {
    Q_OBJECT

  private slots:
    void init() { QVERIFY(Open()); }
    void cleanup() { Close(); }

    void batchWithoutMemoryKeepsTheListedRowsAndSaysSo_data() {
        QTest::addColumn<qsizetype>("largest");
        // The file's block is the one request above this.
        QTest::newRow("file cannot be read") << qsizetype{kFileBytes / 2};
        // The block is read; the rows' storage, near three times the file's
        // size, cannot be had.
        QTest::newRow("rows cannot be listed") << qsizetype{2 * kFileBytes};
    }

    void batchWithoutMemoryKeepsTheListedRowsAndSaysSo() {
        QFETCH(qsizetype, largest);
        const QString first = folder_->filePath(QStringLiteral("first.txt"));
        const QString angles = folder_->filePath(QStringLiteral("angles.txt"));
        QVERIFY(testing::WriteBytes(first, kFirstBatch));
        QVERIFY(testing::WriteBytes(angles, AnglesFile()));
        QVERIFY(AnswerBatchDialog(ChooseFileInDialog(first)));
        QVERIFY(List() != nullptr);
        QTRY_COMPARE(List()->model()->rowCount(), kFirstRows.size());
        QSignalSpy inserted(List()->model(), &QAbstractItemModel::rowsInserted);

        std::size_t refused = 0;
        const SeenMessage failure =
            BatchWithLimit(angles, static_cast<std::size_t>(largest), refused);
        QVERIFY(refused > 0);
        QVERIFY(failure.seen);
        QCOMPARE(failure.icon, QMessageBox::Warning);
        QCOMPARE(failure.caption, QString::fromUtf16(u"失败"));
        QCOMPARE(failure.text, QString::fromUtf16(u"内存不足，未能转换！"));
        QVERIFY(!failure.wait_cursor);
        QCOMPARE(RowsOf(Results()), kFirstRows);
        QCoreApplication::processEvents();  // any queued announcement
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(List()->model()->rowCount(), kFirstRows.size());

        // The file itself was fine.
        QVERIFY(AnswerBatchDialog(ChooseFileInDialog(angles)));
        QCOMPARE(ListRows()->StoredRowCount(), kFirstRows.size() + kLines);
        QCOMPARE(ListRows()->CellText(kFirstRows.size() + kLines - 1, 1),
                 std::string_view("2.160174089302"));
        QTRY_COMPARE(List()->model()->rowCount(), kFirstRows.size() + kLines);
    }

  private:
    // Runs the batch on path with requests above largest refused from the
    // moment the dialog is answered until a message box appears, and
    // returns that message box.
    SeenMessage BatchWithLimit(const QString& path, std::size_t largest, std::size_t& refused) {
        SeenMessage seen;
        std::optional<testing::AllocationLimit> limit;
        std::optional<ModalAnswer> message;
        const bool answered = AnswerBatchDialog([&](QWidget* modal) {
            ChooseFileInDialog(path)(modal);
            message.emplace([&](QWidget* box) {
                refused = limit->Refused();
                limit.reset();
                AcknowledgeMessage(seen)(box);
            });
            // The file is read on a thread of the batch's own.
            limit.emplace(largest, testing::AllocationLimit::Threads::kEvery);
        });
        if (!answered) {
            qWarning("no file dialog");
        }
        return seen;
    }
};

}  // namespace velmora

QTEST_MAIN(velmora::BatchMemoryTest)
#include "batch_memory_test.moc"
