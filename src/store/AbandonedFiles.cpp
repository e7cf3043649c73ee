/*
 * Puts the process ID into the name of a work folder and later reads it back to tell whether the
 * folder still has a living owner. newWorkFolder writes the name and ownerOfWorkFolder parses it,
 * so the two must change together. removeAbandoned deletes folders by that ID, then leaves partial
 * archives in the backup folder to ZipArchive.
 */
#include "store/AbandonedFiles.h"

#include "platform/zip/ZipArchive.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A kind passed to newWorkFolder must be listed here, or its leftover folders are not recognised
// and stay on disk.
const QStringList kinds{QStringLiteral("import"), QStringLiteral("backup")};
constexpr qsizetype randomLength = 6; // QTemporaryDir's "XXXXXX"

// The process named by a work folder's name ".<kind>-<pid>-XXXXXX", when it is one.
qint64 ownerOfWorkFolder(const QString& name) {
    for (const QString& kind : kinds) {
        const QString prefix = u'.' + kind + u'-';
        if (!name.startsWith(prefix))
            continue;
        // ".import-4242-aB3xYz" leaves "4242-aB3xYz", two parts with a six-character tail, so the
        // owner is 4242. A further dash or a tail of another length gives 0, which removeAbandoned
        // skips.
        const QStringList parts = name.mid(prefix.size()).split(u'-');
        bool isNumber = false;
        const qint64 pid = parts.size() == 2 ? parts[0].toLongLong(&isNumber) : 0;
        if (isNumber && parts[1].size() == randomLength)
            return pid;
    }
    return 0;
}

} // namespace

std::unique_ptr<QTemporaryDir> AbandonedFiles::newWorkFolder(const QString& parentFolder,
                                                             const QString& kind) {
    const QString name = QStringLiteral(".%1-%2-XXXXXX").arg(kind).arg(QCoreApplication::applicationPid());
    auto folder = std::make_unique<QTemporaryDir>(QDir(parentFolder).filePath(name));
    if (!folder->isValid()) {
        qWarning().noquote() << QStringLiteral("Cannot create a work folder in %1: %2")
                                    .arg(parentFolder, folder->errorString());
        return nullptr;
    }
    return folder;
}

void AbandonedFiles::removeAbandoned(const QString& parentFolder, const QString& backupFolder) {
    const QDir parent(parentFolder);
    for (const QFileInfo& entry : parent.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // QDir::Dirs also lists links to folders, and removing one recursively would reach into
        // its target.
        if (entry.isSymLink() || !entry.isDir())
            continue;
        const qint64 owner = ownerOfWorkFolder(entry.fileName());
        if (owner <= 0 || ZipArchive::processIsRunning(owner))
            continue;
        qInfo().noquote()
            << QStringLiteral("Removing %1, left by an interrupted import or backup").arg(entry.filePath());
        if (!QDir(entry.filePath()).removeRecursively())
            qWarning().noquote() << QStringLiteral("Cannot remove %1").arg(entry.filePath());
    }
    if (QFileInfo(backupFolder).isDir())
        ZipArchive::removeAbandonedPartials(backupFolder);
}
