#include "platform/sync/SyncWorker.h"

#include "platform/sync/SyncError.h"
#include "platform/sync/SyncResolver.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {
// A transaction on the engine's connection that rolls back unless committed.
// A transaction of the store's connection that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(SyncStoreConnection& store) : store_(store) { began_ = store_.beginTransaction(); }
    ~Transaction() { rollback(); }
    bool began() const { return began_; }
    bool commit() {
        done_ = store_.commitTransaction();
        return done_;
    }
    void rollback() {
        if (began_ && !done_)
            store_.rollbackTransaction();
        done_ = true;
    }

private:
    SyncStoreConnection& store_;
    bool began_ = false;
    bool done_ = false;
};

Error storeFailure(sqlite3* db, const QString& what) {
    return syncError(SyncErrorCode::StoreFailure, QStringLiteral("%1: %2").arg(what, sqliteMessage(db)));
}

Error cancelledError() {
    return syncError(SyncErrorCode::NothingToDo, QStringLiteral("The merge was cancelled."));
}

Error unusableFile(const QString& path, const ChangeFileReading& reading) {
    const int code = reading.status == ChangeFileReading::Status::NewerVersion ? SyncErrorCode::NewerVersion
                                                                               : SyncErrorCode::DamagedFile;
    return syncError(
        code,
        QStringLiteral("The file %1 in the shared folder cannot be used: %2. It was left in place.")
            .arg(QFileInfo(path).fileName(), reading.problem),
        {{QStringLiteral("path"), path}});
}

// The stamp given to values that were never stamped when a computer attaches: the minimum clock, so that
// anything already in the cloud copy wins; among minimum clocks, the earlier a computer joined, the
// higher its counter, so the first computer's seeded values (and the settings record's databaseID) win.
SyncStamp minimumStamp(const QString& device, int joinRank) {
    return {{0, uint32_t(HlcTime::maxCounter - std::clamp(joinRank, 0, int(HlcTime::maxCounter) - 1))},
            device};
}
// Inserts go first, targets before the records that point to them, whatever order the writer saved them
// in; updates and deletes follow in their own order, since a delete's cascade depends on what came
// before it. (Changes of one record may be reordered: their registers resolve them by stamp.) A delete
// followed by an insert of the same record goes before every insert: the insert begins a new life, and
// applied the other way round the delete would find the new life and leave the old one's values.
void putTargetsFirst(QList<SyncChange>& changes, const SyncSchema& schema) {
    const auto keyOf = [](const SyncChange& change) { return change.entity + u'\n' + change.cloudId; };
    QSet<QString> deleted;
    for (const SyncChange& change : changes)
        if (change.operation == SyncChange::Operation::Delete)
            deleted.insert(keyOf(change));
    QSet<QString> insertedLater;
    QSet<qsizetype> endsALife;
    for (qsizetype i = changes.size() - 1; i >= 0 && !deleted.isEmpty(); --i) {
        const SyncChange& change = changes[i];
        if (change.operation == SyncChange::Operation::Insert) {
            if (QString key = keyOf(change); deleted.contains(key))
                insertedLater.insert(std::move(key));
        } else if (change.operation == SyncChange::Operation::Delete &&
                   insertedLater.contains(keyOf(change))) {
            endsALife.insert(i);
        }
    }
    QList<std::pair<int, qsizetype>> order;
    order.reserve(changes.size());
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const SyncChange& change = changes[i];
        order.append({endsALife.contains(i)                               ? -1
                      : change.operation == SyncChange::Operation::Insert ? schema.rank(change.entity)
                                                                          : 1 << 20,
                      i});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<SyncChange> sorted;
    sorted.reserve(changes.size());
    for (const auto& [rank, index] : order)
        sorted.append(std::move(changes[index]));
    changes = std::move(sorted);
}
} // namespace

