/*
 * Ties the open store to a sync engine and turns the engine's answers into status kept in the user
 * defaults and notifications for the views. An engine exists only while a store is attached, but
 * the driver that owns it may exist earlier and outlive it, carrying the merge timer, the retry
 * count and the note of a skipped merge. Saves reach the engine through the store's change
 * observer. In the other direction, the engine calls the driver to repair merged records and to
 * announce them once saved. Timer, switching on and retries all enter through the one merge
 * request, which starts nothing unless the engine is attached and idle.
 */
#include "store/CoreDataController.h"

// The cloud sync driver: switching sync on and off, merge requests and their status, the engine's
// callbacks, and the copy in the shared folder.

#include "model/Global.h"
#include "platform/data/ChangeFeed.h"
#include "platform/data/ManagedObject.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateText.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sync/SyncError.h"
#include "platform/sync/SyncFolder.h"
#include "store/CoreDataControllerSyncDriver.h"
#include "store/RecordRepair.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSysInfo>
#include <QThreadPool>

namespace {

using Completion = std::function<void(std::optional<Error>)>;

const QString kDefaultContainer = QStringLiteral("Tovalinder");
// The name this store goes by in the shared folder. Listing, removal and the old event-data folder
// all look for exactly this text, so a changed name would no longer match copies already there.
const QString kMainStore = QStringLiteral("MainStore");
// CloudKit's network failure, kept for stores that report it.
const QString kCloudKitErrorDomain = QStringLiteral("CKErrorDomain");
constexpr int kCloudKitNetworkFailure = 4;
// Passes of the repair over the merged records, until one finds none that needs repair.
constexpr int kMaxRepairPasses = 4;

// Read afresh at each call and compared with the root the engine was made for; that is how a newly
// chosen folder is noticed. Empty means no folder was chosen.
QString configuredRoot() {
    return UserDefaults::standard().stringForKey(CoreDataController::kSyncFolderKey);
}

QString configuredContainer() {
    const QString name = UserDefaults::standard().stringForKey(CoreDataController::kSyncContainerKey);
    return name.isEmpty() ? kDefaultContainer : name;
}

Error notConfiguredError() {
    return syncError(SyncErrorCode::NotConfigured,
                     QStringLiteral("No sync folder has been chosen. Choose the shared folder to sync "
                                    "through first."));
}

void postStatusChanged() {
    NotificationCenter::defaultCenter().post(CoreDataController::kSyncStatusChangedNotification);
}

// "RefreshAllViews" with its "Sender", and under "ChangeSet" what changed when that is known (views that
// find it update only those records).
void postRefreshViews(const void* sender, const std::optional<ChangeSet>& changes) {
    DL_ASSERT(sender != nullptr, "a refresh needs its sender");
    // The sender travels here because the notification's own object is the class tag. QVariant
    // carries plain void* pointers, hence the cast.
    QVariantMap userInfo{{QStringLiteral("Sender"), QVariant::fromValue(const_cast<void*>(sender))}};
    if (changes)
        userInfo.insert(QStringLiteral("ChangeSet"), QVariant::fromValue(*changes));
    NotificationCenter::defaultCenter().post(CoreDataController::kRefreshAllViewsNotification,
                                             CoreDataController::refreshViewsNotificationObject(), userInfo);
}

} // namespace

// ---- The engine's object

CoreDataController::SyncDriver::~SyncDriver() = default;

