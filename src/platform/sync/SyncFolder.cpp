/*
 * Maps one store to its paths in the shared folder, and reads, writes and removes the files there
 * that describe the store and its devices. An object holds only the root, container and store
 * names; each query looks at the disk again, because other computers' files come and go at any
 * time. What is read is checked for size, form and identity before it is returned, and JSON is
 * written through AtomicFileWriter. The static functions build such objects to list the stores of
 * a container or to remove one, where a tombstone must be written before the folder goes.
 */
#include "platform/sync/SyncFolder.h"

#include "platform/foundation/Clock.h"
#include "platform/sync/AtomicFileWriter.h"
#include "platform/sync/SyncError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
// Gives nothing for a missing, oversized or malformed file, and also for valid JSON that is not an
// object, such as an array. Callers that must tell absent from damaged check for existence
// themselves.
std::optional<QJsonObject> readSmallJson(const QString& path) {
    // Only plain files: opening a pipe would wait for a writer that never comes.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > SyncFolder::maxSmallFileSize)
        return std::nullopt;
    // The read is bounded as well as the size check, because the file can grow between the two; a
    // text cut short then fails to parse.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(SyncFolder::maxSmallFileSize));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QString isoNow() {
    return Clock::now().toString(Qt::ISODateWithMs);
}

// Converted to UTC so that times written in different zones compare: 14:00 at two hours ahead of
// UTC is written as 12:00:00.000Z.
QString isoText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Sequences and clocks by device, as published; entries that are not well formed are left out.
QMap<QString, int64_t> sequencesFrom(const QJsonValue& value) {
    QMap<QString, int64_t> sequences;
    const QJsonObject json = value.toObject();
    // The limit counts accepted entries, so malformed ones do not use it up. A value that is not
    // an object gives an empty map.
    for (auto it = json.begin(); it != json.end() && sequences.size() < 10000; ++it) {
        // Anything but a whole number becomes -1 and is left out below: 7 is kept and so is 0,
        // while 7.5 and the text "7" are dropped.
        const qint64 sequence = it.value().isDouble() ? it.value().toInteger(-1) : -1;
        if (SyncNames::isDeviceId(it.key()) && sequence >= 0 && sequence <= SyncNames::maxSequence)
            sequences.insert(it.key(), sequence);
    }
    return sequences;
}

QMap<QString, HlcTime> clocksFrom(const QJsonValue& value) {
    QMap<QString, HlcTime> clocks;
    const QJsonObject json = value.toObject();
    for (auto it = json.begin(); it != json.end() && clocks.size() < 10000; ++it) {
        // Clocks are published as text. One that does not parse, or is not acceptable from another
        // computer, loses its own entry and leaves the rest.
        const auto time = HlcTime::fromString(it.value().toString());
        if (SyncNames::isDeviceId(it.key()) && time && time->isAcceptableFromAnotherComputer())
            clocks.insert(it.key(), *time);
    }
    return clocks;
}
} // namespace

// Nothing is checked or created here. The names go into paths as they are, so a store identifier
// from outside must pass SyncNames::isStoreId first, as listStores and removeStore ensure.
SyncFolder::SyncFolder(QString root, QString container, QString storeId)
    : root_(std::move(root)), container_(std::move(container)), storeId_(std::move(storeId)) {}

QString SyncFolder::storesPath() const {
    return root_ + u'/' + container_ + QStringLiteral("/stores");
}
QString SyncFolder::storePath() const {
    return storesPath() + u'/' + storeId_;
}
QString SyncFolder::descriptionPath() const {
    return storePath() + QStringLiteral("/store.json");
}
QString SyncFolder::devicePath(const QString& device) const {
    return storePath() + QStringLiteral("/devices/") + device + QStringLiteral(".json");
}
QString SyncFolder::changesPath(const QString& device) const {
    return storePath() + QStringLiteral("/changes/") + device;
}
QString SyncFolder::changeFilePath(const QString& device, int64_t sequence) const {
    return changesPath(device) + u'/' + SyncNames::changeFileName(sequence);
}
// Baselines of all devices share one folder, so the device is part of the file name; change files
// have a folder for each device instead.
QString SyncFolder::baselinePath(const QString& device, int64_t sequence) const {
    return storePath() + QStringLiteral("/baselines/") + SyncNames::baselineFileName(device, sequence);
}
// The tombstone lies beside the store's folder, not in it, so that it outlives the folder's
// removal. Its name carries the incarnation: a store made anew under the same identifier, with
// another incarnation, is not taken for the removed one.
QString SyncFolder::tombstonePath(const QString& incarnation) const {
    return storesPath() + u'/' + storeId_ + QStringLiteral(".removed-") + incarnation;
}