SyncWorker::SyncWorker(SyncEngineConfiguration configuration, SyncState state,
                       std::shared_ptr<SyncCapture> capture, Callbacks callbacks,
                       std::atomic<bool>* cancelRequested)
    : configuration_(std::move(configuration)), state_(std::move(state)), capture_(std::move(capture)),
      callbacks_(std::move(callbacks)), cancelRequested_(cancelRequested) {}

SyncWorker::~SyncWorker() {
    database_.reset();
    connection_.reset();
}

SyncFolder SyncWorker::folder() const {
    return SyncFolder(configuration_.root, configuration_.container, configuration_.storeId);
}

std::optional<Error> SyncWorker::openConnection() {
    if (connection_)
        return std::nullopt;
    if (!configuration_.openConnection)
        return syncError(SyncErrorCode::StoreFailure, QStringLiteral("The store cannot be opened for sync."));
    auto connection = configuration_.openConnection(capture_);
    if (!connection || !connection->database())
        return syncError(SyncErrorCode::StoreFailure, QStringLiteral("The store cannot be opened for sync."));
    if (auto failure = SyncDatabase::ensureTables(connection->database()))
        return failure;
    connection_ = std::move(connection);
    database_ = std::make_unique<SyncDatabase>(connection_->database());
    capture_->clock()->observe(database_->highestJournalClock());
    return std::nullopt;
}

std::optional<Error> SyncWorker::saveState() {
    state_.lastClock = capture_->clock()->last();
    if (savedState_ && *savedState_ == state_)
        return std::nullopt;
    if (auto failure = state_.save(configuration_.statePath()))
        return failure;
    savedState_ = state_;
    return std::nullopt;
}

ChangeFileExpectation SyncWorker::expectation(const QString& device, int64_t sequence,
                                              ChangeFileHeader::Kind kind) const {
    return {configuration_.storeId, state_.incarnation, configuration_.schemaVersion, device, sequence, kind,
            &connection_->schema()};
}

int64_t SyncWorker::highestOwnSequence() {
    return std::max(state_.lastWritten, database_->highestClaim());
}

// ---- attach and detach ----

std::optional<Error> SyncWorker::attach() {
    std::optional<Error> failure = attachNow();
    if (failure && !state_.attached)
        capture_->setActive(false); // nothing is captured unless sync really is on
    return failure;
}