// Replaces the current engine with one built from the present settings. Without a store it leaves
// a driver but no engine, which the first-run probe and the timer rely on, so callers that need
// the engine must have checked the store first.
void CoreDataController::makeSyncEngine() {
    if (!sync_)
        sync_ = std::make_unique<SyncDriver>(*this);
    // The old engine must be gone first: the new one works on the same store and the same state
    // folder.
    dismantleSyncEngine();
    if (!store_)
        return;
    SyncEngineConfiguration configuration;
    configuration.storeId = kMainStore;
    configuration.storePath = store_->path();
    configuration.root = configuredRoot();
    configuration.container = configuredContainer();
    configuration.stateFolder = applicationSupportFolderPath() + QStringLiteral("/Sync");
    configuration.deviceName = QSysInfo::machineHostName();
    createPrivateFolder(configuration.stateFolder);
    // The lambda holds shared pointers and not the controller, so the store and the slot for
    // committed changes live as long as the engine can still open connections. mergedChangesSaved
    // reads that same slot.
    std::shared_ptr<PersistentStore> store = store_;
    std::shared_ptr<GraphSyncConnection::CommittedChanges> committed = sync_->committed;
    configuration.openConnection = [store, committed](std::shared_ptr<SyncCapture> capture) {
        return std::make_unique<GraphSyncConnection>(store, committed, std::move(capture));
    };
    // Kept so that turning on and probing can tell whether the chosen folder has changed since
    // this engine was made.
    sync_->root = configuration.root;
    sync_->engine = std::make_unique<SyncEngine>(configuration, sync_.get());
    // From here on the store's saves are reported to the engine's capture. This needs the engine
    // to exist already, since the capture comes from it.
    store_->setChangeObserver(std::make_shared<GraphSyncCapture>(sync_->engine->capture(), store_->model()));
    QObject::connect(sync_->engine.get(), &SyncEngine::mergingChanged, sync_.get(),
                     [](bool) { postStatusChanged(); });
    QObject::connect(sync_->engine.get(), &SyncEngine::progressChanged, sync_.get(), [](double fraction) {
        NotificationCenter::defaultCenter().post(kSyncProgressNotification, nullptr,
                                                 {{kSyncProgressFractionKey, fraction}});
    });
    // Saves that a crash kept from being exported go out now, not only at the next merge.
    if (sync_->engine->isAttached())
        sync_->engine->processPendingChanges([](std::optional<Error> error) {
            if (error && !isSyncErrorNotWorthReporting(*error))
                qInfo().noquote() << QStringLiteral("Error processing pending changes: %1")
                                         .arg(error->localizedDescription);
        });
}

// Does nothing when there is no engine, so it can be called repeatedly. The driver stays, and with
// it the timer and the counters. Call it before letting go of the store, as the destructor and
// closeStore do.
void CoreDataController::dismantleSyncEngine() {
    if (!sync_ || !sync_->engine)
        return;
    // The observer goes first, because it feeds the capture of the engine destroyed next.
    if (store_)
        store_->setChangeObserver(nullptr);
    sync_->engine.reset(); // waits for the running operation
}

bool CoreDataController::iCloudIsOn() const {
    return sync_ && sync_->engine && sync_->engine->isAttached();
}

bool CoreDataController::isSyncing() const {
    return sync_ && sync_->engine && sync_->engine->isMerging();
}

// ---- Merges

