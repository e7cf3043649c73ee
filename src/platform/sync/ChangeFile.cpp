/*
 * Encodes changes as one JSON header line followed by a JSON array, and reads such files back,
 * holding them against what the caller expects. ChangeFile::write and read keep the whole body in
 * memory; ChangeFileWriter, check and forEachChecked pass it through a scratch file, record by
 * record. Both ways share encodeChange, decodeRecord, headerLine and parseHeader, so a change of
 * format belongs in those four. Walk a scratch file with forEachChecked only after check accepted
 * it, and call finish once, after the last append.
 */
#include "platform/sync/ChangeFile.h"

#include "platform/sync/AtomicFileWriter.h"
#include "platform/sync/SyncError.h"
#include "platform/sync/SyncNames.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {
const QString formatName = QStringLiteral("DucatelSyncChanges");

// Serves both directions: headerLine writes this text and parseHeader compares with it, so
// changing a word makes existing files unreadable.
QString kindName(ChangeFileHeader::Kind kind) {
    return kind == ChangeFileHeader::Kind::Baseline ? QStringLiteral("baseline") : QStringLiteral("changes");
}

// The counterpart of decodeRecord: each key written here is read there, and the conditions on when
// a key may appear have to agree, or the reader refuses the file as damaged.
QJsonObject encodeChange(const SyncChange& change, const QString& fileDevice) {
    QJsonObject record;
    record[QStringLiteral("e")] = change.entity;
    record[QStringLiteral("id")] = change.cloudId;
    record[QStringLiteral("op")] = SyncChange::operationName(change.operation);
    // A stamp from the file's own device is shortened to its time under "c"; decodeRecord adds the
    // device back from the expectation, which parseHeader has found equal to the header's. Another
    // device's stamp needs the full key under "s", which the reader takes only in a baseline.
    if (change.stamp.device == fileDevice)
        record[QStringLiteral("c")] = change.stamp.time.toString();
    else
        record[QStringLiteral("s")] = change.stamp.toKey();
    // A delete carries no values, and the reader does not look for them.
    if (change.operation != SyncChange::Operation::Delete)
        record[QStringLiteral("v")] = change.values;
    if (!change.valueStamps.isEmpty()) {
        QJsonObject stamps;
        for (auto it = change.valueStamps.begin(); it != change.valueStamps.end(); ++it)
            stamps[it.key()] = it.value().toKey();
        record[QStringLiteral("vs")] = stamps;
    }
    // The reader refuses "l" on anything but an update, so a life set on another operation is left
    // out here.
    if (change.life && change.operation == SyncChange::Operation::Update)
        record[QStringLiteral("l")] = change.life->toKey();
    if (!change.valueLives.isEmpty()) {
        // Read by a version that knows lives; an earlier one passes over it.
        QJsonObject lives;
        for (auto it = change.valueLives.begin(); it != change.valueLives.end(); ++it) {
            QJsonObject entry{{QStringLiteral("l"), it.value().toKey()}};
            // A value's life can stand alone or come with a value and stamp of its own. Those two
            // are written as a pair, because decodeRecord refuses one without the other.
            if (const auto own = change.ownLifeValues.constFind(it.key());
                own != change.ownLifeValues.cend()) {
                entry[QStringLiteral("v")] = own->value;
                entry[QStringLiteral("s")] = own->stamp.toKey();
            }
            lives[it.key()] = entry;
        }
        record[QStringLiteral("lv")] = lives;
    }
    return record;
}

ChangeFileReading refused(ChangeFileReading::Status status, const QString& problem) {
    ChangeFileReading reading;
    reading.status = status;
    reading.problem = problem;
    return reading;
}

