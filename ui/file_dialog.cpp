#include "ui/file_dialog.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "rows/gbk.h"
#include "ui/file_names.h"
#include "ui/texts.h"

namespace velmora {
namespace {

// Keeps a dialog within the screen's free area: at a large scale factor the
// file dialog's natural size is taller than a laptop's screen (1200 x 824
// screen pixels at scale 2 on a 1280 x 800 screen), and its buttons would lie
// below the edge. A size the user gave it is kept where it fits.
void FitOnScreen(QWidget& dialog) {
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    // A tenth is left for the frame the window manager adds.
    const QSize room = screen->availableGeometry().size() * 0.9;
    const QSize wanted = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
    dialog.resize(wanted.boundedTo(room));
}

// The object name of the panel below the dialog's list, by which it is found.
const QString kPanelName = QStringLiteral("OtherNames");

// The names of the files in folder that are no valid UTF-8, in byte order;
// hidden ones (a leading dot) are left out, as the dialog leaves them out.
std::vector<std::string> FilesWithoutUtf8Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with('.') || IsUtf8Name(name)) {
            continue;
        }
        struct stat status {};
        const std::string path = folder + "/" + std::string(name);
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            names.emplace_back(name);
        }
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// The part of the dialog below its own list: the files it leaves out.
// Hidden while the folder has none.
class OtherNamesPanel : public QWidget {
  public:
    explicit OtherNamesPanel(QFileDialog& dialog) : QWidget(&dialog), dialog_(dialog) {
        setObjectName(kPanelName);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(FixedText(texts::kOtherNamesLabel), this);
        label->setWordWrap(true);
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("OtherNamesList"));
        // A few lines' height: the dialog's own list stays the larger.
        list_->setMaximumHeight(list_->fontMetrics().height() * 5);
        layout->addWidget(label);
        layout->addWidget(list_);
        connect(list_, &QListWidget::itemActivated, this, [this](const QListWidgetItem* item) {
            Choose(static_cast<std::size_t>(list_->row(item)));
        });
        // Every way the dialog changes folder (a click, a typed path, its
        // own setDirectory) changes the root of its file system model;
        // directoryEntered misses the last two.
        if (auto* files = dialog.findChild<QFileSystemModel*>()) {
            connect(files, &QFileSystemModel::rootPathChanged, this, [this] { Refresh(); });
        } else {
            connect(&dialog, &QFileDialog::directoryEntered, this, [this] { Refresh(); });
        }
    }

    // Lists the files of the folder the dialog shows now.
    void Refresh() {
        chosen.reset();
        folder_ = QFile::encodeName(dialog_.directory().absolutePath()).toStdString();
        names_ = FilesWithoutUtf8Names(folder_);
        list_->clear();
        for (const std::string& name : names_) {
            list_->addItem(GbkToUnicode(name));
        }
        setVisible(!names_.empty());
    }

    // The file chosen here, when one was.
    std::optional<std::string> chosen;

  private:
    void Choose(std::size_t index) {
        if (index >= names_.size()) {
            return;
        }
        chosen = (folder_ == "/" ? std::string() : folder_) + "/" + names_[index];
        // Through QDialog, whose done() is public; the dialog still tidies
        // up as when its own button is pressed.
        static_cast<QDialog&>(dialog_).done(QDialog::Accepted);
    }

    QFileDialog& dialog_;
    QListWidget* list_;
    std::string folder_;
    std::vector<std::string> names_;
};

// The dialog's panel, made once: below the dialog's own rows, across them.
OtherNamesPanel* PanelOf(QFileDialog& dialog) {
    if (auto* made = dialog.findChild<QWidget*>(kPanelName, Qt::FindDirectChildrenOnly)) {
        return static_cast<OtherNamesPanel*>(made);
    }
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid == nullptr) {
        return nullptr;  // a dialog of another make: it goes without
    }
    auto* panel = new OtherNamesPanel(dialog);
    grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
    return panel;
}

}  // namespace

bool ChooseFile(QFileDialog& dialog) {
    OtherNamesPanel* panel = PanelOf(dialog);
    if (panel != nullptr) {
        panel->Refresh();
    }
    // Enter on a typed path may close the dialog while the file name's
    // completion list is still up. The list holds the mouse grab, and on
    // X11 it would keep it after the dialog is gone and swallow the user's
    // next click anywhere in the program; it goes with the dialog.
    const auto close_completions = [&dialog] {
        for (const QCompleter* completer : dialog.findChildren<QCompleter*>()) {
            if (completer->popup() != nullptr) {
                completer->popup()->hide();
            }
        }
    };
    const QMetaObject::Connection closing =
        QObject::connect(&dialog, &QDialog::finished, &dialog, close_completions);
    FitOnScreen(dialog);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    QObject::disconnect(closing);
    return chosen;
}

std::string ChosenFileName(const QFileDialog& dialog) {
    const auto* panel = static_cast<const OtherNamesPanel*>(
        dialog.findChild<const QWidget*>(kPanelName, Qt::FindDirectChildrenOnly));
    if (panel != nullptr && panel->chosen) {
        return *panel->chosen;
    }
    return QFile::encodeName(dialog.selectedFiles().value(0)).toStdString();
}

}  // namespace velmora
