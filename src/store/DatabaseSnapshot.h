#pragma once

#include <QString>

// File-level operations on an SQLite database that is (or may be) in use.
class DatabaseSnapshot {
public:
    // Writes a consistent copy of the database at sourcePath (its write-ahead log included) into a new
    // file at targetPath, with SQLite's online backup: writers in other connections may go on meanwhile.
    static bool copy(const QString& sourcePath, const QString& targetPath, QString* errorMessage = nullptr);

    // The file opens as an SQLite database and passes PRAGMA quick_check. Opening replays a
    // write-ahead log lying beside it, so the file may change (never its content).
    static bool passesQuickCheck(const QString& path, QString* errorMessage = nullptr);

    // Folds the write-ahead log into the database file and leaves rollback-journal mode, so that the
    // file alone holds everything; the "-wal" and "-shm" files are gone afterwards.
    static bool foldJournalIntoFile(const QString& path, QString* errorMessage = nullptr);
};
