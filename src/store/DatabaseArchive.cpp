/*
 * Brings a database into the data folder from Base64 text or a zip file, and can delete it again.
 * Text is decoded into a temporary zip and then takes the same route as a zip: extract into
 * staging, check the store, fold in its journal, move the files. No database file reaches the data
 * folder before that last step, so an earlier failure has nothing there to undo. The methods keep
 * no state between calls; what they share is the set of file names and the folders on disk.
 */
#include "store/DatabaseArchive.h"

#include "platform/zip/ZipArchive.h"
#include "store/AbandonedFiles.h"
#include "store/CoreDataController.h"
#include "store/DatabaseSnapshot.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>

namespace {

const QString storeName = QStringLiteral("Database.ducatelsql");
const QString metadataName = QStringLiteral("DatabaseMetadata.plist");

// A staging folder on the same file system as the data folder, so that moving files in is a rename.
std::unique_ptr<QTemporaryDir> newStagingFolder() {
    const QString parent = CoreDataController::applicationSupportFolderPath();
    CoreDataController::createPrivateFolder(parent);
    return AbandonedFiles::newWorkFolder(parent, QStringLiteral("import"));
}

// Never replaces a file that appeared at the target meanwhile.
bool renameFile(const QString& from, const QString& to) {
    // RENAME_NOREPLACE makes the existence test and the rename one atomic step, and a file system
    // that lacks the flag fails the call instead of overwriting. The encoded names are temporaries
    // that live until the call returns, so their pointers stay valid.
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0;
}

} // namespace

QStringList DatabaseArchive::databaseFileNames() {
    return {storeName, storeName + QStringLiteral("-shm"), storeName + QStringLiteral("-wal"), metadataName};
}

bool DatabaseArchive::importDucatelArchive(const QString& base64Text) {
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64Text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Characters outside Latin-1 become '?' in toLatin1(), which is not a Base64 character, so
    // such text fails to decode. Empty text decodes without error and needs its own test.
    if (!decoded || decoded.decoded.isEmpty() || base64Text.contains(u'\n') || base64Text.contains(u'\r')) {
        qInfo().noquote() << "The archive text is not valid Base64.";
        return false;
    }
    CoreDataController::createDatabaseFolderIfNeeded();
    std::unique_ptr<QTemporaryDir> staging = newStagingFolder();
    if (!staging)
        return false;
    const QString zipPath = staging->filePath(QStringLiteral("archive.zip"));
    QFile file(zipPath);
    // QFile buffers writes, so a full disk may show only at the flush, and close() returns no
    // result to test.
    if (!file.open(QIODevice::WriteOnly) || file.write(decoded.decoded) != decoded.decoded.size() ||
        !file.flush()) {
        qWarning().noquote() << QStringLiteral("Cannot write %1: %2").arg(zipPath, file.errorString());
        return false;
    }
    file.close();
    // The zip lies in this call's staging folder, so `staging` has to stay in scope until the
    // import returns; the import makes a second folder for the extracted files.
    return importDucatelArchiveFromZip(zipPath);
}

bool DatabaseArchive::importDucatelArchiveFromZip(const QString& zipPath) {
    CoreDataController::createDatabaseFolderIfNeeded();
    std::unique_ptr<QTemporaryDir> staging = newStagingFolder();
    if (!staging)
        return false;
    const QString extracted = staging->filePath(QStringLiteral("files"));
    CoreDataController::createPrivateFolder(extracted);
    QString problem;
    if (!ZipArchive::extractKnownFiles(zipPath, extracted, databaseFileNames(), &problem)) {
        qWarning().noquote() << QStringLiteral("Cannot read the archive %1: %2").arg(zipPath, problem);
        return false;
    }
    const QString stagedStore = QDir(extracted).filePath(storeName);
    // An archive may lack some of the known names, but without the store there is nothing to
    // import.
    if (!QFileInfo::exists(stagedStore)) {
        qInfo().noquote() << QStringLiteral("Couldn't find %1").arg(stagedStore);
        return false;
    }
    // The check comes first, so the journal is folded only into a store that passed it. `problem`
    // holds the message of whichever step failed.
    if (!DatabaseSnapshot::passesQuickCheck(stagedStore, &problem) ||
        !DatabaseSnapshot::foldJournalIntoFile(stagedStore, &problem)) {
        qWarning().noquote() << QStringLiteral("The archive's database cannot be used: %1").arg(problem);
        return false;
    }
    return verifyAndMoveDatabaseFiles(databaseFileNames(), extracted);
}

bool DatabaseArchive::verifyAndMoveDatabaseFiles(const QStringList& names, const QString& folder) {
    const QDir data(CoreDataController::databaseFolderPath());
    const QDir source(folder);
    for (const QString& name : names) {
        // exists() follows links and is false for a dangling one, so isSymLink() is needed to
        // count that name as taken. All names are tested before the first move.
        if (QFileInfo(data.filePath(name)).exists() || QFileInfo(data.filePath(name)).isSymLink()) {
            qInfo().noquote()
                << QStringLiteral("%1 already exists; the archive is not imported.").arg(data.filePath(name));
            return false;
        }
    }
    // The store goes in first: should the process end half-way, a store without its metadata file is
    // opened as the current version, while a lone metadata file would keep the next import out.
    QStringList order = names;
    if (order.removeOne(storeName))
        order.prepend(storeName);
    QStringList moved;
    for (const QString& name : order) {
        const QString from = source.filePath(name);
        // A missing file is no failure: a store without a "-wal" file still imports, and the
        // result stays true.
        if (!QFileInfo::exists(from)) {
            qInfo().noquote() << QStringLiteral("Did not find %1. Skipping.").arg(from);
            continue;
        }
        if (!renameFile(from, data.filePath(name))) {
            qWarning().noquote() << QStringLiteral("Cannot move %1 into the data folder.").arg(from);
            // Undoes the moves made so far: if the store went in and the metadata file then fails,
            // the store goes back to `folder`.
            for (const QString& back : moved)
                renameFile(data.filePath(back), source.filePath(back));
            return false;
        }
        moved.append(name);
    }
    return true;
}

bool DatabaseArchive::deleteDatabase() {
    const QDir data(CoreDataController::databaseFolderPath());
    for (const QString& name : databaseFileNames()) {
        QFile file(data.filePath(name));
        // Absent files are skipped, so deleting from an empty folder succeeds. A dangling link
        // still counts as present and is removed itself, not its target.
        if (!QFileInfo(file.fileName()).exists() && !QFileInfo(file.fileName()).isSymLink())
            continue;
        // Stops at the first failure; files deleted before it stay deleted and later names are
        // left untouched.
        if (!file.remove()) {
            qWarning().noquote()
                << QStringLiteral("Error deleting file: %1. %2").arg(file.fileName(), file.errorString());
            return false;
        }
    }
    return true;
}
