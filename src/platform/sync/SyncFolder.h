#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/SyncNames.h"
#include "platform/sync/SyncStamp.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The layout of one store inside the shared folder:
//   <root>/<container>/stores/<storeId>/store.json
//                                      /devices/<deviceId>.json
//                                      /changes/<deviceId>/<seq:012d>.chg
//                                      /baselines/<deviceId>-<seq:012d>.base
//   <root>/<container>/stores/<storeId>.removed-<incarnation>     (written by "remove store")
// Only names of exactly these forms are read; nothing outside <root>/<container>/stores is touched.
struct StoreDescription {
    QString storeId;
    int schemaVersion = 0;
    QString incarnation;
    QDateTime created;
};

// What a device publishes in devices/<deviceId>.json: when it registered, when it last wrote the record,
// and what it has applied: the last sequence from every device (its own included) and the latest clock
// reading of every device's changes among them. Compaction counts on these to delete only what every
// active device holds already.
struct DeviceRecord {
    QString deviceId;
    QString name;
    QDateTime registered;
    QDateTime updated; // invalid until the device first publishes what it applied
    QMap<QString, int64_t> applied;
    QMap<QString, HlcTime> clocks;

    // The last sign of life: a record that cannot be read counts from its file's time.
    QDateTime lastSeen() const { return updated.isValid() ? updated : registered; }
    bool sameProgress(const DeviceRecord& other) const {
        return applied == other.applied && clocks == other.clocks && name == other.name;
    }
};

class SyncFolder {
public:
    SyncFolder(QString root, QString container, QString storeId);

    static constexpr qint64 maxSmallFileSize = 64 * 1024; // store.json, devices/*.json, tombstones

    QString storesPath() const;
    QString storePath() const;
    QString descriptionPath() const;
    QString devicePath(const QString& device) const;
    QString changesPath(const QString& device) const;
    QString changeFilePath(const QString& device, int64_t sequence) const;
    QString baselinePath(const QString& device, int64_t sequence) const;
    QString tombstonePath(const QString& incarnation) const;

    // The root exists and can be listed (a network share that is not mounted is not reachable).
    bool isReachable() const;
    // The error to report when it is not reachable (not worth reporting to the user), else none.
    std::optional<Error> unreachable() const;

    enum class DescriptionState { Present, Absent, Unreadable };
    DescriptionState readDescription(StoreDescription* description, QString* problem = nullptr) const;
    std::optional<Error> writeDescription(const StoreDescription& description) const;
    std::optional<Error> registerDevice(const QString& device, const QString& name) const;
    QStringList registeredDevices() const;
    // Replaces the device's record atomically (the registration time is kept as given).
    std::optional<Error> publishDevice(const DeviceRecord& record) const;
    // Every record under a well-formed name. One that cannot be read (still arriving, damaged) is
    // there with nothing applied and the time of its file, so it holds compaction back rather than
    // being taken for a device that holds everything.
    QList<DeviceRecord> deviceRecords() const;
    std::optional<DeviceRecord> deviceRecord(const QString& device) const;
    bool hasTombstone(const QString& incarnation) const;

    QStringList deviceFolders() const;                           // changes/<deviceId> folders
    QList<int64_t> changeSequences(const QString& device) const; // sorted
    QList<SyncNames::BaselineName> baselines() const;
    qint64 fileSize(const QString& path) const;

    // Compaction's deletions: only a file of exactly the form named, never a conflict copy or any other
    // name beside it; a link is removed itself, never what it points to.
    bool removeChangeFile(const QString& device, int64_t sequence) const;
    bool removeBaseline(const QString& device, int64_t sequence) const;

    // The store identifiers with a valid store.json and no tombstone for its incarnation.
    static QStringList listStores(const QString& root, const QString& container, Error* error);
    // Writes the tombstone, then deletes the store's folder.
    static std::optional<Error> removeStore(const QString& root, const QString& container,
                                            const QString& storeId);

private:
    QString root_;
    QString container_;
    QString storeId_;
};