// An empty root is refused explicitly because QDir takes an empty path as the current directory.
// Only reading is tested, so a folder that cannot be written still counts as reachable.
bool SyncFolder::isReachable() const {
    const QFileInfo info(root_);
    return !root_.isEmpty() && info.isDir() && info.isReadable() && QDir(root_).exists();
}

std::optional<Error> SyncFolder::unreachable() const {
    if (isReachable())
        return std::nullopt;
    return syncError(SyncErrorCode::FolderNotReachable,
                     QStringLiteral("The shared folder %1 cannot be reached.").arg(root_));
}

// Tells a store that is not there from one whose description cannot be used, since a caller may
// create the first but not the second. Both pointers may be null; description is filled only for
// Present, and problem only for Unreadable.
SyncFolder::DescriptionState SyncFolder::readDescription(StoreDescription* description,
                                                         QString* problem) const {
    // From here on a failed read means damage: a folder named store.json, for example, exists but
    // is no plain file, and so is Unreadable rather than Absent.
    if (!QFileInfo::exists(descriptionPath()))
        return DescriptionState::Absent;
    const auto json = readSmallJson(descriptionPath());
    const auto bad = [&](const QString& what) {
        if (problem)
            *problem = what;
        return DescriptionState::Unreadable;
    };
    if (!json)
        return bad(QStringLiteral("store.json is not readable"));
    StoreDescription read;
    read.storeId = json->value(QStringLiteral("storeId")).toString();
    read.incarnation = json->value(QStringLiteral("incarnation")).toString();
    const QJsonValue schema = json->value(QStringLiteral("schemaVersion"));
    // A missing or non-numeric version becomes -1, which the check below refuses: the number 2
    // passes, the text "2" does not.
    read.schemaVersion = schema.isDouble() ? int(schema.toInteger(-1)) : -1;
    // The date is not part of the check below: a description with an unreadable date is still
    // Present, with an invalid created.
    read.created =
        QDateTime::fromString(json->value(QStringLiteral("created")).toString(), Qt::ISODateWithMs);
    // The identifier must match the folder it was found in, so a store folder that was copied or
    // renamed is not taken for another store.
    if (read.storeId != storeId_ || !SyncNames::isIncarnation(read.incarnation) || read.schemaVersion < 0)
        return bad(QStringLiteral("store.json does not describe this store"));
    if (description)
        *description = read;
    return DescriptionState::Present;
}

std::optional<Error> SyncFolder::writeDescription(const StoreDescription& description) const {
    QJsonObject json;
    json[QStringLiteral("storeId")] = description.storeId;
    json[QStringLiteral("schemaVersion")] = description.schemaVersion;
    json[QStringLiteral("incarnation")] = description.incarnation;
    json[QStringLiteral("created")] = description.created.toUTC().toString(Qt::ISODateWithMs);
    // Refuse, where device records use Replace: another incarnation written over a store's
    // description would make it a different store to the computers that already know it.
    return AtomicFileWriter::write(descriptionPath(), QJsonDocument(json).toJson(),
                                   AtomicFileWriter::Existing::Refuse);
}

// An existing file is left as it is, whatever it holds, so that registering again does not wipe
// the progress publishDevice wrote there. A record written here has no update time and no
// progress, which deviceRecord reads as an invalid date and empty maps.
std::optional<Error> SyncFolder::registerDevice(const QString& device, const QString& name) const {
    if (QFileInfo::exists(devicePath(device)))
        return std::nullopt;
    QJsonObject json;
    json[QStringLiteral("deviceId")] = device;
    json[QStringLiteral("name")] = name;
    json[QStringLiteral("registered")] = isoNow();
    return AtomicFileWriter::write(devicePath(device), QJsonDocument(json).toJson(),
                                   AtomicFileWriter::Existing::Replace);
}

