#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/SyncNames.h"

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

class SyncFolder {
public:
    SyncFolder(QString root, QString container, QString storeId);

    static constexpr qint64 maxSmallFileSize = 64 * 1024; // store.json, devices/*.json, tombstones

    QString root() const { return root_; }
    QString storeId() const { return storeId_; }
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

    enum class DescriptionState { Present, Absent, Unreadable };
    DescriptionState readDescription(StoreDescription* description, QString* problem = nullptr) const;
    std::optional<Error> writeDescription(const StoreDescription& description) const;
    std::optional<Error> registerDevice(const QString& device, const QString& name) const;
    QStringList registeredDevices() const;
    bool hasTombstone(const QString& incarnation) const;

    QStringList deviceFolders() const;                           // changes/<deviceId> folders
    QList<int64_t> changeSequences(const QString& device) const; // sorted
    QList<SyncNames::BaselineName> baselines() const;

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
