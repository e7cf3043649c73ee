#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

// Work folders of imports and backups, and their removal once the process that made one was killed.
// Each folder is private (0700), lies beside the data folder on the same file system, and carries
// in its name the process that made it (".import-<pid>-XXXXXX"); partial backup archives carry it
// too (see ZipArchive). At a later start what belongs to a process that no longer runs is removed;
// nothing of another name, nothing of a running process and nothing behind a link is ever touched.
class AbandonedFiles {
public:
    // A new work folder in `parentFolder` for `kind` ("import", "backup"); removed when the object is
    // destroyed. None when it cannot be made.
    static std::unique_ptr<QTemporaryDir> newWorkFolder(const QString& parentFolder, const QString& kind);

    // Removes the work folders in `parentFolder` and the partial archives in `backupFolder` that
    // processes no longer running left behind.
    static void removeAbandoned(const QString& parentFolder, const QString& backupFolder);
};
