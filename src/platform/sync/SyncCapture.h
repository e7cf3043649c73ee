#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/HybridLogicalClock.h"
#include "platform/sync/SyncChange.h"

#include <sqlite3.h>

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// Change capture: every save of any context on the store, while sync is on, hands its changes here from
// inside its own SQLite transaction; they are written to the journal and the records' register stamps
// in that same transaction, so a save that commits always leaves its changes to be exported, even if the
// application dies right after. Changes the engine applies from other computers never come here.
class SyncCapture {
public:
    explicit SyncCapture(std::shared_ptr<HybridLogicalClock> clock);

    bool isActive() const { return active_.load(); }
    void setActive(bool active) { active_.store(active); }
    void setDevice(const QString& device);
    QString device() const;
    std::shared_ptr<HybridLogicalClock> clock() const { return clock_; }

    // `changes` as the save made them (entity, global identifier, operation, changed values); their
    // stamps are given here. Does nothing while inactive. An error means the save must fail.
    std::optional<Error> record(sqlite3* db, QList<SyncChange> changes);

private:
    std::shared_ptr<HybridLogicalClock> clock_;
    std::atomic<bool> active_{false};
    mutable QMutex deviceMutex_;
    QString device_;
};
