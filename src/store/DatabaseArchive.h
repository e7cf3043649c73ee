#pragma once

#include <QString>
#include <QStringList>

// Database archives brought in from outside (a zip file, or its Base64 text) and the deletion of the
// database files. Both run before the store is opened.
//
// An import fills an empty data folder only. It works in a private staging folder beside the data
// folder: only the top-level database files are extracted, within ZipArchive's usual bounds (1 GiB for
// the files together, and room left on the disk; an archive that reaches outside its folder, holds
// links or declares more is refused before anything is written), the staged store must open and pass SQLite's
// quick check, its journal is folded into the store file, and only then are the files moved into place. A
// refused or failed import leaves the data folder as it was.
class DatabaseArchive {
public:
    // "Database.ducatelsql", "Database.ducatelsql-shm", "Database.ducatelsql-wal", "DatabaseMetadata.plist".
    static QStringList databaseFileNames();

    // Standard Base64 without line breaks; anything else is refused.
    static bool importDucatelArchive(const QString& base64Text);
    static bool importDucatelArchiveFromZip(const QString& zipPath);
    // Moves the named files that `folder` holds into the data folder; refused when any of the names
    // already exists there. On a failure the files moved so far are taken back out.
    static bool verifyAndMoveDatabaseFiles(const QStringList& names, const QString& folder);

    // Deletes the four database files from the data folder, in order; other files there stay.
    static bool deleteDatabase();
};