std::optional<Error> SyncWorker::attachNow() {
    if (configuration_.root.isEmpty())
        return syncError(SyncErrorCode::NotConfigured,
                         QStringLiteral("No shared folder has been chosen for sync."));
    const SyncFolder shared = folder();
    if (!shared.isReachable())
        return syncError(SyncErrorCode::FolderNotReachable,
                         QStringLiteral("The shared folder %1 cannot be reached.").arg(configuration_.root));
    if (auto failure = openConnection())
        return failure;
    if (state_.deviceId.isEmpty())
        state_.deviceId = SyncNames::newUuid();

    StoreDescription description;
    QString problem;
    bool created = false;
    switch (shared.readDescription(&description, &problem)) {
    case SyncFolder::DescriptionState::Unreadable:
        return syncError(
            SyncErrorCode::DamagedFile,
            QStringLiteral("The shared folder holds a damaged store description: %1.").arg(problem));
    case SyncFolder::DescriptionState::Absent:
        description = {configuration_.storeId, configuration_.schemaVersion, SyncNames::newUuid(),
                       QDateTime::currentDateTimeUtc()};
        if (auto failure = shared.writeDescription(description)) {
            // Another computer may have made it a moment ago: use theirs.
            if (shared.readDescription(&description) != SyncFolder::DescriptionState::Present)
                return failure;
        } else {
            created = true;
        }
        break;
    case SyncFolder::DescriptionState::Present:
        break;
    }
    if (description.schemaVersion > configuration_.schemaVersion)
        return syncError(
            SyncErrorCode::NewerVersion,
            QStringLiteral("The data in the shared folder was made by a newer version of the application."));
    if (shared.hasTombstone(description.incarnation))
        return syncError(SyncErrorCode::MergeAgain,
                         QStringLiteral("The data in the shared folder is being removed."));

    QStringList others = shared.registeredDevices();
    others.removeAll(state_.deviceId);
    const int joinRank = created ? 0 : std::max(1, int(others.size()));

    Transaction transaction(*connection_);
    if (!transaction.began())
        return storeFailure(connection_->database(), QStringLiteral("The store is busy"));
    if (state_.incarnation != description.incarnation) {
        // A cloud copy this computer never belonged to: nothing from an earlier copy applies to it.
        if (sqliteExecute(connection_->database(), "DELETE FROM sync_applied") != SQLITE_OK)
            return storeFailure(connection_->database(), QStringLiteral("The sync state could not be reset"));
        state_.lastWritten = 0;
        state_.incarnation = description.incarnation;
        state_.incompleteRetries.clear();
    }
    // Saves from now on are captured; the baseline below includes everything saved before.
    capture_->setDevice(state_.deviceId);
    capture_->setActive(true);

    QList<SyncChange> baseline;
    if (!writeBaselineChanges(minimumStamp(state_.deviceId, joinRank), &baseline))
        return storeFailure(connection_->database(), QStringLiteral("The store could not be read for sync"));
    putTargetsFirst(baseline, connection_->schema());

    const int64_t sequence = highestOwnSequence() + 1;
    if (sqliteExecute(connection_->database(), "DELETE FROM sync_journal") != SQLITE_OK ||
        !database_->setApplied(state_.deviceId, sequence))
        return storeFailure(connection_->database(), QStringLiteral("The sync journal could not be reset"));
    ChangeFileHeader header;
    header.kind = ChangeFileHeader::Kind::Baseline;
    header.storeId = configuration_.storeId;
    header.schemaVersion = configuration_.schemaVersion;
    header.incarnation = state_.incarnation;
    header.device = state_.deviceId;
    header.sequence = sequence;
    const auto applied = database_->applied();
    for (auto it = applied.begin(); it != applied.end(); ++it)
        if (it.key() != state_.deviceId)
            header.dependencies.insert(it.key(), it.value());
    // The sequence is taken before the file exists, so a crash can never reuse it.
    state_.lastWritten = sequence;
    if (auto failure = saveState())
        return failure;
    if (auto failure = shared.registerDevice(state_.deviceId, configuration_.deviceName))
        return failure;
    if (auto failure = ChangeFile::write(shared.baselinePath(state_.deviceId, sequence), header, baseline))
        return failure;
    if (!transaction.commit())
        return storeFailure(connection_->database(),
                            QStringLiteral("The sync baseline could not be committed"));
    state_.attached = true;
    return saveState();
}

