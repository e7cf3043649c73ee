// Files in the shared folder that pass the header and checksum checks (a peer that computes the checksum,
// a newer or a buggy program) but carry bad content, and damaged store descriptions, device files and
// baselines, merged by a second computer into its real store through its sync driver. Every file ends
// one of two ways: the merge commits data that passes the data model's validation, or it ends with an
// error and leaves the store exactly as it was and the file in place. Never a crash, a hang or half a
// file. A bounded random run mutates values inside well-formed bodies (SYNC_FUZZ_SEED and
// SYNC_FUZZ_ITERATIONS run it longer).

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Global.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "platform/data/DataModel.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Clock.h"
#include "platform/sync/ChangeFile.h"
#include "platform/sync/SyncError.h"
#include "platform/sync/SyncNames.h"
#include "store/CoreDataController.h"
#include "store/CoreDataControllerSyncDriver.h"
#include "store/RecordRepair.h"
#include "support/ControllerSyncComputer.h"
#include "support/SeamGuard.h"
#include "support/SyncComputer.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>

using Computer = test::ControllerSyncComputer;
using test::describe;

namespace {

// The fixed time at which each pair starts, 1772355600000 in milliseconds since 1970. setUpPair()
// moves the clock on by 60 seconds for A's second save, which gives the 1772355660000 used in
// crafted stamps.
const QDateTime epoch = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// Either is for content that a merge may take or refuse. It does not relax anything else:
// mergeAndCheck() still demands an untouched store after an error and valid records after a
// success.
enum Expected { Refused, Applied, Either };

// A change file taken apart: the header line's JSON and the body.
struct ChangeFileParts {
    QJsonObject header;
    QByteArray body;
};

// Splits at the first newline. The header is compact JSON, which contains no raw newline, so the
// first one ends it: in {"x":1} followed by a newline, that newline is at index 7 and the body
// starts at 8. A file that cannot be opened or has no newline gives nullopt, while a header that
// is not JSON gives an empty object.
std::optional<ChangeFileParts> readParts(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const qsizetype newline = bytes.indexOf('\n');
    if (newline < 0)
        return std::nullopt;
    return ChangeFileParts{QJsonDocument::fromJson(bytes.left(newline)).object(), bytes.mid(newline + 1)};
}

// Writes the parts back with the body's size and checksum computed as the writer does, so the file
// passes the checks of its form and only its content can be wrong.
QByteArray assemble(QJsonObject header, const QByteArray& body) {
    // The header is a copy, so the caller's stays as it was. The body is taken as plain bytes and
    // not parsed, which allows bodies that are not JSON. The checksum covers the body alone, so
    // callers may change any other header field beforehand.
    header["bodySize"] = qint64(body.size());
    header["bodySha256"] =
        QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    // The header must be written compactly. The indented form has newlines inside it, and a reader
    // that splits at the first one would cut the header off.
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' + body;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A missing or unreadable file gives the same empty result as an empty one. It must not be used on
// a pipe, because opening a pipe for reading waits for a writer.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray compact(const QJsonArray& records) {
    return QJsonDocument(records).toJson(QJsonDocument::Compact);
}

// Finds the first record with this entity and operation, or gives -1. An entry that is not an
// object reads as an empty one and does not match. withRecord() needs a valid index, so
// setUpPair() checks the two lookups that the crafted files rely on.
qsizetype indexOf(const QJsonArray& records, const QString& entity, const QString& operation) {
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonObject record = records[i].toObject();
        if (record["e"].toString() == entity && record["op"].toString() == operation)
            return i;
    }
    return -1;
}

// toObject() gives a copy, so the changed record has to be stored back into the list. The list is
// itself a copy, which keeps records_ intact for the next use.
QJsonArray withRecord(QJsonArray records, qsizetype index, const std::function<void(QJsonObject&)>& change) {
    QJsonObject record = records[index].toObject();
    change(record);
    records[index] = record;
    return records;
}

// The values are an object inside the record, so they too are taken out, changed and put back. A
// record without values, such as a delete, gets an object holding just this one.
void setValue(QJsonObject& record, const QString& key, const QJsonValue& value) {
    QJsonObject values = record["v"].toObject();
    values[key] = value;
    record["v"] = values;
}

// The longest decimal text there is: far beyond any amount, but sums of it stay in the decimal's range.
QString hugeDecimal() {
    // 34 nines and 166 zeros make 200 characters. The case of a text that is too long uses 201.
    return QString(34, u'9') + QString(166, u'0');
}

// Sums every amount the way balances and reports do; a value out of the range would abort here.
Decimal sumOfAmounts(ObjectContext& context) {
    // Adds the transaction's amount and those of its splits, so it is not a balance: the split
    // transaction gives -30 - 12.5 - 17.5 = -60. What matters to the caller is that every amount
    // has passed through the addition.
    Decimal sum;
    for (Transaction* transaction : Transaction::allInContext(context)) {
        sum = sum + transaction->amount();
        if (SplitSet* set = transaction->splitSet())
            for (Split* split : set->splits())
                sum = sum + split->amount();
    }
    return sum;
}

// GCC defines a macro for the address sanitizer, while Clang answers through __has_feature. The
// second test is nested because a compiler without __has_feature could not parse its call form in
// the same condition. The result sets smaller sizes for the slow cases.
constexpr bool underSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace

// A test first calls setUpPair(), which leaves a good change file of A that B has not merged. It
// then replaces that file or puts another beside it, and mergeAndCheck() lets B merge and judges
// the result. The fields below are filled by setUpPair() and describe that one pair, so they are
// valid only after it has succeeded.
class tst_SyncHostileFiles : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    // Held by pointer so that closePair() can destroy both computers before the directory they
    // work in.
    std::unique_ptr<Computer> a_, b_;
    // The folder of the one store inside the shared folder. It holds store.json and the subfolders
    // changes, baselines and devices that the tests write into.
    QString storeFolder_;
    QString deviceA_;
    QString newestA_;    // A's last change file: a new category, a split transaction, an account renamed
    QJsonArray records_; // its body
    // The header of A's newest file. Tests change copies of it, so that what they do not touch
    // stays as A wrote it.
    QJsonObject header_;
    // The IDs of records that exist on A. Crafted records use them to point at something real,
    // including a real record of the wrong entity.
    QString categoryId_, accountId_, transactionId_;

    QString changesOfA() const { return storeFolder_ + "/changes/" + deviceA_; }

    // A and B both attached to one shared folder; A saved once more and exported it, B has not merged it.
    void setUpPair() {
        // A QVERIFY in here leaves this function alone and the calling test would carry on with
        // half a pair. Each caller therefore asks currentTestFailed() right after the call.
        dir_ = std::make_unique<QTemporaryDir>();
        const QString shared = dir_->filePath("shared");
        QDir().mkpath(shared);
        storeFolder_ = shared + "/Tovalinder/stores/MainStore";
        a_ = std::make_unique<Computer>(Computer{dir_->filePath("A"), shared, {}});
        b_ = std::make_unique<Computer>(Computer{dir_->filePath("B"), shared, {}});
        // Fixed before A opens, so the stamps of its records follow from a known time and not from
        // the machine's clock.
        Clock::setFixedNow(epoch);
        QVERIFY(a_->open());
        Account* checking = Account::insertInContext(a_->context());
        checking->setName("Checking");
        checking->setType("checking");
        checking->setCurrencyCode("USD");
        checking->setSortKey("0000");
        Transaction* first = Transaction::insertInContext(a_->context());
        first->setAccount(checking);
        first->setDate(Date::dateWithYear_DL(2026, 2, 3));
        first->setTitle("Rent");
        first->setAmount(test::dec("-700"));
        QVERIFY(a_->context().save());
        // Switching on puts A's first state, the account and one transaction, into the shared
        // folder. B then joins from it and starts with the same records.
        QCOMPARE(describe(a_->turnOn()), QString("no error"));
        QVERIFY(b_->open());
        QCOMPARE(describe(b_->turnOn()), QString("no error"));

        // One minute later, so the changes of the second save carry later stamps than anything B
        // already holds and are not passed over as old.
        Clock::setFixedNow(epoch.addSecs(60));
        a_->activate();
        CategoryDL* garden = CategoryDL::insertInContext(a_->context());
        garden->setName("Garden");
        Transaction* split = Transaction::insertInContext(a_->context());
        split->setAccount(checking);
        split->setDate(Date::dateWithYear_DL(2026, 2, 14));
        split->setTitle("Market");
        split->setAmount(test::dec("-30"));
        // The parts add up: -12.5 and -17.5 make -30. The second part has no category, so the file
        // also contains an empty link.
        split->setMultipleCategoriesAndAmounts(
            {PlainSplit(garden, test::dec("-12.5")), PlainSplit(nullptr, test::dec("-17.5"))});
        checking->setName("Everyday");
        QVERIFY(a_->context().save());
        // Writes the second save out as a change file. B does not merge here, which leaves the
        // file for the tests to replace.
        QCOMPARE(describe(a_->merge()), QString("no error"));
        categoryId_ = garden->cloudID();
        accountId_ = checking->cloudID();
        transactionId_ = split->cloudID();
        deviceA_ = a_->controller->syncDriver()->engine->capture()->device();

        QStringList files = QDir(changesOfA()).entryList({"*.chg"}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        // The names sort by sequence, so the last entry is the newest file. A test that overwrites
        // this path changes the one file B still has to read.
        newestA_ = changesOfA() + u'/' + files.last();
        const auto parts = readParts(newestA_);
        QVERIFY(parts.has_value());
        header_ = parts->header;
        records_ = QJsonDocument::fromJson(parts->body).array();
        // Crafted cases change these two records. Checking them here keeps an index of -1 from
        // reaching withRecord(). The file says Category where the class is called CategoryDL.
        QVERIFY(indexOf(records_, "Transaction", "insert") >= 0);
        QVERIFY(indexOf(records_, "Category", "insert") >= 0);
        b_->activate();
    }

    // B merges, waiting as long as a file at the size bound may take on a busy machine: only a merge
    // that never ends fails here.
    std::optional<Error> mergeB() {
        b_->activate();
        int calls = 0;
        std::optional<Error> outcome;
        b_->controller->syncWithCompletion([&](std::optional<Error> error) {
            ++calls;
            outcome = std::move(error);
        });
        // The limit is 900000 ms. Giving up returns code 0, which mergeAndCheck() does not accept
        // from any merge, so a merge that does not end fails even where a refusal is expected.
        if (!QTest::qWaitFor([&] { return calls > 0; }, 15 * 60 * 1000))
            return syncError(0, QStringLiteral("no completion"));
        // Follow-up merges may still change the store after the completion. Two quiet readings in
        // a row, 5 ms apart, are awaited before anyone compares dumps.
        for (int quiet = 0; quiet < 2;) {
            QTest::qWait(5);
            quiet = b_->controller->isSyncing() ? 0 : quiet + 1;
        }
        return outcome;
    }

    // B merges; the outcome must be the expected one of the two allowed.
    void mergeAndCheck(Expected expected, const QString& file, std::optional<Error>* outcome = nullptr) {
        b_->activate();
        // The dump and the file's bytes are taken before the merge, with B active, as the measure
        // for "left exactly as it was".
        const QString before = b_->dump();
        const QByteArray fileBefore = readBytes(file);
        const std::optional<Error> error = mergeB();
        if (outcome)
            *outcome = error;
        // Errors must come from the sync domain, so a raw error of the database or the file system
        // that slips through fails the test. Code 0 is the waiting helper's own mark for a missing
        // completion.
        QVERIFY2(!error || error->domain == DLSyncErrorDomain, qPrintable(describe(error)));
        QVERIFY2(!error || error->code != 0, qPrintable(describe(error)));
        if (expected == Refused)
            QVERIFY2(error.has_value(), "the merge took a file it should have refused");
        if (expected == Applied)
            QCOMPARE(describe(error), QString("no error"));
        // Applies to every error, also where Either was expected: a refusal must not have written
        // part of the file's records or touched the file itself.
        if (error) {
            QCOMPARE(b_->dump(), before);
            if (!file.isEmpty())
                QCOMPARE(readBytes(file), fileBefore);
        }
        // Checked after a refusal as well as after a success. The invalid records are listed
        // together with the merge's outcome, so a failure shows which records broke the model's
        // rules.
        const QStringList invalid = b_->invalidRecords();
        QVERIFY2(invalid.isEmpty(), qPrintable(describe(error) + ": " + invalid.join("; ")));
        QCOMPARE(Global::countInContext(b_->context()), 1);
        // The sum is not used. It is computed because adding up merged amounts must work with
        // whatever values the merge let in, and the last dump is made for the same reason.
        sumOfAmounts(b_->context());
        b_->dump();
    }

    void closePair() {
        // Either pointer may be null, and a computer may lack a controller, when a test stopped
        // during setup. Each controller is destroyed with its own computer active, and the
        // directory goes last, after everything that has files in it.
        for (auto* computer : {a_.get(), b_.get()})
            if (computer && computer->controller) {
                computer->activate();
                computer->controller.reset();
            }
        a_.reset();
        b_.reset();
        dir_.reset();
    }

private slots:
    // The same-name repair is installed because merged files can bring categories whose names
    // clash. The hooks are set through the guard, which cleanup() resets after the pair is closed.
    void init() {
        seams_.emplace();
        RecordRepair::Hooks hooks;
        hooks.repairSameName = [](CategoryDL* category) { category->repairSameName(); };
        seams_->setRepairHooks(hooks);
        seams_->silenceStore();
    }
    void cleanup() {
        closePair();
        seams_.reset();
    }

    // A's last change file, its body replaced by a crafted one under a correct checksum.
    void craftedChangeFile_data() {
        QTest::addColumn<QString>("craft");
        QTest::addColumn<int>("expected");
        // The row's name is also the value that selects the case in the test, so both have to be
        // changed together. A name without a matching branch ends in "no such case". The enum is
        // stored as an int to fit the column type.
        const auto row = [](const char* name, Expected expected) {
            QTest::newRow(name) << QString::fromLatin1(name) << int(expected);
        };
        // The control case: the same records written back by assemble(). If this one were refused,
        // the refusals below would say nothing about the content.
        row("untouched", Applied);
        row("body is not JSON", Refused);
        row("body is an object", Refused);
        row("a record is a number", Refused);
        row("unknown operation", Refused);
        row("unknown entity", Refused);
        row("delete of an unknown entity", Refused);
        row("unknown attribute", Refused);
        row("values are a list", Refused);
        row("decimal that is not a number", Refused);
        row("decimal inf", Refused);
        row("decimal NaN", Refused);
        row("decimal not canonical", Refused);
        row("decimal as a JSON number", Refused);
        // The longest text has 200 characters and must be taken; the next row has 201 and must be
        // refused. The two rows hold the limit from both sides.
        row("decimal of the longest text", Applied);
        row("decimal text too long", Refused);
        row("decimal with many fraction digits", Applied);
        row("day that is not a day", Refused);
        row("day as text", Refused);
        row("day far in the past", Applied);
        row("integer beyond 64 bits", Refused);
        // This is 2^63 - 1, the largest signed 64-bit value. Integers travel as text here, and the
        // next row shows that a JSON number is refused.
        row("integer largest of 64 bits", Applied);
        row("integer as a JSON number", Refused);
        row("boolean as text", Refused);
        row("text as a number", Refused);
        row("archived value is text", Refused);
        row("archived value nested very deep", Refused);
        // A link to a missing or wrong record may be refused or dropped. Whatever the merge does,
        // the records it leaves must pass validation.
        row("to-one names a record of another entity", Either);
        row("to-one names a record that never exists", Either);
        row("to-one is a number", Refused);
        row("required to-one is null", Either);
        row("cloudID empty", Refused);
        row("cloudID huge", Refused);
        row("cloudID with a control character", Refused);
        row("cloudID of the longest form", Applied);
        row("currency renamed under its code", Refused);
        row("a second settings record", Refused);
        row("delete of the settings record", Refused);
        row("clock far in the future", Applied);
        row("clock at the end of its range", Refused);
        row("clock negative", Refused);
        row("clock minimum", Refused);
        row("clock is a number", Refused);
        row("stamp from another device in a change file", Refused);
        row("life stamp on an insert", Refused);
        row("header names a dependency that never comes", Refused);
        row("a million tiny changes", Either);
    }
    void craftedChangeFile() {
        QFETCH(QString, craft);
        QFETCH(int, expected);
        setUpPair();
        if (QTest::currentTestFailed())
            return;
        const qsizetype transaction = indexOf(records_, "Transaction", "insert");
        const qsizetype category = indexOf(records_, "Category", "insert");
        // The text of the stamp A gave its own record. Appended records reuse it, so that they
        // differ from good ones in their content and not in their time.
        const QString clock = records_[transaction].toObject()["c"].toString();
        // Most value cases change one value of the inserted transaction and leave the rest of the
        // body as A wrote it, so the outcome can be traced to that value.
        const auto onTransaction = [&](const QString& key, const QJsonValue& value) {
            return compact(
                withRecord(records_, transaction, [&](QJsonObject& r) { setValue(r, key, value); }));
        };
        QJsonObject header = header_;
        QByteArray body;
        if (craft == "untouched")
            body = compact(records_);
        else if (craft == "body is not JSON")
            body = compact(records_).replace(",", ";");
        else if (craft == "body is an object")
            body = QJsonDocument(records_[0].toObject()).toJson(QJsonDocument::Compact);
        else if (craft == "a record is a number")
            body = compact(QJsonArray(records_) << 7);
        else if (craft == "unknown operation")
            body = compact(withRecord(records_, transaction, [](QJsonObject& r) { r["op"] = "upsert"; }));
        else if (craft == "unknown entity")
            body = compact(withRecord(records_, transaction, [](QJsonObject& r) { r["e"] = "Spaceship"; }));
        else if (craft == "delete of an unknown entity")
            body = compact(QJsonArray(records_)
                           << QJsonObject{{"e", "Spaceship"}, {"id", "X1"}, {"op", "delete"}, {"c", clock}});
        else if (craft == "unknown attribute")
            body = onTransaction("colour", "red");
        else if (craft == "values are a list")
            body = compact(withRecord(records_, transaction, [](QJsonObject& r) { r["v"] = QJsonArray{1}; }));
        else if (craft == "decimal that is not a number")
            body = onTransaction("amount", "twelve");
        else if (craft == "decimal inf")
            body = onTransaction("amount", "inf");
        else if (craft == "decimal NaN")
            body = onTransaction("amount", "NaN");
        else if (craft == "decimal not canonical")
            body = onTransaction("amount", "-30.00");
        else if (craft == "decimal as a JSON number")
            body = onTransaction("amount", -30);
        else if (craft == "decimal text too long")
            body = onTransaction("amount", QString(201, u'9'));
        else if (craft == "decimal of the longest text") {
            // Two more records with the largest amounts, summed by every balance over them.
            QJsonArray records = records_;
            // Two copies of the transaction under new IDs, made by adding a suffix. With two of
            // them a sum has to carry beyond the 34 nines of a single amount.
            for (const char* suffix : {"-big1", "-big2"}) {
                QJsonObject big = records_[transaction].toObject();
                big["id"] = big["id"].toString() + QString::fromLatin1(suffix);
                QJsonObject values = big["v"].toObject();
                // The link to the split set is removed because those splits add up to -30 and
                // belong to the original. With it, the copy would be judged for its splits and not
                // for its amount.
                values.remove("splitSet");
                values["amount"] = hugeDecimal();
                big["v"] = values;
                records.append(big);
            }
            body = compact(records);
        } else if (craft == "decimal with many fraction digits")
            body =
                compact(QJsonArray(records_)
                        << QJsonObject{{"e", "Account"},
                                       {"id", accountId_},
                                       {"op", "update"},
                                       {"c", clock},
                                       {"v", QJsonObject{{"startBalance", "0." + QString(33, u'0') + "1"}}}});
        else if (craft == "day that is not a day")
            body = onTransaction("date", "2026-02-30");
        else if (craft == "day as text")
            body = onTransaction("date", "yesterday");
        else if (craft == "day far in the past")
            body = onTransaction("date", "0001-01-01");
        else if (craft == "integer beyond 64 bits")
            body = onTransaction("checkNumber", "99999999999999999999");
        else if (craft == "integer largest of 64 bits")
            body = onTransaction("checkNumber", "9223372036854775807");
        else if (craft == "integer as a JSON number")
            body = onTransaction("checkNumber", 42);
        else if (craft == "boolean as text")
            body = onTransaction("isFlagged", "true");
        else if (craft == "text as a number")
            body = onTransaction("title", 5);
        else if (craft == "archived value is text")
            body =
                compact(QJsonArray(records_) << QJsonObject{{"e", "Account"},
                                                            {"id", accountId_},
                                                            {"op", "update"},
                                                            {"c", clock},
                                                            {"v", QJsonObject{{"csvImportSettings", "x"}}}});
        else if (craft == "archived value nested very deep") {
            // Deeper than the JSON reader follows: the body is not readable.
            QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
            // Put together as text: the closing bracket of the list is cut off, one more record is
            // added after a comma, and the bracket is written again. Everything before the nested
            // value stays well-formed.
            body = compact(records_);
            body.chop(1);
            body += ",{\"e\":\"Account\",\"id\":\"" + accountId_.toUtf8() + "\",\"op\":\"update\",\"c\":\"" +
                    clock.toUtf8() + "\",\"v\":{\"csvImportSettings\":" + deep + "}}]";
        } else if (craft == "to-one names a record of another entity")
            body = onTransaction("account", categoryId_);
        else if (craft == "to-one names a record that never exists")
            body = onTransaction("category", "NO-SUCH-RECORD");
        else if (craft == "to-one is a number")
            body = onTransaction("account", 12);
        else if (craft == "required to-one is null")
            body = onTransaction("account", QJsonValue::Null);
        else if (craft == "cloudID empty")
            body = compact(withRecord(records_, transaction, [](QJsonObject& r) { r["id"] = ""; }));
        else if (craft == "cloudID huge")
            body = compact(
                withRecord(records_, transaction, [](QJsonObject& r) { r["id"] = QString(5000, u'x'); }));
        else if (craft == "cloudID with a control character")
            body = compact(withRecord(records_, category, [](QJsonObject& r) { r["id"] = "a\nb"; }));
        else if (craft == "cloudID of the longest form") {
            // A copy of the new category under an ID of 200 characters. It gets another name so
            // that it does not clash with Garden and bring the same-name repair into play.
            QJsonObject longest = records_[category].toObject();
            longest["id"] = QString(200, u'c');
            setValue(longest, "name", "Longest");
            body = compact(QJsonArray(records_) << longest);
        } else if (craft == "currency renamed under its code")
            body = compact(QJsonArray(records_) << QJsonObject{{"e", "Currency"},
                                                               {"id", "USD"},
                                                               {"op", "update"},
                                                               {"c", clock},
                                                               {"v", QJsonObject{{"code", "EUR"}}}});
        else if (craft == "a second settings record")
            body = compact(QJsonArray(records_) << QJsonObject{{"e", "Global"},
                                                               {"id", "Global-2"},
                                                               {"op", "insert"},
                                                               {"c", clock},
                                                               {"v", QJsonObject{{"databaseID", "other"}}}});
        else if (craft == "delete of the settings record")
            body = compact(QJsonArray(records_)
                           << QJsonObject{{"e", "Global"}, {"id", "Global"}, {"op", "delete"}, {"c", clock}});
        else if (craft == "clock far in the future")
            body =
                compact(withRecord(records_, category, [](QJsonObject& r) { r["c"] = "32503680000000:0"; }));
        else if (craft == "clock at the end of its range")
            body = compact(withRecord(records_, category, [](QJsonObject& r) {
                // A stamp is written as wall time, colon, counter. This one is just below the
                // largest wall time with the counter at 65535, the largest 16-bit number, so there
                // is hardly any room for a later stamp.
                r["c"] = QStringLiteral("%1:65535").arg(HlcTime::maxWall - 1);
            }));
        else if (craft == "clock negative")
            body = compact(withRecord(records_, category, [](QJsonObject& r) { r["c"] = "-5:0"; }));
        else if (craft == "clock minimum")
            body = compact(withRecord(records_, category, [](QJsonObject& r) { r["c"] = "0:0"; }));
        else if (craft == "clock is a number")
            body = compact(
                withRecord(records_, category, [](QJsonObject& r) { r["c"] = qint64(1772355660000); }));
        else if (craft == "stamp from another device in a change file")
            body = compact(withRecord(records_, category, [&](QJsonObject& r) {
                // The short clock is replaced by a full stamp that names its device. The time
                // equals that of A's second save, so the foreign device is the one thing wrong
                // with it.
                r.remove("c");
                r["s"] = SyncStamp{{1772355660000, 0}, SyncNames::newUuid()}.toKey();
            }));
        else if (craft == "life stamp on an insert")
            body = compact(withRecord(records_, category, [&](QJsonObject& r) {
                // Time and device are both right for A's file. The record is refused because an
                // insert must not carry this stamp at all.
                r["l"] = SyncStamp{{1772355660000, 0}, deviceA_}.toKey();
            }));
        else if (craft == "header names a dependency that never comes") {
            // The header lists what must have been merged first, as device and sequence. A device
            // that has written nothing can never reach 5, so the file has to wait although its
            // body is good, and the merge must end with an error and not wait with it.
            QJsonObject dependencies = header["dependencies"].toObject();
            dependencies[SyncNames::newUuid()] = 5;
            header["dependencies"] = dependencies;
            body = compact(records_);
        } else if (craft == "a million tiny changes") {
            // Deletes of records never seen: the smallest changes there are, as many as the size bound
            // lets through (fewer under the sanitizers, which run them many times slower).
            const int count = underSanitizer() ? 100000 : 1000000;
            // A starting size that saves most of the repeated growing; the array still grows if
            // the records need more. With the clock text 1772355660000:0 and a six-digit ID, a
            // record takes 66 bytes and its comma one more.
            body.reserve(qsizetype(count) * 56);
            body += '[';
            for (int i = 0; i < count; ++i) {
                if (i > 0)
                    body += ',';
                // The loop counter is the ID, so every delete names a different record. The text
                // is written directly, which avoids building a million JSON objects.
                body += "{\"e\":\"Category\",\"id\":\"" + QByteArray::number(i) +
                        "\",\"op\":\"delete\",\"c\":\"" + clock.toUtf8() + "\"}";
            }
            body += ']';
            // Makes sure the body stays under the size bound. Otherwise the file could be turned
            // away for its size and its many records would not be read.
            QVERIFY(body.size() < ChangeFile::maxChangesFileSize);
        } else
            QFAIL("no such case");

        // Overwrites A's file at its own path, so name, device and sequence are those B expects
        // next.
        QVERIFY(writeBytes(newestA_, assemble(header, body)));
        mergeAndCheck(Expected(expected), newestA_);
        if (QTest::currentTestFailed())
            return;
        if (craft == "untouched") {
            // Shows that the control file really reached B's store; a merge that ignored it would
            // also end without an error.
            QVERIFY(b_->dump().contains(transactionId_));
        } else if (craft == "clock far in the future") {
            // The future stamp wins for now, and edits made after it still win on both computers.
            a_->activate();
            QCOMPARE(describe(a_->merge()), QString("no error"));
            b_->activate();
            CategoryDL* garden = CategoryDL::withCloudID(categoryId_, b_->context());
            QVERIFY(garden);
            // B's clock still stands in 2026 while the category carries a stamp from the year
            // 3000. The new name can win only if B stamps it later than the latest stamp it has
            // seen, and not by its own clock.
            garden->setName("Allotment");
            QVERIFY(b_->context().save());
            QCOMPARE(describe(b_->merge()), QString("no error"));
            a_->activate();
            QCOMPARE(describe(a_->merge()), QString("no error"));
            QCOMPARE(CategoryDL::withCloudID(categoryId_, a_->context())->name(), QString("Allotment"));
            // Compares the whole stores and not just the name, so a difference in any other record
            // would show too.
            QCOMPARE(a_->dump(), b_->dump());
        }
    }

    // Damaged files beside the change files: the store's description, device files, a newcomer's
    // baseline. B has merged everything good before they appear.
    void damagedFolderFiles_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("expected");
        const auto row = [](const char* name, Expected expected) {
            // As with the crafted change files, the row's name selects the branch in the test.
            QTest::newRow(name) << QString::fromLatin1(name) << int(expected);
        };
        row("store description is not JSON", Either);
        row("store description names another store", Either);
        // A description that belongs to another copy or to a newer data model must stop the merge.
        // For one that cannot be read, or that names another store, the merge may go on or end
        // with an error.
        row("store description of another copy", Refused);
        row("store description of a newer data model", Refused);
        row("store description is a pipe", Either);
        row("device file is not JSON", Either);
        row("device file is a pipe", Either);
        row("baseline of a newcomer cut short", Refused);
        row("baseline of a newcomer with a body that is not JSON", Refused);
        row("baseline of a newcomer with a value of the wrong type", Refused);
        row("baseline of a newcomer is a pipe", Either);
        row("baseline of a newcomer with a value stamp far in the future", Applied);
    }
    void damagedFolderFiles() {
        QFETCH(QString, damage);
        QFETCH(int, expected);
        setUpPair();
        if (QTest::currentTestFailed())
            return;
        // B takes A's waiting file first. What the later merge does is then due to the damage
        // alone, and the dump taken before it already contains A's second save.
        QCOMPARE(describe(b_->merge()), QString("no error"));
        QVERIFY(b_->dump().contains(transactionId_));
        const QString description = storeFolder_ + "/store.json";
        // The current description is the starting point, so each case changes a single field and
        // leaves the others right.
        QJsonObject json = QJsonDocument::fromJson(readBytes(description)).object();
        // A device that the folder does not know yet. Its baseline is made from A's, so the
        // content is good until a case spoils it.
        const QString newcomer = SyncNames::newUuid();
        const QString newcomerBaseline =
            storeFolder_ + "/baselines/" + SyncNames::baselineFileName(newcomer, 1);
        const QStringList baselines = QDir(storeFolder_ + "/baselines").entryList({deviceA_ + "-*.base"});
        QVERIFY(!baselines.isEmpty());
        std::optional<ChangeFileParts> baseline = readParts(storeFolder_ + "/baselines/" + baselines.first());
        QVERIFY(baseline.has_value());
        // Device and sequence in the header have to agree with the file name made above. Otherwise
        // the baseline could be refused for that and not for the damage under test.
        baseline->header["device"] = newcomer;
        baseline->header["sequence"] = 1;
        QJsonArray baselineRecords = QJsonDocument::fromJson(baseline->body).array();
        // The old file is removed first because mkfifo() fails on an existing path. Opening a pipe
        // that has no writer blocks, so a merge that opened it like a normal file would hang.
        const auto fifo = [](const QString& path) {
            QFile::remove(path);
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        };
        // The path of the added baseline, or empty where a description or device file was changed.
        // Only a baseline is checked for being left in place.
        QString hostile;
        if (damage == "store description is not JSON") {
            QVERIFY(writeBytes(description, "{\"storeId\": \"MainStore\","));
        } else if (damage == "store description names another store") {
            json["storeId"] = "OtherStore";
            QVERIFY(writeBytes(description, QJsonDocument(json).toJson()));
        } else if (damage == "store description of another copy") {
            json["incarnation"] = SyncNames::newUuid();
            QVERIFY(writeBytes(description, QJsonDocument(json).toJson()));
        } else if (damage == "store description of a newer data model") {
            json["schemaVersion"] = 99;
            QVERIFY(writeBytes(description, QJsonDocument(json).toJson()));
        } else if (damage == "store description is a pipe") {
            QVERIFY(fifo(description));
        } else if (damage == "device file is not JSON") {
            // Overwrites the file of a device that B already knows, while the pipe case puts one
            // in the place of an unknown device.
            QVERIFY(writeBytes(storeFolder_ + "/devices/" + deviceA_ + ".json", "\x01\x02garbage"));
        } else if (damage == "device file is a pipe") {
            QVERIFY(fifo(storeFolder_ + "/devices/" + newcomer + ".json"));
        } else if (damage == "baseline of a newcomer cut short") {
            hostile = newcomerBaseline;
            const QByteArray whole = assemble(baseline->header, baseline->body);
            // The header is computed for the whole body before the last 10 bytes are cut off, so
            // size and checksum no longer match.
            QVERIFY(writeBytes(hostile, whole.left(whole.size() - 10)));
        } else if (damage == "baseline of a newcomer with a body that is not JSON") {
            hostile = newcomerBaseline;
            // Here the last byte of the body goes before the header is computed. Size and checksum
            // match, and the missing bracket is found only when the body is parsed.
            QVERIFY(writeBytes(hostile,
                               assemble(baseline->header, baseline->body.left(baseline->body.size() - 1))));
        } else if (damage == "baseline of a newcomer with a value of the wrong type") {
            hostile = newcomerBaseline;
            // The records of a baseline are stored as inserts, so the lookup used for change files
            // works here too.
            const qsizetype index = indexOf(baselineRecords, "Transaction", "insert");
            QVERIFY(index >= 0);
            baselineRecords =
                withRecord(baselineRecords, index, [](QJsonObject& r) { setValue(r, "date", 7); });
            QVERIFY(writeBytes(hostile, assemble(baseline->header, compact(baselineRecords))));
        } else if (damage == "baseline of a newcomer with a value stamp far in the future") {
            hostile = newcomerBaseline;
            const qsizetype index = indexOf(baselineRecords, "Account", "insert");
            QVERIFY(index >= 0);
            baselineRecords = withRecord(baselineRecords, index, [&](QJsonObject& r) {
                setValue(r, "name", "Everyday");
                // This field holds one stamp for each named attribute. The name is the one the
                // account already has, so no visible value changes, but its stamp is now in the
                // year 3000.
                r["vs"] = QJsonObject{{"name", SyncStamp{{32503680000000, 0}, newcomer}.toKey()}};
            });
            QVERIFY(writeBytes(hostile, assemble(baseline->header, compact(baselineRecords))));
        } else if (damage == "baseline of a newcomer is a pipe") {
            hostile = newcomerBaseline;
            QVERIFY(fifo(hostile));
        } else {
            QFAIL("no such case");
        }
        const bool pipe = damage.endsWith("pipe");
        // No file is passed for a pipe. Comparing bytes would open it for reading, and the test
        // itself would block.
        mergeAndCheck(Expected(expected), pipe ? QString() : hostile);
        // The baseline has to stay in the folder whether it was applied or refused. The check asks
        // the file system about the path and does not open it, so it works for a pipe too.
        if (!hostile.isEmpty())
            QVERIFY(QFileInfo::exists(hostile));
        if (damage == "baseline of a newcomer with a value stamp far in the future") {
            // Both take the future stamp; an edit made after it still wins on both.
            a_->activate();
            // A takes the newcomer's baseline as well, so both computers know the future stamp
            // before B makes its edit.
            QCOMPARE(describe(a_->merge()), QString("no error"));
            b_->activate();
            Account* account = Account::sortedAccountsInContext(b_->context()).value(0);
            QVERIFY(account);
            // The account's name has a stamp from the year 3000 on both sides. The edit wins only
            // if B's new stamp is later still, although its clock stands in 2026.
            account->setName("Savings");
            QVERIFY(b_->context().save());
            QCOMPARE(describe(b_->merge()), QString("no error"));
            a_->activate();
            QCOMPARE(describe(a_->merge()), QString("no error"));
            QCOMPARE(Account::sortedAccountsInContext(a_->context()).value(0)->name(), QString("Savings"));
            QCOMPARE(a_->dump(), b_->dump());
        }
    }

    // Random values put into the records of a well-formed body, re-checksummed, one file at a time in
    // the place of A's next change file. A refused file is taken away before the next one is written.
    void randomMutationsOfWellFormedBodies() {
        // A fixed seed makes the normal run repeat exactly. To replay a failure, set the seed that
        // the warning printed and enough iterations to reach the one it named.
        const quint32 seed = qEnvironmentVariableIsSet("SYNC_FUZZ_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("SYNC_FUZZ_SEED"))
                                 : 20261218u;
        const int iterations = qEnvironmentVariableIsSet("SYNC_FUZZ_ITERATIONS")
                                   ? qEnvironmentVariableIntValue("SYNC_FUZZ_ITERATIONS")
                                   : (underSanitizer() ? 40 : 150);
        // The time limit of 40 seconds applies to the default run. Setting the number of
        // iterations switches it off, so a long run is not cut short.
        const qint64 timeLimitMs = qEnvironmentVariableIsSet("SYNC_FUZZ_ITERATIONS") ? 0 : 40000;
        // All choices come from this one generator in the order of the calls. Adding a pool entry
        // or another draw changes what an existing seed produces.
        QRandomGenerator random(seed);
        setUpPair();
        if (QTest::currentTestFailed())
            return;

        // One entity and one key that the model does not have, so unknown names are drawn too. The
        // real names come from the model, so a new entity or attribute joins the run without a
        // change here.
        QStringList entities{"Spaceship"};
        QStringList keys{"colour"};
        for (const EntityDescription& entity : a_->context().model().entities()) {
            entities.append(entity.name);
            for (const AttributeDescription& attribute : entity.attributes)
                keys.append(attribute.name);
            for (const RelationshipDescription& relationship : entity.relationships)
                keys.append(relationship.name);
        }
        // Drawn as values and as record IDs, so links hit real records of the right or the wrong
        // entity. The list may hold an ID more than once, which just makes it more likely.
        QStringList ids{categoryId_, accountId_, transactionId_, "USD", "EUR", "Global"};
        for (const QJsonValue& record : records_)
            ids.append(record.toObject()["id"].toString());
        // Valid values are mixed with broken ones, so that some files are applied. The amounts
        // -30, -12.5 and -17.5 are those of the split transaction: swapping them among its records
        // can keep the sum right or break it.
        const QList<QJsonValue> pool{"",
                                     "inf",
                                     "-Infinity",
                                     "NaN",
                                     "-0",
                                     "1e5",
                                     "12.50",
                                     "0.1",
                                     "-30",
                                     "-12.5",
                                     "-17.5",
                                     QString(40, u'9'),
                                     hugeDecimal(),
                                     "0." + QString(60, u'0') + "1",
                                     "2026-02-30",
                                     "2026-02-14",
                                     "9999-12-31",
                                     "0001-01-01",
                                     "2026-2-14",
                                     true,
                                     false,
                                     0,
                                     -1,
                                     1.5,
                                     1e308,
                                     QJsonValue::Null,
                                     QJsonArray{},
                                     QJsonObject{},
                                     QJsonObject{{"a", 1}},
                                     QJsonArray{1, "x"},
                                     QString(300, u'x'),
                                     "x",
                                     "9223372036854775807",
                                     "-9223372036854775808",
                                     "99999999999999999999",
                                     QString(QChar(0)),
                                     "a\nb",
                                     QString::fromUtf8("\xF0\x9F\x92\xB0"),
                                     "checking",
                                     "1772355660000:0",
                                     "0:0",
                                     "insert",
                                     "delete",
                                     "update"};
        const auto anyValue = [&]() -> QJsonValue {
            // One draw in four gives an ID, the others a value from the pool.
            if (random.bounded(4) == 0)
                return ids[random.bounded(int(ids.size()))];
            return pool[random.bounded(int(pool.size()))];
        };

        // Starts with the number of A's newest file, so the first round replaces that file and B
        // sees no gap in the sequence.
        int64_t sequence = header_["sequence"].toInteger();
        QElapsedTimer elapsed;
        elapsed.start();
        int refused = 0, applied = 0;
        for (int iteration = 0; iteration < iterations; ++iteration) {
            // Looked at between files, so a merge that has begun is still finished and checked.
            if (timeLimitMs > 0 && elapsed.elapsed() > timeLimitMs)
                break;
            QJsonArray records = records_;
            // Round 0 gets 1772355720000 and round 7 gets 1772355720070. Each file is thus later
            // than those before it and is not passed over as old. The record's index is the
            // counter, which gives each record of a file its own stamp.
            const qint64 wall = epoch.toMSecsSinceEpoch() + 120000 + qint64(iteration) * 10;
            for (qsizetype i = 0; i < records.size(); ++i)
                records = withRecord(
                    records, i, [&](QJsonObject& r) { r["c"] = QStringLiteral("%1:%2").arg(wall).arg(i); });
            // The upper bound is not included, so a file gets one to three mutations. They may hit
            // the same record again.
            for (int mutations = random.bounded(1, 4); mutations > 0; --mutations) {
                const qsizetype index = random.bounded(int(records.size()));
                records = withRecord(records, index, [&](QJsonObject& r) {
                    QJsonObject values = r["v"].toObject();
                    // Three of the nine cases replace a value that is present, so that is the most
                    // frequent change. The other six are equally likely.
                    switch (random.bounded(9)) {
                    case 0:
                    case 1:
                    case 2:
                        if (!values.isEmpty()) {
                            const QStringList present = values.keys();
                            setValue(r, present[random.bounded(int(present.size()))], anyValue());
                        }
                        break;
                    case 3:
                        // The key may belong to any entity, so the record often gets one that its
                        // own entity does not have.
                        setValue(r, keys[random.bounded(int(keys.size()))], anyValue());
                        break;
                    case 4:
                        r["e"] = entities[random.bounded(int(entities.size()))];
                        break;
                    case 5:
                        r["id"] = anyValue();
                        break;
                    case 6:
                        r["op"] = QStringList{"insert", "update", "delete", "merge"}[random.bounded(4)];
                        break;
                    case 7:
                        // Puts a random value into one of the fields for clocks and stamps, which
                        // may thus get a wrong type or turn up where they do not belong.
                        r[QStringList{"c", "l", "s", "vs"}[random.bounded(4)]] = anyValue();
                        break;
                    case 8:
                        if (!values.isEmpty()) {
                            // Leaves a value out, so a record may lack something its entity needs.
                            values.remove(values.keys()[random.bounded(int(values.size()))]);
                            r["v"] = values;
                        }
                        break;
                    }
                });
                // In one case of six the record just changed is added again at the end, with the
                // same ID and stamp. Later mutations of the round may pick the copy.
                if (random.bounded(6) == 0)
                    records.append(records[index]);
            }
            QJsonObject header = header_;
            // The number in the header and the one in the file name have to agree. Otherwise the
            // file would be judged for that and not for its values.
            header["sequence"] = qint64(sequence);
            const QString path = changesOfA() + u'/' + SyncNames::changeFileName(sequence);
            QFile::remove(path);
            const QByteArray body = compact(records);
            QVERIFY(writeBytes(path, assemble(header, body)));
            std::optional<Error> error;
            mergeAndCheck(Either, path, &error);
            // Stops at the first failure. The store may be in a bad state by then, and later files
            // would just report the same trouble again.
            if (QTest::currentTestFailed()) {
                qWarning().noquote() << QStringLiteral("seed %1 iteration %2 body %3")
                                            .arg(seed)
                                            .arg(iteration)
                                            .arg(QString::fromUtf8(body.left(4000)));
                return;
            }
            // A refused file is removed and its number used again: if 6 was applied and 7 refused,
            // the next file is 7 once more. Going on to 8 would leave a gap. After an applied file
            // the store keeps the changes, so later rounds build on them.
            if (error) {
                ++refused;
                QFile::remove(path);
            } else {
                ++applied;
                ++sequence;
            }
        }
        qInfo().noquote() << QStringLiteral("seed %1: %2 files applied, %3 refused in %4 ms")
                                 .arg(seed)
                                 .arg(applied)
                                 .arg(refused)
                                 .arg(elapsed.elapsed());
        // Guards against a run that tested nothing. An iteration count of 0, which is also what a
        // text that is not a number gives, fails here.
        QVERIFY(applied + refused > 0);
    }
};

QTEST_GUILESS_MAIN(tst_SyncHostileFiles)
#include "tst_SyncHostileFiles.moc"
