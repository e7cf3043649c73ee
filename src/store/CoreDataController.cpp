/*
 * Decides where the application's data, backups and lock file live, makes the folders, and
 * archives or deletes the data. The paths derive from applicationSupportFolderPath, so the folder
 * set for testing moves them all together. A backup runs from performBackup through backup and
 * createDatabaseBackup to archiveDatabaseToPath, which saves the main context before it archives
 * the folder. A reset deletes the iCloud data first and the local data only after that succeeded.
 * Alerts and process exits go through replaceable hooks.
 */
#include "store/CoreDataController.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "store/DatabaseBackup.h"
#include "store/SingleCopyGuard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

QString testApplicationSupportFolder;

// A static inside the function is built on first use, so the hooks can be set or read whatever the
// order in which other static objects are initialised.
CoreDataController::Hooks& hooks() {
    static CoreDataController::Hooks current;
    return current;
}

} // namespace

// Replaces the whole set: a hook left empty in newHooks returns to its default, even if it was set
// before.
void CoreDataController::setHooks(Hooks newHooks) {
    hooks() = std::move(newHooks);
}

void CoreDataController::showAlert(const Alert& alert) {
    if (hooks().showAlert) {
        hooks().showAlert(alert);
        return;
    }
    qCritical().noquote() << alert.message << alert.informativeText;
}

void CoreDataController::exitProcess(int status) {
    if (hooks().exitProcess)
        hooks().exitProcess(status);
    else
        std::exit(status);
}

void CoreDataController::terminateApplication() {
    if (hooks().terminateApplication)
        hooks().terminateApplication();
    else
        std::exit(0);
}

void CoreDataController::fatal(const QString& message) {
    // Held in a local variable because constData points into it and must stay valid during the
    // call below.
    const QByteArray text = message.toUtf8();
    dl::assertionFailed(__FILE__, __LINE__, "store", text.constData());
}

// ---- Places

void CoreDataController::setApplicationSupportFolderPathForTesting(const QString& path) {
    testApplicationSupportFolder = path;
}

QString CoreDataController::applicationSupportFolderPath() {
    if (!testApplicationSupportFolder.isEmpty())
        return QDir::cleanPath(testApplicationSupportFolder);
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty())
        fatal(QString());
    return QDir::cleanPath(path);
}

QString CoreDataController::databaseFolderPath() {
    return QDir(applicationSupportFolderPath()).filePath(QStringLiteral("Ducatel"));
}

void CoreDataController::createPrivateFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return;
    // exists() follows links and is false for one whose target is missing, so isSymLink is needed
    // to catch a dangling link as well.
    if (info.exists() || info.isSymLink())
        fatal(QStringLiteral("%1 exists and is not a folder").arg(path));
    // Missing parents first, so that each new level gets the private mode.
    createPrivateFolder(info.absolutePath());
    // When mkdir fails because someone else made the folder in the meantime, the second isDir
    // check accepts it. Any other failure is fatal.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && !QFileInfo(path).isDir())
        fatal(QStringLiteral("Cannot create the folder %1: %2")
                  .arg(path, QString::fromLocal8Bit(strerror(errno))));
}

void CoreDataController::createDatabaseFolderIfNeeded() {
    const QString folder = databaseFolderPath();
    if (!QFileInfo::exists(folder))
        createPrivateFolder(folder);
}

// Returns a file path and makes the database folder on the way, so even a mere question such as
// hasLocalContent can create that folder.
QString CoreDataController::storeURL() {
    createDatabaseFolderIfNeeded();
    return QDir(databaseFolderPath()).filePath(kStoreFileName);
}

bool CoreDataController::hasLocalContent() {
    const QFileInfo store(storeURL());
    if (store.isSymLink())
        return true; // refused when the store is opened, never followed
    // A missing or zero-byte file counts as no content. Anything else at that path counts, even a
    // folder.
    return store.exists() && !(store.isFile() && store.size() == 0);
}

// absolutePath() gives the parent, so Documents lies beside the application folder: "/data/App"
// gives "/data/Documents". Deleting the application folder in destroyLocalData therefore leaves
// the backups in place.
QString CoreDataController::documentsDirectoryPath() {
    const QFileInfo applicationFolder(applicationSupportFolderPath());
    return QDir(applicationFolder.absolutePath()).filePath(QStringLiteral("Documents"));
}

// For "/data/App" this is "/data/App.lock". Lying outside the folder, the lock file is not removed
// along with it by destroyLocalData.
QString CoreDataController::singleCopyLockPath() {
    const QFileInfo applicationFolder(applicationSupportFolderPath());
    return QDir(applicationFolder.absolutePath())
        .filePath(applicationFolder.fileName() + QStringLiteral(".lock"));
}

