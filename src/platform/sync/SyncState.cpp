/*
 * Loads and saves the engine's local state as one JSON object. save() writes the same keys that
 * load() reads, so a new field has to be added to both. load() returns nothing only for a file it
 * cannot accept, with the reason in `error` when the caller passed one.
 */
#include "platform/sync/SyncState.h"

#include "platform/sync/AtomicFileWriter.h"
#include "platform/sync/SyncError.h"
#include "platform/sync/SyncNames.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<SyncState> SyncState::load(const QString& path, Error* error) {
    SyncState state;
    // No file yet is the normal first start: the default state is returned, detached and without a
    // device identifier.
    if (!QFileInfo::exists(path))
        return state;
    QFile file(path);
    const auto unreadable = [&] {
        if (error)
            *error = syncError(SyncErrorCode::FileFailure,
                               QStringLiteral("The sync state %1 is not readable.").arg(path));
        return std::nullopt;
    };
    // The size is checked before readAll(), so a file over 1 MiB is never read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return unreadable();
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return unreadable();
    const QJsonObject json = document.object();
    state.attached = json.value(QStringLiteral("attached")).toBool();
    state.deviceId = json.value(QStringLiteral("deviceId")).toString();
    state.incarnation = json.value(QStringLiteral("incarnation")).toString();
    state.lastWritten = json.value(QStringLiteral("lastWritten")).toInteger();
    // A missing or malformed clock becomes 0:0 instead of failing the load;
    // SyncWorker::openConnection() then has the clock observe the highest one in the journal.
    state.lastClock =
        HlcTime::fromString(json.value(QStringLiteral("lastClock")).toString()).value_or(HlcTime{});
    const QJsonObject retries = json.value(QStringLiteral("incompleteRetries")).toObject();
    for (auto it = retries.begin(); it != retries.end(); ++it)
        state.incompleteRetries.insert(it.key(), it.value().toInt());
    // An empty device identifier is accepted because SyncWorker::attachNow() makes one when
    // needed. The incarnation must be well formed only while attached, since it names the cloud
    // copy in use.
    if ((!state.deviceId.isEmpty() && !SyncNames::isDeviceId(state.deviceId)) || state.lastWritten < 0 ||
        (state.attached && !SyncNames::isIncarnation(state.incarnation)))
        return unreadable();
    return state;
}

std::optional<Error> SyncState::save(const QString& path) const {
    QJsonObject json;
    json[QStringLiteral("attached")] = attached;
    json[QStringLiteral("deviceId")] = deviceId;
    json[QStringLiteral("incarnation")] = incarnation;
    json[QStringLiteral("lastWritten")] = qint64(lastWritten);
    json[QStringLiteral("lastClock")] = lastClock.toString();
    QJsonObject retries;
    for (auto it = incompleteRetries.begin(); it != incompleteRetries.end(); ++it)
        retries[it.key()] = it.value();
    json[QStringLiteral("incompleteRetries")] = retries;
    // Replaces the previous file as a whole; a returned value is the failure, nothing means saved.
    return AtomicFileWriter::write(path, QJsonDocument(json).toJson(), AtomicFileWriter::Existing::Replace);
}
