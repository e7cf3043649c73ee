#pragma once

#include "platform/foundation/Error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ObjectContext;
class PersistentStore;
class SingleCopyGuard;
class StoreCheck;

// The one store controller of the application: where the database lives, the version gate, the guard
// against a second running copy, opening and seeding the store, the daily backup, the reset and the
// developer dump. It owns the main context every subsystem works on.
//
// On disk (see applicationSupportFolderPath): the data folder "Ducatel" holds "Database.ducatelsql"
// with its "-wal" and "-shm" companions and "DatabaseMetadata.plist"; "Documents" beside the
// application's folder holds the "Backups"; the single-copy lock lies beside the application's folder.
class CoreDataController {
public:
    static constexpr int kCurrentDataCompatibilityVersion = 6;
    static inline const QString kStoreFileName = QStringLiteral("Database.ducatelsql");

    // What the store asks of the person and of the process. The application shows real alerts and
    // ends the process; tests record the requests and see the loader answer instead.
    // Every refusal of a loader is one showAlert (a single "Quit Tovalinder" button unless told
    // otherwise) followed by exitProcess(1), or terminateApplication for a second copy; should the hook
    // return, the loader answers the refusal's outcome and leaves no store attached.
    struct Alert {
        QString message;
        QString informativeText;
        QStringList buttons; // empty: the platform's single default button
    };
    struct Hooks {
        std::function<void(const Alert&)> showAlert; // modal; default: the texts are logged
        std::function<void(int status)> exitProcess; // default: std::exit
        std::function<void()> terminateApplication;  // default: std::exit(0)
    };
    static void setHooks(Hooks hooks);

    enum class LoadOutcome {
        Loaded,
        RefusedNewerVersion, // the metadata names a version newer than this program's
        RefusedSecondCopy,   // another copy runs on the same data
        // The store cannot be opened: not a database, damaged, another application's database, written
        // by a newer schema, not a plain file (a folder, a link), or not holding exactly one settings
        // record; or the metadata file cannot be written. The alert's informative text is the store's
        // own error text; the files are left as they were and no metadata is written.
        RefusedStore,
    };
    static inline const QString kCannotOpenStoreMessage =
        QStringLiteral("Tovalinder cannot open its database.");

    // Places. The application's own folder is QStandardPaths' AppDataLocation unless a test set one.
    static QString applicationSupportFolderPath();
    static QString databaseFolderPath();
    static void createDatabaseFolderIfNeeded();
    static QString storeURL(); // creates the data folder first
    // Whether a store was ever made here: a store file (or anything else at its path) exists. A file of
    // zero bytes is a store that was never created and counts as none, so that it is set up as new.
    static bool hasLocalContent();
    static QString documentsDirectoryPath();
    static QString singleCopyLockPath();
    static void setApplicationSupportFolderPathForTesting(const QString& path); // empty: the real place
    // Creates a folder (and missing parents) readable by the user alone; a failure is fatal.
    static void createPrivateFolder(const QString& path);
    [[noreturn]] static void fatal(const QString& message);

    CoreDataController();
    ~CoreDataController();
    CoreDataController(const CoreDataController&) = delete;
    CoreDataController& operator=(const CoreDataController&) = delete;

    ObjectContext* managedObjectContext() const { return mainContext_.get(); }
    std::shared_ptr<PersistentStore> persistentStore() const { return store_; }
    int afterLoadStatus() const { return afterLoadStatus_; }
    bool shouldTurnOnSyncForDucatel3AfterLaunch() const { return shouldTurnOnSyncAfterLaunch_; }
    bool isExistingUser() const { return isExistingUser_; }
    void setIsExistingUser(bool value) { isExistingUser_ = value; }
    int syncBackend() const { return 0; }

    // Opening.
    LoadOutcome loadPersistentStores();
    void loadPersistentStoreWithiCloudData(const std::function<void(std::optional<Error>)>& completion);
    LoadOutcome addStoreToCoordinator();
    // Imports the last session did not live to end are taken back whole; the person is told of each,
    // at once or, while notices are held, once they are shown.
    void takeBackUnfinishedImports();
    // A store opened before the launch lock is answered holds back what names its contents (the files of
    // imports taken back) until the person is let in.
    void holdNotices() { noticesHeld_ = true; }
    void showHeldNotices();
    // Begins the check of every page of the store file off the main thread before the store is opened,
    // when opening will not check them (the last session ended cleanly) and no check has passed today,
    // so that the check runs while the start goes on; nothing is answered until checkStoreInBackground().
    void beginCheckingStore();
    // Every page of the store checked off the main thread, when opening did not check them and no check
    // of this store has passed today: the check begun before opening, or a new one. A damaged store is
    // refused as at open: the alert, then exitProcess(1). The answer is taken on the main thread, and
    // dropped once this store is no longer the one attached. A check that passed, here or at open, is
    // recorded with its day (user default kStoreCheckedKey): reading the whole file at every start of a
    // day would cost each start more than its window.
    void checkStoreInBackground();
    static inline const QString kStoreCheckedKey = QStringLiteral("DLStorePagesCheckedOn");
    void seedBlankDatabase();
    void setHomeCurrencyBasedOnUserLocale();
    void lowLevelSave();
    void performCloudDatabaseMigrationIfNecessary();
    bool explicitMigrationIsNeeded() const;
    bool checkpointSQLiteStore();

