#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/SqliteStatement.h"
#include "platform/sync/SyncChange.h"

#include <QJsonValue>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The engine's tables inside the store's own database, written in the same transactions as the data:
//   sync_registers  per record: the stamp of its values (one for the record, one per value written
//                   later), and the stamp of the latest delete seen
//   sync_journal    changes captured at local saves, waiting to be written to a change file
//   sync_applied    the last sequence applied from each device (this computer's own included)
//   sync_coverage   the latest clock reading of each device's changes among those applied: a record
//                   whose life began at or before it, and of which nothing is known here, was deleted
//                   and forgotten by a compaction
//   sync_detached   while sync is off: a digest of every value as it was when sync was switched off, so
//                   that switching it on again tells the edits made meanwhile from the values the other
//                   computers already know
struct SyncRegister {
    QString entity;
    QString cloudId;
    // The stamp of every value without an entry below. It is also the record's life: the stamp of the
    // latest insert that began or joined it.
    SyncStamp base;
    QMap<QString, SyncStamp> valueStamps; // values written after the record's base stamp
    // The latest delete seen. It stays when an insert stamped after it begins a new life, so that late
    // changes of the life it ended still lose.
    std::optional<SyncStamp> deleted;
    // Two lives of one identity that met (a currency added on two computers, neither knowing the
    // other's) merge value by value. A value written in the earlier life keeps its place while its stamp
    // is the later one, but should a delete end that earlier life, the later life's own value takes it
    // back: the life of each such value, and the best value the record's life has for it.
    using LifeValue = SyncLifeValue;
    QMap<QString, SyncStamp> valueLives;    // values written in a life earlier than `base`
    QMap<QString, LifeValue> ownLifeValues; // for those, the best value of the life that began at `base`

    SyncStamp stampOf(const QString& property) const { return valueStamps.value(property, base); }
    SyncStamp lifeOf(const QString& property) const { return valueLives.value(property, base); }
    // A value written anew in the record's own life.
    void forgetEarlierLife(const QString& property) {
        valueLives.remove(property);
        ownLifeValues.remove(property);
    }
    // A delete ends every life that began before it (a delete cascaded to a record carries at least the
    // record's own life, so that it ends it too).
    bool isAlive() const { return !deleted || base > *deleted; }
};

// Digests of a record's values by name: short, fixed by the lossless form of each value.
using SyncValueDigests = QMap<QString, QString>;

class SyncDatabase {
public:
    explicit SyncDatabase(sqlite3* db);
    ~SyncDatabase();

    static std::optional<Error> ensureTables(sqlite3* db);

    std::optional<SyncRegister> loadRegister(const QString& entity, const QString& cloudId);
    bool saveRegister(const SyncRegister& reg);
    bool forEachRegister(const std::function<void(const SyncRegister&)>& visit);
    // The latest stamp any register holds (one query: stamps are kept as text in stamp order).
    std::optional<SyncStamp> latestRegisterStamp();

    static QString digestOf(const QJsonValue& value);
    static SyncValueDigests digestsOf(const QJsonObject& values);
    bool saveDetachedDigests(const QString& entity, const QString& cloudId, const SyncValueDigests& digests);
    std::optional<SyncValueDigests> detachedDigests(const QString& entity, const QString& cloudId);
    bool clearDetachedDigests();

    QMap<QString, int64_t> applied();
    bool setApplied(const QString& device, int64_t sequence);
    QMap<QString, HlcTime> coverage();
    bool raiseCoverage(const QString& device, const HlcTime& time); // keeps the later of the two
    // A new cloud copy: nothing applied from an earlier one counts.
    bool forgetProgress();

    // Journal rows carry the change with its clock and the save it belongs to; `exported` is the
    // sequence of the file they went to.
    bool appendJournal(const SyncChange& change, int64_t saveGroup);
    int64_t countUnclaimedJournal();
    bool claimJournal(int64_t sequence, int64_t maxRows);
    int64_t highestClaim();
    QList<SyncChange> claimedJournal(int64_t sequence, const QString& device);
    bool deleteJournalThrough(int64_t sequence);
    HlcTime highestJournalClock();

    QString lastError() const;

private:
    sqlite3* db_;
    struct Statements;
    std::unique_ptr<Statements> statements_;
};
