/*
 * Builds a file dialog from a request, runs it modally and answers one path, or a null string when
 * nothing was chosen. An installed test answerer gets the request unchanged and replaces the
 * dialog altogether.
 */
#include "platform/ui/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
std::function<QString(const FileDialogRequest&)> testAnswerer;
}

void FileDialogs::setAnswererForTesting(std::function<QString(const FileDialogRequest&)> answerer) {
    testAnswerer = std::move(answerer);
}

QString FileDialogs::run(const FileDialogRequest& request, QWidget* parent) {
    if (testAnswerer)
        return testAnswerer(request);

    QFileDialog dialog(parent ? parent->window() : nullptr, request.title, request.directory);
    if (parent)
        dialog.setWindowModality(Qt::WindowModal);
    QStringList patterns;
    // The patterns are joined into one filter: the types "csv" and "txt" give "*.csv *.txt", so
    // files of both show at once. Without types no filter is set.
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
        // The first type completes a name typed without a suffix: with "csv" first, "report" is
        // answered as "report.csv".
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
    // Callers tell a cancelled dialog by the empty answer.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
