// The change-file format and the names of the shared folder: whatever a file-sync tool or a hostile
// peer leaves there, the reader answers Ready, Incomplete, Damaged or NewerVersion and never more.

#include "SyncTestStore.h"
#include "platform/foundation/Clock.h"
#include "platform/sync/ChangeFile.h"
#include "platform/sync/HybridLogicalClock.h"
#include "platform/sync/SyncNames.h"
#include "support/SeamGuard.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace synctest;
using Status = ChangeFileReading::Status;
// QTest carries table cells as QVariant, so the status needs a metatype before addColumn<Status>
// and QFETCH can use it. The macro has to stand at global scope, outside the anonymous namespace
// below.
Q_DECLARE_METATYPE(ChangeFileReading::Status)

namespace {
// The identifier of the writing device in the crafted headers. It holds no letters, so changing
// its case leaves it the same; baselineNames therefore uses the other identifier to test lower
// case.
const QString device = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString other = QStringLiteral("AAAAAAAA-2222-3333-4444-555555555555");
const QString incarnation = QStringLiteral("99999999-2222-3333-4444-555555555555");

// What the reader holds a file against. These values agree field by field with validHeader(), so a
// row that alters one header field contradicts exactly one expectation. Keep the two in step, or
// rows fail for the wrong reason.
ChangeFileExpectation expectation(int64_t sequence = 7) {
    return {"MainStore", incarnation, 2, device, sequence, ChangeFileHeader::Kind::Changes, &testSchema()};
}

// A header without bodySize and bodySha256, which craft() adds. The dependency on sequence 3 of
// the other device is also the lower bound that the rows in compactionHeaders_data play against.
QJsonObject validHeader() {
    return {{"format", "DucatelSyncChanges"},
            {"version", 1},
            {"kind", "changes"},
            {"storeId", "MainStore"},
            {"schemaVersion", 2},
            {"incarnation", incarnation},
            {"device", device},
            {"sequence", 7},
            {"dependencies", QJsonObject{{other, 3}}}};
}

// One insert that gives all four attributes and one delete that gives none. The insert must stay
// first, since withFirstRecord() edits that record and the rows rely on its operation.
QJsonArray validBody() {
    return {QJsonObject{{"e", "Transaction"},
                        {"id", "T1"},
                        {"op", "insert"},
                        {"c", "1700000000000:3"},
                        {"v", QJsonObject{{"amount", "-12.5"},
                                          {"payee", "Baker"},
                                          {"date", "2026-02-28"},
                                          {"category", QJsonValue::Null}}}},
            QJsonObject{{"e", "Split"}, {"id", "S1"}, {"op", "delete"}, {"c", "1700000000001:0"}}};
}

// A file with a header and a body; the size and checksum fit the body unless the header says otherwise.
QByteArray craft(QJsonObject header, const QByteArray& body) {
    // Filled in only when absent, so a row can declare a false size: "huge declared body" keeps
    // its 2^40 while the body has two bytes.
    if (!header.contains("bodySize"))
        header["bodySize"] = qint64(body.size());
    // The checksum covers the body alone. A row can therefore change any header field and still
    // pass the checksum, which leaves that field as the cause of the result.
    if (!header.contains("bodySha256"))
        header["bodySha256"] =
            QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    // Compact JSON holds no raw line break, because one inside a string is written as an escape.
    // The first newline therefore ends the header, and everything after it is body.
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' + body;
}

QByteArray bodyBytes(const QJsonArray& body) {
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Gives the valid body with one edit to its insert. The JSON containers hand out copies, so the
// changed record has to be stored back or the edit would be lost.
QJsonArray withFirstRecord(const std::function<void(QJsonObject&)>& change) {
    QJsonArray body = validBody();
    QJsonObject first = body[0].toObject();
    change(first);
    body[0] = first;
    return body;
}

// Sets one attribute in the insert's "v" object and leaves the other three valid, so the row tests
// that attribute alone. A key not yet present is added, which is how "unknown attribute" gets its
// extra one.
QJsonArray withValue(const QString& key, const QJsonValue& value) {
    return withFirstRecord([&](QJsonObject& record) {
        QJsonObject values = record["v"].toObject();
        values[key] = value;
        record["v"] = values;
    });
}

// Writes the bytes at the path and reads them back as a change file.
ChangeFileReading readWritten(const QString& path, const QByteArray& bytes,
                              const ChangeFileExpectation& expected) {
    QFile file(path);
    // QVERIFY expands to a bare return and cannot be used in a function that returns a value, so a
    // failed write ends the whole run instead. Without this check a short write could pass for a
    // deliberately cut file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("the file could not be written");
    // Closing flushes the buffered bytes; the reader opens the path by itself and could otherwise
    // find a shorter file.
    file.close();
    return ChangeFile::read(path, expected);
}

// Replaces a field or adds a missing one. Adding matters for bodySize, which validHeader() leaves
// out and craft() then keeps.
QJsonObject headerWith(const QString& key, const QJsonValue& value) {
    QJsonObject header = validHeader();
    header[key] = value;
    return header;
}
} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. The tests that touch files make their own temporary folder, so no file passes from one row
// to the next.
class tst_ChangeFile : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    // QtTest calls init and cleanup around every test function and every row, and cleanup also
    // after a failed check. Each therefore gets a fresh guard, destroyed before the next one
    // starts.
    void init() { seams_.emplace(); }
    void cleanup() { seams_.reset(); }

