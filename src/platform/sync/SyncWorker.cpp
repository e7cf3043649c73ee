#include "platform/sync/SyncWorker.h"

#include "platform/sync/SyncError.h"
#include "platform/sync/SyncTransaction.h"

#include "platform/foundation/Clock.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace {
// The stamp given to values that were never stamped when a computer attaches: the minimum clock, so that
// anything already in the cloud copy wins; among minimum clocks, the earlier a computer joined, the
// higher its counter, so the first computer's seeded values (and the settings record's databaseID) win.
SyncStamp minimumStamp(const QString& device, int joinRank) {
    return {{0, uint32_t(HlcTime::maxCounter - std::clamp(joinRank, 0, int(HlcTime::maxCounter) - 1))},
            device};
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
    if (auto failure = shared.unreachable())
        return failure;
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
                       Clock::now()};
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

    // Under the write lock, for a moment: from now on every save is captured, and the reader's
    // snapshot, taken inside the same moment, holds every save before. Everything else is read from
    // that snapshot while the window's saves go on, and written back in short transactions.
    std::unique_ptr<SyncStoreConnection> reader =
        configuration_.openConnection ? configuration_.openConnection(nullptr) : nullptr;
    if (!reader || !reader->database())
        return syncError(SyncErrorCode::StoreFailure, QStringLiteral("The store cannot be opened for sync."));
    const int64_t sequence = highestOwnSequence() + 1;
    SyncStamp now;
    {
        SyncTransaction transaction(*connection_);
        if (!transaction.began())
            return syncStoreFailure(connection_->database(), QStringLiteral("The store is busy"));
        if (state_.incarnation != description.incarnation) {
            // A cloud copy this computer never belonged to: nothing from an earlier copy applies to it.
            if (!database_->forgetProgress())
                return syncStoreFailure(connection_->database(),
                                        QStringLiteral("The sync state could not be reset"));
            state_.lastWritten = 0;
            state_.incarnation = description.incarnation;
            state_.incompleteRetries.clear();
        }
        // The baseline holds everything saved before; the journal from now on what comes after.
        if (sqliteExecute(connection_->database(), "DELETE FROM sync_journal") != SQLITE_OK ||
            !database_->setApplied(state_.deviceId, sequence))
            return syncStoreFailure(connection_->database(),
                                    QStringLiteral("The sync journal could not be reset"));
        if (!reader->beginReading())
            return syncStoreFailure(reader->database(),
                                    QStringLiteral("The store could not be read for sync"));
        capture_->setDevice(state_.deviceId);
        capture_->setActive(true);
        // Every stamp a save makes from here on is later than this one, and so is every stamp the
        // registers hold.
        if (const std::optional<SyncStamp> latest = database_->latestRegisterStamp())
            capture_->clock()->observe(latest->time);
        now = {capture_->clock()->tick(), state_.deviceId};
        if (!transaction.commit()) {
            reader->endReading();
            return syncStoreFailure(connection_->database(),
                                    QStringLiteral("The sync journal could not be reset"));
        }
    }
    // The sequence is taken before the file exists, so a crash can never reuse it.
    state_.lastWritten = sequence;
    if (auto failure = saveState()) {
        reader->endReading();
        return failure;
    }
    if (configuration_.stepForTesting)
        configuration_.stepForTesting(QStringLiteral("attach: reading"));

    QList<SyncRegister> stamped;
    const ChangeFileHeader header = ownHeader(sequence, ChangeFileHeader::Kind::Baseline);
    std::optional<Error> written;
    if (auto failure = shared.registerDevice(state_.deviceId, configuration_.deviceName)) {
        reader->endReading();
        return failure;
    }
    const bool read = writeAttachBaseline(*reader, shared.baselinePath(state_.deviceId, sequence), header,
                                          minimumStamp(state_.deviceId, joinRank), now, &stamped, &written);
    reader->endReading();
    reader.reset();
    if (!read)
        return syncStoreFailure(connection_->database(),
                                QStringLiteral("The store could not be read for sync"));
    if (written)
        return written;
    if (auto failure = saveStamps(stamped, now))
        return failure;
    state_.attached = true;
    if (auto failure = saveState())
        return failure;
    return publishProgress(shared);
}

