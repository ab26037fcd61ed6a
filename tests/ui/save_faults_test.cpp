// Saving from ResultsWindow when the write fails, through the real save
// handler: the user is told "保存失败！", the previous results file keeps every
// byte, no temporary file is left beside it, and the window stays open with
// all its rows, so that once the cause is gone the same rows save.
//
// A write failing halfway and a failing flush are scripted by the test
// program's own write() and fsync() (support/write_faults.h), so the writer
// under test is the one the program ships.
//
// A shell's file size limit is this process's own RLIMIT_FSIZE, lowered for
// the one save, with SIGXFSZ set as the program's start-up sets it. A lack of
// memory is this program's own operator new refusing large requests
// (support/allocation_limit.h).
//
// A link planted in a shared program folder is made by root and handed to a
// user id nobody has; root saves, and is bound by the same rule as anyone.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "io/files.h"
#include "support/allocation_limit.h"
#include "support/forked_child.h"
#include "support/small_disk.h"
#include "support/window_driver.h"
#include "support/write_faults.h"
#include "ui/main_window.h"
#include "ui/report_list.h"
#include "ui/results_window.h"
#include "ui/toolkit.h"

namespace velmora {

using testing::ChooseFileInDialog;
using testing::kResultsFile;
using testing::Rows;
using testing::RowsOf;
using testing::SeenMessage;

enum class Fault {
    kDirectoryCannotExist,
    kNameTakenByDirectory,
    kWriteFailsHalfway,
    kFlushFails,
    kDiskFull,
    kFileSizeLimit,
    kOutOfMemory,
    kPlantedLink
};

}  // namespace velmora

Q_DECLARE_METATYPE(velmora::Fault)

namespace velmora {

namespace {

using FileContents = QMap<QString, QByteArray>;

// Every file under root, hidden ones included (a temporary file's name
// starts with a dot), by its path below root.
FileContents FilesUnder(const QString& root) {
    FileContents files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), testing::ReadBytes(path));
    }
    return files;
}

const QByteArray kPreviousResults = "30.6------0.5410520681028\r\n";
const QByteArray kAngles = "180\r\n\r\n 1 \r\n";
const Rows kRows = {{"180", "3.1415926535"}, {"", "0"}, {" 1 ", "0.01745329251944"}};
const QByteArray kSaved = "180------3.1415926535\r\n------0\r\n 1 ------0.01745329251944\r\n";

// Records the addresses the program asks the desktop to open.
class OpenedAddresses : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> opened;

  public slots:
    void open(const QUrl& address) { opened.append(address); }
};

}  // namespace

