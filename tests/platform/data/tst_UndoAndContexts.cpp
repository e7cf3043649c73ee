/*
 * Exercises ObjectContext on a SQLite store: undo and redo across saves, work on other threads,
 * merging of save notifications, and the store's write lock. Each test builds its own FixtureStore
 * and works through the fixture's context; what must have reached the store is read back through a
 * fresh context, since the first one also shows unsaved changes. Other contexts find their own
 * object by identifier, and a SaveNotification carries their changes back to
 * mergeChangesFromSave(). Undo works in groups, closed by a save or by endUndoGrouping().
 */
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"

#include <sqlite3.h>

#include <thread>

using test::dec;

class tst_UndoAndContexts : public QObject {
    Q_OBJECT
private slots:
    void undoAndRedoOfChangesInsertsAndDeletes();
    void undoOfACascadeBringsEveryRecordBack();
    void saveAfterUndoPersistsTheUndoneState();
    void aContextWithoutUndoWritesEveryChangeAndUndoesOnlyLaterOnes();
    void backgroundContextOnAnotherThreadSeesCommittedDataByIdentifier();
    void saveNotificationRefreshesAnotherContextKeepingItsOwnChanges();
    void refusedAndPendingChangesLeaveTheStoreFreeForOtherWriters();
    void anOpenedTransactionKeepsTheWriteLockUntilTheSave();
};

namespace {
// Whether a writer that does not wait would get the store's write lock now.
bool writeLockIsFree(const QString& path) {
    sqlite3* db = nullptr;
    // The flags leave out SQLITE_OPEN_CREATE, so the store file must exist already. No busy
    // timeout is set on this connection, so BEGIN IMMEDIATE fails at once when another connection
    // holds the write lock.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const bool free = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Gives the lock back if it was taken. After a failed BEGIN there is no transaction to roll
    // back, and the error is ignored.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return free;
}

// Work and a save on a context of its own, on a thread of its own; `saved` gets its notification.
bool saveElsewhere(test::FixtureStore& fixture, const std::function<void(ObjectContext&)>& work,
                   SaveNotification* saved = nullptr, bool inOneTransaction = false) {
    bool ok = false;
    // The listener is registered with the store, not with one context, so saves of the fixture's
    // own context are passed over.
    const quint64 token = fixture.store->addSaveListener([&](const SaveNotification& n) {
        if (saved != nullptr && n.context != fixture.context.get())
            *saved = n;
    });
    std::thread worker([&] {
        // The context is created, used and destroyed on the worker thread. If beginTransaction()
        // fails, `ok` stays false and the caller sees a failed save.
        std::unique_ptr<ObjectContext> writer = fixture.freshContext();
        if (inOneTransaction && !writer->beginTransaction())
            return;
        work(*writer);
        ok = writer->save();
    });
    // After the join `ok` and `*saved` can be read without a lock. The listener refers to this
    // function's parameters, so it has to be removed before the return.
    worker.join();
    fixture.store->removeSaveListener(token);
    return ok;
}
} // namespace

void tst_UndoAndContexts::undoAndRedoOfChangesInsertsAndDeletes() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    account->setName("Before");
    QVERIFY(context.save());
    QVERIFY(context.canUndo());
    // Forgets the step of the first insert, so that canUndo() turns false once the two groups made
    // below are undone.
    context.undoManager().removeAllActions();

    account->setName("After");
    account->setStartBalance(dec("5"));
    // Without this call the insert below would join the two changes above, and the first undo
    // would take back everything.
    context.undoManager().endUndoGrouping();
    auto* transaction = Transaction::insertInContext(context);
    transaction->setAccount(account);
    context.undoManager().endUndoGrouping();

    context.undo(); // the insert
    QVERIFY(transaction->isDeleted());
    QCOMPARE(Transaction::countInContext(context), 0);
    QCOMPARE(account->name(), QString("After"));
    context.undo(); // both changes of the first group
    QCOMPARE(account->name(), QString("Before"));
    QCOMPARE(account->startBalance(), dec("0"));
    QVERIFY(!context.canUndo());

    context.redo();
    QCOMPARE(account->name(), QString("After"));
    QCOMPARE(account->startBalance(), dec("5"));
    context.redo();
    QVERIFY(!transaction->isDeleted());
    // Redo revives the same Transaction object, so the pointer taken before the undo still serves
    // and the account lists it once more.
    QCOMPARE(account->transactions(), QList<Transaction*>{transaction});
    QVERIFY(!context.canRedo());

    // A new change after an undo drops the redo steps.
    context.undo();
    account->setName("Third");
    QVERIFY(!context.canRedo());
}

