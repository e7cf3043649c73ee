// Built once the object graph is part of the tree; until then only the file-level store operations exist.
#include "store/CoreDataController.h"

// Opening, seeding and dumping the store: the parts of CoreDataController that work on the object graph.

#include "import/ImportJournal.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/ModelSchema.h"
#include "platform/data/DataModel.h"
#include "platform/data/FetchRequest.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "store/AbandonedFiles.h"
#include "store/CoreDataControllerSyncDriver.h"
#include "store/DatabaseMetadata.h"
#include "store/DatabaseSnapshot.h"
#include "store/SingleCopyGuard.h"
#include "store/StoreCheck.h"
#include "store/StoreDump.h"
#include "store/StoreSeeding.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QTimer>

#include <sqlite3.h>

#include <utility>

CoreDataController::CoreDataController() {
    afterLoadStatus_ = 2;
    // An obsolete key; nothing reads it.
    UserDefaults::standard().removeObjectForKey(QStringLiteral("DLLastSyncSucceeded"));
    shouldTurnOnSyncAfterLaunch_ = false;
    isExistingUser_ = false;
}

CoreDataController::~CoreDataController() {
    dismantleSyncEngine();
    sync_.reset();
    if (ObjectContext::mainContext() == mainContext_.get())
        ObjectContext::setMainContext(nullptr);
    mainContext_.reset();
    store_.reset();
}

CoreDataController::LoadOutcome CoreDataController::loadPersistentStores() {
    DL_ASSERT(afterLoadStatus_ == 2 && !store_, "there should only be one persistent store");
    const bool existing = hasLocalContent();
    if (existing)
        performCloudDatabaseMigrationIfNecessary();
    else
        qInfo().noquote() << "No local content, initializing new db.";
    const LoadOutcome outcome = addStoreToCoordinator();
    if (outcome != LoadOutcome::Loaded)
        return outcome;
    // A store whose seeding never reached the disk (the process ended first) holds nothing: it is
    // seeded now, so that no start is left with a store it cannot use.
    if (storeHoldsNoRecords()) {
        if (existing)
            qInfo().noquote() << "The store holds no records; it is seeded as a new one.";
        seedBlankDatabase();
    }
    const qint64 settingsRecords = Global::countInContext(*mainContext_);
    if (settingsRecords != 1)
        return refuseStore(Error::make(
            DLDataErrorDomain, PersistentStore::kErrorNotAStore,
            QStringLiteral("The store at %1 holds %2 settings records; it should hold exactly one.")
                .arg(storeURL())
                .arg(settingsRecords),
            {{QStringLiteral("NSFilePath"), storeURL()}}));
    if (!completeVersionGate())
        return LoadOutcome::RefusedStore;
    afterLoadStatus_ = 0;
    removeAbandonedFiles();
    return outcome;
}

void CoreDataController::removeAbandonedFiles() {
    AbandonedFiles::removeAbandoned(applicationSupportFolderPath(),
                                    QDir(documentsDirectoryPath()).filePath(QStringLiteral("Backups")));
}

CoreDataController::LoadOutcome CoreDataController::addStoreToCoordinator() {
    DL_ASSERT(!store_, "there should only be one persistent store");
    // The guard comes before the gate, so that a copy that is refused changes nothing on disk.
    if (!guard_)
        guard_ = std::make_unique<SingleCopyGuard>(singleCopyLockPath());
    if (!guard_->acquire()) {
        showAlert(
            {QStringLiteral("Another copy of Tovalinder is already running."),
             QStringLiteral("This copy will now quit. To protect your data, two copies of Tovalinder cannot "
                            "run at the same time. Please quit the other copy of Tovalinder first."),
             {}});
        terminateApplication();
        return LoadOutcome::RefusedSecondCopy;
    }
    if (!passVersionGate()) {
        guard_->release();
        return LoadOutcome::RefusedNewerVersion;
    }
    const QString path = storeURL();
    // A link is never followed: SQLite would write the store and its companions wherever it points.
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFileInfo(file).isSymLink())
            return refuseStore(Error::make(
                DLDataErrorDomain, PersistentStore::kErrorCannotOpen,
                QStringLiteral("The store file %1 is a link; only a plain file is opened.").arg(file),
                {{QStringLiteral("NSFilePath"), file}}));
    }
    Error error;
    store_ = PersistentStore::open(path, ModelSchema::dataModel(), &error);
    if (!store_)
        return refuseStore(error);
    std::unique_ptr<ObjectContext> context = store_->newContext(&error);
    if (!context)
        return refuseStore(error);
    // The window's connection reads what the screens show and writes a person's edits; the large writes
    // (imports, merges, sync) have contexts of their own with a large cache. Its pages are read again
    // from the system's cache of the file at little cost, so holding the whole store in this process as
    // well would only double it.
    sqlite3_exec(context->connection(), "PRAGMA cache_size = -8192", nullptr, nullptr, nullptr);
    mainContext_ = std::move(context);
    ObjectContext::setMainContext(mainContext_.get());
    makeSyncEngine();
    takeBackUnfinishedImports();
    return LoadOutcome::Loaded;
}