bool SyncWorker::writeAttachBaseline(SyncStoreConnection& reader, const QString& path,
                                     const ChangeFileHeader& header, const SyncStamp& unstamped,
                                     const SyncStamp& now, QList<SyncRegister>* stamped,
                                     std::optional<Error>* written) {
    SyncDatabase snapshot(reader.database());
    // What the registers knew before this attach. Without any, this is the store's first attach, and
    // its values were never stamped. With them, whatever differs was changed while sync was off, and is
    // stamped now, as an edit made at this moment would be.
    bool firstAttach = true;
    QSet<SyncObjectKey> unseen; // records the registers know alive
    QList<SyncChange> tombstones;
    bool ok = snapshot.forEachRegister([&](const SyncRegister& reg) {
        firstAttach = false;
        if (reg.deleted)
            tombstones.append({reg.entity, reg.cloudId, SyncChange::Operation::Delete, {}, *reg.deleted, {}});
        if (reg.isAlive())
            unseen.insert({reg.entity, reg.cloudId});
    });
    // Records the registers know alive that the store lacks were deleted while off: a delete made now.
    // (The delete rules already ran on this computer, and what they removed or changed is found too.)
    // The store is read once for them, before the baseline, whose tombstones come first.
    ok = ok && (firstAttach ||
                reader.forEachObject([&](const QString& entity, const QString& cloudId, const QJsonObject&) {
                    unseen.remove({entity, cloudId});
                }));
    for (const SyncObjectKey& key : std::as_const(unseen)) {
        std::optional<SyncRegister> reg = snapshot.loadRegister(key.entity, key.cloudId);
        if (!reg)
            continue;
        reg->deleted = now;
        stamped->append(*reg);
        tombstones.erase(std::remove_if(tombstones.begin(), tombstones.end(),
                                        [&](const SyncChange& t) {
                                            return t.entity == key.entity && t.cloudId == key.cloudId;
                                        }),
                         tombstones.end());
        tombstones.append({key.entity, key.cloudId, SyncChange::Operation::Delete, {}, now, {}});
    }
    if (!ok)
        return false;
    *written = writeBaseline(
        reader, path, header, tombstones,
        [&](const QString& entity, const QString& cloudId, const QJsonObject& values) {
            std::optional<SyncRegister> reg = snapshot.loadRegister(entity, cloudId);
            bool changed = true;
            if (!reg) {
                // Never stamped (the first attach), or added while off.
                reg = SyncRegister{entity, cloudId, firstAttach ? unstamped : now, {}, {}};
            } else if (!reg->isAlive()) {
                reg = SyncRegister{entity, cloudId, now, {}, reg->deleted}; // added again
            } else {
                changed = false;
                if (const auto before = snapshot.detachedDigests(entity, cloudId)) {
                    for (auto it = values.begin(); it != values.end(); ++it)
                        if (before->value(it.key()) != SyncDatabase::digestOf(it.value())) {
                            reg->valueStamps.insert(it.key(), now); // edited while off
                            changed = true;
                        }
                }
            }
            if (changed)
                stamped->append(*reg);
            return *reg;
        },
        &ok);
    return ok;
}

std::optional<Error> SyncWorker::writeBaseline(
    SyncStoreConnection& source, const QString& path, const ChangeFileHeader& header,
    const QList<SyncChange>& tombstones,
    const std::function<SyncRegister(const QString&, const QString&, const QJsonObject&)>& registerOf,
    bool* read) {
    // Tombstones first (a record whose life began after its delete keeps both, and the delete must not
    // meet the new life first on the other computers), then entity by entity, targets first.
    ChangeFileHeader marked = header;
    marked.units = source.marksUnits();
    ChangeFileWriter writer(path, marked, configuration_.stateFolder);
    bool appended = true;
    for (const SyncChange& tombstone : tombstones)
        appended = appended && writer.append(tombstone);
    *read = true;
    for (const QString& entity : connection_->schema().entitiesByRank()) {
        *read = *read && source.forEachObjectOf(entity, [&](const QString& name, const QString& cloudId,
                                                            const QJsonObject& values, bool continuesUnit) {
            if (!appended)
                return;
            const SyncRegister reg = registerOf(name, cloudId, values);
            SyncChange change{name, cloudId, SyncChange::Operation::Insert, values, reg.base, {}};
            for (auto it = reg.valueStamps.begin(); it != reg.valueStamps.end(); ++it)
                if (values.contains(it.key()) && it.value() != reg.base)
                    change.valueStamps.insert(it.key(), it.value());
            for (auto it = reg.valueLives.begin(); it != reg.valueLives.end(); ++it) {
                if (!values.contains(it.key()))
                    continue;
                change.valueLives.insert(it.key(), it.value());
                if (const auto own = reg.ownLifeValues.constFind(it.key()); own != reg.ownLifeValues.cend())
                    change.ownLifeValues.insert(it.key(), *own);
            }
            appended = writer.append(change, continuesUnit);
        });
    }
    if (!*read)
        return std::nullopt;
    return writer.finish();
}

