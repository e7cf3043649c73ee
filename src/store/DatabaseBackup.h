#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The daily backup archives of the data folder: when one is due, how it is named, what it holds and
// which ones are kept.
class DatabaseBackup {
public:
    static constexpr int kBackupsKept = 20;
    static inline const QString kNamePattern =
        QStringLiteral("Ducatel_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.zip");

    // Due at the first attempt ever and once at least 24 hours have passed since the last attempt; a
    // clock set back before the last attempt makes none due until 24 hours after it.
    static bool isDue(const std::optional<QDateTime>& lastAttempt, const QDateTime& now);

    // "Ducatel_yyyy-MM-dd_HH-mm-ss.zip" in the user's local time of `now`.
    static QString archiveName(const QDateTime& now);

    // Writes an archive of the data folder: a consistent snapshot of the store under the store's name,
    // and every other file below the folder under its relative path, except the store's "-wal" and
    // "-shm" companions, whose content the snapshot already holds. The snapshot is made in a private
    // work folder beside the data folder (AbandonedFiles) and removed again.
    static bool archiveDataFolder(const QString& dataFolder, const QString& storeFileName,
                                  const QString& archivePath, QString* errorMessage = nullptr);

    // Names of archives made by the backup among `paths`: paths whose whole last part follows the name
    // pattern at the top level of the folder (no folder part), oldest first (their names sort by time).
    static QStringList filteredAndSortedBackupPathsFromPaths(const QStringList& paths);

    // Deletes all but the newest `keep` recognised archives at the top of `folder`. A failed deletion
    // logs a warning and the next one is tried.
    static void pruneFolder(const QString& folder, int keep = kBackupsKept);
};