void CoreDataController::syncWithCompletion(const Completion& completion) {
    // A merge starts only when the engine is attached and neither attaching, detaching nor
    // merging. Any other request is answered at once without an error and noted as skipped, so an
    // answer without an error does not prove that a merge ran.
    SyncEngine* engine = sync_ ? sync_->engine.get() : nullptr;
    if (engine && engine->isAttached() && !engine->isAttaching() && !engine->isDetaching() &&
        !engine->isMerging()) {
        engine->merge([this, completion](std::optional<Error> error) {
            UserDefaults& defaults = UserDefaults::standard();
            if (error) {
                if (isNoteworthyError(*error)) {
                    qInfo().noquote() << QStringLiteral("Error merging: %1").arg(error->localizedDescription);
                    // A merge that switched sync off by force has already cleared the status, and the
                    // status of a sync that is off stays clear.
                    const bool switchedOff =
                        error->domain == DLSyncErrorDomain && error->code == SyncErrorCode::ForcedDetach;
                    if (!switchedOff)
                        defaults.setObject(syncFailureDescription(*error), kLastSyncFailureDescriptionKey);
                }
                if (isRetryableError(*error)) {
                    // A store that keeps changing under the merge gets a few quick retries; after those the
                    // timer's next tick tries again.
                    if (sync_->mergeAgainRetries < kMaxMergeAgainRetries) {
                        // With the limit at 3, successive MergeAgain failures take the count from
                        // 0 to 1, 2 and 3, each starting another merge. The fourth failure finds
                        // 3, sets it back to 0 and leaves the next attempt to the timer.
                        ++sync_->mergeAgainRetries;
                        qInfo().noquote() << "Retrying after error";
                        // The retry carries no completion: the caller is answered below with this
                        // first error and hears nothing of how the retry ends.
                        syncWithCompletion({});
                    } else {
                        sync_->mergeAgainRetries = 0;
                        qInfo().noquote() << "Not retrying again until the next timed merge";
                    }
                } else {
                    // A different error ends the series, so a later MergeAgain has its full number
                    // of retries again.
                    sync_->mergeAgainRetries = 0;
                }
                if (completion)
                    completion(error);
            } else {
                sync_->mergeAgainRetries = 0;
                // Success removes the failure text, whereas a failure leaves the time of the last
                // success in place, so both can be present after a failed merge.
                defaults.removeObjectForKey(kLastSyncFailureDescriptionKey);
                defaults.setObject(Clock::now(), kLastSuccessfulSyncTimeKey);
                if (completion)
                    completion(std::nullopt);
                if (sync_->skippedAMerge) {
                    // Cleared before the request, because the request sets it again if no merge
                    // can start; clearing it afterwards would lose that. However many requests
                    // were skipped, they lead to one further merge.
                    sync_->skippedAMerge = false;
                    syncWithCompletion({});
                }
            }
            defaults.synchronize();
            // Posted after the status is stored, so that whoever reads it on this notification
            // finds the new state.
            postStatusChanged();
        });
        return;
    }
    if (completion)
        completion(std::nullopt);
    // The reason for skipping is not kept. Timer ticks while sync is off set this too, so the
    // first successful merge after switching on can be followed by a second.
    if (sync_)
        sync_->skippedAMerge = true;
}

bool CoreDataController::isNoteworthyError(const Error& error) const {
    if (isSyncErrorNotWorthReporting(error))
        return false;
    // Domain and code must both match: code 4 from another domain is still reported.
    if (syncBackend() == 0 && error.domain == kCloudKitErrorDomain && error.code == kCloudKitNetworkFailure)
        return false;
    return true;
}

// The text "No space" with domain "Files" and code 256 becomes "No space (Files 256)". A text that
// already contains the domain is left alone, even if it lacks the code.
QString CoreDataController::syncFailureDescription(const Error& error) {
    QString text = error.localizedDescription;
    if (!text.contains(error.domain))
        text += QStringLiteral(" (%1 %2)").arg(error.domain).arg(qint32(error.code));
    return text;
}

bool CoreDataController::isRetryableError(const Error& error) {
    return error.domain == DLSyncErrorDomain && error.code == SyncErrorCode::MergeAgain;
}

// ---- On and off

void CoreDataController::turnOniCloudWithCompletion(const Completion& completion) {
    // Clears the status before anything can fail, so a failed attempt does not show the time or
    // error of an earlier sync.
    cleariCloudSyncStatus();
    auto finish = [completion](std::optional<Error> error) {
        if (completion)
            completion(error);
    };
    if (!store_) {
        finish(syncError(SyncErrorCode::StoreFailure, QStringLiteral("The store is not open.")));
        return;
    }
    if (configuredRoot().isEmpty()) {
        finish(notConfiguredError());
        return;
    }
    // The folder chosen since the engine was made is the one to attach to.
    if (!sync_ || !sync_->engine || (sync_->root != configuredRoot() && !sync_->engine->isAttached()))
        makeSyncEngine();
    // Preparation, attaching and the first merge each start in the callback of the step before,
    // and the first error ends the chain and goes to the caller.
    RecordRepair::preparationBeforeTurningOniCloud(*this, [this, finish](std::optional<Error> error) {
        if (error) {
            finish(error);
            qInfo().noquote()
                << QStringLiteral("Could not connect to iCloud: %1").arg(error->localizedDescription);
            return;
        }
        sync_->engine->attach(
            [this, finish](std::optional<Error> attachError) {
                if (attachError) {
                    finish(attachError);
                    qInfo().noquote()
                        << QStringLiteral("Failed to attach: %1").arg(attachError->localizedDescription);
                    return;
                }
                qInfo().noquote() << "Attached to iCloud";
                // The caller is answered by the merge, not by the attaching:
                // loadPersistentStoreWithiCloudData counts the settings records in its completion
                // and needs the merged data there.
                syncWithCompletion(finish);
            });
    });
}