// Parses and checks the header line; `reading.status` is Ready when it fits what is expected.
ChangeFileReading parseHeader(const QByteArray& line, const ChangeFileExpectation& expected) {
    // Checks run from the general to the particular, and the first one that fails decides status
    // and problem. A refusal returns a fresh reading, so header fields gathered up to then are
    // dropped.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refused(ChangeFileReading::Status::Damaged, QStringLiteral("the header is not readable"));
    const QJsonObject json = document.object();
    ChangeFileReading reading;
    ChangeFileHeader& header = reading.header;
    if (json.value(QStringLiteral("format")).toString() != formatName)
        return refused(ChangeFileReading::Status::Damaged, QStringLiteral("not a change file"));
    const QJsonValue version = json.value(QStringLiteral("version"));
    // toInteger(-1) gives -1 for a number that is not whole, so 1.5 is refused just like 0 or a
    // missing version.
    if (!version.isDouble() || version.toInteger(-1) < 1)
        return refused(ChangeFileReading::Status::Damaged, QStringLiteral("no format version"));
    // Comes before the other fields are looked at: a later format may shape them differently, and
    // such a file should count as newer, not as damaged.
    if (version.toInteger() > ChangeFileHeader::formatVersion)
        return refused(ChangeFileReading::Status::NewerVersion,
                       QStringLiteral("written by a newer version of the application"));
    header.version = int(version.toInteger());
    const QJsonValue schemaVersion = json.value(QStringLiteral("schemaVersion"));
    if (!schemaVersion.isDouble() || schemaVersion.toInteger(-1) < 0)
        return refused(ChangeFileReading::Status::Damaged, QStringLiteral("no schema version"));
    // A lower or equal schema version passes and is kept in the header; only a higher one is
    // refused.
    if (schemaVersion.toInteger() > expected.schemaVersion)
        return refused(ChangeFileReading::Status::NewerVersion,
                       QStringLiteral("made with a newer data model"));
    header.schemaVersion = int(schemaVersion.toInteger());
    const QString kind = json.value(QStringLiteral("kind")).toString();
    if (kind != kindName(expected.kind))
        return refused(ChangeFileReading::Status::Damaged,
                       QStringLiteral("the kind of file does not fit its name"));
    header.kind = expected.kind;
    header.storeId = json.value(QStringLiteral("storeId")).toString();
    header.incarnation = json.value(QStringLiteral("incarnation")).toString();
    header.device = json.value(QStringLiteral("device")).toString();
    const QJsonValue sequence = json.value(QStringLiteral("sequence"));
    header.sequence = sequence.isDouble() ? sequence.toInteger(-1) : -1;
    if (header.storeId != expected.storeId)
        return refused(ChangeFileReading::Status::Damaged, QStringLiteral("belongs to another store"));
    if (header.incarnation != expected.incarnation)
        return refused(ChangeFileReading::Status::Damaged,
                       QStringLiteral("belongs to an earlier copy of the store in the shared folder"));
    if (header.device != expected.device || header.sequence != expected.sequence)
        return refused(ChangeFileReading::Status::Damaged,
                       QStringLiteral("its header does not fit its name"));
    const QJsonValue dependencies = json.value(QStringLiteral("dependencies"));
    // The object has to be there even when there are no dependencies; an empty one passes.
    if (!dependencies.isObject() || dependencies.toObject().size() > 10000)
        return refused(ChangeFileReading::Status::Damaged, QStringLiteral("no dependencies"));
    const QJsonObject dependencyObject = dependencies.toObject();
    for (auto it = dependencyObject.begin(); it != dependencyObject.end(); ++it) {
        // Anything but a whole number becomes -1 and fails the range check below. Zero is allowed,
        // and a file may not name its own device as a dependency.
        const qint64 value = it.value().isDouble() ? it.value().toInteger(-1) : -1;
        if (!SyncNames::isDeviceId(it.key()) || value < 0 || value > SyncNames::maxSequence ||
            it.key() == header.device)
            return refused(ChangeFileReading::Status::Damaged, QStringLiteral("a dependency is malformed"));
        header.dependencies.insert(it.key(), value);
    }
    // "covers" is optional, but once present it demands a baseline and a "clocks" object beside
    // it. Without it, stray "clocks" are not looked at.
    if (json.contains(QStringLiteral("covers"))) {
        const QJsonValue covers = json.value(QStringLiteral("covers"));
        const QJsonValue clocks = json.value(QStringLiteral("clocks"));
        if (header.kind != ChangeFileHeader::Kind::Baseline || !covers.isObject() || !clocks.isObject() ||
            covers.toObject().size() > 10000 || clocks.toObject().size() > 10000)
            return refused(ChangeFileReading::Status::Damaged, QStringLiteral("what it covers is malformed"));
        const QJsonObject coverObject = covers.toObject();
        for (auto it = coverObject.begin(); it != coverObject.end(); ++it) {
            const qint64 value = it.value().isDouble() ? it.value().toInteger(-1) : -1;
            if (!SyncNames::isDeviceId(it.key()) || value < 0 || value > SyncNames::maxSequence)
                return refused(ChangeFileReading::Status::Damaged,
                               QStringLiteral("what it covers is malformed"));
            header.covers.insert(it.key(), value);
        }
        const QJsonObject clockObject = clocks.toObject();
        for (auto it = clockObject.begin(); it != clockObject.end(); ++it) {
            // Runs after the covers are filled, because a clock is accepted only for a covered
            // device. The reverse is not required: a covered device may have no clock.
            const auto time = HlcTime::fromString(it.value().toString());
            if (!SyncNames::isDeviceId(it.key()) || !time || !time->isAcceptableFromAnotherComputer() ||
                !header.covers.contains(it.key()))
                return refused(ChangeFileReading::Status::Damaged,
                               QStringLiteral("what it covers is malformed"));
            header.clocks.insert(it.key(), *time);
        }
        // It holds its own slot, and everything it depends on.
        if (header.covers.value(header.device, -1) != header.sequence)
            return refused(ChangeFileReading::Status::Damaged, QStringLiteral("what it covers is malformed"));
        // If a dependency says 5 for a device, a cover of 5 or 9 passes and 4 is refused. A device
        // that is not covered gives -1, which is below any dependency accepted above.
        for (auto it = header.dependencies.begin(); it != header.dependencies.end(); ++it)
            if (header.covers.value(it.key(), -1) < it.value())
                return refused(ChangeFileReading::Status::Damaged,
                               QStringLiteral("what it covers is malformed"));
    }
    const QJsonValue units = json.value(QStringLiteral("units"));
    // An absent mark reads as false. A changes file must not have the key at all, not even with
    // the value false.
    if (!units.isUndefined() && (header.kind != ChangeFileHeader::Kind::Baseline || !units.isBool()))
        return refused(ChangeFileReading::Status::Damaged, QStringLiteral("an unexpected unit mark"));
    header.units = units.toBool();
    const QJsonValue bodySize = json.value(QStringLiteral("bodySize"));
    header.bodySize = bodySize.isDouble() ? bodySize.toInteger(-1) : -1;
    header.bodySha256 = json.value(QStringLiteral("bodySha256")).toString().toLatin1();
    const qint64 maxBody = expected.kind == ChangeFileHeader::Kind::Baseline ? ChangeFile::maxBaselineFileSize
                                                                             : ChangeFile::maxChangesFileSize;
    // Bounds the size before anything reserves memory for the body. Of the checksum only the
    // length is checked here, 64 hex digits for SHA-256; read and check compare it with the body.
    if (header.bodySize < 0 || header.bodySize > maxBody || header.bodySha256.size() != 64)
        return refused(ChangeFileReading::Status::Damaged,
                       QStringLiteral("the body's size or checksum is missing"));
    reading.status = ChangeFileReading::Status::Ready;
    return reading;
}

