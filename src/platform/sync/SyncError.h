#pragma once

#include "platform/foundation/Error.h"

// The sync engine's error domain. The driver treats 101 and "not reachable" as not worth reporting and
// answers 207 by merging again.
inline const QString DLSyncErrorDomain = QStringLiteral("DLSyncErrorDomain");

namespace SyncErrorCode {
inline constexpr int NothingToDo = 101; // cancelled, or nothing to do: not worth reporting
inline constexpr int FolderNotReachable =
    102;                                  // the shared folder is absent or unreadable: not worth reporting
inline constexpr int MergeAgain = 207;    // the store changed, or a needed file is still arriving
inline constexpr int NotConfigured = 301; // no shared folder has been chosen
inline constexpr int NotAttached = 302;
inline constexpr int Busy = 303;           // another operation of the engine is running
inline constexpr int DamagedFile = 310;    // a file in the shared folder is refused
inline constexpr int NewerVersion = 311;   // a file or the cloud copy needs a newer version
inline constexpr int IncompleteFile = 312; // a needed file stayed incomplete after several merges
inline constexpr int ForcedDetach = 320;
inline constexpr int ValidationFailed = 330; // merged data stayed invalid after repair; nothing was applied
inline constexpr int StoreFailure = 340;     // the database refused a read or a write
inline constexpr int FileFailure = 341; // a file could not be written in the shared or application folder
} // namespace SyncErrorCode

inline Error syncError(int code, const QString& description, QVariantMap userInfo = {}) {
    return Error::make(DLSyncErrorDomain, code, description, std::move(userInfo));
}

inline Error syncCancelledError() {
    return syncError(SyncErrorCode::NothingToDo, QStringLiteral("The merge was cancelled."));
}

// The reason for a forced detach when another computer writes to the shared folder as this one.
inline Error syncCopiedIdentityError() {
    return syncError(SyncErrorCode::ForcedDetach,
                     QStringLiteral("Another computer writes to the shared folder under this computer's "
                                    "identity (was this computer's home folder copied?)."));
}

// Errors that the user need not hear about: cancelled, nothing to do, folder not reachable right now.
inline bool isSyncErrorNotWorthReporting(const Error& error) {
    return error.domain == DLSyncErrorDomain &&
           (error.code == SyncErrorCode::NothingToDo || error.code == SyncErrorCode::FolderNotReachable);
}