    void writtenFileReadsBackLosslessly() {
        QTemporaryDir dir;
        // The kind is left at its default, which has to be Changes for the read below to match
        // expectation().
        ChangeFileHeader header;
        header.storeId = "MainStore";
        header.schemaVersion = 2;
        header.incarnation = incarnation;
        header.device = device;
        header.sequence = 7;
        header.dependencies = {{other, 3}};
        QList<SyncChange> changes;
        // Values that a careless encoding would alter: a decimal far too fine for fixed rounding,
        // an accented letter, quotes and a line break inside the text, and a counter at the 16-bit
        // maximum.
        changes.append({"Transaction",
                        "T1",
                        SyncChange::Operation::Insert,
                        QJsonObject{{"amount", "-0.0000000000000000000000000000001"},
                                    {"payee", QString::fromUtf8("Caf\u00e9 \"\n\"")},
                                    {"date", "2026-02-28"},
                                    {"category", "C1"}},
                        {{1700000000000, 65535}, device},
                        {}});
        // The last member is the life: a stamp from the other device, older than the change's own.
        // The nested object checks that structured values survive as well as plain text.
        changes.append({"Global",
                        "Global",
                        SyncChange::Operation::Update,
                        QJsonObject{{"settings", QJsonObject{{"nested", QJsonArray{1, "two", true}}}}},
                        {{1700000000001, 0}, device},
                        {},
                        SyncStamp{{1600000000000, 2}, other}});
        changes.append({"Split", "S1", SyncChange::Operation::Delete, {}, {{1700000000002, 1}, device}, {}});
        const QString path = dir.filePath("000000000007.chg");
        // The result counts as true when there is an error, so the negated check means success,
        // and the plain check after it means that the second write was refused.
        QVERIFY(!ChangeFile::write(path, header, changes));
        // Immutable: a second write of the same name is refused and the first stays.
        QVERIFY(ChangeFile::write(path, header, {}));

        const ChangeFileReading reading = ChangeFile::read(path, expectation());
        QCOMPARE(reading.status, Status::Ready);
        QCOMPARE(reading.header.dependencies.value(other), 3);
        // Must come before the loop: a failed QCOMPARE leaves the function, so the indexing below
        // cannot run past the end of a shorter list.
        QCOMPARE(reading.changes.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(reading.changes[i].values, changes[i].values);
            QCOMPARE(reading.changes[i].stamp, changes[i].stamp);
            QCOMPARE(reading.changes[i].operation, changes[i].operation);
            QCOMPARE(reading.changes[i].life, changes[i].life);
        }
        // Nothing but the file itself is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"000000000007.chg"});
    }

