#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// What an open or save panel asks: the file types by suffix ("csv", "qif"; empty: any file), the label of
// the name field ("Export As:") and the proposed name of a save panel.
struct FileDialogRequest {
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    QString title;
    QString directory;
    QString proposedName;
    QString nameFieldLabel;
    QStringList fileTypes;
};

// The seam of every open and save panel. A panel is a sheet on `parent`'s window when given.
class FileDialogs {
public:
    // The chosen path, or empty when the person cancelled. A save panel adds the first file type's suffix
    // to a name without one. A request without a folder opens where the person last chose a file, or in
    // the home folder.
    static QString run(const FileDialogRequest& request, QWidget* parent = nullptr);
    // Tests: the answerer chooses the path instead of a person (empty: cancelled); nullptr restores panels.
    static void setAnswererForTesting(std::function<QString(const FileDialogRequest&)> answerer);

private:
    static QString ask(const FileDialogRequest& request, QWidget* parent);
};