// The body is filled only when asked for, and it is whole only while the reading's status is
// Ready.
struct HeaderAndBody {
    ChangeFileReading reading;
    QByteArray body;
};

// Shared by readHeader, read and check. Incomplete is for a file that cannot be opened or is
// shorter than it should be, which more data may cure; Damaged is for content that contradicts the
// expectation or itself. The checksum is left to the callers.
HeaderAndBody readFile(const QString& path, const ChangeFileExpectation& expected, bool wantBody) {
    HeaderAndBody result;
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.isSymLink())) {
        // Only plain files: a pipe would block the reader, a link could point anywhere.
        result.reading =
            refused(ChangeFileReading::Status::Damaged, QStringLiteral("it is not a plain file"));
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.reading =
            refused(ChangeFileReading::Status::Incomplete, QStringLiteral("it cannot be opened"));
        return result;
    }
    // The limit depends on the expected kind, since the header has not been read yet.
    const qint64 maxTotal = ChangeFile::maxHeaderSize + (expected.kind == ChangeFileHeader::Kind::Baseline
                                                             ? ChangeFile::maxBaselineFileSize
                                                             : ChangeFile::maxChangesFileSize);
    if (file.size() > maxTotal) {
        result.reading = refused(ChangeFileReading::Status::Damaged, QStringLiteral("it is too large"));
        return result;
    }
    // One read takes in the header and usually the beginning of the body. With no newline in it, a
    // short result means the file ended early, while a full one means that the header exceeds its
    // limit.
    const QByteArray start = file.read(ChangeFile::maxHeaderSize);
    const qsizetype newline = start.indexOf('\n');
    if (newline < 0) {
        result.reading =
            start.size() < ChangeFile::maxHeaderSize
                ? refused(ChangeFileReading::Status::Incomplete, QStringLiteral("its header is incomplete"))
                : refused(ChangeFileReading::Status::Damaged, QStringLiteral("its header is too long"));
        return result;
    }
    result.reading = parseHeader(start.left(newline), expected);
    if (result.reading.status != ChangeFileReading::Status::Ready)
        return result;
    // With the newline at offset 299 the body starts at 300, so a file of 1300 bytes holds a body
    // of 1000. Comparing sizes finds a partly arrived file without reading its body.
    const qint64 bodyOnDisk = file.size() - (newline + 1);
    const qint64 declared = result.reading.header.bodySize;
    if (bodyOnDisk < declared) {
        result.reading.status = ChangeFileReading::Status::Incomplete;
        result.reading.problem = QStringLiteral("it is still incomplete");
        return result;
    }
    if (bodyOnDisk > declared) {
        result.reading.status = ChangeFileReading::Status::Damaged;
        result.reading.problem = QStringLiteral("it is longer than its header says");
        return result;
    }
    if (wantBody) {
        // The first read has already moved past these bytes, so they have to be kept; the loop
        // goes on from where that read stopped. The size check above ensures they are no more than
        // the declared body.
        result.body = start.mid(newline + 1);
        result.body.reserve(declared);
        while (result.body.size() < declared) {
            const QByteArray more = file.read(declared - result.body.size());
            if (more.isEmpty())
                break;
            result.body += more;
        }
        // The file can shrink between the size check and the reads, so the length is checked
        // again.
        if (result.body.size() != declared) {
            result.reading.status = ChangeFileReading::Status::Incomplete;
            result.reading.problem = QStringLiteral("it is still incomplete");
        }
    }
    return result;
}

