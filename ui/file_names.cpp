#include "ui/file_names.h"

#include <QFileInfo>
#include <QMimeData>
#include <QSettings>
#include <QStringDecoder>
#include <QUrl>
#include <memory>
#include <optional>

#include "rows/gbk.h"

namespace velmora {
namespace {

// The settings file: $XDG_CONFIG_HOME/velmora/velmora.conf.
constexpr const char* kSettingsName = "velmora";
constexpr const char* kLastFolderKey = "FileDialog/lastFolder";

// The user's settings of this program (QSettings can be neither copied nor
// moved).
std::unique_ptr<QSettings> UserSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kSettingsName),
                                       QString::fromLatin1(kSettingsName));
}

// The text of bytes that are valid UTF-8, or nothing.
std::optional<QString> StrictUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::vector<std::string> DroppedFiles(const QMimeData& data) {
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
        const bool this_machine = url.host().isEmpty() || url.host() == QLatin1String("localhost");
        if (!url.isLocalFile() || !this_machine) {
            continue;
        }
        // The path still percent-encoded holds every byte of the name; the
        // decoded form would have replaced the bytes that are not UTF-8.
        const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
        files.push_back(QByteArray::fromPercentEncoding(encoded).toStdString());
    }
    return files;
}

bool IsUtf8Name(std::string_view name) {
    return StrictUtf8(name).has_value();
}

QString ShownFileName(std::string_view name) {
    if (std::optional<QString> utf8 = StrictUtf8(name)) {
        return *utf8;
    }
    return GbkToUnicode(name);
}

QString FileDialogStartFolder(const QString& fallback) {
    const QString remembered = UserSettings()->value(QLatin1String(kLastFolderKey)).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) {
        return remembered;
    }
    return fallback;
}

void RememberFolderOf(std::string_view file_name) {
    const std::size_t slash = file_name.rfind('/');
    if (slash == std::string_view::npos) {
        return;
    }
    const std::string_view folder = slash == 0 ? std::string_view("/") : file_name.substr(0, slash);
    if (std::optional<QString> shown = StrictUtf8(folder)) {
        UserSettings()->setValue(QLatin1String(kLastFolderKey), *shown);
    }
}

}  // namespace velmora