    // Sync through a shared folder the user chose (user default kSyncFolderKey); the engine's object for
    // the store is made when the store is added. Completions run on the main thread.
    static inline const QString kSyncFolderKey = QStringLiteral("DLSyncFolderPath");
    static inline const QString kSyncContainerKey = QStringLiteral("DLSyncContainerName");
    static inline const QString kLastSuccessfulSyncTimeKey = QStringLiteral("DLLastSuccessfulSyncTime");
    static inline const QString kLastSyncFailureDescriptionKey =
        QStringLiteral("DLLastSyncFailureDescription");
    static inline const QString kSyncStatusChangedNotification =
        QStringLiteral("DLSyncStatusChangedNotification");
    static inline const QString kRefreshAllViewsNotification = QStringLiteral("RefreshAllViews");
    // The engine's progress through a merge, on the main thread: the fraction (0.0 to 1.0) under the key.
    static inline const QString kSyncProgressNotification = QStringLiteral("DLSyncProgressNotification");
    static inline const QString kSyncProgressFractionKey = QStringLiteral("progress");
    static constexpr int kSyncTimerIntervalMs = 60000;
    static constexpr int kMaxMergeAgainRetries = 3; // then the next timer tick merges again

    bool iCloudIsOn() const;
    bool isSyncing() const;
    void syncWithCompletion(const std::function<void(std::optional<Error>)>& completion);
    void turnOniCloudWithCompletion(const std::function<void(std::optional<Error>)>& completion);
    void turnOffiCloudWithCompletion(const std::function<void(std::optional<Error>)>& completion);
    void startSyncTimer();
    void stopSyncTimer();
    // A time limit above 0 answers an error once it passes without an answer (the first-run probe).
    void hasDataOniCloud(const std::function<void(bool hasData, std::optional<Error>)>& completion,
                         int timeLimitMs = 0);
    void deleteiCloudData(const std::function<void(std::optional<Error>)>& completion);
    std::optional<QDateTime> lastSuccessfulSyncTime() const;
    QString lastSyncFailureDescription() const;
    QString lastSyncedUserMessage() const;
    static void cleariCloudSyncStatus();
    bool isNoteworthyError(const Error& error) const;
    // The text stored for the iCloud pane: the description, naming the domain and code unless it does.
    static QString syncFailureDescription(const Error& error);
    static bool isRetryableError(const Error& error);
    bool removeSyncEventDataFolder();
    static void postRefreshViewsNotification(const void* sender);
    // The object of "RefreshAllViews": stands for the class CoreDataController.
    static const void* refreshViewsNotificationObject();
    // What clears the application's undo stack after merged changes; default: the main context's.
    void setClearUndoStack(std::function<void()> clear) { clearUndoStack_ = std::move(clear); }
    class SyncDriver;
    SyncDriver* syncDriver() const { return sync_.get(); }

    // Backups.
    void performBackup();
    void backup();
    bool createDatabaseBackup();
    QString backupFolderPath() const;
    bool archiveDatabaseToPath(const QString& path);

    // Reset.
    void deleteDucatelDataAndICloud();
    void destroyLocalData();

    // Developer dump: the text of every record, written as "<three letters or digits>.txt" into the
    // "Documents" folder of the application's own folder, readable by the user alone; never into the
    // shared sync folder, which other people's computers may read.
    static QString dumpFolderPath();
    // How the dump saves first (the application's central save); default: the main context's save.
    void setCentralSave(std::function<bool()> save) { centralSave_ = std::move(save); }
    bool dumpDatabase();
    bool dumpDataBaseAt(const QString& path);

private:
    static void showAlert(const Alert& alert);
    static void exitProcess(int status);
    static void terminateApplication();
    // The version gate in two halves: the check before the store is opened (false when it must not be),
    // and what the gate changes (the event-data folder, the metadata file) once the store has opened;
    // false, with the refusal made, when the metadata file cannot be written.
    bool passVersionGate();
    bool completeVersionGate();
    // Alerts, takes the store down again and ends the process (see Hooks).
    LoadOutcome refuseStore(const Error& error);
    void closeStore();
    bool storeHoldsNoRecords() const;
    // What imports and backups of a killed process left (see AbandonedFiles); once per start.
    void removeAbandonedFiles();
    // Saves the main context before its store is archived; the error when that failed.
    std::optional<Error> saveMainContextForArchive();

    std::shared_ptr<PersistentStore> store_;
    std::shared_ptr<ObjectContext> mainContext_;
    std::unique_ptr<SingleCopyGuard> guard_;
    std::shared_ptr<StoreCheck> storeCheck_; // begun before the store was opened
    std::function<bool()> centralSave_;
    std::function<void()> clearUndoStack_;
    std::unique_ptr<SyncDriver> sync_;
    void makeSyncEngine();
    void dismantleSyncEngine();
    std::optional<qint64> versionToUpgrade_; // the stored version the gate found, while it must be raised
    bool versionNeedsWriting_ = false;
    int afterLoadStatus_ = 2;
    bool shouldTurnOnSyncAfterLaunch_ = false;
    bool isExistingUser_ = false;
    bool noticesHeld_ = false;
    QStringList heldNotices_;
};