// One record of a body; the description of its fault, or nothing. `continuesUnit`: a baseline's record
// that belongs with the one before it (a transaction's splits with the transaction).
std::optional<QString> decodeRecord(const QJsonObject& record, const ChangeFileExpectation& expected,
                                    SyncChange& change, bool* continuesUnit) {
    // The change is filled while the record is checked, so after a fault it may be half filled and
    // must be dropped. The kind of file decides which keys are permitted.
    const bool baseline = expected.kind == ChangeFileHeader::Kind::Baseline;
    change.entity = record.value(QStringLiteral("e")).toString();
    change.cloudId = record.value(QStringLiteral("id")).toString();
    const auto operation = SyncChange::operationFromName(record.value(QStringLiteral("op")).toString());
    if (!operation)
        return QStringLiteral("unknown operation");
    change.operation = *operation;
    if (!SyncNames::isCloudId(change.cloudId))
        return QStringLiteral("no global identifier");
    // When "c" is present it wins and "s" is not read.
    if (record.contains(QStringLiteral("c"))) {
        const auto time = HlcTime::fromString(record.value(QStringLiteral("c")).toString());
        if (!time)
            return QStringLiteral("bad clock");
        change.stamp = {*time, expected.device};
    } else {
        // Only a baseline carries values another device wrote, with that device's stamp.
        const auto stamp = SyncStamp::fromKey(record.value(QStringLiteral("s")).toString());
        if (!baseline || !stamp)
            return QStringLiteral("bad stamp");
        change.stamp = *stamp;
    }
    // Only a baseline may carry the minimum clock.
    if (!baseline && change.stamp.time.isMinimum())
        return QStringLiteral("a change file carries no minimum clock");
    if (!change.stamp.time.isAcceptableFromAnotherComputer())
        return QStringLiteral("a clock beyond any real one");
    // Values are checked together with their entity. A delete has none to check, so its entity is
    // looked up on its own.
    if (change.operation != SyncChange::Operation::Delete) {
        const QJsonValue values = record.value(QStringLiteral("v"));
        if (!values.isObject())
            return QStringLiteral("no values");
        change.values = values.toObject();
        if (auto problem = expected.schema->checkValues(change.entity, change.values))
            return problem;
    } else if (!expected.schema->entity(change.entity)) {
        return QStringLiteral("unknown entity");
    }
    if (record.contains(QStringLiteral("vs"))) {
        const QJsonValue stamps = record.value(QStringLiteral("vs"));
        if (!baseline || !stamps.isObject())
            return QStringLiteral("unexpected value stamps");
        const QJsonObject stampObject = stamps.toObject();
        for (auto it = stampObject.begin(); it != stampObject.end(); ++it) {
            const auto stamp = SyncStamp::fromKey(it.value().toString());
            // A value stamp has to belong to a value in the same record. A delete therefore cannot
            // have any: its values are empty, and the first stamp is refused.
            if (!stamp || !change.values.contains(it.key()) || !stamp->time.isAcceptableFromAnotherComputer())
                return QStringLiteral("bad value stamp");
            change.valueStamps.insert(it.key(), *stamp);
        }
    }
    // Unlike "vs" and "lv", a life stamp is allowed in both kinds of file, but only on an update.
    if (record.contains(QStringLiteral("l"))) {
        const auto life = SyncStamp::fromKey(record.value(QStringLiteral("l")).toString());
        if (change.operation != SyncChange::Operation::Update || !life ||
            !life->time.isAcceptableFromAnotherComputer())
            return QStringLiteral("bad life stamp");
        change.life = *life;
    }
    if (record.contains(QStringLiteral("lv"))) {
        const QJsonValue lives = record.value(QStringLiteral("lv"));
        if (!baseline || change.operation != SyncChange::Operation::Insert || !lives.isObject())
            return QStringLiteral("unexpected lives");
        const QJsonObject livesObject = lives.toObject();
        for (auto it = livesObject.begin(); it != livesObject.end(); ++it) {
            // An entry that is not an object turns into an empty one here and is refused by the
            // isObject test below.
            const QJsonObject entry = it.value().toObject();
            const auto life = SyncStamp::fromKey(entry.value(QStringLiteral("l")).toString());
            if (!it.value().isObject() || !change.values.contains(it.key()) || !life ||
                !life->time.isAcceptableFromAnotherComputer())
                return QStringLiteral("bad life of a value");
            change.valueLives.insert(it.key(), *life);
            // With neither key the entry is a life alone. With either of them, both must be there.
            if (!entry.contains(QStringLiteral("s")) && !entry.contains(QStringLiteral("v")))
                continue;
            const auto stamp = SyncStamp::fromKey(entry.value(QStringLiteral("s")).toString());
            const QJsonValue value = entry.value(QStringLiteral("v"));
            // A null value passes this test, because only a missing key is undefined; whether null
            // suits the field is left to the schema.
            if (!stamp || !stamp->time.isAcceptableFromAnotherComputer() || value.isUndefined())
                return QStringLiteral("bad value of a life");
            // Wrapped as an object of one field, so that this value meets the same schema rules as
            // those in "v".
            if (auto problem = expected.schema->checkValues(change.entity, QJsonObject{{it.key(), value}}))
                return problem;
            change.ownLifeValues.insert(it.key(), {value, *stamp});
        }
    }
    // The answer goes to the caller and not into the change, which has no part in grouping. A
    // caller that does not group passes null.
    const QJsonValue unit = record.value(QStringLiteral("u"));
    if (!unit.isUndefined() && (!baseline || !unit.isBool()))
        return QStringLiteral("unexpected unit mark");
    if (continuesUnit)
        *continuesUnit = unit.toBool();
    return std::nullopt;
}