void CoreDataController::takeBackUnfinishedImports() {
    // Once the sync engine captures the saves: the take-back travels as the import's parts did.
    if (!ImportJournal::mayHaveUnfinished(mainContext_->connection()))
        return;
    QStringList names;
    Error error;
    if (!ImportJournal::takeBackUnfinished(*store_, names, error)) {
        qWarning().noquote() << QStringLiteral("WARNING: an unfinished import could not be taken back; the "
                                               "next start tries again: %1")
                                    .arg(error.localizedDescription);
        return;
    }
    for (const QString& name : names) {
        qInfo().noquote() << "An unfinished import was taken back";
        heldNotices_.append(ImportJournal::interruptedMessage(name));
    }
    if (!noticesHeld_)
        showHeldNotices();
}

void CoreDataController::showHeldNotices() {
    noticesHeld_ = false;
    const QStringList notices = std::exchange(heldNotices_, {});
    for (const QString& notice : notices)
        showAlert({notice, QString(), {}});
}

namespace {
// The record of a passed check: the day it passed on, and the store it checked ("" before opening, when
// the store is not known yet: any store).
QString todaysCheckRecord(const QString& storeIdentifier) {
    const QString day = Clock::now().toTimeZone(Clock::localTimeZone()).date().toString(Qt::ISODate);
    return storeIdentifier.isEmpty() ? day : day + QLatin1Char(' ') + storeIdentifier;
}

bool checkedToday(const QString& storeIdentifier) {
    const QString record = UserDefaults::standard().stringForKey(CoreDataController::kStoreCheckedKey);
    const QString today = todaysCheckRecord(storeIdentifier);
    return storeIdentifier.isEmpty() ? record.section(QLatin1Char(' '), 0, 0) == today : record == today;
}

void recordCheckPassed(const QString& storeIdentifier) {
    UserDefaults::standard().setObject(todaysCheckRecord(storeIdentifier),
                                       CoreDataController::kStoreCheckedKey);
}
} // namespace

void CoreDataController::beginCheckingStore() {
    const QString path = storeURL();
    if (store_ || !QFileInfo::exists(path) || !PersistentStore::lastSessionEndedCleanly(path) ||
        checkedToday(QString()))
        return;
    storeCheck_ = StoreCheck::start(path);
}

void CoreDataController::checkStoreInBackground() {
    std::shared_ptr<StoreCheck> check = std::exchange(storeCheck_, nullptr);
    if (!store_)
        return;
    const QString identifier = store_->identifier();
    if (store_->checkedAtOpen()) {
        recordCheckPassed(identifier); // a damaged store would not have opened
        return;
    }
    if (!check || check->path() != store_->path()) {
        if (checkedToday(identifier))
            return;
        check = StoreCheck::start(store_->path());
    }
    std::weak_ptr<PersistentStore> checked = store_;
    check->whenDone([checked, identifier](const std::optional<Error>& damage) {
        if (checked.expired())
            return;
        if (!damage) {
            recordCheckPassed(identifier);
            return;
        }
        qCritical().noquote()
            << QStringLiteral("The store failed its check: %1").arg(damage->localizedDescription);
        showAlert(
            {kCannotOpenStoreMessage, damage->localizedDescription, {QStringLiteral("Quit Tovalinder")}});
        exitProcess(1);
    });
}