// Replaces the whole file, so the caller must pass the earlier registration time to keep it; an
// invalid time is written as now.
std::optional<Error> SyncFolder::publishDevice(const DeviceRecord& record) const {
    QJsonObject json;
    json[QStringLiteral("deviceId")] = record.deviceId;
    json[QStringLiteral("name")] = record.name;
    json[QStringLiteral("registered")] =
        isoText(record.registered.isValid() ? record.registered : Clock::now());
    json[QStringLiteral("updated")] = isoText(record.updated.isValid() ? record.updated : Clock::now());
    // Sequences are stored as numbers and clocks as text, the forms that sequencesFrom and
    // clocksFrom accept. The cast gives QJsonValue the integer type it has a constructor for.
    QJsonObject applied;
    for (auto it = record.applied.begin(); it != record.applied.end(); ++it)
        applied[it.key()] = qint64(it.value());
    json[QStringLiteral("applied")] = applied;
    QJsonObject clocks;
    for (auto it = record.clocks.begin(); it != record.clocks.end(); ++it)
        clocks[it.key()] = it.value().toString();
    json[QStringLiteral("clocks")] = clocks;
    return AtomicFileWriter::write(devicePath(record.deviceId), QJsonDocument(json).toJson(),
                                   AtomicFileWriter::Existing::Replace);
}

// Gives nothing only for an ill-formed identifier or a missing file. A file that exists but cannot
// be used still gives a record, so that a damaged file does not make its device disappear from
// deviceRecords.
std::optional<DeviceRecord> SyncFolder::deviceRecord(const QString& device) const {
    if (!SyncNames::isDeviceId(device))
        return std::nullopt;
    const QString path = devicePath(device);
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    DeviceRecord record;
    record.deviceId = device;
    const auto json = readSmallJson(path);
    // A file that names another device is treated like an unreadable one: none of its progress is
    // credited to this device, and the file's own time stands in for the registration.
    if (!json || json->value(QStringLiteral("deviceId")).toString() != device) {
        record.registered = info.lastModified().toUTC();
        return record;
    }
    record.name = json->value(QStringLiteral("name")).toString();
    record.registered =
        QDateTime::fromString(json->value(QStringLiteral("registered")).toString(), Qt::ISODateWithMs);
    record.updated =
        QDateTime::fromString(json->value(QStringLiteral("updated")).toString(), Qt::ISODateWithMs);
    // Only the registration time has a substitute. An unreadable update time stays invalid, so
    // callers must check it before comparing.
    if (!record.registered.isValid())
        record.registered = info.lastModified().toUTC();
    record.applied = sequencesFrom(json->value(QStringLiteral("applied")));
    record.clocks = clocksFrom(json->value(QStringLiteral("clocks")));
    return record;
}

// A file that vanishes between the listing and its reading is left out without an error.
QList<DeviceRecord> SyncFolder::deviceRecords() const {
    QList<DeviceRecord> records;
    for (const QString& device : registeredDevices())
        if (auto record = deviceRecord(device))
            records.append(std::move(*record));
    return records;
}

QStringList SyncFolder::registeredDevices() const {
    QStringList devices;
    const QStringList names = QDir(storePath() + QStringLiteral("/devices")).entryList(QDir::Files);
    for (const QString& name : names) {
        // A device identifier has 36 characters and ".json" has 5, hence 41. Any other name, such
        // as a conflict copy with a suffix, is passed over.
        if (name.size() == 41 && name.endsWith(QLatin1String(".json")) &&
            SyncNames::isDeviceId(name.left(36)))
            devices.append(name.left(36));
    }
    return devices;
}

// Only existence counts: the tombstone's contents are not read, so a damaged one still marks the
// store as removed.
bool SyncFolder::hasTombstone(const QString& incarnation) const {
    return QFileInfo::exists(tombstonePath(incarnation));
}