    // Each unusable row departs from a valid file in one respect. Incomplete is expected where
    // bytes are missing, Damaged where more bytes could not help, and NewerVersion where the
    // format or schema number is above the known one.
    void unusableFilesAreRecognised_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Status>("expected");
        const QByteArray good = craft(validHeader(), bodyBytes(validBody()));
        QTest::newRow("valid") << good << Status::Ready;
        QTest::newRow("empty") << QByteArray() << Status::Incomplete;
        // Forty bytes end before the header's newline. A short file without that newline counts as
        // unfinished, while "header without end" below has passed the permitted length and counts
        // as Damaged.
        QTest::newRow("cut inside the header") << good.left(40) << Status::Incomplete;
        QTest::newRow("cut inside the body") << good.left(good.size() - 10) << Status::Incomplete;
        QTest::newRow("longer than declared") << good + "xx" << Status::Damaged;
        QByteArray flipped = good;
        // The conditional guarantees a different byte whatever stood there. The length stays the
        // same, so the size check passes and the checksum has to catch the change.
        flipped[flipped.size() - 5] = flipped[flipped.size() - 5] == 'a' ? 'b' : 'a';
        QTest::newRow("checksum does not match") << flipped << Status::Damaged;
        QTest::newRow("header without end")
            << QByteArray(ChangeFile::maxHeaderSize + 10, 'x') << Status::Damaged;
        QTest::newRow("header not JSON") << QByteArray("{nope\n[]") << Status::Damaged;
        QTest::newRow("other format") << craft(headerWith("format", "Other"), "[]") << Status::Damaged;
        QTest::newRow("newer format version")
            << craft(headerWith("version", 2), "[]") << Status::NewerVersion;
        // The expectation has schema version 2, so 3 is the nearest version the reader cannot
        // know.
        QTest::newRow("newer schema") << craft(headerWith("schemaVersion", 3), "[]") << Status::NewerVersion;
        QTest::newRow("other store") << craft(headerWith("storeId", "Other"), "[]") << Status::Damaged;
        // The value is a well-formed identifier, so the row fails for naming a different
        // incarnation and not for its form.
        QTest::newRow("earlier incarnation")
            << craft(headerWith("incarnation", other), "[]") << Status::Damaged;
        QTest::newRow("sequence not its name's") << craft(headerWith("sequence", 8), "[]") << Status::Damaged;
        QTest::newRow("device not its folder's")
            << craft(headerWith("device", other), "[]") << Status::Damaged;
        QTest::newRow("kind not its name's")
            << craft(headerWith("kind", "baseline"), "[]") << Status::Damaged;
        QTest::newRow("dependency on itself")
            << craft(headerWith("dependencies", QJsonObject{{device, 1}}), "[]") << Status::Damaged;
        QTest::newRow("negative dependency")
            << craft(headerWith("dependencies", QJsonObject{{other, -1}}), "[]") << Status::Damaged;
        // The file is far shorter than declared, yet the answer is Damaged and not Incomplete. The
        // size limit has to be judged before the missing bytes, or the reader would wait for a
        // body it could never accept.
        QTest::newRow("huge declared body")
            << craft(headerWith("bodySize", qint64(1) << 40), "[]") << Status::Damaged;
        // Covers and clocks are well formed here, but the kind is still "changes", and these
        // fields belong to a baseline.
        QTest::newRow("covers on a file of changes") << [] {
            QJsonObject header = validHeader();
            header["covers"] = QJsonObject{{device, 7}, {other, 3}};
            header["clocks"] = QJsonObject{{device, "1700000000000:0"}};
            return craft(header, "[]");
        }() << Status::Damaged;
        // craft() computes the size and checksum from this broken text, so both match and the JSON
        // parser is what refuses it.
        QTest::newRow("body not JSON") << craft(validHeader(), "[{]") << Status::Damaged;
        QTest::newRow("body not an array") << craft(validHeader(), "{}") << Status::Damaged;
        // Size and checksum are computed anew for each altered body, so these rows get past the
        // checks on the file as a whole and are refused for the record itself.
        const auto bad = [&](const char* name, const QJsonArray& body) {
            QTest::newRow(name) << craft(validHeader(), bodyBytes(body)) << Status::Damaged;
        };
        bad("unknown entity", withFirstRecord([](QJsonObject& r) { r["e"] = "Account"; }));
        bad("unknown operation", withFirstRecord([](QJsonObject& r) { r["op"] = "drop"; }));
        bad("no global identifier", withFirstRecord([](QJsonObject& r) { r["id"] = ""; }));
        bad("control character in identifier", withFirstRecord([](QJsonObject& r) { r["id"] = "a\nb"; }));
        bad("bad clock", withFirstRecord([](QJsonObject& r) { r["c"] = "soon"; }));
        bad("clock beyond bounds", withFirstRecord([](QJsonObject& r) { r["c"] = "999999999999999:0"; }));
        bad("minimum clock in a change file", withFirstRecord([](QJsonObject& r) { r["c"] = "0:5"; }));
        // The clock "c" is taken out as the full stamp goes in, so the record has one time and not
        // two. A file of changes names its device in the header and may not bring a stamp of
        // another.
        bad("foreign stamp in a change file", withFirstRecord([](QJsonObject& r) {
                r.remove("c"), r["s"] = "000001700000000.00000." + other;
            }));
        bad("unknown attribute", withValue("password", "x"));
        // A decimal has one permitted spelling: "1.5" would do, but the trailing zero makes this a
        // second text for the same amount.
        bad("decimal not canonical", withValue("amount", "1.50"));
        bad("decimal as a number", withValue("amount", 1.5));
        bad("decimal not a number", withValue("amount", "NaN"));
        // February 2026 has 28 days. The text has the right shape, so checking the pattern alone
        // would let it through.
        bad("day that does not exist", withValue("date", "2026-02-30"));
        bad("text as a number", withValue("payee", 7));
        bad("target not an identifier", withValue("category", 12));
        bad("values missing", withFirstRecord([](QJsonObject& r) { r.remove("v"); }));
        bad("life on an insert",
            withFirstRecord([](QJsonObject& r) { r["l"] = "000001600000000.00000." + other; }));
        bad("lives of values in a change file", withFirstRecord([](QJsonObject& r) {
                r["lv"] = QJsonObject{{"payee", QJsonObject{{"l", "000001600000000.00000." + other}}}};
            }));
        // The operation becomes an update first, because a life on an insert is refused anyway.
        // That leaves the malformed stamp as the cause.
        bad("life not a stamp",
            withFirstRecord([](QJsonObject& r) { r["op"] = "update", r["l"] = "yesterday"; }));
    }
    void unusableFilesAreRecognised() {
        QFETCH(QByteArray, bytes);
        QFETCH(Status, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("000000000007.chg");
        const ChangeFileReading reading = readWritten(path, bytes, expectation());
        QCOMPARE(reading.status, expected);
        // A file that is not Ready must yield no changes at all, even if some records were good,
        // and must say what is wrong.
        if (expected != Status::Ready) {
            QVERIFY(reading.changes.isEmpty());
            QVERIFY(!reading.problem.isEmpty());
        }
        QVERIFY(QFileInfo::exists(path)); // left in place
    }

    // A compaction's baseline names what it covers: its own slot, at least what it depends on, and
    // clocks only of devices it covers.
    void compactionHeaders_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Status>("expected");
        // Starts from sequence 7 and a dependency on 3 of the other device. Covers must therefore
        // reach 7 for the writer and 3 for the other; 6 and 2 in the rows below each fall one
        // short.
        const auto compaction = [](QJsonObject covers, QJsonObject clocks) {
            QJsonObject header = validHeader();
            header["kind"] = "baseline";
            header["covers"] = covers;
            header["clocks"] = clocks;
            return craft(header, "[]");
        };
        const QJsonObject clocks{{device, "1700000000000:0"}, {other, "1600000000000:4"}};
        QTest::newRow("valid") << compaction({{device, 7}, {other, 3}}, clocks) << Status::Ready;
        QTest::newRow("own slot not covered")
            << compaction({{device, 6}, {other, 3}}, clocks) << Status::Damaged;
        QTest::newRow("less than it depends on")
            << compaction({{device, 7}, {other, 2}}, clocks) << Status::Damaged;
        QTest::newRow("clock of a device not covered")
            << compaction({{device, 7}, {other, 3}},
                          {{device, "1700000000000:0"}, {"BBBBBBBB-2222-3333-4444-555555555555", "1:0"}})
            << Status::Damaged;
        // 140000000000000 milliseconds after 1970 lies around the year 6400. The device is
        // covered, so the bound on the wall time is what refuses it.
        QTest::newRow("clock beyond any real one")
            << compaction({{device, 7}, {other, 3}}, {{device, "140000000000000:0"}}) << Status::Damaged;
        // Covers and clocks come together: a baseline that gives the first without the second is
        // refused.
        QTest::newRow("covers without clocks") << [] {
            QJsonObject header = validHeader();
            header["kind"] = "baseline";
            header["covers"] = QJsonObject{{device, 7}, {other, 3}};
            return craft(header, "[]");
        }() << Status::Damaged;
    }
    void compactionHeaders() {
        QFETCH(QByteArray, bytes);
        QFETCH(Status, expected);
        QTemporaryDir dir;
        // Same expectation apart from the kind. The file is simply called "baseline" and the valid
        // row still reads as Ready, so the reader goes by the expectation and not by the name on
        // disk.
        ChangeFileExpectation baseline = expectation();
        baseline.kind = ChangeFileHeader::Kind::Baseline;
        const ChangeFileReading reading = readWritten(dir.filePath("baseline"), bytes, baseline);
        QCOMPARE(reading.status, expected);
        if (expected == Status::Ready) {
            QVERIFY(reading.header.isCompaction());
            QCOMPARE(reading.header.covers.value(other), 3);
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments. The clock text "1600000000000:4" is wall time, then counter.
            QCOMPARE(reading.header.clocks.value(other), (HlcTime{1600000000000, 4}));
        }
    }

    void oversizedFileIsRefusedUnread() {
        QTemporaryDir dir;
        const QString path = dir.filePath("000000000007.chg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(craft(validHeader(), "[]"));
        // One byte more than the largest body and the largest header together. Resizing extends
        // the file without writing that much data.
        QVERIFY(file.resize(ChangeFile::maxChangesFileSize + ChangeFile::maxHeaderSize + 1)); // sparse
        file.close();
        QCOMPARE(ChangeFile::read(path, expectation()).status, Status::Damaged);
    }

    void onlyPlainFilesAreRead() {
        QTemporaryDir dir;
        const QString target = dir.filePath("elsewhere");
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(craft(validHeader(), bodyBytes(validBody())));
        file.close();
        // The target holds a valid file, so its content would be Ready; being reached through a
        // symbolic link is what makes it Damaged.
        QVERIFY(QFile::link(target, dir.filePath("000000000007.chg")));
        QCOMPARE(ChangeFile::read(dir.filePath("000000000007.chg"), expectation()).status, Status::Damaged);
        const QString pipe = dir.filePath("000000000008.chg");
        // Opening a pipe for reading normally waits until someone opens it for writing. Nobody
        // does here, so a reader that opened it in the ordinary way would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QCOMPARE(ChangeFile::read(pipe, expectation(8)).status, Status::Damaged); // and does not block
    }

    // A change file's name is exactly twelve ASCII digits and ".chg" in lower case. Leading zeros
    // carry no value, so 000000000042 gives 42.
    void onlyExactNamesAreRead_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("sequence"); // -1: ignored
        QTest::newRow("change file") << "000000000042.chg" << qint64(42);
        QTest::newRow("conflict copy") << "000000000042 (conflicted copy).chg" << qint64(-1);
        QTest::newRow("syncthing conflict")
            << "000000000042.sync-conflict-20260301-090000-ABC.chg" << qint64(-1);
        QTest::newRow("tilde file") << "~000000000042.chg" << qint64(-1);
        QTest::newRow("partial download") << "000000000042.chg.partial" << qint64(-1);
        QTest::newRow("our temporary") << ".000000000042.chg.1234.tmp" << qint64(-1);
        QTest::newRow("eleven digits") << "00000000042.chg" << qint64(-1);
        QTest::newRow("thirteen digits") << "0000000000042.chg" << qint64(-1);
        QTest::newRow("upper-case suffix") << "000000000042.CHG" << qint64(-1);
        // Ten Arabic-Indic zeros, then four and two: twelve characters that Unicode counts as
        // digits and that spell 42. A check based on Unicode digits would accept them.
        QTest::newRow("other digits")
            << QString::fromUtf8(
                   "\u0660\u0660\u0660\u0660\u0660\u0660\u0660\u0660\u0660\u0660\u0664\u0662.chg")
            << qint64(-1);
    }
    void onlyExactNamesAreRead() {
        QFETCH(QString, name);
        QFETCH(qint64, sequence);
        const auto found = SyncNames::sequenceOfChangeFile(name);
        // An empty result becomes -1 so that one comparison serves both accepted and ignored
        // names.
        QCOMPARE(found ? qint64(*found) : qint64(-1), sequence);
    }

    void baselineNames() {
        const auto parsed = SyncNames::parseBaselineFileName(SyncNames::baselineFileName(device, 3));
        QVERIFY(parsed);
        QCOMPARE(parsed->device, device);
        QCOMPARE(parsed->sequence, 3);
        // This identifier contains letters, so lowering its case really changes it, and the parser
        // must insist on upper case.
        QVERIFY(!SyncNames::parseBaselineFileName(other.toLower() + "-000000000003.base"));
        QVERIFY(!SyncNames::parseBaselineFileName(device + "-000000000003 (1).base"));
        // The store's identifier becomes a folder name inside the share, so a separator or a step
        // upwards would lead to a different folder.
        QVERIFY(!SyncNames::isStoreId("../MainStore"));
        QVERIFY(!SyncNames::isStoreId("Main/Store"));
    }

    void clockNeverGoesBackAndFollowsWhatItSees() {
        const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        Clock::setFixedNow(noon);
        HybridLogicalClock clock;
        // A fresh clock has nothing later to respect, so its first reading takes the wall time as
        // it is.
        const HlcTime first = clock.tick();
        QCOMPARE(first.wall, noon.toMSecsSinceEpoch());
        QVERIFY(clock.tick() > first);           // same millisecond: the counter moves
        Clock::setFixedNow(noon.addSecs(-3600)); // the wall clock is set back
        const HlcTime afterSetBack = clock.tick();
        QVERIFY(afterSetBack > first);
        // The wall clock still stands at eleven, so the next tick can exceed noon plus five
        // seconds, counter 7, only by following the observed reading.
        clock.observe({noon.toMSecsSinceEpoch() + 5000, 7}); // a computer whose clock runs ahead
        QVERIFY(clock.tick() > HlcTime({noon.toMSecsSinceEpoch() + 5000, 7}));
        clock.observe({HlcTime::maxWall + 1, 0}); // hostile: ignored
        QVERIFY(clock.last().isValid());
        // A full counter borrows the next millisecond rather than repeating a reading.
        HybridLogicalClock full({noon.toMSecsSinceEpoch() + 9000, HlcTime::maxCounter});
        const HlcTime borrowed = full.tick();
        QCOMPARE(borrowed, HlcTime({noon.toMSecsSinceEpoch() + 9001, 0}));
        Clock::setFixedNow(std::nullopt);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_ChangeFile)
#include "tst_ChangeFile.moc"