class SaveFaultsTest : public QObject, private testing::BatchWindowFixture {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // As the program starts. The signal is put back to its default
        // first, so that a disposition inherited from whoever started the
        // tests cannot hide a start-up that leaves it alone.
        std::signal(SIGXFSZ, SIG_DFL);
        FailWritesBeyondFileSizeLimit();
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &file_size_limit_) == 0);
    }

    void init() { QVERIFY(inputs_.emplace().isValid()); }

    void cleanup() {
        scripted_writes_.reset();
        memory_limit_.reset();
        ::setrlimit(RLIMIT_FSIZE, &file_size_limit_);
        Close();
        disk_.reset();
        inputs_.reset();
    }

    void failedSaveLosesNothingAndTheNextSaveSucceeds_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("program directory under a regular file") << Fault::kDirectoryCannotExist;
        QTest::newRow("results file's name taken by a directory") << Fault::kNameTakenByDirectory;
        QTest::newRow("write fails halfway") << Fault::kWriteFailsHalfway;
        QTest::newRow("flush fails") << Fault::kFlushFails;
        QTest::newRow("disk full") << Fault::kDiskFull;
        QTest::newRow("shell file size limit") << Fault::kFileSizeLimit;
        QTest::newRow("no memory for the save") << Fault::kOutOfMemory;
        QTest::newRow("link planted in a shared program folder") << Fault::kPlantedLink;
    }

    void failedSaveLosesNothingAndTheNextSaveSucceeds() {
        QFETCH(Fault, fault);
        if (fault == Fault::kPlantedLink && ::geteuid() != 0) {
            QSKIP("handing a link to another user needs root");
        }
        const std::optional<QString> directory = ProgramDirectoryFor(fault);
        if (!directory) {
            QSKIP(disk_->why_not().c_str());
        }
        QVERIFY(Open(*directory));
        QVERIFY(testing::WriteBytes(ResultsFilePath(), kPreviousResults));
        QVERIFY(RunBatch());
        QPointer<ResultsWindow> results = Results();

        CauseFault(fault);
        const FileContents before = FilesUnder(WatchedFolder(fault));
        const SeenMessage failure = Save();
        QVERIFY(failure.seen);
        QCOMPARE(failure.icon, QMessageBox::Warning);
        QCOMPARE(failure.caption, QString::fromUtf16(u"失败"));
        QCOMPARE(failure.text, QString::fromUtf16(u"保存失败！"));
        if (fault == Fault::kWriteFailsHalfway) {
            // Half was on disk when it failed.
            QCOMPARE(scripted_writes_->Stored(), static_cast<std::size_t>(kSaved.size() / 2));
        }
        // Every file as it was, and none added.
        QCOMPARE(FilesUnder(WatchedFolder(fault)), before);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!results.isNull());
        QVERIFY(results->isVisible());
        QCOMPARE(RowsOf(results.data()), kRows);

        RemoveCause(fault);
        const SeenMessage success = Save();
        QCOMPARE(success.text, QString::fromUtf16(u"保存成功！"));
        QCOMPARE(testing::ReadBytes(ResultsFilePath()), kSaved);
        for (const QString& name : FilesUnder(WatchedFolder(fault)).keys()) {
            QVERIFY2(!name.endsWith(QStringLiteral(".tmp")), qPrintable(name));
        }
        QTRY_VERIFY(results.isNull());
    }

    // When the system cannot tell where the program is, the save fails
    // rather than write the root folder or the working directory, and the
    // about text opens no help page found elsewhere.
    void saveFailsWhereTheProgramsFolderIsUnknown() {
        const QString in_root = QLatin1Char('/') + kResultsFile;
        const QString in_working_directory = QDir::current().filePath(kResultsFile);
        QVERIFY(!QFile::exists(in_root));
        QVERIFY(!QFile::exists(in_working_directory));
        QVERIFY(OpenWithoutProgramDirectory());
        QVERIFY(RunBatch());
        QPointer<ResultsWindow> results = Results();

        const SeenMessage failure = Save();
        QCOMPARE(failure.text, QString::fromUtf16(u"保存失败！"));
        QVERIFY(!QFile::exists(in_root));
        QVERIFY(!QFile::exists(in_working_directory));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!results.isNull());
        QVERIFY(results->isVisible());
        QCOMPARE(RowsOf(results.data()), kRows);

        OpenedAddresses addresses;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &addresses, "open");
        QTest::mousePress(testing::Find<QLabel>(main_, u"标签3"), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(addresses.opened, QList<QUrl>());
    }

  private:
    // Where the program runs from and saves the results file: its usual
    // folder (an empty text), or a small disk; nullopt when a small disk
    // cannot be had here.
    std::optional<QString> ProgramDirectoryFor(Fault fault) {
        if (fault != Fault::kDiskFull) {
            return QString();
        }
        disk_.emplace(64 * 1024);
        return disk_->mounted() ? std::optional(QString::fromStdString(disk_->path()))
                                : std::nullopt;
    }

    // The folder whose files a failed save must leave as they were.
    QString WatchedFolder(Fault fault) const {
        return fault == Fault::kDiskFull ? QString::fromStdString(disk_->path()) : folder_->path();
    }

    void CauseFault(Fault fault) {
        const QString results = ResultsFilePath();
        switch (fault) {
            case Fault::kDirectoryCannotExist:
                QVERIFY(BlockProgramDirectory());
                break;
            case Fault::kNameTakenByDirectory:
                QVERIFY(QFile::remove(results));
                QVERIFY(QDir(ProgramDirectory()).mkdir(kResultsFile));
                QVERIFY(testing::WriteBytes(results + "/kept.txt", kPreviousResults));
                break;
            case Fault::kWriteFailsHalfway:
                scripted_writes_.emplace(
                    ProgramDirectory().toStdString(),
                    testing::WriteScript{.fail_at = static_cast<std::size_t>(kSaved.size() / 2)});
                break;
            case Fault::kFlushFails:
                scripted_writes_.emplace(ProgramDirectory().toStdString(),
                                         testing::WriteScript{.fail_flush = true});
                break;
            case Fault::kDiskFull:
                QVERIFY(FillDisk());
                break;
            case Fault::kFileSizeLimit:
                LimitFileSize(kSaved.size() / 2);
                break;
            case Fault::kOutOfMemory:
                // Far below the save's buffer, far above what a message box
                // or the test's own bookkeeping asks for at once.
                memory_limit_.emplace(64 * 1024);
                break;
            case Fault::kPlantedLink:
                PlantLink();
                break;
        }
    }

    void RemoveCause(Fault fault) {
        switch (fault) {
            case Fault::kDirectoryCannotExist:
                QVERIFY(UnblockProgramDirectory());
                break;
            case Fault::kNameTakenByDirectory:
                QVERIFY(QDir(ResultsFilePath()).removeRecursively());
                break;
            case Fault::kWriteFailsHalfway:
            case Fault::kFlushFails:
                scripted_writes_.reset();
                break;
            case Fault::kDiskFull:
                QVERIFY(QFile::remove(QString::fromStdString(disk_->Path("filler"))));
                break;
            case Fault::kFileSizeLimit:
                QVERIFY(::setrlimit(RLIMIT_FSIZE, &file_size_limit_) == 0);
                break;
            case Fault::kOutOfMemory:
                QVERIFY(memory_limit_->Refused() > 0);
                memory_limit_.reset();
                break;
            case Fault::kPlantedLink:
                QVERIFY(QFile::remove(ResultsFilePath()));
                break;
        }
    }

    // The program's folder is shared (sticky, writable by all), and another
    // user has put a link to the user's settings in place of the results.
    void PlantLink() {
        const QString settings = folder_->filePath(QStringLiteral(".bashrc"));
        QVERIFY(testing::WriteBytes(settings, "alias ls='ls --color'\n"));
        const QByteArray link = QFile::encodeName(ResultsFilePath());
        QVERIFY(QFile::remove(ResultsFilePath()));
        QVERIFY(::symlink(QFile::encodeName(settings).constData(), link.constData()) == 0);
        QVERIFY(::lchown(link.constData(), testing::kOtherUser, testing::kOtherUser) == 0);
        QVERIFY(::chmod(QFile::encodeName(ProgramDirectory()).constData(), 01777) == 0);
    }

    // As `ulimit -f` does in the shell: no file of this process may grow
    // past bytes, while the results file already on disk is smaller.
    void LimitFileSize(rlim_t bytes) {
        QVERIFY(static_cast<rlim_t>(kPreviousResults.size()) < bytes);
        const rlimit lowered{bytes, file_size_limit_.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &lowered) == 0);
    }

    // Fills the small disk to its last byte.
    bool FillDisk() {
        const int filler =
            ::open(disk_->Path("filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string page(4096, 'f');
        while (filler >= 0 && ::write(filler, page.data(), page.size()) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(filler);
        return full;
    }

    [[nodiscard]] bool RunBatch() {
        const QString path = inputs_->filePath(QStringLiteral("angles.txt"));
        return testing::WriteBytes(path, kAngles) && AnswerBatchDialog(ChooseFileInDialog(path));
    }

    std::optional<QTemporaryDir> inputs_;  // the batch's input, apart from the results
    std::optional<testing::SmallDisk> disk_;
    std::optional<testing::ScriptedWrites> scripted_writes_;
    std::optional<testing::AllocationLimit> memory_limit_;
    rlimit file_size_limit_{};  // as the tests started
};

}  // namespace velmora

QTEST_MAIN(velmora::SaveFaultsTest)
#include "save_faults_test.moc"