void CoreDataController::turnOffiCloudWithCompletion(const Completion& completion) {
    if (!sync_ || !sync_->engine) {
        if (completion)
            completion(std::nullopt);
        return;
    }
    // The status is cleared only when detaching succeeded; after a failure the last time and error
    // text remain. The notification is posted either way.
    sync_->engine->detach([completion](std::optional<Error> error) {
        if (!error)
            cleariCloudSyncStatus();
        postStatusChanged();
        if (completion)
            completion(error);
    });
}

// ---- Status

std::optional<QDateTime> CoreDataController::lastSuccessfulSyncTime() const {
    // A missing value and one that is no valid time both answer nothing, which the user message
    // shows as "Never".
    const QVariant value = UserDefaults::standard().objectForKey(kLastSuccessfulSyncTimeKey);
    QDateTime time = value.toDateTime();
    if (!value.isValid() || !time.isValid())
        return std::nullopt;
    return time;
}

QString CoreDataController::lastSyncFailureDescription() const {
    const QVariant value = UserDefaults::standard().objectForKey(kLastSyncFailureDescriptionKey);
    return value.isValid() ? value.toString() : QString();
}

QString CoreDataController::lastSyncedUserMessage() const {
    const std::optional<QDateTime> time = lastSuccessfulSyncTime();
    if (!time)
        return QStringLiteral("Never");
    const QTimeZone zone = Clock::localTimeZone();
    // Both moments are put in the same zone and compared by calendar day, not by elapsed hours: a
    // sync at 23:50 read at 00:10 says "Yesterday" after twenty minutes.
    const QDateTime local = time->toTimeZone(zone);
    const QDate today = Clock::now().toTimeZone(zone).date();
    const QLocale locale;
    QString day;
    if (local.date() == today)
        day = QStringLiteral("Today");
    else if (local.date() == today.addDays(-1))
        day = QStringLiteral("Yesterday");
    else
        day = DateText::shortDate(Date::fromQDate(local.date()));
    return day + QStringLiteral(", ") + locale.toString(local.time(), QLocale::ShortFormat);
}

void CoreDataController::cleariCloudSyncStatus() {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.removeObjectForKey(kLastSuccessfulSyncTimeKey);
    defaults.removeObjectForKey(kLastSyncFailureDescriptionKey);
    defaults.synchronize();
}

// ---- Timer

void CoreDataController::startSyncTimer() {
    // The timer may start before any store is open, so the driver is made here if needed. Ticks
    // without an attached engine only note a skipped merge.
    if (!sync_)
        sync_ = std::make_unique<SyncDriver>(*this);
    // A second start keeps the running timer and does not begin its interval anew.
    if (sync_->syncTimer)
        return;
    sync_->syncTimer = std::make_unique<QTimer>();
    sync_->syncTimer->setInterval(kSyncTimerIntervalMs);
    // The first request comes one full interval, 60 seconds, after the start and not at once.
    QObject::connect(sync_->syncTimer.get(), &QTimer::timeout, sync_.get(),
                     [this] { syncWithCompletion({}); });
    sync_->syncTimer->start();
}

void CoreDataController::stopSyncTimer() {
    if (sync_)
        sync_->syncTimer.reset();
}

// ---- The engine's callbacks