CoreDataController::LoadOutcome CoreDataController::refuseStore(const Error& error) {
    qCritical().noquote()
        << QStringLiteral("Error occurred while adding persistent store: %1").arg(error.localizedDescription);
    closeStore();
    showAlert({kCannotOpenStoreMessage, error.localizedDescription, {QStringLiteral("Quit Tovalinder")}});
    exitProcess(1);
    return LoadOutcome::RefusedStore;
}

void CoreDataController::closeStore() {
    dismantleSyncEngine();
    if (ObjectContext::mainContext() == mainContext_.get())
        ObjectContext::setMainContext(nullptr);
    mainContext_.reset();
    store_.reset();
    versionToUpgrade_.reset();
    versionNeedsWriting_ = false;
    if (guard_)
        guard_->release();
}

bool CoreDataController::storeHoldsNoRecords() const {
    for (const EntityDescription& entity : mainContext_->model().entities())
        if (mainContext_->countForFetchRequest(FetchRequest::forEntity(entity.name)) != 0)
            return false;
    return true;
}

// Only reads: what the gate writes waits until the store has opened (completeVersionGate), so that a
// store refused afterwards finds its metadata file as it was.
bool CoreDataController::passVersionGate() {
    const std::optional<qint64> stored = DatabaseMetadata::defaultMetadata().dataCompatibilityVersion();
    versionToUpgrade_.reset();
    versionNeedsWriting_ = false;
    if (stored && *stored == kCurrentDataCompatibilityVersion)
        return true;
    if (stored && *stored > kCurrentDataCompatibilityVersion) {
        showAlert({QStringLiteral("Cannot open database with this version of Tovalinder."),
                   QStringLiteral(
                       "Please update to the latest version of Tovalinder via your software manager and try "
                       "again."),
                   {QStringLiteral("Quit Tovalinder")}});
        exitProcess(1);
        return false;
    }
    versionToUpgrade_ = stored;
    versionNeedsWriting_ = true;
    return true;
}

bool CoreDataController::completeVersionGate() {
    if (!versionNeedsWriting_)
        return true;
    if (versionToUpgrade_) {
        qInfo().noquote() << "less than current version, perform data upgrade and update version";
        const qint64 version = *versionToUpgrade_;
        if (version == 1)
            shouldTurnOnSyncAfterLaunch_ = removeSyncEventDataFolder();
        else if (version <= 3)
            shouldTurnOnSyncAfterLaunch_ = true;
    }
    DatabaseMetadata metadata = DatabaseMetadata::defaultMetadata();
    metadata.setDataCompatibilityVersion(kCurrentDataCompatibilityVersion);
    QString problem;
    if (!metadata.persistToPath(DatabaseMetadata::defaultPath(), &problem)) {
        refuseStore(Error::make(DLFileErrorDomain, 256,
                                QStringLiteral("failed to persist metadata file: %1").arg(problem),
                                {{QStringLiteral("NSFilePath"), DatabaseMetadata::defaultPath()}}));
        return false;
    }
    versionToUpgrade_.reset();
    versionNeedsWriting_ = false;
    return true;
}

void CoreDataController::seedBlankDatabase() {
    qInfo().noquote() << "Seed blank database";
    StoreSeeding::seedCurrencies(*mainContext_);
    setHomeCurrencyBasedOnUserLocale();
    StoreSeeding::loadDefaultCategories(*mainContext_);
    lowLevelSave();
}

void CoreDataController::setHomeCurrencyBasedOnUserLocale() {
    const QString localeCode = QLocale().currencySymbol(QLocale::CurrencyIsoCode);
    Currency* currency =
        localeCode.isEmpty() ? nullptr : StoreSeeding::currencyWithCode(localeCode, *mainContext_);
    QString code = localeCode;
    if (!currency) {
        code = QStringLiteral("USD");
        if (!StoreSeeding::currencyWithCode(code, *mainContext_))
            fatal(QStringLiteral("could not find USD currency"));
    }
    StoreSeeding::changeUserHomeCurrencyTo(code, *mainContext_);
}

void CoreDataController::lowLevelSave() {
    Error error;
    if (!mainContext_->save(&error))
        fatal(QStringLiteral("Error occurred on initial save: %1").arg(error.localizedDescription));
}

