// Two computers whose stores are the real object graph, kept in step through their replicas of the
// shared folder by a courier that misbehaves on purpose. Every scenario ends with both computers
// merging twice and holding equal data.

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/sync/SyncError.h"
#include "support/StoreSyncComputer.h"
#include "support/SyncWorld.h"
#include "support/TestSupport.h"

#include <QJsonObject>
#include <QtTest>

using test::describe;
using test::SyncCourier;

namespace {

// Takes no computer, so one call sets the time for whichever computer acts next. The scenarios
// call it before the edits whose order matters, because the stamps those edits get decide which
// one wins.
void at(int seconds) {
    test::SyncWorld<test::StoreSyncComputer>::at(seconds);
}

// One computer: its store, the engine with a graph-backed connection, and the driver's callbacks.
class Computer : public test::StoreSyncComputer {
public:
    // Starts the engine in the constructor body, when the base class already holds the home folder
    // and the shared folder. A Computer is therefore ready for edits at once, but it takes part in
    // sync only after attach().
    Computer(QString home, QString shared) : StoreSyncComputer(std::move(home), std::move(shared)) {
        startEngine(configuration());
    }

    // A new database before sync is on: the settings record, two currencies and a default category.
    bool seed(const QString& databaseId) {
        // Everything is inserted in one edit, so it is saved together. Both computers seed the
        // same currency codes, but the default category is named after the database: "DB-A" gets
        // Food, every other id Groceries. Nothing here sets a cloudID, so the model gives each
        // record its identity, which seededIdentities relies on.
        return edit([&](ObjectContext& c) {
            c.insertNewObject("Global", {{"databaseID", databaseId}});
            c.insertNewObject("Currency", {{"code", "EUR"}});
            c.insertNewObject("Currency", {{"code", "USD"}});
            auto* food = CategoryDL::insertInContext(c);
            food->setName(databaseId == "DB-A" ? "Food" : "Groceries");
            food->setIsDefault(true);
        });
    }

    // Returns null when the context holds no such record, which the scenarios use to check for
    // deletions. The cast is unchecked and rests on T::kEntityName naming the entity whose class
    // is T. Inside an edit, pass that edit's own context, or the change is made outside the save.
    template <typename T> T* find(ObjectContext& context, const QString& cloudId) {
        return static_cast<T*>(context.objectWithCloudID(QString::fromLatin1(T::kEntityName), cloudId));
    }
};

// Holds computers a and b and the courier between their replicas. A scenario starts with
// bothJoin(), makes edits at chosen times, and lets settle() bring the two together before it
// looks at single values. A QVERIFY that fails inside a helper returns from that helper alone, so
// the scenarios wrap these calls in CHECKED.
struct World : test::SyncWorld<Computer> {
    // Empty until bothJoin() has run. addTransaction() looks the account up by it, so it must come
    // afterwards.
    QString accountId; // made on A before B joins

    // A goes first and B joins a second later with a database of its own, so B's first merge must
    // unite two seeded stores and not just fill an empty one. Leaves both sides settled, with the
    // account on both.
    void bothJoin() {
        at(1);
        QVERIFY(a.seed("DB-A"));
        QVERIFY(a.edit([&](ObjectContext& c) {
            auto* account = Account::insertInContext(c);
            account->setName("Checking");
            accountId = account->cloudID();
        }));
        QCOMPARE(describe(a.attach()), QString("no error"));
        QCOMPARE(describe(a.merge()), QString("no error"));
        // Must come before B attaches, so that A's data is already in B's replica when B merges
        // for the first time.
        courier.deliver();
        at(2);
        QVERIFY(b.seed("DB-B"));
        QCOMPARE(describe(b.attach()), QString("no error"));
        QCOMPARE(describe(b.merge()), QString("no error"));
        CHECKED(settle());
    }