std::optional<Error> SyncWorker::saveStamps(const QList<SyncRegister>& stamped, const SyncStamp& now) {
    // A save made since the snapshot may have stamped the same record: its stamps, all later than
    // `now`, stay.
    qsizetype next = 0;
    qint64 lastCommitMs = 0; // counted in the next transaction's hold
    do {
        if (next > 0)
            connection_->letWaitingWritersGo();
        SyncTransaction transaction(*connection_);
        if (!transaction.began())
            return syncStoreFailure(connection_->database(), QStringLiteral("The store is busy"));
        QElapsedTimer held;
        held.start();
        const qsizetype first = next; // each transaction writes one stamp at least
        for (; next < stamped.size() &&
               (next == first || held.elapsed() + lastCommitMs < SyncTransaction::holdMs);
             ++next) {
            SyncRegister reg = stamped[next];
            if (const std::optional<SyncRegister> current =
                    database_->loadRegister(reg.entity, reg.cloudId)) {
                if (current->base > now) {
                    continue; // inserted again since: a life of its own
                }
                for (auto it = current->valueStamps.begin(); it != current->valueStamps.end(); ++it)
                    if (it.value() > now)
                        reg.valueStamps.insert(it.key(), it.value());
                if (current->deleted && *current->deleted > now)
                    reg.deleted = std::max(*current->deleted, reg.deleted.value_or(*current->deleted));
            }
            if (!database_->saveRegister(reg))
                return syncStoreFailure(connection_->database(),
                                        QStringLiteral("The sync stamps could not be saved"));
        }
        // What the registers knew at detach is used up once every stamp is in place.
        if (next == stamped.size() && !database_->clearDetachedDigests())
            return syncStoreFailure(connection_->database(),
                                    QStringLiteral("The sync stamps could not be saved"));
        const qint64 applied = held.elapsed();
        if (!transaction.commit())
            return syncStoreFailure(connection_->database(),
                                    QStringLiteral("The sync stamps could not be saved"));
        lastCommitMs = held.elapsed() - applied;
    } while (next < stamped.size());
    return std::nullopt;
}