void tst_UndoAndContexts::undoOfACascadeBringsEveryRecordBack() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    auto* category = CategoryDL::insertInContext(context);
    for (const char* amount : {"1", "2", "3"}) {
        auto* transaction = Transaction::insertInContext(context);
        transaction->setAccount(account);
        transaction->setAmount(dec(amount));
        transaction->setCategory(category);
        transaction->setDate(Date::dateWithYear_DL(2024, 1, 1));
    }
    QVERIFY(context.save());
    context.undoManager().removeAllActions();
    // Only the account is deleted by hand; its three transactions go with it, and one undo has to
    // bring back all four records.
    context.deleteObject(account);
    QVERIFY(context.save());
    QCOMPARE(Transaction::countInContext(context), 0);

    context.undo();
    Error error;
    // The deletion was already saved, so this save has to write the records into the store again.
    QVERIFY2(context.save(&error), qPrintable(error.localizedDescription));
    std::unique_ptr<ObjectContext> fresh = fixture.freshContext();
    QCOMPARE(Account::countInContext(*fresh), 1);
    QCOMPARE(Transaction::countInContext(*fresh), 3);
    QCOMPARE(
        fresh->sum("Transaction", "amount",
                   Key("category.name").isNull() || Key("account") == Account::allInContext(*fresh).first()),
        dec("6"));
    // The records came back under their old identifiers.
    QCOMPARE(Account::findByID(account->objectID(), *fresh)->transactions().size(), 3);
}

void tst_UndoAndContexts::saveAfterUndoPersistsTheUndoneState() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* category = CategoryDL::insertInContext(context);
    category->setName("Food");
    QVERIFY(context.save());
    category->setName("Groceries");
    QVERIFY(context.save());
    context.undo();
    // The store holds "Groceries" by now, so going back to "Food" counts as an unsaved change.
    QVERIFY(context.hasChanges());
    QVERIFY(context.save());
    std::unique_ptr<ObjectContext> fresh = fixture.freshContext();
    QCOMPARE(CategoryDL::allInContext(*fresh).first()->name(), QString("Food"));
    // The save after the undo must leave the redo step in place.
    context.redo();
    QVERIFY(context.save());
    fresh = fixture.freshContext();
    QCOMPARE(CategoryDL::allInContext(*fresh).first()->name(), QString("Groceries"));
}

// An import's context keeps no undo: its inserts and changes are saved all the same, and changes made
// once undo is back are undone to the values set without it.
void tst_UndoAndContexts::aContextWithoutUndoWritesEveryChangeAndUndoesOnlyLaterOnes() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    context.undoManager().disableUndoRegistration();
    auto* account = Account::insertInContext(context);
    account->setName("Imported");
    auto* transaction = Transaction::insertInContext(context);
    transaction->setAccount(account);
    transaction->setAmount(dec("12.5"));
    QVERIFY(!context.canUndo());
    QVERIFY(context.save());
    std::unique_ptr<ObjectContext> fresh = fixture.freshContext();
    QCOMPARE(Account::allInContext(*fresh).first()->name(), QString("Imported"));
    QCOMPARE(Transaction::allInContext(*fresh).first()->amount(), dec("12.5"));

    context.undoManager().enableUndoRegistration();
    account->setName("Renamed");
    transaction->setAmount(dec("3"));
    // Both changes fall into one group, so a single undo takes back both. It stops short of the
    // insert, which was never registered.
    context.undo();
    QCOMPARE(account->name(), QString("Imported"));
    QCOMPARE(transaction->amount(), dec("12.5"));
    QVERIFY(!transaction->isDeleted());
    QVERIFY(!context.canUndo());
}