bool SyncWorker::writeBaselineChanges(const SyncStamp& unstamped, QList<SyncChange>* baseline) {
    // What the registers knew before this attach. Without any, this is the store's first attach, and
    // its values were never stamped. With them, whatever differs was changed while sync was off, and is
    // stamped now, as an edit made at this moment would be.
    bool firstAttach = true;
    HlcTime latest;
    QSet<SyncObjectKey> unseen; // records the registers know alive, not yet found in the store
    QList<SyncChange> tombstones;
    bool ok = database_->forEachRegister([&](const SyncRegister& reg) {
        firstAttach = false;
        latest = std::max({latest, reg.base.time, reg.deleted ? reg.deleted->time : HlcTime{}});
        for (const SyncStamp& stamp : reg.valueStamps)
            latest = std::max(latest, stamp.time);
        if (reg.deleted)
            tombstones.append({reg.entity, reg.cloudId, SyncChange::Operation::Delete, {}, *reg.deleted, {}});
        if (reg.isAlive())
            unseen.insert({reg.entity, reg.cloudId});
    });
    capture_->clock()->observe(latest);
    const SyncStamp now{capture_->clock()->tick(), state_.deviceId};

    ok = ok && connection_->forEachObject([&](const QString& entity, const QString& cloudId,
                                              const QJsonObject& values) {
        std::optional<SyncRegister> reg = database_->loadRegister(entity, cloudId);
        bool changed = true;
        if (!reg) {
            // Never stamped (the first attach), or added while off.
            reg = SyncRegister{entity, cloudId, firstAttach ? unstamped : now, {}, {}};
        } else if (!reg->isAlive()) {
            reg = SyncRegister{entity, cloudId, now, {}, reg->deleted}; // added again while off
        } else {
            unseen.remove({entity, cloudId});
            changed = false;
            if (const auto before = database_->detachedDigests(entity, cloudId)) {
                for (auto it = values.begin(); it != values.end(); ++it)
                    if (before->value(it.key()) != SyncDatabase::digestOf(it.value())) {
                        reg->valueStamps.insert(it.key(), now); // edited while off
                        changed = true;
                    }
            }
        }
        if (changed && !database_->saveRegister(*reg))
            ok = false;
        SyncChange change{entity, cloudId, SyncChange::Operation::Insert, values, reg->base, {}};
        for (auto it = reg->valueStamps.begin(); it != reg->valueStamps.end(); ++it)
            if (values.contains(it.key()) && it.value() != reg->base)
                change.valueStamps.insert(it.key(), it.value());
        baseline->append(std::move(change));
    });
    for (const SyncObjectKey& key : std::as_const(unseen)) {
        // Deleted while off: a delete made now. (The delete rules already ran on this computer, and
        // what they removed or changed is found here too.)
        std::optional<SyncRegister> reg = database_->loadRegister(key.entity, key.cloudId);
        if (!reg)
            continue;
        reg->deleted = now;
        ok = ok && database_->saveRegister(*reg);
        tombstones.append({key.entity, key.cloudId, SyncChange::Operation::Delete, {}, now, {}});
    }
    ok = ok && database_->clearDetachedDigests();
    // Tombstones before the inserts: a record whose life began after its delete keeps both, and the
    // delete must not meet the new life first on the other computers.
    *baseline = tombstones + *baseline;
    putTargetsFirst(*baseline, connection_->schema());
    return ok;
}

std::optional<Error> SyncWorker::detach() {
    if (state_.attached && !openConnection()) {
        // Remember every value as the other computers know it, so that an attach later tells the edits
        // made meanwhile. Saves wait for this transaction; capture ends inside it, so every save is
        // either captured or found changed then. Without the digests (the store was busy), an attach
        // still finds records added and removed meanwhile, and edits keep their earlier stamps.
        Transaction transaction(*connection_);
        capture_->setActive(false);
        bool ok = transaction.began() && database_->clearDetachedDigests();
        ok = ok && connection_->forEachObject([&](const QString& entity, const QString& cloudId,
                                                  const QJsonObject& values) {
            ok = ok && database_->saveDetachedDigests(entity, cloudId, SyncDatabase::digestsOf(values));
        });
        if (ok)
            transaction.commit();
    }
    capture_->setActive(false);
    state_.attached = false;
    return saveState();
}

std::optional<Error> SyncWorker::detachByForce(const Error& reason) {
    detach();
    if (callbacks_.detachedByForce)
        callbacks_.detachedByForce(reason);
    return reason;
}

// ---- export ----

