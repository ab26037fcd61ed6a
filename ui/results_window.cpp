#include "ui/results_window.h"

#include <QKeyEvent>
#include <QPushButton>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "io/files.h"
#include "rows/batch_rows.h"
#include "rows/results_file.h"
#include "text/lines.h"
#include "ui/report_list.h"
#include "ui/texts.h"
#include "ui/toolkit.h"

namespace velmora {

namespace {

// An owned window with a fixed frame, a title bar and a close box only.
constexpr Qt::WindowFlags kOwnedFixedFrame = Qt::Dialog | Qt::CustomizeWindowHint |
                                             Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                             Qt::WindowCloseButtonHint;

// Writes every row to the file at path through the atomic writer, a piece at
// a time. Running out of memory is a failed save like any other: the writer
// removes its temporary file and the rows stay as they are.
bool SaveRowsTo(const std::string& path, const ReportModel& rows,
                const LineConversion& conversion) {
    try {
        AtomicFileWriter writer(path, LockedFolder::kWriteInPlace);
        return writer.Open() &&
               PutRowsInPieces(rows, conversion,
                               [&writer](std::string_view piece) {
                                   return writer.Write(TextToBytes(piece));
                               }) &&
               writer.Commit();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

std::vector<ReportColumn> ResultsColumns() {
    return {{std::string(texts::kAngleColumn), 150, Qt::AlignLeft},
            {std::string(texts::kRadiansColumn), 150, Qt::AlignHCenter}};
}

ResultsWindow::ResultsWindow(QWidget* owner, std::optional<std::string> program_directory,
                             const LineConversion& conversion)
    : QWidget(owner, kOwnedFixedFrame),
      program_directory_(std::move(program_directory)),
      conversion_(conversion) {
    setObjectName(QStringLiteral("ResultsWindow"));
    // Closing destroys it: the next batch opens a new, empty one.
    PrepareFixedWindow(*this, texts::kResultsCaption);

    // Created from the bottom of the form's list up.
    超级列表框1 = new ReportList(ResultsColumns(), conversion_, this);
    超级列表框1->setObjectName(QStringLiteral("超级列表框1"));
    超级列表框1->setGeometry(8, 0, 304, 216);

    按钮1 = MakeButton(this, "按钮1", QRect(208, 224, 88, 24), texts::kSaveButton);

    setTabOrder(超级列表框1, 按钮1);
    超级列表框1->setFocus();

    KeepOuterSize(*this, kOuterSize);
    CentreOnScreen(*this, kOuterSize);
    LeaveOutOfTaskbar(*this);
    KeepCaptionEmpty(*this);

    connect(按钮1, &QPushButton::clicked, this, [this] { SaveResults(); });
}

ReportModel& ResultsWindow::Rows() {
    return 超级列表框1->Rows();
}

const ReportModel& ResultsWindow::Rows() const {
    return 超级列表框1->Rows();
}

void ResultsWindow::keyPressEvent(QKeyEvent* event) {
    if (!CloseOnEscape(*this, *event)) {
        QWidget::keyPressEvent(event);
    }
}

void ResultsWindow::SaveResults() {
    bool saved = false;
    ResultsFile target;
    {
        const WaitCursor wait;
        // Where the folder is unknown the path is empty, which every write
        // refuses: the root folder or the working directory would put the
        // results where nobody looks for them.
        target = ChooseResultsFile(program_directory_, texts::kResultsFileName, FindUserFolders());
        saved = SaveRowsTo(target.path, 超级列表框1->Rows(), conversion_);
    }
    if (saved) {
        // Results saved away from the program are where the user would not
        // look for them: the second line says where.
        const std::string message = target.beside_program
                                        ? std::string(texts::kSavedMessage)
                                        : std::string(texts::kSavedMessage) + "\n" + target.path;
        ShowMessage(this, message, MessageIcon::kInformation, texts::kSavedCaption);
        UnloadWindow(*this);
    } else {
        // The window stays open with every row, so the user can remove the
        // cause and save again.
        ShowMessage(this, texts::kSaveFailedMessage, MessageIcon::kWarning,
                    texts::kSaveFailedCaption);
    }
}

}  // namespace velmora
