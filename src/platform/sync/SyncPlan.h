#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/ChangeFile.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Which files of the shared folder a merge applies, and in which order, worked out from plain values:
// what the folder holds (every file with its header as read), what the store has applied, and how far
// this computer's own log goes. It reads no file and no store.
//
// A device's files apply strictly in sequence order, each once the files it depends on are applied; a
// baseline stands in for its device's files before it; a compaction's baseline comes first when files
// it covers are gone from the folder. A file still arriving (incomplete) asks for a few more merges
// before it is reported; one refused (damaged, of a newer format) is reported at once. Either stops its
// device's files there, and every file that depends on them.
struct SyncPlan {
    // A file of the shared folder: its place in a device's log, its path, and its header as read.
    struct FolderFile {
        QString device;
        int64_t sequence = 0;
        QString path;
        ChangeFileReading header; // Ready when the header checks out, even while the body arrives
    };

    struct Input {
        QString ownDevice;
        // The highest sequence this computer took in its own log: a file of its own past it, or a
        // dependency on one, was written by another computer under its identity.
        int64_t ownHighest = 0;
        QMap<QString, int64_t> applied; // what the store applied: the last sequence of each device
        // Change files and baselines (compactions' included) in the folder. Change files the store
        // applied already may be left out.
        QList<FolderFile> changeFiles;
        QList<FolderFile> baselines;
        // Files whose body was read and found unusable (incomplete, damaged), by path. A file not
        // named is taken to be whole: the caller reads the bodies of the plan's files in its order, and
        // plans again with the first one found unusable named here.
        QMap<QString, ChangeFileReading> unusableBodies;
        // Merges that found a file incomplete, or waiting for a file that never came, by name.
        QMap<QString, int> incompleteRetries;
        int maxIncompleteRetries = 5;
    };

    struct File {
        // Apply: a file of a device's log. Compaction: a compaction's baseline, for a computer that
        // lacks files it covers. Skip: the slot of a compaction's baseline in its writer's log, for a
        // computer that follows the files (it holds everything the baseline does).
        enum class Use { Apply, Compaction, Skip };
        QString device;
        int64_t sequence = 0;
        ChangeFileHeader::Kind kind = ChangeFileHeader::Kind::Changes;
        QString path;
        Use use = Use::Apply;
    };

    QList<File> ready;                    // in the order they apply
    std::optional<Error> problem;         // the first file that could not be used
    bool incomplete = false;              // a needed file is still arriving: merge again
    std::optional<Error> forcedDetach;    // another computer writes under this computer's identity
    QMap<QString, int> incompleteRetries; // the input's, counted on for this merge

    static SyncPlan make(const Input& input);
};