void CoreDataController::SyncDriver::mergedChangesSaved(const SyncChangedObjects&) {
    SaveNotification notification;
    {
        // Takes the changes out and leaves the slot empty for the next merge. The lock ends with
        // this block, so it is not held while the contexts, the undo stack and the views are
        // brought up to date.
        QMutexLocker lock(&committed->mutex);
        notification = committed->notification;
        committed->notification = SaveNotification();
    }
    // The main context tells the change feed what the merge changed; "RefreshAllViews" carries it too.
    if (ObjectContext* main = controller_.managedObjectContext())
        main->mergeChangesFromSave(notification);
    // Undo steps recorded before the merge could bring back values it has replaced. The
    // application's hook takes the place of the default clearing; the two do not both run.
    if (controller_.clearUndoStack_)
        controller_.clearUndoStack_();
    else if (ObjectContext* main = controller_.managedObjectContext())
        main->undoManager().removeAllActions();
    // Comes last, so that views refreshing on it read a main context that already has the merged
    // changes.
    postRefreshViews(&controller_, ChangeSet::fromSave(notification));
}

bool CoreDataController::SyncDriver::repairMergedChanges(SyncStoreConnection& reparation,
                                                         const SyncChangedObjects&, const Error&) {
    auto* connection = dynamic_cast<GraphSyncConnection*>(&reparation);
    if (connection == nullptr || !connection->isOpen())
        return false;
    ObjectContext& context = connection->context();
    bool allRepaired = true;
    bool foundInvalid = false;
    auto repairAll = [&](const QList<ManagedObject*>& objects, const char* kind,
                         bool (ManagedObject::*validateFor)(std::optional<Error>&)) {
        for (ManagedObject* object : objects) {
            // A repair may delete a record that still stands in another list; such a record is
            // checked only by the rules for deletion.
            if (object->isDeleted() && validateFor != &ManagedObject::validateForDelete)
                continue;
            std::optional<Error> invalid;
            // A failed validation that gives no error is passed over too, since the repair works
            // from the error.
            if ((object->*validateFor)(invalid) || !invalid)
                continue;
            foundInvalid = true;
            // A failed repair does not stop the pass, so the log names each record that could not
            // be repaired in it.
            if (!RecordRepair::repairInvalidObject(object, *invalid)) {
                allRepaired = false;
                qInfo().noquote() << QStringLiteral("Failed to repair %1 object: %2 with error %3")
                                         .arg(QLatin1String(kind), object->cloudID(),
                                              invalid->localizedDescription);
            }
        }
    };
    // A record's validation stops at its first fault, so a repair can bring the next one to light (a
    // transaction with both a category and splits that, once the category goes, do not add up); and a
    // repair can touch records that were valid. Passes run until one finds nothing left to repair.
    for (int pass = 0; pass < kMaxRepairPasses; ++pass) {
        // Only this flag starts afresh with each pass; a failed repair is final. If a record has
        // two faults and each repair settles one, pass 0 and pass 1 repair them, and pass 2 finds
        // none and ends the loop.
        foundInvalid = false;
        repairAll(context.insertedObjects(), "inserted", &ManagedObject::validateForInsert);
        repairAll(context.updatedObjects(), "updated", &ManagedObject::validateForUpdate);
        repairAll(context.deletedObjects(), "deleted", &ManagedObject::validateForDelete);
        repairAll(connection->ownersOfChangedRecords(), "related", &ManagedObject::validateForUpdate);
        // Unrepaired records make the engine take the whole merge back and report it.
        if (!allRepaired || !foundInvalid)
            break;
    }
    return allRepaired;
}

void CoreDataController::SyncDriver::detachedByForce(const Error& error) {
    showAlert(
        {QStringLiteral("iCloud sync has been forced off."),
         QStringLiteral("Tovalinder could not access your data on iCloud. You can turn iCloud on again by "
                        "going to Tovalinder Preferences."),
         {}});
    qInfo().noquote() << QStringLiteral("Sync was switched off: %1").arg(error.localizedDescription)
                      << error.userInfo;
    // The merge callback stores no failure text for a forced detach, so the status ends up clear
    // whichever of the two runs first.
    cleariCloudSyncStatus();
    postStatusChanged();
}

// ---- The copy in the shared folder