    // One round is not enough: A merges first, so what B's merge writes out in round one reaches A
    // only with the first delivery of round two, and B then gets A's answer to it. The deliveries
    // here use no rough policy, so they also bring in what a rougher delivery held back.
    void settle() {
        for (int round = 0; round < 2; ++round) {
            courier.deliver();
            QCOMPARE(describe(a.merge()), QString("no error"));
            courier.deliver();
            QCOMPARE(describe(b.merge()), QString("no error"));
        }
        // Equal dumps show that both sides agree, not that they agree on the right result: an edit
        // lost on both would pass. That is why the scenarios check single values after settling.
        QCOMPARE(a.dump(), b.dump());
    }

    // The caller chooses the cloudID, so a scenario can look for the same record on the other
    // computer. The account is found in the store of the computer being edited, so it must already
    // have arrived there. The amount is given as text to keep it an exact decimal.
    bool addTransaction(Computer& on, const QString& cloudId, const char* amount, const QString& notes) {
        return on.edit([&](ObjectContext& c) {
            auto* transaction =
                static_cast<Transaction*>(c.insertNewObject("Transaction", {{"cloudID", cloudId}}));
            transaction->setAccount(on.find<Account>(c, accountId));
            transaction->setAmount(test::dec(amount));
            transaction->setDate(Date::dateWithYear_DL(2026, 2, 27));
            transaction->setNotes(notes);
        });
    }
};

// Fixed identities, known before the records exist, so either computer can be searched for them.
const QString kT1 = "A1111111-2222-4333-8444-555555555555";
const QString kT2 = "B1111111-2222-4333-8444-555555555555";

// ---- the scenarios ----

void disjointEdits(World& w) {
    CHECKED(w.bothJoin());
    // Joining may already have filled the list. Emptied here, it can only be non-empty at the end
    // because of the edits and merges that follow.
    w.a.saved.clear();
    at(10);
    QVERIFY(w.addTransaction(w.a, kT1, "-12.50", "Baker"));
    // A changes USD and B changes EUR, so the two rates belong to different records and neither
    // edit may displace the other.
    QVERIFY(w.a.edit([&](ObjectContext& c) { w.a.find<Currency>(c, "USD")->setRate(test::dec("1.0825")); }));
    at(11);
    QVERIFY(w.addTransaction(w.b, kT2, "-40", "Grocer"));
    QVERIFY(w.b.edit([&](ObjectContext& c) { w.b.find<Currency>(c, "EUR")->setRate(test::dec("0.9999")); }));
    CHECKED(w.settle());
    auto context = w.b.store->newContext();
    auto* transaction = w.b.find<Transaction>(*context, kT1);
    QVERIFY(transaction);
    // Entered as "-12.50" on A: the trailing zero is no part of the decimal's value, so it equals
    // -12.5 on B.
    QCOMPARE(transaction->amount(), test::dec("-12.5"));
    QCOMPARE(transaction->account()->cloudID(), w.accountId);
    QCOMPARE(w.b.find<Currency>(*context, "USD")->rate(), test::dec("1.0825"));
    QVERIFY(!w.a.saved.isEmpty());
}

void sameAttributeLaterClockWins(World& w) {
    CHECKED(w.bothJoin());
    at(100);
    QVERIFY(w.a.edit([&](ObjectContext& c) { w.a.find<Account>(c, w.accountId)->setName("Older"); }));
    at(200);
    QVERIFY(w.b.edit([&](ObjectContext& c) { w.b.find<Account>(c, w.accountId)->setName("Newer"); }));
    // B merges first although its edit is the later one. The times 100 and 200 must decide the
    // name, not which side happens to merge first.
    w.courier.deliver();
    QCOMPARE(describe(w.b.merge()), QString("no error"));
    QCOMPARE(describe(w.a.merge()), QString("no error"));
    CHECKED(w.settle());
    auto context = w.a.store->newContext();
    QCOMPARE(w.a.find<Account>(*context, w.accountId)->name(), QString("Newer"));
}

void editAgainstDelete(World& w) {
    CHECKED(w.bothJoin());
    QVERIFY(w.addTransaction(w.a, kT1, "-5", "Start"));
    // The transaction has to be on both computers before they part, or B would have nothing to
    // delete.
    CHECKED(w.settle());
    at(300);
    QVERIFY(w.b.edit([&](ObjectContext& c) { c.deleteObject(w.b.find<Transaction>(c, kT1)); }));
    at(400);
    // The edit at 400 is later than the delete at 300, yet the record must stay gone. A later
    // clock wins between two values of an attribute, but it does not bring a deleted record back.
    QVERIFY(w.a.edit([&](ObjectContext& c) { w.a.find<Transaction>(c, kT1)->setNotes("Late"); }));
    CHECKED(w.settle());
    auto context = w.a.store->newContext();
    QVERIFY(!w.a.find<Transaction>(*context, kT1));
}

void outOfOrderAndTruncated(World& w) {
    CHECKED(w.bothJoin());
    // A fixed seed gives the same shuffles and truncations on each run, so a failure can be
    // repeated. The generator lives outside the loop, so the rounds differ from each other.
    QRandomGenerator random(7);
    for (int i = 0; i < 6; ++i) {
        at(500 + i);
        // The round number makes six different identities. A final count of 6 then means that no
        // record was lost and none was made twice.
        const QString id = QStringLiteral("C%1111111-2222-4333-8444-555555555555").arg(i);
        QVERIFY(w.addTransaction(w.a, id, "-1.25", QStringLiteral("Save %1").arg(i)));
        // An empty result means no error. The save is processed before the courier runs, so each
        // round has something new to deliver under the rough policy.
        QVERIFY(!w.a.processPending());
        SyncCourier::Policy rough;
        rough.shuffle = true;
        rough.junk = true;
        rough.random = &random;
        // bounded(3) yields 0, 1 or 2, so about one file in three is cut short, whatever its name.
        rough.truncate = [&](const QString&) { return random.bounded(3) == 0; };
        w.courier.deliver(rough);
        // A file not yet complete or out of order is waited for; nothing half-applied.
        const std::optional<Error> outcome = w.b.merge();
        // During the rough rounds B may lag behind A, so only the outcome is checked here: no
        // error, 207 or 310. The data is compared after settle().
        QVERIFY2(!outcome || outcome->code == 207 || outcome->code == 310, qPrintable(describe(outcome)));
    }
    CHECKED(w.settle());
    auto context = w.b.store->newContext();
    QCOMPARE(Transaction::countInContext(*context), 6);
}

// B deletes an account while A, not knowing yet, moves a transaction into it, and B then moves the same
// transaction to another account: A's delete rules remove the transaction with the account, B's do not.
// What the delete rules removed on A travels as A's own delete, so the transaction goes on both.
void moveIntoAnAccountDeletedElsewhere(World& w) {
    CHECKED(w.bothJoin());
    QString savingsId;
    QVERIFY(w.a.edit([&](ObjectContext& c) {
        auto* savings = Account::insertInContext(c);
        savings->setName("Savings");
        savingsId = savings->cloudID();
    }));
    QVERIFY(w.addTransaction(w.a, kT1, "-5", "Moved"));
    CHECKED(w.settle());
    at(100);
    QVERIFY(w.b.edit([&](ObjectContext& c) { c.deleteObject(w.b.find<Account>(c, savingsId)); }));
    // Processed at once, so B's delete keeps its place before A's move at 200. The courier does
    // not run in between, which is what leaves A unaware of it.
    QCOMPARE(describe(w.b.processPending()), QString("no error"));
    at(200);
    QVERIFY(w.a.edit(
        [&](ObjectContext& c) { w.a.find<Transaction>(c, kT1)->moveTo(w.a.find<Account>(c, savingsId)); }));
    QCOMPARE(describe(w.a.processPending()), QString("no error"));
    at(300);
    // The transaction still exists on B: when B deleted the savings account it was in the first
    // account there, so B's delete rules did not touch it. This move at 300 is the latest edit of
    // the three and still must not save it.
    QVERIFY(w.b.edit(
        [&](ObjectContext& c) { w.b.find<Transaction>(c, kT1)->moveTo(w.b.find<Account>(c, w.accountId)); }));
    CHECKED(w.settle());
    auto context = w.b.store->newContext();
    // Looked up on B because that is where it could survive. The equal dumps in settle() extend
    // the answer to A.
    QVERIFY(!w.b.find<Transaction>(*context, kT1));
}

// Sync switched off on B and on again: what B changed meanwhile travels and wins as if changed at that
// moment; what B left alone keeps its stamps, so A's edit made meanwhile stays.
void editsWhileDetached(World& w) {
    CHECKED(w.bothJoin());
    QVERIFY(w.addTransaction(w.a, kT1, "-5", "Start"));
    QVERIFY(w.addTransaction(w.a, kT2, "-7", "Gone"));
    CHECKED(w.settle());
    at(20);
    QCOMPARE(describe(w.b.detach()), QString("no error"));
    at(30);
    // One edit collides with B's, the notes of kT1; the other touches a rate that B leaves alone.
    // The two must end differently.
    QVERIFY(w.a.edit([&](ObjectContext& c) {
        w.a.find<Transaction>(c, kT1)->setNotes("A on");
        w.a.find<Currency>(c, "USD")->setRate(test::dec("1.2"));
    }));
    QVERIFY(!w.a.processPending());
    at(40);
    const QString kT3 = "D1111111-2222-4333-8444-555555555555";
    // While detached, B makes a change, a delete and an insert, so all three kinds have to be
    // found again at attach().
    QVERIFY(w.b.edit([&](ObjectContext& c) { w.b.find<Transaction>(c, kT1)->setNotes("B off"); }));
    QVERIFY(w.b.edit([&](ObjectContext& c) { c.deleteObject(w.b.find<Transaction>(c, kT2)); }));
    QVERIFY(w.addTransaction(w.b, kT3, "-3", "Added off"));
    // Puts A's edits from second 30 into B's replica before B comes back, so B meets them as soon
    // as it merges.
    w.courier.deliver();
    at(60);
    QCOMPARE(describe(w.b.attach()), QString("no error"));
    CHECKED(w.settle());
    auto context = w.a.store->newContext();
    QCOMPARE(w.a.find<Transaction>(*context, kT1)->notes(), QString("B off"));
    // B's untouched rate must not be stamped anew at 60, when B attaches. It would then beat A's
    // 1.2 from second 30 and bring the old rate back.
    QCOMPARE(w.a.find<Currency>(*context, "USD")->rate(), test::dec("1.2"));
    QVERIFY(!w.a.find<Transaction>(*context, kT2));
    QVERIFY(w.a.find<Transaction>(*context, kT3));
}

void seededIdentities(World& w) {
    CHECKED(w.bothJoin());
    auto context = w.b.store->newContext();
    // Both computers seeded a settings record, but it has the fixed identity "Global", so the two
    // become one. It carries A's databaseID, as A was there first.
    QCOMPARE(Global::countInContext(*context), 1);
    QCOMPARE(static_cast<Global*>(context->objectWithCloudID("Global", "Global"))->databaseID(),
             QString("DB-A"));
    // Two and not four: a currency is identified by its code, so EUR and USD from both seeds fall
    // together. A category's identity does not come from its content, so those add up.
    QCOMPARE(Currency::countInContext(*context), 2);
    // Both seeded categories are kept, each once.
    QCOMPARE(CategoryDL::countInContext(*context), 2);
}

} // namespace