std::optional<Error> SyncWorker::exportPending() {
    if (!state_.attached)
        return std::nullopt;
    if (auto failure = openConnection())
        return failure;
    const SyncFolder shared = folder();
    if (!shared.isReachable())
        return syncError(SyncErrorCode::FolderNotReachable,
                         QStringLiteral("The shared folder %1 cannot be reached.").arg(configuration_.root));
    sqlite3* db = connection_->database();
    if (!database_->deleteJournalThrough(state_.lastWritten))
        return storeFailure(db, QStringLiteral("The sync journal could not be updated"));
    for (;;) {
        // A claim whose file was not written yet (the application stopped in between) goes first.
        int64_t sequence = database_->highestClaim();
        if (sequence <= state_.lastWritten ||
            database_->claimedJournal(sequence, state_.deviceId).isEmpty()) {
            if (database_->countUnclaimedJournal() == 0)
                break;
            sequence = highestOwnSequence() + 1;
            if (!database_->claimJournal(sequence, configuration_.maxChangesPerFile))
                return storeFailure(db, QStringLiteral("The sync journal could not be read"));
        }
        const QString path = shared.changeFilePath(state_.deviceId, sequence);
        if (!QFileInfo::exists(path)) {
            ChangeFileHeader header;
            header.storeId = configuration_.storeId;
            header.schemaVersion = configuration_.schemaVersion;
            header.incarnation = state_.incarnation;
            header.device = state_.deviceId;
            header.sequence = sequence;
            const auto applied = database_->applied();
            for (auto it = applied.begin(); it != applied.end(); ++it)
                if (it.key() != state_.deviceId)
                    header.dependencies.insert(it.key(), it.value());
            if (auto failure =
                    ChangeFile::write(path, header, database_->claimedJournal(sequence, state_.deviceId)))
                return failure;
        }
        state_.lastWritten = std::max(state_.lastWritten, sequence);
        if (auto failure = saveState())
            return failure;
        Transaction transaction(*connection_);
        if (!transaction.began() || !database_->setApplied(state_.deviceId, sequence) ||
            !database_->deleteJournalThrough(sequence) || !transaction.commit())
            return storeFailure(db, QStringLiteral("The sync journal could not be updated"));
    }
    return std::nullopt;
}

// ---- merge ----

std::optional<Error> SyncWorker::forcedDetachReason(const SyncFolder& shared) {
    StoreDescription description;
    const auto state = shared.readDescription(&description);
    const auto forced = [](const QString& text) { return syncError(SyncErrorCode::ForcedDetach, text); };
    if (shared.hasTombstone(state_.incarnation))
        return forced(QStringLiteral("Another computer removed the data from the shared folder."));
    if (state == SyncFolder::DescriptionState::Absent)
        return forced(QStringLiteral("The data in the shared folder is gone."));
    if (state == SyncFolder::DescriptionState::Present) {
        if (description.incarnation != state_.incarnation)
            return forced(QStringLiteral("The data in the shared folder was replaced by another computer."));
        if (description.schemaVersion > configuration_.schemaVersion)
            return forced(QStringLiteral(
                "The data in the shared folder was made by a newer version of the application."));
    }
    const QList<int64_t> own = shared.changeSequences(state_.deviceId);
    if (!own.isEmpty() && own.last() > highestOwnSequence())
        return forced(
            QStringLiteral("Another computer writes to the shared folder under this computer's identity "
                           "(was this computer's home folder copied?)."));
    for (const auto& baseline : shared.baselines())
        if (baseline.device == state_.deviceId && baseline.sequence > highestOwnSequence())
            return forced(
                QStringLiteral("Another computer writes to the shared folder under this computer's identity "
                               "(was this computer's home folder copied?)."));
    return std::nullopt;
}

