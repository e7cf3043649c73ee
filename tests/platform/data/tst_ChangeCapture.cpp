/*
 * Checks what a context's save hands to the change observer set on its store, and which writes
 * commit or roll back together with that save. A recording observer keeps the changes of each
 * accepted save in memory and also writes a journal row per change through the context's own
 * connection. The tests then compare three views: the recorded lists, the journal, and what a
 * second context can read from the store. The observer has to be set before the save it should
 * see. The last test sets no observer and drives the context's transaction directly.
 */
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/Transaction.h"
#include "platform/data/ChangeObserver.h"
#include "platform/data/SqlConnection.h"

#include <sqlite3.h>

using test::dec;

namespace {
// Keeps every save's changes, and writes one journal row per change in the save's transaction.
class RecordingObserver : public ChangeObserver {
public:
    // One entry per accepted save, in save order. A refused save adds nothing here, so the size
    // counts the saves that went through the observer.
    QList<QList<CapturedChange>> saves;
    // Read at the end of captureChanges, so a test can flip it between two saves on the same
    // observer.
    bool refuse = false;

    // Uses the connection of the context being saved, not one of its own, so the journal rows
    // belong to the save's transaction and vanish if it fails. Returning false with the error
    // filled in makes the save fail.
    bool captureChanges(ObjectContext& context, const QList<CapturedChange>& changes, Error* error) override {
        sqlite3* db = context.connection();
        // Runs on each call, so IF NOT EXISTS lets later saves reuse the table that the first one
        // created.
        sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS journal (cloudID TEXT)", nullptr, nullptr, nullptr);
        for (const CapturedChange& change : changes) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO journal VALUES (?)", -1, &statement, nullptr);
            const QByteArray id = change.cloudID.toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, so the binding does
            // not depend on the lifetime of the local byte array.
            sqlite3_bind_text(statement, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_step(statement);
            sqlite3_finalize(statement);
        }
        // The refusal comes after the inserts on purpose: rows are already written at this point,
        // which gives the rollback something to undo.
        if (refuse) {
            *error = Error::make("Journal", 1, "journal full");
            return false;
        }
        saves.append(changes);
        return true;
    }
};

// Counts through the given context's connection. If the statement cannot be prepared, for instance
// because no journal table exists yet, the result is 0.
int journalRows(ObjectContext& context) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(context.connection(), "SELECT count(*) FROM journal", -1, &statement, nullptr) !=
        SQLITE_OK)
        return 0;
    sqlite3_step(statement);
    const int count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

// Finds the first change with this cloudID, or null if there is none. The pointer leads into the
// caller's list, so it must not be used after that list is changed or destroyed.
const CapturedChange* changeFor(const QList<CapturedChange>& changes, const QString& cloudID) {
    for (const CapturedChange& change : changes)
        if (change.cloudID == cloudID)
            return &change;
    return nullptr;
}
} // namespace

// Each slot builds its own fixture, so the tests share no objects or counts and can run in any
// order.
class tst_ChangeCapture : public QObject {
    Q_OBJECT
private slots:
    void observerSeesExactlyWhatWasSaved();
    void refusingObserverFailsTheSaveAndItsWritesRollBack();
    void changesAppliedWithCaptureOffAreNotCaptured();
    void captureIsDecidedAsEachChangeIsMade();
    void outerTransactionCommitsAndRollsBackWithTheContext();
};