class tst_GraphSync : public QObject {
    Q_OBJECT
private slots:
    // The scenarios travel through the data table as void*. The cast hides their type from the
    // compiler, so each function listed here must have exactly the signature void(World&) that
    // scenarios() casts back to.
    void scenarios_data() {
        QTest::addColumn<void*>("scenario");
        QTest::newRow("disjoint edits") << reinterpret_cast<void*>(&disjointEdits);
        QTest::newRow("same attribute, later clock wins")
            << reinterpret_cast<void*>(&sameAttributeLaterClockWins);
        QTest::newRow("edit against delete") << reinterpret_cast<void*>(&editAgainstDelete);
        QTest::newRow("out of order and truncated") << reinterpret_cast<void*>(&outOfOrderAndTruncated);
        QTest::newRow("seeded identities") << reinterpret_cast<void*>(&seededIdentities);
        QTest::newRow("move into an account deleted elsewhere")
            << reinterpret_cast<void*>(&moveIntoAnAccountDeletedElsewhere);
        QTest::newRow("edits while detached") << reinterpret_cast<void*>(&editsWhileDetached);
    }
    void scenarios() {
        QFETCH(void*, scenario);
        // Built anew for each row, so no store, replica or queued file carries over from one
        // scenario to the next.
        World world;
        reinterpret_cast<void (*)(World&)>(scenario)(world);
        // A failed check inside the scenario returns only from that function. Without this test
        // the checks below would run on a half-finished world and add misleading failures.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(world.a.repairErrors.isEmpty());
        QVERIFY(world.b.forced.isEmpty());
    }