std::optional<Error> SyncWorker::detach() {
    if (state_.attached && !openConnection()) {
        // Remember every value as the other computers know it, so that an attach later tells the edits
        // made meanwhile. Saves wait for this transaction; capture ends inside it, so every save is
        // either captured or found changed then. Without the digests (the store was busy), an attach
        // still finds records added and removed meanwhile, and edits keep their earlier stamps.
        SyncTransaction transaction(*connection_);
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
    if (auto failure = shared.unreachable())
        return failure;
    sqlite3* db = connection_->database();
    if (auto failure = fillOwnGaps(shared))
        return failure;
    if (!database_->deleteJournalThrough(state_.lastWritten))
        return syncStoreFailure(db, QStringLiteral("The sync journal could not be updated"));
    for (;;) {
        // A claim whose file was not written yet (the application stopped in between) goes first.
        int64_t sequence = database_->highestClaim();
        if (sequence <= state_.lastWritten ||
            database_->claimedJournal(sequence, state_.deviceId).isEmpty()) {
            if (database_->countUnclaimedJournal() == 0)
                break;
            sequence = highestOwnSequence() + 1;
            // A write like any other: it waits for a save that holds the store, and what it reads to
            // find the end of a save is what it claims.
            SyncTransaction claim(*connection_);
            if (!claim.began())
                return syncStoreFailure(db, QStringLiteral("The store is busy"));
            if (!database_->claimJournal(sequence, configuration_.maxChangesPerFile) || !claim.commit())
                return syncStoreFailure(db, QStringLiteral("The sync journal could not be read"));
        }
        const QString path = shared.changeFilePath(state_.deviceId, sequence);
        const QList<SyncChange> claimed = database_->claimedJournal(sequence, state_.deviceId);
        if (!QFileInfo::exists(path)) {
            if (auto failure =
                    ChangeFile::write(path, ownHeader(sequence, ChangeFileHeader::Kind::Changes), claimed))
                return failure;
        }
        std::optional<HlcTime> latest;
        for (const SyncChange& change : claimed)
            latest = std::max(latest.value_or(change.stamp.time), change.stamp.time);
        state_.lastWritten = std::max(state_.lastWritten, sequence);
        if (auto failure = saveState())
            return failure;
        SyncTransaction transaction(*connection_);
        if (!transaction.began() || !database_->setApplied(state_.deviceId, sequence) ||
            !database_->deleteJournalThrough(sequence) ||
            (latest && !database_->raiseCoverage(state_.deviceId, *latest)) || !transaction.commit())
            return syncStoreFailure(db, QStringLiteral("The sync journal could not be updated"));
    }
    return std::nullopt;
}

ChangeFileHeader SyncWorker::ownHeader(int64_t sequence, ChangeFileHeader::Kind kind) {
    ChangeFileHeader header;
    header.kind = kind;
    header.storeId = configuration_.storeId;
    header.schemaVersion = configuration_.schemaVersion;
    header.incarnation = state_.incarnation;
    header.device = state_.deviceId;
    header.sequence = sequence;
    const auto applied = database_->applied();
    for (auto it = applied.begin(); it != applied.end(); ++it)
        if (it.key() != state_.deviceId)
            header.dependencies.insert(it.key(), it.value());
    return header;
}

std::optional<Error> SyncWorker::fillOwnGaps(const SyncFolder& shared) {
    // A slot taken for a file that was never written (the application stopped in between) would stop
    // the other computers at it for ever: it gets a file without changes.
    const int64_t applied = database_->applied().value(state_.deviceId, 0);
    for (int64_t sequence = applied + 1; sequence <= state_.lastWritten; ++sequence) {
        const QString path = shared.changeFilePath(state_.deviceId, sequence);
        if (QFileInfo::exists(path) || QFileInfo::exists(shared.baselinePath(state_.deviceId, sequence)) ||
            !database_->claimedJournal(sequence, state_.deviceId).isEmpty())
            continue;
        if (auto failure = ChangeFile::write(path, ownHeader(sequence, ChangeFileHeader::Kind::Changes), {}))
            return failure;
    }
    return std::nullopt;
}

// ---- what this computer holds, and compaction ----

std::optional<Error> SyncWorker::publishProgress(const SyncFolder& shared) {
    DeviceRecord mine;
    mine.deviceId = state_.deviceId;
    mine.name = configuration_.deviceName;
    mine.applied = database_->applied();
    mine.clocks = database_->coverage();
    const QDateTime now = Clock::now();
    const std::optional<DeviceRecord> published = shared.deviceRecord(state_.deviceId);
    mine.registered = published ? published->registered : now;
    // Rewritten when it changed, and now and then without a change, so that a computer that only
    // reads still counts as active.
    if (published && published->updated.isValid() && published->sameProgress(mine) &&
        published->updated.secsTo(now) < 24 * 3600 && published->updated <= now)
        return std::nullopt;
    mine.updated = now;
    return shared.publishDevice(mine);
}

std::optional<Error> SyncWorker::compactIfDue(const SyncFolder& shared) {
    if (configuration_.compactionMinimumFiles < 0)
        return std::nullopt;
    // Only the active device with the lowest identifier compacts, so two never race; one that has not
    // written its record for long is retired from the count.
    const QDateTime horizon = Clock::now().addSecs(-configuration_.deviceRetirementSeconds);
    QList<DeviceRecord> active;
    for (DeviceRecord& record : shared.deviceRecords()) {
        if (record.deviceId == state_.deviceId || record.lastSeen() < horizon)
            continue;
        if (record.deviceId < state_.deviceId)
            return std::nullopt;
        active.append(std::move(record));
    }
    // What every active device holds: files up to these sequences, and deletes up to these clocks.
    QMap<QString, int64_t> held = database_->applied();
    QMap<QString, HlcTime> settled = database_->coverage();
    for (const DeviceRecord& record : std::as_const(active)) {
        for (auto it = held.begin(); it != held.end(); ++it)
            it.value() = std::min(it.value(), record.applied.value(it.key(), 0));
        for (auto it = settled.begin(); it != settled.end();) {
            const auto clock = record.clocks.constFind(it.key());
            if (clock == record.clocks.cend()) {
                it = settled.erase(it);
            } else {
                it.value() = std::min(it.value(), clock.value());
                ++it;
            }
        }
    }
    qint64 removableBytes = 0;
    int removableFiles = 0;
    for (const QString& device : shared.deviceFolders())
        for (int64_t sequence : shared.changeSequences(device))
            if (sequence <= held.value(device, 0)) {
                ++removableFiles;
                removableBytes += shared.fileSize(shared.changeFilePath(device, sequence));
            }
    qint64 dataSize = 0; // the largest baseline stands for the size of the data
    QList<std::pair<SyncNames::BaselineName, ChangeFileHeader>> baselines;
    for (const auto& baseline : shared.baselines()) {
        const QString path = shared.baselinePath(baseline.device, baseline.sequence);
        const ChangeFileReading reading = ChangeFile::readHeader(
            path, expectation(baseline.device, baseline.sequence, ChangeFileHeader::Kind::Baseline));
        if (reading.status != ChangeFileReading::Status::Ready)
            continue; // still arriving, or not ours to judge: left alone
        dataSize = std::max(dataSize, shared.fileSize(path));
        if (!reading.header.isCompaction() && baseline.sequence <= held.value(baseline.device, 0))
            ++removableFiles;
        baselines.append({baseline, reading.header});
    }
    // Worth it once the change files that could go take a good share of the data's size.
    if (removableFiles == 0 || removableFiles < configuration_.compactionMinimumFiles ||
        double(removableBytes) < configuration_.compactionSizeRatio * double(dataSize))
        return std::nullopt;

    // The new baseline takes a slot in this computer's log, taken before the file exists so that a
    // crash never gives it to another file; a slot left without a file is filled at the next export.
    const int64_t sequence = highestOwnSequence() + 1;
    state_.lastWritten = sequence;
    if (auto failure = saveState())
        return failure;
    if (configuration_.stepForTesting)
        configuration_.stepForTesting(QStringLiteral("claimed"));
    if (auto failure = writeCompaction(shared, sequence, settled))
        return failure;
    if (configuration_.stepForTesting)
        configuration_.stepForTesting(QStringLiteral("written"));

    // Only now that the baseline is in place: whatever it covers and every active device holds goes.
    const QMap<QString, int64_t> covers = database_->applied();
    bool removed = true;
    for (const QString& device : shared.deviceFolders())
        for (int64_t fileSequence : shared.changeSequences(device))
            if (fileSequence <= held.value(device, 0) && fileSequence <= covers.value(device, 0)) {
                removed = shared.removeChangeFile(device, fileSequence) && removed;
                if (configuration_.stepForTesting)
                    configuration_.stepForTesting(QStringLiteral("removing"));
            }
    for (const auto& [name, header] : std::as_const(baselines)) {
        // Every active device is past its slot; and an earlier compaction goes only when the new one
        // holds all it held.
        bool goes =
            name.sequence <= held.value(name.device, 0) && name.sequence <= covers.value(name.device, 0);
        for (auto it = header.covers.begin(); it != header.covers.end() && goes; ++it)
            goes = it.value() <= covers.value(it.key(), 0);
        if (goes)
            removed = shared.removeBaseline(name.device, name.sequence) && removed;
    }
    if (!removed)
        qInfo().noquote() << "Some files covered by the compaction could not be removed; they go next time";
    return std::nullopt;
}

std::optional<Error> SyncWorker::writeCompaction(const SyncFolder& shared, int64_t sequence,
                                                 const QMap<QString, HlcTime>& settled) {
    sqlite3* db = connection_->database();
    // A connection of its own, in one read transaction: the records, their stamps and what they cover
    // are of one moment, and what it reads is released with it.
    std::unique_ptr<SyncStoreConnection> reader =
        configuration_.openConnection ? configuration_.openConnection(nullptr) : nullptr;
    if (!reader || !reader->database() || !reader->beginReading())
        return syncStoreFailure(db, QStringLiteral("The store could not be read for compaction"));
    SyncDatabase snapshot(reader->database());
    ChangeFileHeader header = ownHeader(sequence, ChangeFileHeader::Kind::Baseline);
    header.dependencies.clear();
    const QMap<QString, int64_t> applied = snapshot.applied();
    for (auto it = applied.begin(); it != applied.end(); ++it)
        if (it.key() != state_.deviceId)
            header.dependencies.insert(it.key(), it.value());
    header.covers = header.dependencies;
    header.covers.insert(state_.deviceId, sequence);
    header.clocks = snapshot.coverage();
    for (auto it = header.clocks.begin(); it != header.clocks.end();)
        it = header.covers.contains(it.key()) ? std::next(it) : header.clocks.erase(it);
    // Tombstones stay until every active device has applied the delete; one whose identity lives again
    // stays for good, so that a device away longer than that still learns that the life it knows ended
    // (rather than meeting the new one as a second insert of the record).
    const auto settledDelete = [&](const SyncStamp& stamp) {
        const auto clock = settled.constFind(stamp.device);
        return clock != settled.cend() && stamp.time <= clock.value();
    };
    QList<SyncChange> tombstones;
    bool read = snapshot.forEachRegister([&](const SyncRegister& reg) {
        if (reg.deleted && (reg.isAlive() || !settledDelete(*reg.deleted)))
            tombstones.append({reg.entity, reg.cloudId, SyncChange::Operation::Delete, {}, *reg.deleted, {}});
    });
    std::optional<Error> written;
    if (read)
        written = writeBaseline(
            *reader, shared.baselinePath(state_.deviceId, sequence), header, tombstones,
            [&](const QString& entity, const QString& cloudId, const QJsonObject&) {
                return snapshot.loadRegister(entity, cloudId)
                    .value_or(SyncRegister{entity, cloudId, SyncStamp::lowest(), {}, {}});
            },
            &read);
    reader->endReading();
    if (!read)
        return syncStoreFailure(db, QStringLiteral("The store could not be read for compaction"));
    if (written)
        return written;
    SyncTransaction transaction(*connection_);
    if (!transaction.began() || !database_->setApplied(state_.deviceId, sequence) || !transaction.commit())
        return syncStoreFailure(db, QStringLiteral("The sync state could not be saved"));
    return publishProgress(shared);
}

// ---- merge ----

QString SyncWorker::scratchPath(const QString& device, int64_t sequence) const {
    return configuration_.stateFolder + QStringLiteral("/.incoming-") +
           SyncNames::baselineFileName(device, sequence);
}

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
        return syncCopiedIdentityError();
    for (const auto& baseline : shared.baselines())
        if (baseline.device == state_.deviceId && baseline.sequence > highestOwnSequence())
            return syncCopiedIdentityError();
    return std::nullopt;
}