void tst_UndoAndContexts::backgroundContextOnAnotherThreadSeesCommittedDataByIdentifier() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    account->setName("Main");
    for (int i = 0; i < 5; ++i) {
        auto* transaction = Transaction::insertInContext(context);
        transaction->setAccount(account);
        transaction->setAmount(dec("1.01"));
        transaction->setDate(Date::dateWithYear_DL(2024, 1, 1));
    }
    QVERIFY(context.save());
    // The identifier is what crosses to the other thread; the Account pointer stays with the main
    // context.
    const ObjectID id = account->objectID();

    QString nameSeen;
    Decimal sumSeen;
    ObjectID inserted;
    SaveNotification received;
    const quint64 token = fixture.store->addSaveListener([&](const SaveNotification& n) {
        if (n.context != &context)
            received = n;
    });
    std::thread worker([&] {
        std::unique_ptr<ObjectContext> background = fixture.store->newContext();
        Account* there = Account::findByID(id, *background);
        nameSeen = there->name();
        sumSeen = background->sum("Transaction", "amount", Key("account") == there);
        auto* transaction = Transaction::insertInContext(*background);
        transaction->setAccount(there);
        transaction->setAmount(dec("-0.05"));
        transaction->setDate(Date::dateWithYear_DL(2024, 1, 2));
        there->setName("Renamed in the background");
        // `inserted` is filled only after a successful save, so a failed one shows up as a null
        // identifier when the results are checked after the join.
        if (background->save())
            inserted = transaction->objectID();
    });
    worker.join();
    fixture.store->removeSaveListener(token);
    QCOMPARE(nameSeen, QString("Main"));
    QCOMPARE(sumSeen, dec("5.05"));
    QVERIFY(!inserted.isNull());
    QCOMPARE(received.inserted, QList<ObjectID>{inserted});
    QCOMPARE(received.updated, QList<ObjectID>{id});

    context.mergeChangesFromSave(received);
    QCOMPARE(account->name(), QString("Renamed in the background"));
    auto* arrived = Transaction::findByID(inserted, context);
    QVERIFY(arrived != nullptr);
    // The arrival must be linked to the Account object this context already has, not to a second
    // copy, and the five transactions become six.
    QCOMPARE(arrived->account(), account);
    QCOMPARE(account->transactions().size(), 6);
}

void tst_UndoAndContexts::saveNotificationRefreshesAnotherContextKeepingItsOwnChanges() {
    test::FixtureStore fixture;
    ObjectContext& main = *fixture.context;
    auto* account = Account::insertInContext(main);
    account->setName("Name");
    account->setType("checking");
    auto* gone = CategoryDL::insertInContext(main);
    QVERIFY(main.save());

    std::unique_ptr<ObjectContext> other = fixture.freshContext();
    SaveNotification notification;
    const quint64 token =
        fixture.store->addSaveListener([&](const SaveNotification& n) { notification = n; });
    // Objects of the main context serve here as keys: findByID() returns the counterpart that
    // belongs to `other`.
    Account* there = Account::findByID(account, *other);
    there->setName("Other name");
    there->setType("savings");
    other->deleteObject(CategoryDL::findByID(gone, *other));
    QVERIFY(other->save());
    fixture.store->removeSaveListener(token);

    account->setType("cash"); // unsaved here: it wins over the other context's value
    main.mergeChangesFromSave(notification);
    QCOMPARE(account->name(), QString("Other name"));
    QCOMPARE(account->type(), QString("cash"));
    // The pointer to the removed category can still be asked whether it is deleted, though a
    // lookup by identifier no longer finds it.
    QVERIFY(gone->isDeleted());
    QCOMPARE(CategoryDL::countInContext(main), 0);
    QVERIFY(CategoryDL::findByID(notification.deleted.first(), main) == nullptr);
}