SyncWorker::Plan SyncWorker::plan(const SyncFolder& shared) {
    Plan result;
    QMap<QString, int64_t> running = database_->applied();
    QMap<QString, QList<int64_t>> baselines;
    for (const auto& baseline : shared.baselines())
        baselines[baseline.device].append(baseline.sequence);
    QStringList devices = shared.deviceFolders();
    for (auto it = baselines.begin(); it != baselines.end(); ++it)
        if (!devices.contains(it.key()))
            devices.append(it.key());
    std::sort(devices.begin(), devices.end());
    const int64_t ownHighest = highestOwnSequence();
    QMap<QString, QList<int64_t>> sequences;
    for (const QString& device : devices)
        sequences.insert(device, shared.changeSequences(device));
    QSet<QString> blocked;
    QMap<QString, QString> waiting; // device → its next file, whose dependencies have not arrived
    const auto waitingKey = [](const QString& device, const QString& path) {
        return device + u'/' + QFileInfo(path).fileName();
    };

    const auto noteProblem = [&](const QString& device, const QString& path,
                                 const ChangeFileReading& reading) {
        blocked.insert(device);
        waiting.remove(device);
        if (reading.status == ChangeFileReading::Status::Incomplete) {
            const QString name = QFileInfo(path).fileName();
            const int retries = ++state_.incompleteRetries[name];
            if (retries > configuration_.maxIncompleteRetries) {
                if (!result.problem)
                    result.problem = syncError(
                        SyncErrorCode::IncompleteFile,
                        QStringLiteral(
                            "The file %1 in the shared folder stays incomplete. It was left in place.")
                            .arg(name));
            } else {
                result.incomplete = true;
            }
        } else if (!result.problem) {
            result.problem = unusableFile(path, reading);
        }
    };

    for (bool progress = true; progress && !cancelled();) {
        progress = false;
        for (const QString& device : devices) {
            if (blocked.contains(device))
                continue;
            const int64_t next = running.value(device, 0) + 1;
            const bool own = device == state_.deviceId;
            // A baseline covers everything its device did before it, so the newest one not yet applied
            // stands in for the files before it.
            int64_t sequence = -1;
            ChangeFileHeader::Kind kind = ChangeFileHeader::Kind::Changes;
            for (int64_t candidate : baselines.value(device))
                if (candidate >= next && candidate > sequence) {
                    sequence = candidate;
                    kind = ChangeFileHeader::Kind::Baseline;
                }
            if (sequence < 0 && sequences.value(device).contains(next))
                sequence = next;
            if (sequence < 0 || (own && sequence > ownHighest))
                continue;
            const QString path = kind == ChangeFileHeader::Kind::Baseline
                                     ? shared.baselinePath(device, sequence)
                                     : shared.changeFilePath(device, sequence);
            const ChangeFileExpectation expected = expectation(device, sequence, kind);
            ChangeFileReading header = ChangeFile::readHeader(path, expected);
            if (header.status != ChangeFileReading::Status::Ready) {
                noteProblem(device, path, header);
                continue;
            }
            bool ready = true;
            for (auto it = header.header.dependencies.begin(); it != header.header.dependencies.end(); ++it) {
                if (it.key() == state_.deviceId) {
                    if (it.value() > ownHighest) {
                        result.forcedDetach = syncError(
                            SyncErrorCode::ForcedDetach,
                            QStringLiteral(
                                "Another computer writes to the shared folder under this computer's "
                                "identity (was this computer's home folder copied?)."));
                        return result;
                    }
                } else if (running.value(it.key(), 0) < it.value()) {
                    ready = false;
                }
            }
            if (!ready) {
                waiting.insert(device, path);
                continue; // what it depends on has not arrived yet
            }
            waiting.remove(device);
            state_.incompleteRetries.remove(waitingKey(device, path));
            ChangeFileReading reading = ChangeFile::read(path, expected);
            if (reading.status != ChangeFileReading::Status::Ready) {
                noteProblem(device, path, reading);
                continue;
            }
            putTargetsFirst(reading.changes, connection_->schema());
            state_.incompleteRetries.remove(QFileInfo(path).fileName());
            running[device] = sequence;
            result.ready.append({device, sequence, path, std::move(reading)});
            progress = true;
        }
    }
    // A file whose dependencies never come would wait unnoticed forever: like a file still arriving, it
    // asks for a few more merges, then it is reported.
    for (auto it = waiting.cbegin(); it != waiting.cend() && !cancelled(); ++it) {
        const int retries = ++state_.incompleteRetries[waitingKey(it.key(), it.value())];
        if (retries <= configuration_.maxIncompleteRetries) {
            result.incomplete = true;
        } else if (!result.problem) {
            result.problem = syncError(
                SyncErrorCode::IncompleteFile,
                QStringLiteral("The file %1 in the shared folder needs changes from another computer that "
                               "have not arrived. It was left in place.")
                    .arg(QFileInfo(it.value()).fileName()),
                {{QStringLiteral("path"), it.value()}});
        }
    }
    return result;
}