// Covers three saves in a row: one of pure inserts, one mixing an update with a delete, and one
// with nothing to do.
void tst_ChangeCapture::observerSeesExactlyWhatWasSaved() {
    test::FixtureStore fixture;
    auto observer = std::make_shared<RecordingObserver>();
    fixture.store->setChangeObserver(observer);
    ObjectContext& context = *fixture.context;

    auto* account = Account::insertInContext(context);
    account->setName("Checking");
    auto* category = CategoryDL::insertInContext(context);
    category->setName("Food");
    auto* transaction = Transaction::insertInContext(context);
    transaction->setAccount(account);
    transaction->setCategory(category);
    transaction->setAmount(dec("-4.20"));
    transaction->setDate(Date::dateWithYear_DL(2024, 5, 6));
    auto* currency = Currency::insertInContext(context);
    currency->setCode("JPY");
    Global::insertInContext(context)->setHomeCurrencyCode("JPY");
    auto* scratch = CategoryDL::insertInContext(context); // inserted and deleted before the save: nothing
    context.deleteObject(scratch);
    QVERIFY(context.save());

    QCOMPARE(observer->saves.size(), 1);
    const QList<CapturedChange>& inserted = observer->saves.first();
    // Account, category, transaction, currency and global make five; the scratch category leaves
    // no trace.
    QCOMPARE(inserted.size(), 5);
    const CapturedChange* t = changeFor(inserted, transaction->cloudID());
    QVERIFY(t != nullptr);
    QCOMPARE(t->entityName, QString("Transaction"));
    QCOMPARE(t->operation, CapturedChange::Operation::Insert);
    QCOMPARE(t->objectID, transaction->objectID());
    QCOMPARE(t->values.value("amount").value<Decimal>(), dec("-4.2"));
    QCOMPARE(t->values.value("date").value<Date>(), Date::dateWithYear_DL(2024, 5, 6));
    // The test never sets this flag, so an insert also carries attributes that still hold their
    // default.
    QCOMPARE(t->values.value("isFlagged").toBool(), true);
    QVERIFY(t->values.contains("notes") && !t->values.value("notes").isValid());
    // The identity travels in the change's own cloudID field and is not repeated among the values.
    QVERIFY(!t->values.contains("cloudID"));
    QCOMPARE(t->relationships.value("account"), account->cloudID());
    QCOMPARE(t->relationships.value("category"), category->cloudID());
    QVERIFY(t->relationships.contains("splitSet") && t->relationships.value("splitSet").isNull());
    // The lookup goes by cloudID, so these two lines also pin down that a currency is identified
    // by its code and the global object by the fixed text "Global".
    QVERIFY(changeFor(inserted, "JPY") != nullptr);
    QCOMPARE(changeFor(inserted, "Global")->values.value("homeCurrencyCode").toString(), QString("JPY"));
    QCOMPARE(journalRows(context), 5);

    // An update carries only what changed; a delete carries the identity.
    transaction->setTitle("Lunch");
    transaction->setCategory(nullptr);
    // Copied before the delete, so the lookup after the save does not need the deleted object.
    const QString categoryID = category->cloudID();
    context.deleteObject(category);
    QVERIFY(context.save());
    QCOMPARE(observer->saves.size(), 2);
    const QList<CapturedChange>& second = observer->saves.last();
    QCOMPARE(second.size(), 2);
    const CapturedChange* update = changeFor(second, transaction->cloudID());
    QCOMPARE(update->operation, CapturedChange::Operation::Update);
    // Amount and date were set before the first save and are untouched since, so they must not
    // show up again.
    QCOMPARE(update->values.keys(), QStringList{"title"});
    QCOMPARE(update->relationships.keys(), QStringList{"category"});
    // A cleared relationship is reported as a key with a null string, while an unchanged one has
    // no key at all.
    QVERIFY(update->relationships.value("category").isNull());
    const CapturedChange* removal = changeFor(second, categoryID);
    QCOMPARE(removal->operation, CapturedChange::Operation::Delete);
    // The entity name comes from the model and differs from the C++ class name CategoryDL.
    QCOMPARE(removal->entityName, QString("Category"));

    QVERIFY(context.save()); // nothing changed: the observer is not called
    QCOMPARE(observer->saves.size(), 2);
}

