#include "platform/sync/SyncMerge.h"

#include "platform/sync/SyncCommittedChanges.h"
#include "platform/sync/SyncError.h"
#include "platform/sync/SyncResolver.h"
#include "platform/sync/SyncTransaction.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>

SyncMerge::SyncMerge(const SyncEngineConfiguration& configuration, SyncStoreConnection& connection,
                     std::unique_ptr<SyncDatabase>& database, SyncCapture& capture,
                     const SyncCallbacks& callbacks, const std::atomic<bool>* cancelRequested)
    : configuration_(configuration), connection_(&connection), database_(database), capture_(&capture),
      callbacks_(callbacks), cancelRequested_(cancelRequested) {}

std::optional<Error> SyncMerge::apply(const QList<File>& files, SyncChangedObjects* changed) {
    std::optional<Error> outcome = applyFiles(files, changed);
    releaseRecords();
    return outcome;
}

void SyncMerge::releaseRecords() {
    // The engine's tables are prepared on the connection, which may be reopened.
    database_.reset();
    connection_->releaseRecords();
    database_ = std::make_unique<SyncDatabase>(connection_->database());
}

std::optional<Error> SyncMerge::applyFiles(const QList<File>& files, SyncChangedObjects* changed) {
    sqlite3* db = connection_->database();
    // Everything applies in one transaction, but for a baseline whose units are marked: it applies in
    // parts, each committed on its own between two units, so that the window's saves get in between.
    // What a part commits stays even when a later one fails; the file counts as applied only with its
    // last part, so that the next merge applies it again from its start (what is in place already is
    // the same change seen again).
    //
    // A part that does not finish a file is committed without waiting for the disk: should the computer
    // stop, it may be taken back, but then so is the mark of the file, which is applied again. The part
    // that marks a file applied reaches the disk before the merge goes on (and with it every part
    // before it).
    std::optional<SyncTransaction> transaction;
    QMap<QString, HlcTime> coverage;
    std::optional<SyncResolver> resolver;
    QElapsedTimer partTimer;
    qint64 recordsInPart = 0;
    qint64 recordsSinceRelease = 0;
    qint64 lastCommitMs = 0; // what validating and committing the latest part took: the next one's too
    bool durablePart = true;
    constexpr qint64 kRecordsHeldAtMost = 10000;
    const auto beginPart = [&](bool durable) -> std::optional<Error> {
        // Set each time: a connection reopened between parts begins with its own setting.
        if (!connection_->setDurableCommits(durable))
            return syncStoreFailure(db, QStringLiteral("The store could not be set up for the merge"));
        durablePart = durable;
        transaction.emplace(*connection_);
        if (!transaction->began())
            return syncError(SyncErrorCode::MergeAgain,
                             QStringLiteral("The store is busy: %1").arg(sqliteMessage(db)));
        if (!resolver) {
            coverage = database_->coverage();
            resolver.emplace(*connection_, *database_, &coverage);
        }
        partTimer.start();
        recordsInPart = 0;
        return std::nullopt;
    };
    SyncCommittedChanges committed;
    const auto abandon = [&](std::optional<Error> error) {
        if (transaction)
            transaction->rollback();
        transaction.reset();
        connection_->discardCachedState();
        if (!durablePart)
            durablePart = connection_->setDurableCommits(true);
        *changed = committed.lists();
        return error;
    };
    // Validation, the repair hand-off and the commit of what the running transaction applied.
    const auto commitPart = [&]() -> std::optional<Error> {
        QElapsedTimer commitTimer;
        commitTimer.start();
        const SyncChangedObjects& part = resolver->changed();
        if (auto invalid = connection_->validate(part)) {
            const bool repaired = callbacks_.repair && callbacks_.repair(*connection_, part, *invalid);
            if (cancelled())
                return abandon(syncCancelledError());
            std::optional<Error> stillInvalid = repaired ? connection_->validate(part) : invalid;
            if (stillInvalid) {
                return abandon(
                    syncError(SyncErrorCode::ValidationFailed,
                              QStringLiteral("Changes from another computer could not be merged: %1")
                                  .arg(stillInvalid->localizedDescription),
                              {{QStringLiteral("validationError"), stillInvalid->localizedDescription}}));
            }
        }
        if (cancelled())
            return abandon(syncCancelledError());
        if (!transaction->commit())
            return abandon(
                syncError(SyncErrorCode::MergeAgain,
                          QStringLiteral("The merge could not be committed: %1").arg(sqliteMessage(db))));
        lastCommitMs = commitTimer.elapsed();
        transaction.reset();
        committed.add(resolver->takeChanged());
        return std::nullopt;
    };
    const auto saveFailure = [&] {
        return abandon(syncStoreFailure(db, QStringLiteral("The sync state could not be saved")));
    };
    if (auto busy = beginPart(true))
        return abandon(busy);
    int done = 0;
    const auto reportProgress = [&](double withinFile) {
        if (callbacks_.progress)
            callbacks_.progress(0.9 * (double(done) + withinFile) / double(files.size()));
    };
    for (const File& file : files) {
        if (cancelled())
            return abandon(syncCancelledError());
        if (file.use == File::Use::Skip) {
            if (!database_->setApplied(file.device, file.sequence))
                return saveFailure();
            continue;
        }
        const bool compaction = file.use == File::Use::Compaction;
        const bool inParts = !file.scratch.isEmpty() && file.reading.header.units;
        QSet<SyncObjectKey> held;
        std::optional<HlcTime> latest; // of the changes the file's device made
        qsizetype index = 0;
        std::optional<Error> failed;
        const auto applyOne = [&](const SyncChange& change) {
            // A file may hold a great many changes: a cancel need not wait for all of them, and the
            // progress moves as they go.
            if (++index % 4096 == 0) {
                if (cancelled()) {
                    failed = syncCancelledError();
                    return false;
                }
                if (file.reading.count > 0)
                    reportProgress(std::min(1.0, double(index) / double(file.reading.count)));
            }
            if ((failed = resolver->apply(change)))
                return false;
            ++recordsInPart;
            if (compaction)
                held.insert({change.entity, change.cloudId});
            else if (change.stamp.device == file.device)
                latest = std::max(latest.value_or(change.stamp.time), change.stamp.time);
            // Every stamp a register may now hold: a later local edit must carry a later one.
            capture_->clock()->observe(change.stamp.time);
            for (const SyncStamp& valueStamp : change.valueStamps)
                capture_->clock()->observe(valueStamp.time);
            return true;
        };
        // Between two units, once the part would hold the lock long enough with its commit: it commits,
        // and the next part begins once a save that waits for the lock has taken it.
        const auto nextPartIfDue = [&]() {
            const bool due =
                partTimer.elapsed() + lastCommitMs >= SyncTransaction::holdMs ||
                (configuration_.maxRecordsPerPart > 0 && recordsInPart >= configuration_.maxRecordsPerPart);
            if (!due || recordsInPart == 0)
                return true;
            if ((failed = commitPart()))
                return false;
            // The records held go now and then rather than after every part: a new connection begins
            // with a cold cache, and ten thousand records make some megabytes only.
            if ((recordsSinceRelease += recordsInPart) >= kRecordsHeldAtMost) {
                recordsSinceRelease = 0;
                releaseRecords();
                db = connection_->database();
                resolver->useDatabase(*database_);
            }
            if (file.reading.count > 0)
                reportProgress(std::min(1.0, double(index) / double(file.reading.count)));
            if (configuration_.stepForTesting)
                configuration_.stepForTesting(QStringLiteral("applying: part committed"));
            connection_->letWaitingWritersGo();
            if (cancelled()) {
                failed = syncCancelledError();
                return false;
            }
            failed = beginPart(false);
            return !failed;
        };
        if (file.scratch.isEmpty()) {
            for (const SyncChange& change : file.reading.changes)
                if (!applyOne(change))
                    break;
        } else if (!ChangeFile::forEachChecked(
                       file.scratch, file.expected, [&](SyncChange& change, bool continuesUnit) {
                           return (!inParts || continuesUnit || nextPartIfDue()) && applyOne(change);
                       })) {
            failed = syncError(SyncErrorCode::MergeAgain,
                               QStringLiteral("A checked file could not be read again."));
        }
        // What marks the file applied goes into a part of its own that reaches the disk.
        if (!failed && !durablePart && !(failed = commitPart()))
            failed = beginPart(true);
        if (failed)
            return abandon(failed);
        if (compaction) {
            const ChangeFileHeader& header = file.reading.header;
            if (auto failure = resolver->forgetMissing(held, header.clocks))
                return abandon(failure);
            const QMap<QString, int64_t> applied = database_->applied();
            for (auto it = header.covers.begin(); it != header.covers.end(); ++it)
                if (applied.value(it.key(), 0) < it.value() && !database_->setApplied(it.key(), it.value()))
                    return saveFailure();
            for (auto it = header.clocks.begin(); it != header.clocks.end(); ++it) {
                if (!database_->raiseCoverage(it.key(), it.value()))
                    return saveFailure();
                coverage[it.key()] = std::max(coverage.value(it.key()), it.value());
            }
        } else {
            if (!database_->setApplied(file.device, file.sequence))
                return saveFailure();
            if (latest) {
                if (!database_->raiseCoverage(file.device, *latest))
                    return saveFailure();
                coverage[file.device] = std::max(coverage.value(file.device), *latest);
            }
        }
        ++done;
        reportProgress(0);
    }
    if (auto failure = commitPart())
        return failure;
    *changed = committed.takeLists();
    return std::nullopt;
}

// Inserts go first, targets before the records that point to them, whatever order the writer saved them
// in; updates and deletes follow in their own order, since a delete's cascade depends on what came
// before it. (Changes of one record may be reordered: their registers resolve them by stamp.) A delete
// followed by an insert of the same record goes before every insert: the insert begins a new life, and
// applied the other way round the delete would find the new life and leave the old one's values.
void SyncMerge::putTargetsFirst(QList<SyncChange>& changes, const SyncSchema& schema) {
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