// ---- Backups

void CoreDataController::performBackup() {
    const QVariant last = UserDefaults::standard().objectForKey(QStringLiteral("DLLastBackupTime"));
    // Stays empty when no time was ever stored, which tells isDue that there was no earlier
    // attempt.
    std::optional<QDateTime> lastAttempt;
    if (last.isValid())
        lastAttempt = last.toDateTime();
    if (!DatabaseBackup::isDue(lastAttempt, Clock::now()))
        return;
    backup();
}

void CoreDataController::backup() {
    qInfo().noquote() << "Backing up";
    createDatabaseBackup();
    // Stored whatever createDatabaseBackup returned, so performBackup measures from the last
    // attempt, not from the last success.
    UserDefaults::standard().setObject(Clock::now(), QStringLiteral("DLLastBackupTime"));
}

// Returns an empty string when the folder cannot be had, either because something else has its
// name or because making it failed. Owner-only permissions are set only on a folder made here; an
// existing one keeps its own.
QString CoreDataController::backupFolderPath() const {
    const QString folder = QDir(documentsDirectoryPath()).filePath(QStringLiteral("Backups"));
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return QString();
    if (!info.exists()) {
        // A missing Documents folder is made too: the backup must not depend on it existing.
        if (!QDir().mkpath(folder) ||
            !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadUser | QFile::WriteUser | QFile::ExeUser))
            return QString();
    }
    return folder;
}

bool CoreDataController::createDatabaseBackup() {
    const QString folder = backupFolderPath();
    if (folder.isEmpty()) {
        qWarning().noquote() << QStringLiteral("WARNING: Error occurred while creating backup folder. (%1)")
                                    .arg(QDir(documentsDirectoryPath()).filePath(QStringLiteral("Backups")));
        return false;
    }
    const QString path = QDir(folder).filePath(DatabaseBackup::archiveName(Clock::now()));
    if (!archiveDatabaseToPath(path))
        return false;
    // Reached only once the new archive is written, so a failed backup does not cost an older one.
    DatabaseBackup::pruneFolder(folder);
    return true;
}

bool CoreDataController::archiveDatabaseToPath(const QString& path) {
    if (!hasLocalContent())
        return false;
    // Unsaved changes must reach the store first, or the archive would lack them. If saving fails,
    // no archive is made.
    std::optional<Error> saveError = saveMainContextForArchive();
    if (saveError) {
        qInfo().noquote()
            << QStringLiteral("Error saving before archive: %1").arg(saveError->localizedDescription);
        return false;
    }
    QString problem;
    if (!DatabaseBackup::archiveDataFolder(databaseFolderPath(), kStoreFileName, path, &problem)) {
        qWarning().noquote() << "WARNING: Failed to create zipped backup." << problem;
        return false;
    }
    return true;
}

// ---- Reset

void CoreDataController::deleteDucatelDataAndICloud() {
    // An error ends the reset here with the local data untouched and the process still running.
    deleteiCloudData([this](std::optional<Error> error) {
        if (error) {
            qInfo().noquote() << "Error while deleting iCloud data";
            return;
        }
        destroyLocalData();
        exitProcess(1);
    });
}

namespace {
// The application's own folder, as opposed to a folder that other programs share (the data home, the
// home folder): only the former may be deleted whole.
bool isApplicationsOwnFolder(const QString& folder) {
    // A folder set for testing counts as the application's own, whatever its name.
    if (!testApplicationSupportFolder.isEmpty())
        return true;
    const QString name = QCoreApplication::applicationName();
    const QString cleaned = QDir::cleanPath(folder);
    // Without an organisation or application name, AppDataLocation can be the shared data folder
    // itself. It then matches here, and destroyLocalData deletes only the database folder inside
    // it.
    for (const QString& shared : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation) +
                                     QStandardPaths::standardLocations(QStandardPaths::HomeLocation)) {
        if (QDir::cleanPath(shared) == cleaned)
            return false;
    }
    // The last part of the path must also be the application's name; an empty name never
    // qualifies.
    return !name.isEmpty() && QFileInfo(cleaned).fileName() == name;
}
} // namespace

void CoreDataController::destroyLocalData() {
    const QString applicationFolder = applicationSupportFolderPath();
    const QString target =
        isApplicationsOwnFolder(applicationFolder) ? applicationFolder : databaseFolderPath();
    // Nothing to delete is no error, so a reset can be repeated.
    if (!QFileInfo::exists(target))
        return;
    if (!QDir(target).removeRecursively())
        qInfo().noquote()
            << QStringLiteral("error during destory: %1").arg(QStringLiteral("cannot delete %1").arg(target));
}