// The in-memory way, used by read: the whole array is parsed at once and unit marks are checked
// but not passed on. The first fault empties the list, so a caller never gets part of a file.
// Positions in messages count from 0.
bool decodeChanges(const QByteArray& body, const ChangeFileExpectation& expected,
                   ChangeFileReading& reading) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        reading.problem = QStringLiteral("its body is not readable");
        return false;
    }
    const QJsonArray records = document.array();
    reading.changes.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        SyncChange change;
        std::optional<QString> fault = records[i].isObject()
                                           ? decodeRecord(records[i].toObject(), expected, change, nullptr)
                                           : std::optional(QStringLiteral("not a record"));
        if (fault) {
            reading.problem = QStringLiteral("change %1: %2").arg(i).arg(*fault);
            reading.changes.clear();
            return false;
        }
        reading.changes.append(std::move(change));
    }
    return true;
}

// The elements of a body's top-level array, one at a time, without reading the whole body: the
// scanner follows strings and nesting only far enough to find where each element ends.
class ElementScanner {
public:
    // Bounds the memory for one record, so that a body with an unclosed brace is not gathered up
    // whole.
    static constexpr qsizetype maxElementSize = 16 * 1024 * 1024;
    explicit ElementScanner(QIODevice& device) : device_(device) {}

    enum class Next { Element, End, Fault };
    // Hands out the raw text of the next record, which the caller still has to parse. The first
    // call also takes the opening bracket, the later ones the comma between records. Stop after
    // End or Fault; the scanner does not start over.
    Next next(QByteArray* element) {
        element->clear();
        if (!started_) {
            if (!skipSpace() || current() != '[')
                return Next::Fault;
            ++position_;
            started_ = true;
            if (!skipSpace())
                return Next::Fault;
            if (current() == ']') {
                ++position_;
                return finish();
            }
        } else {
            if (!skipSpace())
                return Next::Fault;
            if (current() == ']') {
                ++position_;
                return finish();
            }
            if (current() != ',')
                return Next::Fault;
            // A record must follow the comma: in `[{},]` the closing bracket comes instead and
            // fails the brace test below.
            ++position_;
            if (!skipSpace())
                return Next::Fault;
        }
        // One record: an object, followed through its strings and nesting to its closing brace.
        if (current() != '{')
            return Next::Fault;
        // For `{"a":[1,"}"]}` the depth goes 1 at the brace, 2 at the bracket, stays 2 over the
        // brace inside the string, then 1, then 0, which ends the record. Both kinds of bracket
        // share one counter, so `{]` also ends as an element here, and the JSON parser in
        // decodeEach refuses it.
        int depth = 0;
        bool inString = false;
        bool escaped = false;
        for (;;) {
            if (!fill())
                return Next::Fault;
            const char c = current();
            element->append(c);
            ++position_;
            if (element->size() > maxElementSize)
                return Next::Fault;
            if (inString) {
                // A backslash shields exactly one character: in `"\""` the middle quote does not
                // end the string, and in `"\\"` the second backslash does not shield the quote
                // after it.
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return Next::Element;
            }
        }
    }

private:
    // Makes sure that current() has a byte to give; calling current() without a true answer from
    // here or from skipSpace reads outside the buffer. The next 1 MiB replaces the old one, which
    // is why next() copies characters into the element as it goes. End of data and a failed read
    // both answer false.
    bool fill() {
        if (position_ < buffer_.size())
            return true;
        buffer_ = device_.read(1 << 20);
        position_ = 0;
        return !buffer_.isEmpty();
    }
    char current() const { return buffer_[position_]; }
    bool skipSpace() {
        while (fill()) {
            const char c = current();
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                return true;
            ++position_;
        }
        return false;
    }
    Next finish() {
        // Nothing but white space after the array.
        return skipSpace() ? Next::Fault : Next::End;
    }

