// One batch and one save through the real window, as the user who runs this
// program and as if the window ran from a given folder: the installed
// package's, which that user may not write. desktop/check-package.sh runs
// it as an ordinary user and as root, and compares the saved bytes with the
// converter's. Set by the caller:
//   VELMORA_PROGRAM_FOLDER   the folder the window runs from
//   VELMORA_BATCH_FILE       the file of angles to convert
//   VELMORA_EXPECTED_RESULTS the results file the save must name
#include <QFileInfo>
#include <QTest>

#include "support/window_driver.h"

namespace velmora {

class SaveAsUser : public QObject, private testing::BatchWindowFixture {
    Q_OBJECT

  private slots:
    void savesWhereTheUserMayWriteAndSaysWhere() {
        const QString program = qEnvironmentVariable("VELMORA_PROGRAM_FOLDER");
        const QString batch = qEnvironmentVariable("VELMORA_BATCH_FILE");
        const QString expected = qEnvironmentVariable("VELMORA_EXPECTED_RESULTS");
        QVERIFY(!program.isEmpty() && !batch.isEmpty() && !expected.isEmpty());
        QVERIFY(QFileInfo(program).isDir());

        QVERIFY(Open(program));
        QVERIFY(AnswerBatchDialog(testing::ChooseFileInDialog(batch)));
        const testing::SeenMessage seen = Save();
        Close();
        QVERIFY(seen.seen);
        QCOMPARE(seen.icon, QMessageBox::Information);
        QCOMPARE(seen.text, QString::fromUtf16(u"保存成功！\n") + expected);
        QVERIFY(QFileInfo(expected).isFile());
    }
};

}  // namespace velmora

QTEST_MAIN(velmora::SaveAsUser)
#include "save_as_user.moc"
