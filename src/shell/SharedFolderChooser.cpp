/*
 * Runs the folder dialog, checks the answer on disk and only then writes the setting, so both
 * false returns leave the stored folder untouched.
 */
#include "shell/SharedFolderChooser.h"

#include "platform/foundation/UserDefaults.h"
#include "store/CoreDataController.h"
#include "widgets/Alerts.h"
#include "widgets/FileDialogs.h"

#include <QDir>
#include <QFileInfo>

bool SharedFolderChooser::choose(const QString& startIn, QWidget* parent) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Folder;
    request.title = QStringLiteral("Choose the Shared Folder");
    request.directory = startIn.isEmpty() ? QDir::homePath() : startIn;
    const QString chosen = FileDialogs::run(request, parent);
    // An empty path means that no folder was picked, which needs no alert.
    if (chosen.isEmpty())
        return false;
    const QFileInfo info(chosen);
    if (!info.isDir() || !info.isWritable()) {
        Alerts::run({QStringLiteral("This folder cannot be used for sync."),
                     QStringLiteral("Choose a folder that you can write to, kept in step between your "
                                    "computers by your file-sync service."),
                     {},
                     0,
                     false},
                    parent);
        return false;
    }
    UserDefaults& defaults = UserDefaults::standard();
    // The canonical path has symbolic links and dot segments resolved. It is empty for a path that
    // does not exist, so the check above has to come first.
    defaults.setObject(info.canonicalFilePath(), CoreDataController::kSyncFolderKey);
    defaults.synchronize();
    return true;
}