    // Borrowed: the device has to outlive the scanner and must not be read by others meanwhile,
    // since the position lies inside a buffer read ahead.
    QIODevice& device_;
    QByteArray buffer_;
    qsizetype position_ = 0;
    bool started_ = false;
};

// Compact JSON holds no raw newline, because one inside a string is escaped, so the newline added
// at the end is the first in the file and marks where the body starts. The size and checksum must
// be set before this is called. parseHeader does not read "count"; readers count the records
// themselves.
QByteArray headerLine(const ChangeFileHeader& header, qint64 count) {
    QJsonObject json;
    json[QStringLiteral("format")] = formatName;
    json[QStringLiteral("version")] = header.version;
    json[QStringLiteral("kind")] = kindName(header.kind);
    json[QStringLiteral("storeId")] = header.storeId;
    json[QStringLiteral("schemaVersion")] = header.schemaVersion;
    json[QStringLiteral("incarnation")] = header.incarnation;
    json[QStringLiteral("device")] = header.device;
    json[QStringLiteral("sequence")] = qint64(header.sequence);
    QJsonObject dependencies;
    for (auto it = header.dependencies.begin(); it != header.dependencies.end(); ++it)
        dependencies[it.key()] = qint64(it.value());
    json[QStringLiteral("dependencies")] = dependencies;
    // Both objects are written together, even when empty, because parseHeader refuses covers
    // without clocks.
    if (header.isCompaction()) {
        QJsonObject covers;
        for (auto it = header.covers.begin(); it != header.covers.end(); ++it)
            covers[it.key()] = qint64(it.value());
        json[QStringLiteral("covers")] = covers;
        QJsonObject clocks;
        for (auto it = header.clocks.begin(); it != header.clocks.end(); ++it)
            clocks[it.key()] = it.value().toString();
        json[QStringLiteral("clocks")] = clocks;
    }
    // Written only when set, as the mere presence of the key is refused in a changes file.
    if (header.units)
        json[QStringLiteral("units")] = true;
    json[QStringLiteral("bodySize")] = qint64(header.bodySize);
    json[QStringLiteral("bodySha256")] = QString::fromLatin1(header.bodySha256);
    json[QStringLiteral("count")] = count;
    return QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n';
}
} // namespace

// The header is needed for its device alone, which decides how each stamp is written; size and
// checksum need not be set yet.
QByteArray ChangeFile::encodeBody(const ChangeFileHeader& header, const QList<SyncChange>& changes) {
    QJsonArray records;
    for (const auto& change : changes)
        records.append(encodeChange(change, header.device));
    return QJsonDocument(records).toJson(QJsonDocument::Compact);
}

// Takes its own copy of the header, because size and checksum are known only once the body is
// encoded and whatever the caller put there is replaced. An existing file at the path is an error.
std::optional<Error> ChangeFile::write(const QString& path, ChangeFileHeader header,
                                       const QList<SyncChange>& changes) {
    const QByteArray body = encodeBody(header, changes);
    header.bodySize = body.size();
    header.bodySha256 = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    return AtomicFileWriter::write(path, headerLine(header, changes.size()) + body,
                                   AtomicFileWriter::Existing::Refuse);
}

// Reads no more than the first block, so Ready here says that the header fits and the length is
// right, not that the body matches its checksum.
ChangeFileReading ChangeFile::readHeader(const QString& path, const ChangeFileExpectation& expected) {
    return readFile(path, expected, false).reading;
}