void tst_UndoAndContexts::refusedAndPendingChangesLeaveTheStoreFreeForOtherWriters() {
    test::FixtureStore fixture;
    ObjectContext& main = *fixture.context;
    auto* account = Account::insertInContext(main);
    account->setName("Checking");
    account->setType("checking");
    QVERIFY(main.save());
    // Leaves the rename and the insert below as the only step for the undo further down.
    main.undoManager().removeAllActions();
    const ObjectID accountID = account->objectID();

    // Refused: the new transaction has no account. The rename beside it is valid.
    account->setName("Current");
    auto* orphan = Transaction::insertInContext(main);
    orphan->setAmount(dec("7.25"));
    QVERIFY(!main.save());
    // Queries go on seeing the refused changes.
    QCOMPARE(Transaction::countInContext(main), 1);
    QCOMPARE(main.sum("Transaction", "amount"), dec("7.25"));
    QCOMPARE(Account::findByPredicate(Key("name") == QStringLiteral("Current"), main).size(), 1);
    // A refused save must not leave a write transaction open, or the two writers below could not
    // get the lock.
    QVERIFY(writeLockIsFree(fixture.path));

    // Meanwhile a merge (one transaction, as the sync engine writes) and a background save both go
    // through.
    SaveNotification merged;
    // The last argument makes the worker open its transaction before it changes anything, and
    // `merged` receives the notification for the merge below.
    QVERIFY(saveElsewhere(
        fixture,
        [&](ObjectContext& engine) {
            Account* there = Account::findByID(accountID, engine);
            there->setType("savings");
            CategoryDL::insertInContext(engine)->setName("From elsewhere");
        },
        &merged, true));
    // This save is never merged into `main`, yet the count of two accounts below includes it:
    // queries also see what others have committed.
    QVERIFY(saveElsewhere(fixture, [](ObjectContext& background) {
        Account::insertInContext(background)->setName("Imported");
    }));
    main.mergeChangesFromSave(merged);
    QCOMPARE(account->type(), QString("savings"));
    QCOMPARE(account->name(), QString("Current"));
    QCOMPARE(Transaction::countInContext(main), 1);
    QCOMPARE(Account::countInContext(main), 2);
    QCOMPARE(CategoryDL::countInContext(main), 1);
    std::unique_ptr<ObjectContext> reader = fixture.freshContext();
    QCOMPARE(Transaction::countInContext(*reader), 0);
    QCOMPARE(Account::findByID(accountID, *reader)->name(), QString("Checking"));

    // Undo still reaches the refused changes.
    main.undo();
    // One step holds both the rename and the insert, even though the save after them was refused
    // and a merge followed.
    QCOMPARE(account->name(), QString("Checking"));
    QCOMPARE(Transaction::countInContext(main), 0);
    main.redo();
    QCOMPARE(account->name(), QString("Current"));
    QCOMPARE(Transaction::countInContext(main), 1);

    // Corrected, the changes save, with the merged value kept.
    orphan->setAccount(account);
    Error error;
    QVERIFY2(main.save(&error), qPrintable(error.localizedDescription));
    reader = fixture.freshContext();
    Account* saved = Account::findByID(accountID, *reader);
    QCOMPARE(saved->name(), QString("Current"));
    // "savings" shows that the save wrote no stale "checking" over the value merged in from the
    // other context.
    QCOMPARE(saved->type(), QString("savings"));
    QCOMPARE(reader->sum("Transaction", "amount", Key("account") == saved), dec("7.25"));
    QCOMPARE(Account::countInContext(*reader), 2);
}

void tst_UndoAndContexts::anOpenedTransactionKeepsTheWriteLockUntilTheSave() {
    test::FixtureStore fixture;
    ObjectContext& main = *fixture.context;
    Account::insertInContext(main)->setName("Pending");
    // The count includes the unsaved account, and the check after it shows that such a query
    // leaves the write lock free.
    QCOMPARE(Account::countInContext(main), 1);
    QVERIFY(writeLockIsFree(fixture.path));
    QVERIFY(main.beginTransaction());
    QCOMPARE(Account::countInContext(main), 1);
    // The probe uses a connection of its own, so a lock held by `main` shuts it out as it would
    // any other writer.
    QVERIFY(!writeLockIsFree(fixture.path));
    QVERIFY(main.save());
    QVERIFY(writeLockIsFree(fixture.path));
}

QTEST_GUILESS_MAIN(tst_UndoAndContexts)
#include "tst_UndoAndContexts.moc"
