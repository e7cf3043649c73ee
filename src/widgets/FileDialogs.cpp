/*
 * Turns a request into a chosen path. run() settles the start folder, passes the request to ask(),
 * then records the folder of the answer in the user defaults, so one panel's choice decides where
 * the next opens, whichever kind either is. ask() gets the path from the test answerer when one is
 * set, else from a modal QFileDialog.
 */
#include "widgets/FileDialogs.h"

#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
std::function<QString(const FileDialogRequest&)> testAnswerer;

const QString kLastFolderKey = QStringLiteral("DLFileDialogLastFolder");

// Where a panel opens when its caller names no folder: where the person last chose a file, while that
// folder is there, else the home folder. Never the working directory, which is wherever the program
// happened to be started from.
QString startFolder(const QString& asked) {
    if (!asked.isEmpty())
        return asked;
    const QString last = UserDefaults::standard().stringForKey(kLastFolderKey);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QDir::homePath();
}

// A chosen folder is stored as it is, a file by its parent: /data/june.csv stores /data. A
// cancelled panel arrives here as an empty path and leaves the earlier folder in place.
void rememberFolderOf(const QString& chosen, FileDialogRequest::Kind kind) {
    if (chosen.isEmpty())
        return;
    const QString folder =
        kind == FileDialogRequest::Kind::Folder ? chosen : QFileInfo(chosen).absolutePath();
    UserDefaults::standard().setObject(folder, kLastFolderKey);
}
} // namespace

void FileDialogs::setAnswererForTesting(std::function<QString(const FileDialogRequest&)> answerer) {
    testAnswerer = std::move(answerer);
}

QString FileDialogs::run(const FileDialogRequest& asked, QWidget* parent) {
    FileDialogRequest request = asked;
    // Settled before ask(), so an answerer sees the folder a real panel would open in.
    request.directory = startFolder(asked.directory);
    const QString chosen = ask(request, parent);
    rememberFolderOf(chosen, request.kind);
    return chosen;
}

QString FileDialogs::ask(const FileDialogRequest& request, QWidget* parent) {
    if (testAnswerer)
        return testAnswerer(request);

    QFileDialog dialog(parent ? parent->window() : nullptr, request.title, request.directory);
    if (parent)
        dialog.setWindowModality(Qt::WindowModal);
    QStringList patterns;
    // All types go into one filter: csv and qif become "*.csv *.qif". Without types no filter is
    // set.
    for (const QString& type : request.fileTypes)
        patterns.append(QStringLiteral("*.") + type);
    if (!patterns.isEmpty())
        dialog.setNameFilter(patterns.join(u' '));
    switch (request.kind) {
    case FileDialogRequest::Kind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::Kind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.fileTypes.isEmpty())
            dialog.setDefaultSuffix(request.fileTypes.first());
        if (!request.proposedName.isEmpty())
            dialog.selectFile(request.proposedName);
        break;
    case FileDialogRequest::Kind::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!request.nameFieldLabel.isEmpty())
        dialog.setLabelText(QFileDialog::FileName, request.nameFieldLabel);
    // exec() blocks in an event loop of its own until the person answers. The empty string is what
    // tells a cancelled panel from a choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
