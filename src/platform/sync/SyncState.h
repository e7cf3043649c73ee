#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/SyncStamp.h"

#include <QMap>
#include <QString>

#include <optional>

// The engine's own memory, kept in the application's folder and never in the data folder, so that a
// backup or an archive moved to another computer never carries this computer's identity: whether sync
// is on, this computer's device identifier in the shared folder, the incarnation of the cloud copy it
// belongs to, the last sequence number it has given to one of its own files, the last clock reading, and
// how often a needed file was found incomplete. (What was applied from each device is kept in the store,
// in the same transaction as the applied data, so the two can never disagree.)
struct SyncState {
    bool attached = false;
    QString deviceId;
    QString incarnation;
    int64_t lastWritten = 0;
    HlcTime lastClock;
    QMap<QString, int> incompleteRetries; // file name -> merges that found it incomplete

    bool operator==(const SyncState&) const = default;

    static std::optional<SyncState> load(const QString& path, Error* error);
    std::optional<Error> save(const QString& path) const;
};