void tst_ChangeCapture::refusingObserverFailsTheSaveAndItsWritesRollBack() {
    test::FixtureStore fixture;
    auto observer = std::make_shared<RecordingObserver>();
    fixture.store->setChangeObserver(observer);
    ObjectContext& context = *fixture.context;
    Account::insertInContext(context);
    QVERIFY(context.save());
    QCOMPARE(journalRows(context), 1);

    observer->refuse = true;
    Account::insertInContext(context)->setName("Second");
    Error error;
    QVERIFY(!context.save(&error));
    // The error set by the observer reaches the caller of save() with its domain intact.
    QCOMPARE(error.domain, QString("Journal"));
    // A failed save keeps the pending changes in memory, which is what allows the plain retry
    // below.
    QVERIFY(context.hasChanges());
    // A separate context shows what is really committed: only the first account, not the pending
    // second one.
    std::unique_ptr<ObjectContext> other = fixture.freshContext();
    QCOMPARE(Account::countInContext(*other), 1);

    observer->refuse = false;
    QVERIFY(context.save());
    QCOMPARE(journalRows(context), 2); // the refused attempt left no row behind
    other = fixture.freshContext();
    QCOMPARE(Account::countInContext(*other), 2);
}

// Capture is switched per context: the same store and observer ignore the save of one context and
// record that of another.
void tst_ChangeCapture::changesAppliedWithCaptureOffAreNotCaptured() {
    test::FixtureStore fixture;
    auto observer = std::make_shared<RecordingObserver>();
    fixture.store->setChangeObserver(observer);
    std::unique_ptr<ObjectContext> applying = fixture.freshContext();
    applying->setChangeCaptureEnabled(false);
    const QString remoteID = "11111111-2222-4333-8444-555555555555";
    applying->insertNewObject("Account", {{"cloudID", remoteID}, {"name", "From elsewhere"}, {"type", "checking"}, {"sortKey", "k"}});
    QVERIFY(applying->save());
    QVERIFY(observer->saves.isEmpty());
    auto* found = static_cast<Account*>(fixture.context->objectWithCloudID("Account", remoteID));
    QVERIFY(found != nullptr);
    QCOMPARE(found->name(), QString("From elsewhere"));
    found->setName("Edited here");
    QVERIFY(fixture.context->save());
    QCOMPARE(observer->saves.size(), 1);
}

// Merged changes (capture off) and their repairs (capture on) share one save: only the repairs travel.
void tst_ChangeCapture::captureIsDecidedAsEachChangeIsMade() {
    test::FixtureStore fixture;
    auto observer = std::make_shared<RecordingObserver>();
    fixture.store->setChangeObserver(observer);
    ObjectContext& context = *fixture.context;
    auto* kept = Account::insertInContext(context);
    kept->setName("Kept");
    auto* dropped = Account::insertInContext(context);
    dropped->setName("Dropped");
    QVERIFY(context.save());
    // Drops the record of the setup save, so that the first entry below is the mixed save.
    observer->saves.clear();

    context.setChangeCaptureEnabled(false);
    const QString mergedID = "11111111-2222-4333-8444-555555555555";
    const QString strayID = "66666666-2222-4333-8444-555555555555";
    auto* merged = static_cast<Account*>(
        context.insertNewObject("Account", {{"cloudID", mergedID}, {"name", "Merged"}, {"type", "checking"}}));
    context.insertNewObject("Account", {{"cloudID", strayID}, {"name", "Stray"}});
    kept->setName("Renamed elsewhere");
    context.deleteObject(dropped);

    // Turned back on before the only save. If capture were judged at save time, the merged insert
    // and the rename would be reported as well.
    context.setChangeCaptureEnabled(true);
    merged->setSortKey("repaired");
    kept->setIsClosed(true);
    // The insert was not captured but this delete is, so a Delete must be reported although both
    // happen before one save. A captured insert and delete would cancel out instead.
    context.deleteObject(context.objectWithCloudID("Account", strayID));
    QVERIFY(context.save());

    QCOMPARE(observer->saves.size(), 1);
    const QList<CapturedChange>& changes = observer->saves.first();
    QCOMPARE(changes.size(), 3);
    const CapturedChange* mergedChange = changeFor(changes, mergedID);
    QVERIFY(mergedChange);
    // The save inserts this row, yet the change is an Update, because only the edit made with
    // capture on counts.
    QCOMPARE(mergedChange->operation, CapturedChange::Operation::Update);
    QCOMPARE(mergedChange->values.keys(), QStringList{"sortKey"});
    QVERIFY(mergedChange->relationships.isEmpty());
    const CapturedChange* keptChange = changeFor(changes, kept->cloudID());
    QVERIFY(keptChange);
    // The new name was set while capture was off, so it is missing here although the same save
    // stores it.
    QCOMPARE(keptChange->values.keys(), QStringList{"isClosed"});
    const CapturedChange* strayChange = changeFor(changes, strayID);
    QVERIFY(strayChange);
    QCOMPARE(strayChange->operation, CapturedChange::Operation::Delete);
    QVERIFY(!changeFor(changes, dropped->cloudID())); // deleted with capture off

    // Nothing is left marked for the next save.
    kept->setIndex(7);
    QVERIFY(context.save());
    QCOMPARE(observer->saves.last().size(), 1);
    QCOMPARE(observer->saves.last().first().values.keys(), QStringList{"index"});
}