void CoreDataController::loadPersistentStoreWithiCloudData(
    const std::function<void(std::optional<Error>)>& completion) {
    DL_ASSERT(!hasLocalContent(), "there should be no local content");
    if (addStoreToCoordinator() != LoadOutcome::Loaded || !completeVersionGate())
        return;
    removeAbandonedFiles();
    seedBlankDatabase();
    qInfo().noquote() << "Loading data from iCloud";
    turnOniCloudWithCompletion([this, completion](std::optional<Error> error) {
        // The cloud copy must bring exactly one settings record; anything else is not a usable copy.
        if (!error && Global::countInContext(*mainContext_) != 1)
            error = Error::make(DLDucatelErrorDomain, 1,
                                QStringLiteral("The copy in the sync folder could not be loaded."));
        if (!error) {
            afterLoadStatus_ = 0;
            lowLevelSave();
            if (completion)
                completion(std::nullopt);
            return;
        }
        // Taken down once the engine's own callback has returned.
        QTimer::singleShot(0, sync_.get(), [this, completion, error] {
            dismantleSyncEngine();
            if (ObjectContext::mainContext() == mainContext_.get())
                ObjectContext::setMainContext(nullptr);
            mainContext_.reset();
            store_.reset();
            destroyLocalData();
            if (completion)
                completion(error);
        });
    });
}

// Stores written before sync existed cannot be found on this platform: every store here was made by
// this program's own schema steps, which the store brings up to date as it opens.
void CoreDataController::performCloudDatabaseMigrationIfNecessary() {
    if (!explicitMigrationIsNeeded())
        return;
}

bool CoreDataController::explicitMigrationIsNeeded() const {
    return false;
}

bool CoreDataController::checkpointSQLiteStore() {
    const QString path = storeURL();
    QString problem;
    if (!DatabaseSnapshot::foldJournalIntoFile(path, &problem)) {
        qInfo().noquote() << QStringLiteral("error adding psc for checkpoint: %1").arg(problem);
        return false;
    }
    DL_ASSERT(!QFile::exists(path + QStringLiteral("-wal")), "wal file should be deleted");
    const QString shm = path + QStringLiteral("-shm");
    if (QFile::exists(shm)) {
        qInfo().noquote() << "delete shm file";
        QFile file(shm);
        if (!file.remove())
            qInfo().noquote() << QStringLiteral("error removing shm file: %1").arg(file.errorString());
    }
    return true;
}

std::optional<Error> CoreDataController::saveMainContextForArchive() {
    if (!mainContext_)
        return std::nullopt;
    Error error;
    if (!mainContext_->save(&error))
        return error;
    return std::nullopt;
}

// ---- Developer dump

QString CoreDataController::dumpFolderPath() {
    return applicationSupportFolderPath() + QStringLiteral("/Documents");
}

bool CoreDataController::dumpDatabase() {
    if (!mainContext_) {
        qInfo().noquote() << "AppController should not be nil";
        return false;
    }
    const bool saved = centralSave_ ? centralSave_() : mainContext_->save();
    if (!saved)
        return false;
    qInfo().noquote() << "validating all objects";
    if (!StoreDump::allManagedObjectsAreValid(*mainContext_)) {
        qInfo().noquote() << "Not all objects are valid.";
        return false;
    }
    static const QString characters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    createPrivateFolder(dumpFolderPath());
    // An earlier dump may hold the name drawn; it is kept, and another name drawn.
    QString path;
    do {
        QString name;
        for (int i = 0; i < 3; ++i)
            name.append(characters[QRandomGenerator::global()->bounded(int(characters.size()))]);
        path = QDir(dumpFolderPath()).filePath(name + QStringLiteral(".txt"));
    } while (QFileInfo::exists(path));
    return dumpDataBaseAt(path);
}

bool CoreDataController::dumpDataBaseAt(const QString& path) {
    QString text;
    for (const EntityDescription& entity : mainContext_->model().entities())
        StoreDump::dump(entity.name, text, *mainContext_);
    qInfo().noquote() << path;
    QFile file(path);
    // A new file, made readable by the user alone before anything is written into it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text.toUtf8()) < 0) {
        qInfo().noquote() << "Error during dump:" << file.errorString();
        return false;
    }
    return true;
}
