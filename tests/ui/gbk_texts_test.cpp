// The fixed texts are written in UTF-8 and cross into GBK only at the
// boundary: each must encode to exactly the GBK bytes the program has always
// used, and typed text must reach the engine as GBK.
#include <QTest>

#include "rows/gbk.h"
#include "ui/texts.h"

namespace velmora {

class GbkTextsTest : public QObject {
    Q_OBJECT

  private slots:
    void fixedTextEncodesToItsGbkBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("gbk");
        auto row = [](const char* name, std::string_view text, std::string_view gbk) {
            QTest::newRow(name) << FixedText(text)
                                << QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size()));
        };
        row("caption", texts::kMainCaption, "Velmora");
        row("angle label", texts::kAngleLabel, "\xca\xe4\xc8\xeb\xbd\xc7\xb6\xc8\xa3\xba");
        row("example label", texts::kExampleLabel,
            "\xc0\xfd\xc8\xe7\xbd\xc7\xb6\xc8"
            "123\xa1\xe3"
            "45\xa1\xe4"
            "67.89\xa1\xe5\xca\xe4\xc8\xeb\xb5\xc4\xb8\xf1\xca\xbd\xce\xaa"
            "123.456789");
        row("radians label", texts::kRadiansLabel,
            "\xd7\xaa\xbb\xaf\xce\xaa\xbb\xa1\xb6\xc8\xa3\xba");
        row("convert button", texts::kConvertButton,
            "\xbd\xc7\xb6\xc8\xd7\xaa\xbb\xaf\xbb\xa1\xb6\xc8");
        row("batch button", texts::kBatchButton, "\xc5\xfa\xc1\xbf\xd7\xaa\xbb\xbb");
        row("default angle", texts::kDefaultAngle, "123.456789");
        row("about text", texts::kAboutText,
            "   "
            "\xb1\xbe\xb9\xa4\xbe\xdf\xca\xc7\xce\xaa\xcf\xeb\xd1\xa7\xcf\xb0\xb2\xe2\xbb\xe6\xb1"
            "\xe0\xb3\xcc\xb5\xc4\xb6\xc1\xd5\xdf\xd0\xb4\xb5\xc4\xd2\xbb\xb8\xf6\xca\xbe\xc0\xfd"
            "\xa1\xa3\n   "
            "\xbb\xb6\xd3\xad\xb7\xc3\xce\xca\xb1\xbe\xb3\xcc\xd0\xf2\xb5\xc4\xcb\xb5\xc3\xf7\xd2"
            "\xb3\xa3\xac\xb5\xa5\xbb\xf7\xd5\xe2\xc0\xef\xbc\xb4\xbf\xc9\xb4\xf2\xbf\xaa\xa1\xa3");
        row("results caption", texts::kResultsCaption, "");
        row("angle column", texts::kAngleColumn, "\xbd\xc7\xb6\xc8");
        row("radians column", texts::kRadiansColumn, "\xbb\xa1\xb6\xc8");
        row("save button", texts::kSaveButton, "\xb1\xa3 \xb4\xe6");
        row("results file", texts::kResultsFileName, "Velmora\xbd\xe1\xb9\xfb.txt");
        row("saved", texts::kSavedMessage, "\xb1\xa3\xb4\xe6\xb3\xc9\xb9\xa6\xa3\xa1");
        row("saved caption", texts::kSavedCaption, "\xb3\xc9\xb9\xa6");
        row("save failed", texts::kSaveFailedMessage, "\xb1\xa3\xb4\xe6\xca\xa7\xb0\xdc\xa3\xa1");
        row("save failed caption", texts::kSaveFailedCaption, "\xca\xa7\xb0\xdc");
        row("default caption", texts::kDefaultMessageCaption, "\xd0\xc5\xcf\xa2\xa3\xba");
    }

    void fixedTextEncodesToItsGbkBytes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, gbk);
        QCOMPARE(QByteArray::fromStdString(UnicodeToGbk(text)), gbk);
        // And back: the GBK bytes show as the text.
        QCOMPARE(GbkToUnicode(std::string_view(gbk.constData(), gbk.size())), text);
    }

    void typedFullWidthDigitsBecomeGbkFullWidthForms() {
        // ０１．９ and the ideographic space, as the number reader expects them.
        QCOMPARE(UnicodeToGbk(QString::fromUtf16(u"\u3000０１．９")), std::string("\xa1\xa1"
                                                                                  "\xa3\xb0"
                                                                                  "\xa3\xb1"
                                                                                  "\xa3\xae"
                                                                                  "\xa3\xb9"));
    }

    void decodingOneCellNeverLeaksIntoTheNext() {
        // A lone lead byte at the end of one text must not swallow the first
        // byte of the text decoded after it.
        GbkToUnicode("12\xb0");
        QCOMPARE(GbkToUnicode("34"), QStringLiteral("34"));
    }
};

}  // namespace velmora

QTEST_GUILESS_MAIN(velmora::GbkTextsTest)
#include "gbk_texts_test.moc"