ChangeFileReading ChangeFile::read(const QString& path, const ChangeFileExpectation& expected) {
    HeaderAndBody file = readFile(path, expected, true);
    ChangeFileReading& reading = file.reading;
    if (reading.status != ChangeFileReading::Status::Ready)
        return reading;
    // toHex gives lower-case digits, so a header with upper-case ones would not match. The
    // comparison comes before decoding, so a body altered on the way is reported as such and not
    // as a strange record.
    if (QCryptographicHash::hash(file.body, QCryptographicHash::Sha256).toHex() !=
        reading.header.bodySha256) {
        reading.status = ChangeFileReading::Status::Damaged;
        reading.problem = QStringLiteral("its checksum does not match");
        return reading;
    }
    if (!decodeChanges(file.body, expected, reading))
        reading.status = ChangeFileReading::Status::Damaged;
    // After a decoding fault the list has been cleared, so the count is 0.
    reading.count = reading.changes.size();
    return reading;
}

namespace {
// Decodes every record of a body already checked against its checksum; the first fault, or nothing.
std::optional<QString> decodeEach(QIODevice& body, const ChangeFileExpectation& expected,
                                  const std::function<bool(SyncChange&, bool)>& visit,
                                  qint64* count = nullptr) {
    // Holds one record at a time, so memory depends on the largest record and not on the body.
    // Records before a fault have already been visited by then; check therefore runs once without
    // a visitor, before anything acts on the records.
    ElementScanner scanner(body);
    QByteArray element;
    for (qint64 index = 0;; ++index) {
        const ElementScanner::Next next = scanner.next(&element);
        if (next == ElementScanner::Next::End) {
            // The index at the end equals the number of records: after records 0, 1 and 2 it is 3.
            // The count is set only here, so a fault or an early stop leaves it alone.
            if (count)
                *count = index;
            return std::nullopt;
        }
        QJsonParseError parseError;
        const QJsonDocument document = next == ElementScanner::Next::Element
                                           ? QJsonDocument::fromJson(element, &parseError)
                                           : QJsonDocument();
        if (next == ElementScanner::Next::Fault || parseError.error != QJsonParseError::NoError)
            return QStringLiteral("its body is not readable");
        SyncChange change;
        bool continuesUnit = false;
        std::optional<QString> fault = document.isObject()
                                           ? decodeRecord(document.object(), expected, change, &continuesUnit)
                                           : std::optional(QStringLiteral("not a record"));
        if (fault)
            return QStringLiteral("change %1: %2").arg(index).arg(*fault);
        // A visitor that answers false ends the walk without a fault, so the result is the same as
        // after a full walk.
        if (visit && !visit(change, continuesUnit))
            return std::nullopt;
    }
}
} // namespace

// Copies the body to the scratch file while hashing it, then decodes every record from that copy.
// What is checked is thus what forEachChecked later walks, whatever happens to the original
// meanwhile. On success the scratch file stays, and removing it is up to the caller.
ChangeFileReading ChangeFile::check(const QString& path, const ChangeFileExpectation& expected,
                                    const QString& scratchPath) {
    HeaderAndBody start = readFile(path, expected, false);
    ChangeFileReading& reading = start.reading;
    if (reading.status != ChangeFileReading::Status::Ready)
        return reading;
    const auto refuse = [&](ChangeFileReading::Status status, const QString& problem) {
        reading.status = status;
        reading.problem = problem;
        QFile::remove(scratchPath);
        return reading;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(ChangeFileReading::Status::Incomplete, QStringLiteral("it cannot be opened"));
    // Moves past the header, so that the next read starts at the body. The extra byte leaves room
    // for a header of the greatest length.
    const QByteArray line = file.readLine(ChangeFile::maxHeaderSize + 1);
    // NewOnly refuses an existing name, so a leftover from an earlier run has to go first.
    QFile::remove(scratchPath);
    QFile copy(scratchPath);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, AtomicFileWriter::privateFilePermissions))
        return refuse(ChangeFileReading::Status::Incomplete, QStringLiteral("it cannot be copied"));
    QCryptographicHash sha(QCryptographicHash::Sha256);
    qint64 copied = 0;
    while (copied < reading.header.bodySize) {
        // A body of 2.5 MiB is read as 1, 1 and 0.5 MiB; reading never goes past the declared
        // size, so bytes beyond it are left for the atEnd test.
        const QByteArray piece = file.read(std::min<qint64>(1 << 20, reading.header.bodySize - copied));
        if (piece.isEmpty())
            break;
        sha.addData(piece);
        if (copy.write(piece) != piece.size())
            return refuse(ChangeFileReading::Status::Incomplete, QStringLiteral("it cannot be copied"));
        copied += piece.size();
    }
    // Closing writes out what is still buffered, before the copy is opened again for reading.
    copy.close();
    // readFile has compared the sizes already, but through an earlier opening; the file may have
    // been changed or cut since then.
    if (line.isEmpty() || copied != reading.header.bodySize || !file.atEnd())
        return refuse(ChangeFileReading::Status::Incomplete, QStringLiteral("it is still incomplete"));
    if (sha.result().toHex() != reading.header.bodySha256)
        return refuse(ChangeFileReading::Status::Damaged, QStringLiteral("its checksum does not match"));
    if (!copy.open(QIODevice::ReadOnly))
        return refuse(ChangeFileReading::Status::Incomplete, QStringLiteral("it cannot be copied"));
    // The empty visitor makes this a pure check, which also fills in the count.
    if (std::optional<QString> fault = decodeEach(copy, expected, {}, &reading.count))
        return refuse(ChangeFileReading::Status::Damaged, *fault);
    return reading;
}