    // A change whose values do not all fit the record is refused whole, before anything changes: an
    // archived attribute sent as text would otherwise reach the record as a value of the wrong type.
    void aChangeThatDoesNotFitAppliesNotAtAll_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("archived as text") << "csvImportSettings" << QJsonValue("{}");
        // The canonical text of this value is "100", without the trailing zero.
        QTest::newRow("decimal not canonical") << "startBalance" << QJsonValue("100.0");
        QTest::newRow("unknown key") << "colour" << QJsonValue("red");
        // A relationship travels on its to-one side: a transaction names its account, and an
        // account does not list its transactions.
        QTest::newRow("to-many side") << "transactions" << QJsonValue("A1111111-2222-4333-8444-555555555555");
        // A relationship's target is given as the text of its cloudID, so a number cannot name
        // one.
        QTest::newRow("target as a number") << "lastTransferSetting" << QJsonValue(7);
    }
    void aChangeThatDoesNotFitAppliesNotAtAll() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // Declared before the computer and so destroyed after it: the folder is removed only when
        // the store in it has been closed.
        QTemporaryDir dir;
        Computer computer(dir.filePath("A"), dir.filePath("share"));
        QString accountId;
        QVERIFY(computer.edit([&](ObjectContext& c) {
            auto* account = Account::insertInContext(c);
            account->setName("Checking");
            accountId = account->cloudID();
        }));
        const QString before = computer.dump();
        GraphSyncConnection connection(computer.store, nullptr);
        QVERIFY(connection.beginTransaction());
        // The first identity exists and the second does not, so the refusal is tested for an
        // update as well as for an insert.
        for (const QString& cloudId : {accountId, QStringLiteral("C1111111-2222-4333-8444-555555555555")}) {
            bool inserted = false;
            // The valid name travels with the bad value. If values were set one by one, the name
            // could already be changed when the bad one is reached.
            const std::optional<Error> refused = connection.applyValues(
                "Account", cloudId, QJsonObject{{"name", "Changed"}, {key, value}}, &inserted);
            QVERIFY(refused.has_value());
            QCOMPARE(refused->code, SyncErrorCode::DamagedFile);
        }
        // Has to be asked before the rollback, which would wipe out the traces of a half-applied
        // change or an inserted record.
        QVERIFY(!connection.context().hasChanges());
        connection.rollbackTransaction();
        QCOMPARE(computer.dump(), before);
    }
};

QTEST_GUILESS_MAIN(tst_GraphSync)
#include "tst_GraphSync.moc"