void CoreDataController::hasDataOniCloud(const std::function<void(bool, std::optional<Error>)>& completion,
                                         int timeLimitMs) {
    if (configuredRoot().isEmpty()) {
        if (completion)
            completion(false, notConfiguredError());
        return;
    }
    if (!sync_ || !sync_->engine || (sync_->root != configuredRoot() && !sync_->engine->isAttached()))
        makeSyncEngine();
    // Answered once: by the engine, or by the time limit when that comes first.
    auto answered = std::make_shared<bool>(false);
    // The copies of this lambda share one flag, so an engine answer arriving after the time limit
    // is dropped. The limit does not stop the listing itself.
    auto answer = [completion, answered](bool found, std::optional<Error> error) {
        if (*answered)
            return;
        *answered = true;
        if (completion)
            completion(found, error);
    };
    if (timeLimitMs > 0) {
        QTimer::singleShot(timeLimitMs, sync_.get(), [answer] {
            answer(false, syncError(SyncErrorCode::FolderNotReachable,
                                    QStringLiteral("The shared folder did not answer in time.")));
        });
    }
    // A failed listing also says false, so the caller must look at the error before taking false
    // to mean that there is no copy.
    auto listed = [answer](QStringList identifiers, std::optional<Error> error) {
        if (error)
            answer(false, error);
        else
            answer(identifiers.contains(kMainStore), std::nullopt);
    };
    if (sync_->engine) {
        sync_->engine->listStoreIdentifiers(listed);
        return;
    }
    // Before the store is added (the first-run probe) there is no engine: the folder is read directly, off
    // the main thread, since a shared folder may be slow to answer.
    QThreadPool::globalInstance()->start([root = configuredRoot(), container = configuredContainer(),
                                          receiver = QPointer<QObject>(sync_.get()), listed] {
        Error error;
        const QStringList identifiers = SyncFolder::listStores(root, container, &error);
        // An empty domain means the listing succeeded, so an empty list is a real answer, no copy,
        // and not a failure.
        const std::optional<Error> failure = error.domain.isEmpty() ? std::nullopt : std::optional(error);
        if (receiver)
            QMetaObject::invokeMethod(receiver,
                                      [listed, identifiers, failure] { listed(identifiers, failure); });
    });
}

void CoreDataController::deleteiCloudData(const Completion& completion) {
    // With no folder chosen there is no copy of ours anywhere: the reset goes on offline.
    if (configuredRoot().isEmpty() || !store_) {
        if (completion)
            completion(std::nullopt);
        return;
    }
    // The store was checked above, so this leaves an engine to call.
    if (!sync_ || !sync_->engine)
        makeSyncEngine();
    sync_->engine->removeStore(kMainStore, [completion](std::optional<Error> error) {
        if (completion)
            completion(error);
    });
}

bool CoreDataController::removeSyncEventDataFolder() {
    const QString eventData = applicationSupportFolderPath() + QStringLiteral("/SyncEventData");
    // Must be read before the removal below, which destroys the only evidence used here. The
    // version gate takes the answer as whether to turn sync on after launch.
    const bool wasOn = QFileInfo::exists(eventData + u'/' + kMainStore);
    qInfo().noquote() << QStringLiteral("iCloud was on: %1").arg(wasOn ? 1 : 0);
    if (QFileInfo::exists(eventData)) {
        qInfo().noquote() << "Removing the sync event data folder";
        if (!QDir(eventData).removeRecursively())
            fatal(QStringLiteral("could not remove %1").arg(eventData));
    }
    return wasOn;
}

void CoreDataController::postRefreshViewsNotification(const void* sender) {
    // Without a change set the views cannot update single records. Listeners of the change feed
    // are told separately.
    postRefreshViews(sender, std::nullopt);
    ChangeFeed::shared().postRefreshAll();
}

const void* CoreDataController::refreshViewsNotificationObject() {
    // Only the address matters: it is the same for the whole run and belongs to no other object.
    // The value is not read.
    static const int classTag = 0;
    return &classTag;
}