// Needs the scratch file of a successful check and the same expectation, whose device completes
// the short stamps. The checksum is not computed again. True also comes back when the visitor
// stopped early, so a visitor that fails has to record that itself.
bool ChangeFile::forEachChecked(const QString& scratchPath, const ChangeFileExpectation& expected,
                                const std::function<bool(SyncChange&, bool)>& visit) {
    QFile copy(scratchPath);
    return copy.open(QIODevice::ReadOnly) && !decodeEach(copy, expected, visit);
}

// The body goes to a hidden scratch file of its own, since the header in front of it needs the
// size and checksum, which are known only at the end. A failure here is kept and reported by
// append and finish.
ChangeFileWriter::ChangeFileWriter(QString path, ChangeFileHeader header, const QString& scratchFolder)
    : path_(std::move(path)), header_(std::move(header)),
      body_(scratchFolder + QStringLiteral("/.body.") + SyncNames::newUuid() + QStringLiteral(".tmp")) {
    failed_ =
        !body_.open(QIODevice::WriteOnly | QIODevice::NewOnly, AtomicFileWriter::privateFilePermissions) ||
        body_.write("[", 1) != 1;
    // The opening bracket counts towards size and checksum, as both cover the whole array.
    size_ = 1;
    sha_.addData(QByteArrayView("[", 1));
}

// Removes the scratch file whether or not finish was called. A writer dropped halfway leaves
// nothing at its path, because only finish writes there.
ChangeFileWriter::~ChangeFileWriter() {
    if (body_.isOpen())
        body_.close();
    body_.remove();
}

// Records are stored in the order of the calls, so one that continues a unit has to come directly
// after the record it belongs to. Once a call has failed, the later ones fail too without writing.
bool ChangeFileWriter::append(const SyncChange& change, bool continuesUnit) {
    if (failed_)
        return false;
    QJsonObject record = encodeChange(change, header_.device);
    if (continuesUnit)
        record[QStringLiteral("u")] = true;
    QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // Every record but the first brings its separator along. Two records of 40 bytes make the size
    // 1 + 40 + 42 = 83, and the closing bracket makes it 84. The line break is white space to both
    // readers.
    if (count_ > 0)
        bytes.prepend(",\n", 2);
    // The checksum, file and size must all take in the same bytes, separator included, or readers
    // will refuse the finished file.
    sha_.addData(bytes);
    failed_ = body_.write(bytes) != bytes.size();
    size_ += bytes.size();
    ++count_;
    return !failed_;
}

std::optional<Error> ChangeFileWriter::finish() {
    const auto failure = [&] {
        return syncError(SyncErrorCode::FileFailure,
                         QStringLiteral("Could not write %1: its scratch file %2 failed (%3)")
                             .arg(path_, body_.fileName(), body_.errorString()));
    };
    // Flushed here so that a full disk shows up before the header is made.
    if (failed_ || body_.write("]", 1) != 1 || !body_.flush())
        return failure();
    sha_.addData(QByteArrayView("]", 1));
    // size_ does not yet include the closing bracket just written.
    header_.bodySize = size_ + 1;
    header_.bodySha256 = sha_.result().toHex();
    body_.close();
    if (!body_.open(QIODevice::ReadOnly))
        return failure();
    const QByteArray line = headerLine(header_, count_);
    // The producer runs inside this call, so its references to the header line and the scratch
    // file stay valid. Header and body pass through one temporary file and appear at the path
    // together.
    return AtomicFileWriter::write(
        path_,
        [&](const AtomicFileWriter::PieceWriter& piece) {
            if (!piece(line.constData(), line.size()))
                return false;
            for (;;) {
                const QByteArray bytes = body_.read(1 << 20);
                // An empty read means either the end or an error, and atEnd tells them apart.
                // Answering false makes the atomic writer drop its temporary file, so a body cut
                // short never gets the final name.
                if (bytes.isEmpty())
                    return body_.atEnd();
                if (!piece(bytes.constData(), bytes.size()))
                    return false;
            }
        },
        AtomicFileWriter::Existing::Refuse);
}