SyncPlan::Input SyncWorker::planInput(const SyncFolder& shared) {
    SyncPlan::Input input;
    input.ownDevice = state_.deviceId;
    input.ownHighest = highestOwnSequence();
    input.applied = database_->applied();
    input.incompleteRetries = state_.incompleteRetries;
    input.maxIncompleteRetries = configuration_.maxIncompleteRetries;
    for (const auto& baseline : shared.baselines()) {
        const QString path = shared.baselinePath(baseline.device, baseline.sequence);
        input.baselines.append({baseline.device, baseline.sequence, path,
                                ChangeFile::readHeader(path, expectation(baseline.device, baseline.sequence,
                                                                         ChangeFileHeader::Kind::Baseline))});
    }
    for (const QString& device : shared.deviceFolders()) {
        if (cancelled())
            break;
        for (int64_t sequence : shared.changeSequences(device)) {
            if (sequence <= input.applied.value(device, 0))
                continue; // applied already: the plan never comes back to it
            const QString path = shared.changeFilePath(device, sequence);
            input.changeFiles.append(
                {device, sequence, path,
                 ChangeFile::readHeader(path,
                                        expectation(device, sequence, ChangeFileHeader::Kind::Changes))});
        }
    }
    return input;
}

SyncWorker::Plan SyncWorker::plan(const SyncFolder& shared) {
    Plan result;
    SyncPlan::Input input = planInput(shared);
    QHash<QString, SyncMerge::File> read; // by path: the bodies read and found whole
    for (;;) {
        const SyncPlan planned = SyncPlan::make(input);
        state_.incompleteRetries = planned.incompleteRetries;
        result.problem = planned.problem;
        result.incomplete = planned.incomplete;
        result.forcedDetach = planned.forcedDetach;
        result.ready.clear();
        bool whole = true;
        for (const SyncPlan::File& file : planned.ready) {
            if (cancelled())
                return result;
            if (file.use == SyncPlan::File::Use::Skip) {
                result.ready.append({file});
                continue;
            }
            auto found = read.find(file.path);
            if (found == read.end()) {
                SyncMerge::File body{file};
                body.expected = expectation(file.device, file.sequence, file.kind);
                // A baseline may be as large as the store: it is checked now and read again, record by
                // record, as it is applied. (Its writer put targets first.)
                const bool large = file.kind == ChangeFileHeader::Kind::Baseline;
                if (large) {
                    body.scratch = scratchPath(file.device, file.sequence);
                    result.scratches.append(body.scratch);
                    body.reading = ChangeFile::check(file.path, body.expected, body.scratch);
                } else {
                    body.reading = ChangeFile::read(file.path, body.expected);
                }
                if (body.reading.status != ChangeFileReading::Status::Ready ||
                    (file.use == SyncPlan::File::Use::Compaction && !body.reading.header.isCompaction())) {
                    // Its device stops there, and so does every file that depends on it.
                    input.unusableBodies.insert(file.path, body.reading);
                    whole = false;
                    break;
                }
                if (!large)
                    SyncMerge::putTargetsFirst(body.reading.changes, connection_->schema());
                found = read.insert(file.path, std::move(body));
            }
            result.ready.append(*found);
        }
        if (whole)
            return result;
    }
}