// Lists devices by their change folders, not by their records, so the result can differ from
// registeredDevices: either may be there without the other.
QStringList SyncFolder::deviceFolders() const {
    QStringList devices;
    const QStringList names =
        QDir(storePath() + QStringLiteral("/changes")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (SyncNames::isDeviceId(name))
            devices.append(name);
    return devices;
}

// A missing folder gives an empty list. Gaps are not reported, so a caller that needs an unbroken
// run must check for one itself.
QList<int64_t> SyncFolder::changeSequences(const QString& device) const {
    QList<int64_t> sequences;
    const QStringList names = QDir(changesPath(device)).entryList(QDir::Files);
    for (const QString& name : names)
        if (auto sequence = SyncNames::sequenceOfChangeFile(name))
            sequences.append(*sequence);
    // The listing comes in name order, so the numbers are sorted themselves and the result does
    // not depend on how names are written.
    std::sort(sequences.begin(), sequences.end());
    return sequences;
}

// The order is that of the directory listing and says nothing about which baseline is newest.
QList<SyncNames::BaselineName> SyncFolder::baselines() const {
    QList<SyncNames::BaselineName> found;
    const QStringList names = QDir(storePath() + QStringLiteral("/baselines")).entryList(QDir::Files);
    for (const QString& name : names)
        if (auto baseline = SyncNames::parseBaselineFileName(name))
            found.append(*baseline);
    return found;
}

// A missing file counts as 0, so that sizes can be added up without checking each file first.
qint64 SyncFolder::fileSize(const QString& path) const {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

namespace {
bool removeOwnFile(const QString& path) {
    const QFileInfo info(path);
    // A file already gone counts as removed, so a removal can be repeated. exists() follows links
    // and is false for a broken one, so isSymLink() is asked too; otherwise such a link would be
    // reported as removed and stay.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}
} // namespace

// The identifier is checked before a path is made from it, because a name such as ".." would lead
// out of the device's own folder. An ill-formed one gives false and removes nothing.
bool SyncFolder::removeChangeFile(const QString& device, int64_t sequence) const {
    return SyncNames::isDeviceId(device) && removeOwnFile(changeFilePath(device, sequence));
}

bool SyncFolder::removeBaseline(const QString& device, int64_t sequence) const {
    return SyncNames::isDeviceId(device) && removeOwnFile(baselinePath(device, sequence));
}

// On failure the list is empty and the error is set; on success the error is not touched, so the
// caller must start with an empty one. A container without a stores folder gives an empty list and
// no error.
QStringList SyncFolder::listStores(const QString& root, const QString& container, Error* error) {
    // The probe has no store of its own; it serves only for the reachability check and the path of
    // the stores folder.
    SyncFolder probe(root, container, {});
    if (root.isEmpty()) {
        if (error)
            *error =
                syncError(SyncErrorCode::NotConfigured, QStringLiteral("No shared folder has been chosen."));
        return {};
    }
    if (std::optional<Error> failure = probe.unreachable()) {
        if (error)
            *error = *failure;
        return {};
    }
    QStringList stores;
    const QStringList names = QDir(probe.storesPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!SyncNames::isStoreId(name))
            continue;
        SyncFolder folder(root, container, name);
        StoreDescription description;
        // The tombstone may arrive before the folder's deletion does, so a store whose description
        // is still intact is left out once its incarnation is marked as removed.
        if (folder.readDescription(&description) == DescriptionState::Present &&
            !folder.hasTombstone(description.incarnation))
            stores.append(name);
    }
    return stores;
}

std::optional<Error> SyncFolder::removeStore(const QString& root, const QString& container,
                                             const QString& storeId) {
    if (root.isEmpty())
        return std::nullopt; // nothing is configured, so there is nothing to remove (a reset works offline)
    // Checked before the identifier becomes part of a path that is deleted recursively.
    if (!SyncNames::isStoreId(storeId))
        return syncError(SyncErrorCode::NotConfigured, QStringLiteral("Not a store identifier."));
    SyncFolder folder(root, container, storeId);
    if (auto failure = folder.unreachable())
        return failure;
    // Without a usable description there is no incarnation to name, so the folder is then removed
    // without a tombstone.
    StoreDescription description;
    if (folder.readDescription(&description) == DescriptionState::Present) {
        // The tombstone tells the other computers why the store vanished, even if the folder's deletion
        // reaches them before or without the tombstone.
        QJsonObject json;
        json[QStringLiteral("storeId")] = storeId;
        json[QStringLiteral("incarnation")] = description.incarnation;
        json[QStringLiteral("removed")] = isoNow();
        // If the tombstone cannot be written the folder is left alone, and the call can be
        // repeated. Replace lets a repeated removal write the same tombstone again.
        if (auto failure =
                AtomicFileWriter::write(folder.tombstonePath(description.incarnation),
                                        QJsonDocument(json).toJson(), AtomicFileWriter::Existing::Replace))
            return failure;
    }
    const QFileInfo store(folder.storePath());
    if (store.isSymLink()) {
        // Remove the link itself, never what it points to.
        if (!QFile::remove(folder.storePath()))
            return syncError(
                SyncErrorCode::FileFailure,
                QStringLiteral("The store folder %1 could not be removed.").arg(folder.storePath()));
        return std::nullopt;
    }
    // A folder that is already gone counts as success. removeRecursively goes on past entries it
    // cannot delete and then returns false, so after this error part of the store may be gone;
    // another call tries the rest.
    if (store.exists() && !QDir(folder.storePath()).removeRecursively())
        return syncError(
            SyncErrorCode::FileFailure,
            QStringLiteral("The store folder %1 could not be removed completely.").arg(folder.storePath()));
    return std::nullopt;
}
