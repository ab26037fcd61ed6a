#include "rows/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace velmora {

namespace {

// Stateless: each call stands alone, so a lead byte left over at the end of
// one cell can never leak into the next cell that is decoded.
QStringDecoder& GbkDecoder() {
    static QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder;
}

QStringEncoder& GbkEncoder() {
    static QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    return encoder;
}

}  // namespace

QString GbkToUnicode(std::string_view gbk) {
    return GbkDecoder().decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size())));
}

// The byte-order mark (U+FEFF, also the zero-width no-break space) is
// invisible: the encoder would write it as "?", which ahead of an angle makes
// it read as 0. It is dropped, like the other invisible format characters,
// as the batch's UTF-8 reading drops it.
constexpr char16_t kByteOrderMark = 0xFEFF;

std::string UnicodeToGbk(const QString& text) {
    const QByteArray bytes = text.contains(QChar(kByteOrderMark))
                                 ? GbkEncoder().encode(QString(text).remove(QChar(kByteOrderMark)))
                                 : GbkEncoder().encode(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString FixedText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace velmora