std::optional<Error> SyncWorker::applyPlan(const Plan& plan, SyncChangedObjects* changed) {
    sqlite3* db = connection_->database();
    Transaction transaction(*connection_);
    if (!transaction.began())
        return syncError(SyncErrorCode::MergeAgain,
                         QStringLiteral("The store is busy: %1").arg(sqliteMessage(db)));
    const auto abandon = [&](std::optional<Error> error) {
        transaction.rollback();
        connection_->discardCachedState();
        return error;
    };
    SyncResolver resolver(*connection_, *database_);
    int done = 0;
    for (const PlannedFile& file : plan.ready) {
        if (cancelled())
            return abandon(cancelledError());
        qsizetype index = 0;
        for (const SyncChange& change : file.reading.changes) {
            // A file may hold a great many changes: a cancel need not wait for all of them.
            if (++index % 4096 == 0 && cancelled())
                return abandon(cancelledError());
            if (auto failure = resolver.apply(change))
                return abandon(failure);
            // Every stamp a register may now hold: a later local edit must carry a later one.
            capture_->clock()->observe(change.stamp.time);
            for (const SyncStamp& valueStamp : change.valueStamps)
                capture_->clock()->observe(valueStamp.time);
        }
        if (!database_->setApplied(file.device, file.sequence))
            return abandon(storeFailure(db, QStringLiteral("The sync state could not be saved")));
        if (callbacks_.progress)
            callbacks_.progress(0.9 * double(++done) / double(plan.ready.size()));
    }
    *changed = resolver.changed();
    if (auto invalid = connection_->validate(*changed)) {
        const bool repaired = callbacks_.repair && callbacks_.repair(*connection_, *changed, *invalid);
        if (cancelled())
            return abandon(cancelledError());
        std::optional<Error> stillInvalid = repaired ? connection_->validate(*changed) : invalid;
        if (stillInvalid) {
            return abandon(
                syncError(SyncErrorCode::ValidationFailed,
                          QStringLiteral("Changes from another computer could not be merged: %1")
                              .arg(stillInvalid->localizedDescription),
                          {{QStringLiteral("validationError"), stillInvalid->localizedDescription}}));
        }
    }
    if (cancelled())
        return abandon(cancelledError());
    if (!transaction.commit())
        return abandon(
            syncError(SyncErrorCode::MergeAgain,
                      QStringLiteral("The merge could not be committed: %1").arg(sqliteMessage(db))));
    return std::nullopt;
}

std::optional<Error> SyncWorker::merge() {
    if (!state_.attached)
        return syncError(SyncErrorCode::NotAttached, QStringLiteral("Sync is off."));
    const SyncFolder shared = folder();
    if (!shared.isReachable())
        return syncError(SyncErrorCode::FolderNotReachable,
                         QStringLiteral("The shared folder %1 cannot be reached.").arg(configuration_.root));
    if (auto failure = openConnection())
        return failure;
    if (auto reason = forcedDetachReason(shared))
        return detachByForce(*reason);
    if (callbacks_.progress)
        callbacks_.progress(0.0);
    if (auto failure = exportPending())
        return failure;
    if (cancelled())
        return cancelledError();

    Plan planned = plan(shared);
    if (planned.forcedDetach)
        return detachByForce(*planned.forcedDetach);
    if (cancelled())
        return cancelledError();
    std::optional<Error> outcome;
    if (!planned.ready.isEmpty()) {
        SyncChangedObjects changed;
        outcome = applyPlan(planned, &changed);
        if (!outcome) {
            if (callbacks_.mergedChangesSaved && !changed.isEmpty())
                callbacks_.mergedChangesSaved(changed);
            // Repairs made after the merge are this computer's changes: they travel like any other.
            if (auto failure = exportPending())
                outcome = failure;
        }
    }
    if (auto failure = saveState(); failure && !outcome)
        outcome = failure;
    if (outcome)
        return outcome;
    if (planned.problem)
        return planned.problem;
    if (planned.incomplete)
        return syncError(SyncErrorCode::MergeAgain,
                         QStringLiteral("A needed file in the shared folder is still arriving."));
    if (callbacks_.progress)
        callbacks_.progress(1.0);
    return std::nullopt;
}