std::optional<Error> SyncWorker::merge() {
    if (!state_.attached)
        return syncError(SyncErrorCode::NotAttached, QStringLiteral("Sync is off."));
    const SyncFolder shared = folder();
    if (auto failure = shared.unreachable())
        return failure;
    if (auto failure = openConnection())
        return failure;
    if (auto reason = forcedDetachReason(shared))
        return detachByForce(*reason);
    if (callbacks_.progress)
        callbacks_.progress(0.0);
    if (auto failure = exportPending())
        return failure;
    if (cancelled())
        return syncCancelledError();

    Plan planned = plan(shared);
    // The private copies of the files checked for this merge go with it.
    const auto removeScratch = qScopeGuard([&planned] {
        for (const QString& scratch : std::as_const(planned.scratches))
            QFile::remove(scratch);
    });
    if (planned.forcedDetach)
        return detachByForce(*planned.forcedDetach);
    if (cancelled())
        return syncCancelledError();
    std::optional<Error> outcome;
    if (!planned.ready.isEmpty()) {
        SyncChangedObjects changed; // what was committed, even when a later part failed
        outcome = SyncMerge(configuration_, *connection_, database_, *capture_, callbacks_, cancelRequested_)
                      .apply(planned.ready, &changed);
        if (callbacks_.mergedChangesSaved && !changed.isEmpty())
            callbacks_.mergedChangesSaved(changed);
        // Repairs made after the merge are this computer's changes: they travel like any other.
        if (!outcome)
            if (auto failure = exportPending())
                outcome = failure;
    }
    if (auto failure = saveState(); failure && !outcome)
        outcome = failure;
    if (!outcome && !cancelled()) {
        // What this computer holds now is published; then the files every computer holds may go.
        outcome = publishProgress(shared);
        if (!outcome && !planned.problem && !planned.incomplete)
            outcome = compactIfDue(shared);
    }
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
