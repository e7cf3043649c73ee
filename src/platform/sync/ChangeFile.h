#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/SyncChange.h"
#include "platform/sync/SyncSchema.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QString>

#include <functional>

// An immutable file of changes (or a baseline, a full snapshot) written by one device into the shared
// folder. Layout: one line of header JSON, then the body, a JSON array of changes. The header names the
// store, its incarnation, the schema version, the writing device and the file's sequence number in that
// device's log, the dependencies (the last sequence the writer had applied from every other device) and
// the body's size and SHA-256, so that a partial or altered body is recognised before anything is used.
struct ChangeFileHeader {
    enum class Kind { Changes, Baseline };
    static constexpr int formatVersion = 1;

    Kind kind = Kind::Changes;
    int version = formatVersion;
    QString storeId;
    int schemaVersion = 0;
    QString incarnation;
    QString device;
    int64_t sequence = 0;
    QMap<QString, int64_t> dependencies;
    // A compaction's baseline only: the last sequence of every device whose changes it holds (its own
    // slot included) and the latest clock reading of each device's changes among them. A baseline
    // without them is a device's own snapshot at attach, a file of its log like any other.
    QMap<QString, int64_t> covers;
    QMap<QString, HlcTime> clocks;
    // A baseline whose records of one unit (a transaction with its splits) follow one another, marked
    // as such: a reader may apply it in parts, one after a unit's last record.
    bool units = false;
    qint64 bodySize = 0;
    QByteArray bodySha256; // hex

    bool isCompaction() const { return kind == Kind::Baseline && !covers.isEmpty(); }
};

// What the reader expects of a file: it must belong to this store and incarnation, and at most this size.
struct ChangeFileExpectation {
    QString storeId;
    QString incarnation;
    int schemaVersion = 0;
    QString device;
    int64_t sequence = 0;
    ChangeFileHeader::Kind kind = ChangeFileHeader::Kind::Changes;
    const SyncSchema* schema = nullptr;
};

struct ChangeFileReading {
    enum class Status {
        Ready,        // header and body check out; changes are usable
        Incomplete,   // shorter than its header says, or no header yet: still arriving
        Damaged,      // wrong header, checksum or value: refused
        NewerVersion, // written by a newer format or schema
    };
    Status status = Status::Damaged;
    QString problem; // why it was not Ready
    ChangeFileHeader header;
    QList<SyncChange> changes;
    qint64 count = 0; // the records of a file read or checked whole
};

class ChangeFile {
public:
    static constexpr qint64 maxHeaderSize = 64 * 1024;
    static constexpr qint64 maxChangesFileSize = 64ll * 1024 * 1024;
    static constexpr qint64 maxBaselineFileSize = 1024ll * 1024 * 1024;

    // Writes under a temporary name in the same folder, flushes to disk, then renames into place. Never
    // replaces an existing file. The header's size and checksum are filled in here.
    static std::optional<Error> write(const QString& path, ChangeFileHeader header,
                                      const QList<SyncChange>& changes);

    // Reads the header only (for planning the order of delivery); the status is Ready when the header
    // checks out, even if the body is still arriving.
    static ChangeFileReading readHeader(const QString& path, const ChangeFileExpectation& expected);
    // Reads and checks the whole file.
    static ChangeFileReading read(const QString& path, const ChangeFileExpectation& expected);

    // Checks a whole file (size, checksum and every record) without holding its body in memory, while
    // copying the body to `scratchPath`, a private place: what is then applied is exactly what was
    // checked, whatever happens to the shared file meanwhile. Answers the reading without its changes;
    // the copy is removed unless the file is Ready.
    static ChangeFileReading check(const QString& path, const ChangeFileExpectation& expected,
                                   const QString& scratchPath);
    // The records of a body `check` copied, one at a time, in the file's order; `visit` answering false
    // stops there. False when the copy cannot be read.
    static bool forEachChecked(const QString& scratchPath, const ChangeFileExpectation& expected,
                               const std::function<bool(SyncChange& change, bool continuesUnit)>& visit);

    static QByteArray encodeBody(const ChangeFileHeader& header, const QList<SyncChange>& changes);
};

// Writes a file record by record, so that a baseline of a large store is never held in memory whole:
// the body goes to a scratch file in a private folder, then the header (its size and checksum known
// now) and the body go to the file's name, as ChangeFile::write does.
class ChangeFileWriter {
public:
    ChangeFileWriter(QString path, ChangeFileHeader header, const QString& scratchFolder);
    ~ChangeFileWriter();
    ChangeFileWriter(const ChangeFileWriter&) = delete;
    ChangeFileWriter& operator=(const ChangeFileWriter&) = delete;

    // `continuesUnit`: the record belongs with the one before it (see ChangeFileHeader::units).
    bool append(const SyncChange& change, bool continuesUnit = false);
    std::optional<Error> finish();

private:
    QString path_;
    ChangeFileHeader header_;
    QFile body_;
    QCryptographicHash sha_{QCryptographicHash::Sha256};
    qint64 count_ = 0;
    qint64 size_ = 0;
    bool failed_ = false;
};