// Store-level writes made on the context's connection after beginTransaction() share the context's fate.
void tst_ChangeCapture::outerTransactionCommitsAndRollsBackWithTheContext() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    QCOMPARE(sqlite3_exec(context.connection(), "CREATE TABLE side (n INTEGER)", nullptr, nullptr, nullptr),
             SQLITE_OK);
    // Returns the side rows and the accounts as a pair. Each call reads through a new context, so
    // it sees committed data only and not the open transaction of the context under test.
    const auto sideRows = [&] {
        std::unique_ptr<ObjectContext> reader = fixture.freshContext();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(reader->connection(), "SELECT count(*) FROM side", -1, &statement, nullptr);
        sqlite3_step(statement);
        const int count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return std::pair{count, int(Account::countInContext(*reader))};
    };
    const auto writeSide = [&] {
        return sqlite3_exec(context.connection(), "INSERT INTO side VALUES (1)", nullptr, nullptr, nullptr);
    };

    QVERIFY(context.beginTransaction());
    QVERIFY(context.beginTransaction()); // already open
    QCOMPARE(writeSide(), SQLITE_OK);
    Account::insertInContext(context)->setName("Saved");
    QCOMPARE(sideRows(), std::pair(0, 0)); // nothing visible before the save
    QVERIFY(context.save());
    // One save ends the transaction even though beginTransaction() was called twice, so the calls
    // do not nest.
    QCOMPARE(sideRows(), std::pair(1, 1));

    QVERIFY(context.beginTransaction());
    QCOMPARE(writeSide(), SQLITE_OK);
    Account::insertInContext(context)->setName("Discarded");
    context.rollback();
    QCOMPARE(sideRows(), std::pair(1, 1));

    // A save that fails validation takes the side write back too; nothing is left open.
    QVERIFY(context.beginTransaction());
    QCOMPARE(writeSide(), SQLITE_OK);
    auto* invalid = Transaction::insertInContext(context);
    invalid->setAmount(dec("1.005"));
    QVERIFY(!context.save());
    QCOMPARE(sideRows(), std::pair(1, 1));
    // SQLite reports a nonzero autocommit state only when no transaction is open on the
    // connection.
    QVERIFY(sqlite3_get_autocommit(context.connection()) != 0);

    // A transaction with nothing in memory still commits its side writes.
    context.rollback();
    // The rollback above has dropped the invalid object, which would otherwise be validated again
    // by the save below.
    QVERIFY(context.beginTransaction());
    QCOMPARE(writeSide(), SQLITE_OK);
    QVERIFY(context.save());
    // The side table goes from 1 row to 2, while the account count stays at 1.
    QCOMPARE(sideRows(), std::pair(2, 1));
}

// Runs the slots without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_ChangeCapture)
#include "tst_ChangeCapture.moc"
