#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Zip archives over minizip.
//
// Writing: an archive appears at its path only once it is complete (it is written beside it under a
// name of its own, ".partial-<pid>-<32 hexadecimal digits>", and renamed into place), readable by its
// owner alone (0600). The partial file of a writer that was killed is removed by
// removeAbandonedPartials.
//
// Reading is built for archives from outside: extraction writes only top-level regular files whose names
// the caller knows, into a folder the caller chose, never over an existing file and never through a link.
// An archive with an entry that tries to leave its folder (an absolute path, a ".." step) or that is a
// link is refused whole; other entries (folders, nested paths, unknown names) are skipped. What is
// extracted is bounded (ExtractionLimits), so that no archive, however small, can fill the disk.
class ZipArchive {
public:
    struct SourceFile {
        QString nameInArchive; // a relative path with "/" between folders
        QString path;          // the file on disk
    };

    // Bounds of one extraction, by the sizes the archive declares (checked before anything is written)
    // and by the bytes actually written (an entry never yields more than it declares).
    struct ExtractionLimits {
        quint64 largestEntry = quint64(1) << 30; // bytes of one extracted file
        quint64 largestTotal = quint64(1) << 30; // bytes of all extracted files together
        quint64 keptFree = quint64(256) << 20;   // free bytes left on the destination's file system
    };

    static bool create(const QString& archivePath, const QList<SourceFile>& files,
                       QString* errorMessage = nullptr);

    // Removes the partial archives in `folder` whose writing process no longer runs; nothing else.
    static void removeAbandonedPartials(const QString& folder);
    // Whether a process of that identifier runs (also one of another user).
    static bool processIsRunning(qint64 pid);

    // Extracts the entries named in knownNames that stand at the top level into destinationFolder (which
    // must exist) and answers the names written. An archive past the limits is refused before anything
    // is written. On any failure nothing of this call stays behind.
    static std::optional<QStringList> extractKnownFiles(const QString& archivePath,
                                                        const QString& destinationFolder,
                                                        const QStringList& knownNames,
                                                        QString* errorMessage = nullptr);
    static std::optional<QStringList> extractKnownFiles(const QString& archivePath,
                                                        const QString& destinationFolder,
                                                        const QStringList& knownNames,
                                                        const ExtractionLimits& limits,
                                                        QString* errorMessage = nullptr);
};
