// The toolkit's own texts speak Chinese like the rest of the program,
// whatever the system's language: the file dialog of the batch and the
// buttons of the message boxes.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "ui/toolkit.h"

namespace velmora {

class ToolkitTextsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // An English desktop, as the tests' own machine may not be.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(LoadChineseToolkitTexts(), "Qt's Chinese translations are not installed");
    }

    void fileDialogReadsChinese() {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), QString::fromUtf16(u"打开(&O)"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf16(u"取消"));
        auto* look_in = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(look_in != nullptr);
        QVERIFY2(!look_in->text().contains(QLatin1String("Look")), qPrintable(look_in->text()));
    }

    void messageBoxButtonReadsChinese() {
        QMessageBox box(QMessageBox::Information, QString(), QString(), QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QString::fromUtf16(u"确定"));
    }
};

}  // namespace velmora

QTEST_MAIN(velmora::ToolkitTextsTest)
#include "toolkit_texts_test.moc"
