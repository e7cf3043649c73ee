#include "platform/sync/SyncPlan.h"

#include "platform/sync/SyncError.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {
Error unusableFile(const QString& path, const ChangeFileReading& reading) {
    const int code = reading.status == ChangeFileReading::Status::NewerVersion ? SyncErrorCode::NewerVersion
                                                                               : SyncErrorCode::DamagedFile;
    return syncError(
        code,
        QStringLiteral("The file %1 in the shared folder cannot be used: %2. It was left in place.")
            .arg(QFileInfo(path).fileName(), reading.problem),
        {{QStringLiteral("path"), path}});
}

QString fileKey(const QString& device, int64_t sequence) {
    return device + u'\n' + QString::number(sequence);
}
} // namespace

SyncPlan SyncPlan::make(const Input& input) {
    SyncPlan result;
    result.incompleteRetries = input.incompleteRetries;
    QMap<QString, int64_t> running = input.applied;
    // The folder's files by place, to find each candidate's header.
    QHash<QString, const FolderFile*> changeFiles, baselineFiles;
    QMap<QString, QList<int64_t>> sequences;
    for (const FolderFile& file : input.changeFiles) {
        changeFiles.insert(fileKey(file.device, file.sequence), &file);
        sequences[file.device].append(file.sequence);
    }
    // A device's own baselines (written at attach) stand in for its files before them; a compaction's
    // baseline holds a slot in its writer's log and covers every device's files up to its vector.
    QMap<QString, QList<int64_t>> baselines;
    QMap<QString, QSet<int64_t>> compactionSlots;
    struct Compaction {
        const FolderFile* file = nullptr;
        qint64 weight = 0;
    };
    QList<Compaction> compactions;
    for (const FolderFile& baseline : input.baselines) {
        baselineFiles.insert(fileKey(baseline.device, baseline.sequence), &baseline);
        const ChangeFileReading& header = baseline.header;
        if (header.status != ChangeFileReading::Status::Ready || !header.header.isCompaction()) {
            baselines[baseline.device].append(baseline.sequence);
            continue;
        }
        compactionSlots[baseline.device].insert(baseline.sequence);
        qint64 weight = 0;
        for (int64_t covered : header.header.covers)
            weight += covered;
        compactions.append({&baseline, weight});
    }
    // The one that holds the most first.
    std::stable_sort(compactions.begin(), compactions.end(),
                     [](const Compaction& x, const Compaction& y) { return x.weight > y.weight; });
    QStringList devices = sequences.keys();
    for (auto it = baselines.begin(); it != baselines.end(); ++it)
        if (!devices.contains(it.key()))
            devices.append(it.key());
    for (auto it = compactionSlots.begin(); it != compactionSlots.end(); ++it)
        if (!devices.contains(it.key()))
            devices.append(it.key());
    std::sort(devices.begin(), devices.end());
    const int64_t ownHighest = input.ownHighest;
    QSet<QString> blocked;
    QMap<QString, QString> waiting; // device → its next file, whose dependencies have not arrived
    const auto waitingKey = [](const QString& device, const QString& path) {
        return device + u'/' + QFileInfo(path).fileName();
    };

    const auto noteProblem = [&](const QString& device, const QString& path,
                                 const ChangeFileReading& reading) {
        blocked.insert(device);
        waiting.remove(device);
        if (reading.status == ChangeFileReading::Status::Incomplete) {
            const QString name = QFileInfo(path).fileName();
            const int retries = ++result.incompleteRetries[name];
            if (retries > input.maxIncompleteRetries) {
                if (!result.problem)
                    result.problem = syncError(
                        SyncErrorCode::IncompleteFile,
                        QStringLiteral(
                            "The file %1 in the shared folder stays incomplete. It was left in place.")
                            .arg(name));
            } else {
                result.incomplete = true;
            }
        } else if (!result.problem) {
            result.problem = unusableFile(path, reading);
        }
    };
    // The body of a file the plan takes: whole, unless the caller found otherwise.
    const auto unusableBody = [&](const QString& path) { return input.unusableBodies.constFind(path); };
    // The next entry of a device's log is there: a change file, a baseline, or the slot of a
    // compaction's baseline. (A later baseline of the device would stand in for it, but what that one
    // depends on may be folded away too.)
    const auto hasNext = [&](const QString& device, int64_t next) {
        return sequences.value(device).contains(next) || compactionSlots.value(device).contains(next) ||
               baselines.value(device).contains(next);
    };

    // Files this computer still needs were removed by a compaction (it was away longer than the
    // folder keeps them, or it is new): the compaction's baseline comes first, and what it covers
    // counts as applied.
    for (bool progress = true; progress;) {
        progress = false;
        for (const Compaction& compaction : std::as_const(compactions)) {
            const FolderFile& file = *compaction.file;
            const ChangeFileHeader& header = file.header.header;
            bool needed = false;
            for (auto it = header.covers.begin(); it != header.covers.end() && !needed; ++it)
                needed = running.value(it.key(), 0) < it.value() &&
                         !hasNext(it.key(), running.value(it.key(), 0) + 1);
            if (!needed)
                continue;
            if (const auto body = unusableBody(file.path); body != input.unusableBodies.cend()) {
                noteProblem(file.device, file.path, *body);
                continue;
            }
            result.incompleteRetries.remove(QFileInfo(file.path).fileName());
            for (auto it = header.covers.begin(); it != header.covers.end(); ++it)
                running[it.key()] = std::max(running.value(it.key(), 0), it.value());
            result.ready.append({file.device, file.sequence, ChangeFileHeader::Kind::Baseline, file.path,
                                 File::Use::Compaction});
            progress = true;
            break; // what it covers may make the others needless
        }
    }

    for (bool progress = true; progress;) {
        progress = false;
        for (const QString& device : devices) {
            if (blocked.contains(device))
                continue;
            const int64_t next = running.value(device, 0) + 1;
            const bool own = device == input.ownDevice;
            if (compactionSlots.value(device).contains(next) && !(own && next > ownHighest)) {
                // Everything the compaction holds came here in the files before it.
                running[device] = next;
                result.ready.append({device, next, ChangeFileHeader::Kind::Baseline,
                                     baselineFiles.value(fileKey(device, next))->path, File::Use::Skip});
                progress = true;
                continue;
            }
            // A baseline covers everything its device did before it, so the newest one not yet applied
            // stands in for the files before it, once what it depends on is here; until then an older
            // one, or the next file, may go first (two computers' baselines can each depend on files
            // the other's stands in for).
            QList<std::pair<const FolderFile*, ChangeFileHeader::Kind>> candidates;
            QList<int64_t> later = baselines.value(device);
            std::sort(later.begin(), later.end(), std::greater<>());
            for (int64_t candidate : std::as_const(later))
                if (candidate >= next && !(own && candidate > ownHighest))
                    candidates.append(
                        {baselineFiles.value(fileKey(device, candidate)), ChangeFileHeader::Kind::Baseline});
            if (sequences.value(device).contains(next) && !(own && next > ownHighest))
                candidates.append(
                    {changeFiles.value(fileKey(device, next)), ChangeFileHeader::Kind::Changes});
            const FolderFile* chosen = nullptr;
            ChangeFileHeader::Kind kind = ChangeFileHeader::Kind::Changes;
            bool unusable = false;
            for (const auto& [candidate, candidateKind] : std::as_const(candidates)) {
                const ChangeFileReading& header = candidate->header;
                if (header.status != ChangeFileReading::Status::Ready) {
                    noteProblem(device, candidate->path, header);
                    unusable = true;
                    break;
                }
                bool ready = true;
                for (auto it = header.header.dependencies.begin(); it != header.header.dependencies.end();
                     ++it) {
                    if (it.key() == input.ownDevice) {
                        if (it.value() > ownHighest) {
                            result.forcedDetach = syncCopiedIdentityError();
                            return result;
                        }
                    } else if (running.value(it.key(), 0) < it.value()) {
                        ready = false;
                    }
                }
                if (ready) {
                    chosen = candidate;
                    kind = candidateKind;
                    break;
                }
            }
            if (unusable || candidates.isEmpty())
                continue;
            if (!chosen) {
                waiting.insert(device, candidates.first().first->path);
                continue; // what it depends on has not arrived yet
            }
            waiting.remove(device);
            result.incompleteRetries.remove(waitingKey(device, chosen->path));
            if (const auto body = unusableBody(chosen->path); body != input.unusableBodies.cend()) {
                noteProblem(device, chosen->path, *body);
                continue;
            }
            result.incompleteRetries.remove(QFileInfo(chosen->path).fileName());
            running[device] = chosen->sequence;
            result.ready.append({device, chosen->sequence, kind, chosen->path, File::Use::Apply});
            progress = true;
        }
    }
    // A file whose dependencies never come would wait unnoticed forever: like a file still arriving, it
    // asks for a few more merges, then it is reported.
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it) {
        const int retries = ++result.incompleteRetries[waitingKey(it.key(), it.value())];
        if (retries <= input.maxIncompleteRetries) {
            result.incomplete = true;
        } else if (!result.problem) {
            result.problem = syncError(
                SyncErrorCode::IncompleteFile,
                QStringLiteral("The file %1 in the shared folder needs changes from another computer that "
                               "have not arrived. It was left in place.")
                    .arg(QFileInfo(it.value()).fileName()),
                {{QStringLiteral("path"), it.value()}});
        }
    }
    return result;
}
