/*
 * Decides when a backup is due, names and writes the zip, and removes old ones. The methods keep
 * no state: the caller supplies the last attempt, the current time and the folders. Naming and
 * pruning depend on each other, because pruning recognises archives by the name pattern and takes
 * their age from the name, not from file times.
 */
#include "store/DatabaseBackup.h"

#include "platform/foundation/Clock.h"
#include "platform/text/IcuRegex.h"
#include "platform/zip/ZipArchive.h"
#include "store/AbandonedFiles.h"
#include "store/DatabaseSnapshot.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
constexpr qint64 dayMilliseconds = 24LL * 60 * 60 * 1000;
}

// With a last attempt at 10:00 UTC, 09:59 the next day is 86,340,000 ms later and not due; 10:00
// gives 86,400,000 and is.
bool DatabaseBackup::isDue(const std::optional<QDateTime>& lastAttempt, const QDateTime& now) {
    if (!lastAttempt || !lastAttempt->isValid())
        return true;
    // Whole days of 24 hours: the UTC calendar has no daylight-saving steps.
    return lastAttempt->msecsTo(now) >= dayMilliseconds;
}

// Seconds are the finest field, so two calls within the same second give the same name.
QString DatabaseBackup::archiveName(const QDateTime& now) {
    const QDateTime local = now.toTimeZone(Clock::localTimeZone());
    return QStringLiteral("Ducatel_%1.zip").arg(local.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
}

bool DatabaseBackup::archiveDataFolder(const QString& dataFolder, const QString& storeFileName,
                                       const QString& archivePath, QString* errorMessage) {
    const QDir data(dataFolder);
    // Beside the data folder, not in the system's temporary folder: a backup killed part-way leaves its
    // copy of the store where the next start finds and removes it.
    const std::unique_ptr<QTemporaryDir> scratch =
        AbandonedFiles::newWorkFolder(QFileInfo(dataFolder).absolutePath(), QStringLiteral("backup"));
    if (!scratch) {
        if (errorMessage)
            *errorMessage = QStringLiteral("cannot create a work folder beside %1").arg(dataFolder);
        return false;
    }
    const QString snapshot = scratch->filePath(storeFileName);
    // The snapshot must exist until the zip is written, so `scratch` stays in scope to the end of
    // the method.
    if (!DatabaseSnapshot::copy(data.filePath(storeFileName), snapshot, errorMessage))
        return false;

    QList<ZipArchive::SourceFile> files{{storeFileName, snapshot}};
    // These belong to the live store, not to the snapshot; restored beside it, a stale journal
    // could damage it. Only top-level names match, so a file of the same name in a subfolder is
    // archived.
    const QStringList companions{storeFileName + QStringLiteral("-wal"),
                                 storeFileName + QStringLiteral("-shm"),
                                 storeFileName + QStringLiteral("-journal")};
    QStringList others;
    QDirIterator it(dataFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // A link could pull in content from outside the data folder.
        if (it.fileInfo().isSymLink())
            continue;
        const QString relative = data.relativeFilePath(it.filePath());
        if (relative == storeFileName || companions.contains(relative))
            continue;
        others.append(relative);
    }
    // Directory order is unspecified; sorting gives the entries a repeatable order after the
    // store.
    others.sort();
    for (const QString& relative : others)
        files.append({relative, data.filePath(relative)});
    return ZipArchive::create(archivePath, files, errorMessage);
}

QStringList DatabaseBackup::filteredAndSortedBackupPathsFromPaths(const QStringList& paths) {
    static const std::optional<IcuRegex> pattern = IcuRegex::compile(kNamePattern);
    QStringList kept;
    for (const QString& path : paths) {
        // The whole name must match, so "Ducatel_2024-03-05_09-07-02.zip.part" is left out and
        // never pruned.
        if (!path.contains(u'/') && pattern->matchesWhole(path))
            kept.append(path);
    }
    kept.sort();
    return kept;
}

void DatabaseBackup::pruneFolder(const QString& folder, int keep) {
    const QDir dir(folder);
    const QStringList archives =
        filteredAndSortedBackupPathsFromPaths(dir.entryList(QDir::Files | QDir::Hidden | QDir::System));
    // The size is signed: 23 archives with `keep` 20 delete indexes 0 to 2, the oldest, while 5
    // give -15 and the loop never runs.
    for (qsizetype i = 0; i < archives.size() - keep; ++i) {
        QFile file(dir.filePath(archives[i]));
        if (!file.remove())
            qWarning().noquote() << QStringLiteral("WARNING: error deleting backup: %1, %2")
                                        .arg(file.fileName(), file.errorString());
    }
}
