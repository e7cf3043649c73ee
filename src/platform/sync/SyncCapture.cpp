/*
 * Stamps the changes of one save and writes each to its record's register and to the journal, over
 * the connection it is given. It opens no transaction, so after an error the rows already written
 * are the caller's to roll back.
 */
#include "platform/sync/SyncCapture.h"

#include "platform/sync/SyncDatabase.h"
#include "platform/sync/SyncError.h"

#include <algorithm>

SyncCapture::SyncCapture(std::shared_ptr<HybridLogicalClock> clock) : clock_(std::move(clock)) {}

void SyncCapture::setDevice(const QString& device) {
    QMutexLocker lock(&deviceMutex_);
    device_ = device;
}

QString SyncCapture::device() const {
    QMutexLocker lock(&deviceMutex_);
    return device_;
}

std::optional<Error> SyncCapture::record(sqlite3* db, QList<SyncChange> changes) {
    if (!isActive() || changes.isEmpty())
        return std::nullopt;
    if (auto failure = SyncDatabase::ensureTables(db))
        return failure;
    const QString self = device();
    SyncDatabase database(db);
    const auto failed = [&] {
        return syncError(
            SyncErrorCode::StoreFailure,
            QStringLiteral("The change could not be recorded for sync: %1").arg(database.lastError()));
    };
    int64_t saveGroup = -1;
    for (SyncChange& change : changes) {
        change.stamp = {clock_->tick(), self};
        // Packing wall and counter into one integer keeps the names distinct: were maxCounter 9,
        // the reading {5, 3} would give 5 * 10 + 3 = 53.
        if (saveGroup < 0) // the first reading of the save names it: unique, since readings never repeat
            saveGroup =
                change.stamp.time.wall * (int64_t(HlcTime::maxCounter) + 1) + change.stamp.time.counter;
        std::optional<SyncRegister> known = database.loadRegister(change.entity, change.cloudId);
        // A record without a register starts from the lowest stamp, so its unstamped values lose
        // to later ones.
        SyncRegister reg =
            known.value_or(SyncRegister{change.entity, change.cloudId, SyncStamp::lowest(), {}, {}});
        switch (change.operation) {
        case SyncChange::Operation::Insert:
            // A new life: every value is the insert's. The tombstone of an earlier life stays.
            reg.base = change.stamp;
            reg.valueStamps.clear();
            reg.valueLives.clear();
            reg.ownLifeValues.clear();
            break;
        case SyncChange::Operation::Update:
            // With no register the life is left as it came.
            if (known)
                change.life = reg.base;
            for (auto it = change.values.begin(); it != change.values.end(); ++it) {
                reg.valueStamps.insert(it.key(), change.stamp);
                reg.forgetEarlierLife(it.key());
            }
            break;
        case SyncChange::Operation::Delete:
            // An existing tombstone with a later stamp is kept.
            reg.deleted = std::max(change.stamp, reg.deleted.value_or(change.stamp));
            break;
        }
        if (!database.saveRegister(reg) || !database.appendJournal(change, saveGroup))
            return failed();
    }
    return std::nullopt;
}
