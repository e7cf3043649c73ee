/*
 * Checks which change sets the shared change feed hands to its listeners after saves, undo, redo,
 * rollback, merges and posts from another thread. Tests that need a store build a FeedFixture
 * first and a FeedRecorder later, so the fixture's own save happens before anything listens. They
 * then change records through the context and compare what the recorder gathered with a hand-built
 * ChangeSet, in most cases as sorted text from describe(). saveElsewhere() plays the other context
 * whose notification the merge test passes to the main one. The feed outlives the single test, so
 * a recorder cuts its connections when it goes out of scope.
 */
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "platform/data/ChangeFeed.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <thread>

using test::dec;

namespace {

// What the feed delivers while it lives, and whether all of it came on the main thread.
struct FeedRecorder {
    QList<ChangeSet> sets;
    int saves = 0;
    int refreshes = 0;
    bool allOnMainThread = true;
    // Kept for the destructor. The handlers are connected without a receiver object, so Qt has
    // nothing whose destruction would end the connections.
    QList<QMetaObject::Connection> connections;

    // A functor connected without a receiver runs directly in the thread that emits the signal.
    // That is why onMainThread() can tell from inside a handler where the feed delivered.
    FeedRecorder() {
        ChangeFeed& feed = ChangeFeed::shared();
        connections = {QObject::connect(&feed, &ChangeFeed::changes,
                                        [this](const ChangeSet& set) {
                                            sets.append(set);
                                            onMainThread();
                                        }),
                       QObject::connect(&feed, &ChangeFeed::saved,
                                        [this] {
                                            ++saves;
                                            onMainThread();
                                        }),
                       QObject::connect(&feed, &ChangeFeed::refreshAll, [this] {
                           ++refreshes;
                           onMainThread();
                       })};
    }
    // The handlers capture this, so an emission after the recorder is gone would write into a
    // destroyed object unless the connections are cut here.
    ~FeedRecorder() {
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
    }
    // Records a result rather than answering a question: with &= one delivery on a wrong thread
    // turns the flag false for the rest of the test, whatever comes later.
    void onMainThread() {
        allOnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

// Gives for example Account/7. The store identifier is left out, so two ids that differ only in
// their store read the same here.
QString label(const ObjectID& id) {
    return QStringLiteral("%1/%2").arg(id.entityName()).arg(id.rowID());
}

// A change set as sorted text, so that a failure shows both sides.
QString describe(const ChangeSet& set) {
    // The ids and keys come in no fixed order, so each list is sorted before it is joined;
    // otherwise equal sets could give different texts. The list is taken by value and the caller's
    // copy stays as it was.
    auto sorted = [](QStringList items) {
        items.sort();
        return items.join(QStringLiteral(", "));
    };
    QStringList inserted, updated, deleted;
    for (const ObjectID& id : set.inserted)
        inserted.append(label(id));
    // An updated record carries its changed keys in braces, sorted as well, so a missing or
    // additional key shows up as a difference in the text.
    for (auto it = set.updated.cbegin(); it != set.updated.cend(); ++it)
        updated.append(label(it.key()) + QStringLiteral(" {") +
                       sorted(QStringList(it.value().cbegin(), it.value().cend())) + u'}');
    for (const ObjectID& id : set.deleted)
        deleted.append(label(id));
    // The form of arg() with several arguments fills the places in one pass, so a percent sign
    // inside a label is not taken for a place. One account with two changed keys reads: inserted
    // [] updated [Account/7 {name, type}] deleted [].
    return QStringLiteral("inserted [%1] updated [%2] deleted [%3]")
        .arg(sorted(inserted), sorted(updated), sorted(deleted));
}

// Builds the wanted set from live records. Tests also pass records that have just been deleted, so
// those objects must still answer objectID() after the save. Where a test has an id but no record
// in this context, it fills a ChangeSet by hand instead.
ChangeSet expected(const QList<ManagedObject*>& inserted,
                   const QList<std::pair<ManagedObject*, QStringList>>& updated,
                   const QList<ManagedObject*>& deleted) {
    ChangeSet set;
    for (ManagedObject* object : inserted)
        set.inserted.insert(object->objectID());
    for (const auto& [object, keys] : updated)
        set.updated.insert(object->objectID(), QSet<QString>(keys.cbegin(), keys.cend()));
    for (ManagedObject* object : deleted)
        set.deleted.insert(object->objectID());
    return set;
}

// The account is set because the context refuses to save a transaction without one, which
// aSaveDeliversTheUserActionOnce() relies on for its refused save.
Transaction* newTransaction(ObjectContext& context, Account* account, const char* amount) {
    auto* transaction = Transaction::insertInContext(context);
    transaction->setAccount(account);
    transaction->setAmount(dec(amount));
    transaction->setDate(Date::dateWithYear_DL(2024, 3, 15));
    return transaction;
}

// A saved account and category, with nothing left to undo.
struct FeedFixture : test::FixtureStore {
    Account* account = nullptr;
    CategoryDL* category = nullptr;
    FeedFixture() {
        account = Account::insertInContext(*context);
        account->setName(QStringLiteral("Checking"));
        account->setType(QStringLiteral("checking"));
        category = CategoryDL::insertInContext(*context);
        category->setName(QStringLiteral("Food"));
        // Ends the program instead of using QVERIFY, which would merely return from this
        // constructor and let the test go on with records that were not saved.
        if (!context->save())
            qFatal("the fixture does not save");
        // Without this an undo in a test could reach back into the insertion of the account and
        // the category.
        context->undoManager().removeAllActions();
    }
};

// Another context's save on a thread of its own, as background work makes it.
SaveNotification saveElsewhere(test::FixtureStore& fixture,
                               const std::function<void(ObjectContext&)>& change) {
    SaveNotification received;
    // The listener hears of saves in the store whichever context makes them, so those of the
    // fixture's own context are filtered out. If the change saved several times, the last
    // notification would remain.
    const quint64 token = fixture.store->addSaveListener([&](const SaveNotification& notification) {
        if (notification.context != fixture.context.get())
            received = notification;
    });
    std::thread worker([&] {
        // The context is made, used and destroyed on the worker thread; the change must therefore
        // look up its own records there and not touch those of the fixture's context.
        std::unique_ptr<ObjectContext> background = fixture.freshContext();
        change(*background);
        if (!background->save())
            qFatal("the background save failed");
    });
    // Waiting here means the notification has been written before it is read below, so received
    // needs no lock.
    worker.join();
    // The listener refers to local variables of this function and has to be gone before they are.
    fixture.store->removeSaveListener(token);
    return received;
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration; a slot whose name
// ends in _data supplies the rows for the slot with the same name before it.
class tst_ChangeFeed : public QObject {
    Q_OBJECT
private slots:
    void aSaveDeliversTheUserActionOnce();
    void undoRedoAndRollbackDeliverWhatTheyChanged();
    void mergesDeliverWhatTheOtherSaveChangedHere();
    void postsFromAnotherThreadArriveOnTheMainThreadInOrder();
    void aGatheredSaveTellsEachRecordsLastState();
    void unitingKeepsTheLastStateOfEachRecord_data();
    void unitingKeepsTheLastStateOfEachRecord();
};

void tst_ChangeFeed::aSaveDeliversTheUserActionOnce() {
    FeedFixture fixture;
    ObjectContext& context = *fixture.context;
    FeedRecorder feed;
    fixture.account->setName(QStringLiteral("Current"));
    Transaction* transaction = newTransaction(context, fixture.account, "5");
    context.deleteObject(fixture.category);
    // Made and gone again before the save: never news.
    context.deleteObject(newTransaction(context, fixture.account, "1"));
    // The count has to take the unsaved records into account: one transaction stays, the other was
    // deleted again. Working it out must not tell the feed anything, as the next line checks.
    QCOMPARE(Transaction::countInContext(context), 1);
    QVERIFY(feed.sets.isEmpty());

    QVERIFY(context.save());
    // Four kinds of edits give one set. The account is listed with name alone: gaining a
    // transaction does not count as a change of the account itself.
    QCOMPARE(feed.sets.size(), 1);
    QCOMPARE(describe(feed.sets.first()),
             describe(expected({transaction}, {{fixture.account, {"name"}}}, {fixture.category})));
    QCOMPARE(feed.saves, 1);

    // A refused save tells nothing, nor does a save with nothing to write.
    transaction->setAccount(nullptr);
    // Refused because the transaction has lost its account.
    QVERIFY(!context.save());
    context.rollback();
    // Drops what the rollback told, since giving a changed record its old value back is news of
    // its own. What follows concerns the save alone.
    feed.sets.clear();
    QVERIFY(context.save());
    QVERIFY(feed.sets.isEmpty());
    QCOMPARE(feed.saves, 1);
    QVERIFY(feed.allOnMainThread);
}

void tst_ChangeFeed::undoRedoAndRollbackDeliverWhatTheyChanged() {
    FeedFixture fixture;
    ObjectContext& context = *fixture.context;
    Account* account = fixture.account;
    CategoryDL* category = fixture.category;
    account->setName(QStringLiteral("Current"));
    Transaction* transaction = newTransaction(context, account, "5");
    context.deleteObject(category);
    QVERIFY(context.save());

    // The recorder starts after the save, so the sets it gathers come from undo, redo and
    // rollback.
    FeedRecorder feed;
    // Undo tells its changes at once, without waiting for a save. The whole user action is one
    // step, and the roles turn round: the deleted category comes back as inserted, the inserted
    // transaction goes as deleted.
    context.undo();
    QCOMPARE(feed.sets.size(), 1);
    // Taking the set out empties the list, so the next size check counts just what the following
    // step delivers.
    QCOMPARE(describe(feed.sets.takeFirst()),
             describe(expected({category}, {{account, {"name"}}}, {transaction})));
    // The central save after the undo has nothing left to tell.
    QVERIFY(context.save());
    QVERIFY(feed.sets.isEmpty());

    context.redo();
    QCOMPARE(feed.sets.size(), 1);
    QCOMPARE(describe(feed.sets.takeFirst()),
             describe(expected({transaction}, {{account, {"name"}}}, {category})));
    QVERIFY(context.save());

    // Rolled back: the account's value comes back; the new record and the deletion were never told.
    account->setStartBalance(dec("12.50"));
    newTransaction(context, account, "7");
    context.deleteObject(transaction);
    context.rollback();
    QCOMPARE(feed.sets.size(), 1);
    QCOMPARE(describe(feed.sets.takeFirst()), describe(expected({}, {{account, {"startBalance"}}}, {})));
    QVERIFY(feed.allOnMainThread);
}

void tst_ChangeFeed::mergesDeliverWhatTheOtherSaveChangedHere() {
    FeedFixture fixture;
    ObjectContext& context = *fixture.context;
    Account* account = fixture.account;
    // The background context finds its own record by this id; a record belongs to one context and
    // is not shared with another.
    const ObjectID accountID = account->objectID();
    FeedRecorder feed;
    account->setType(QStringLiteral("cash")); // unsaved here

    ObjectID arrived;
    const SaveNotification first = saveElsewhere(fixture, [&](ObjectContext& background) {
        Account* there = Account::findByID(accountID, background);
        there->setName(QStringLiteral("Renamed"));
        // The id is carried out because the background record dies with its context. It is read
        // before the save, so the id given at insertion must be the one the notification brings.
        arrived = newTransaction(background, there, "3")->objectID();
    });
    context.mergeChangesFromSave(first);
    QCOMPARE(feed.sets.size(), 1);
    // The unsaved change here is told with the merge.
    ChangeSet want;
    want.inserted = {arrived};
    // name comes from the other save and type from the unsaved edit above, so both keys stand
    // under the one account.
    want.updated = {{accountID, {"name", "type"}}};
    QCOMPARE(describe(feed.sets.takeFirst()), describe(want));

    const SaveNotification second = saveElsewhere(fixture, [&](ObjectContext& background) {
        Account* there = Account::findByID(accountID, background);
        there->setName(QStringLiteral("Renamed again"));
        there->setType(QStringLiteral("savings"));
        background.deleteObject(CategoryDL::findByID(fixture.category->objectID(), background));
    });
    context.mergeChangesFromSave(second);
    QCOMPARE(feed.sets.size(), 1);
    // The other context's type is hidden by the unsaved one here: not news.
    QCOMPARE(describe(feed.sets.takeFirst()),
             describe(expected({}, {{account, {"name"}}}, {fixture.category})));
    // The merge decides key by key: the unsaved cash wins over the saved savings, while the name,
    // untouched here, takes the other context's value.
    QCOMPARE(account->type(), QStringLiteral("cash"));
    QCOMPARE(account->name(), QStringLiteral("Renamed again"));

    // A context that is not the main one tells nothing.
    std::unique_ptr<ObjectContext> other = fixture.freshContext();
    // The inner call runs to its end first, so the merge gets a finished save. Neither this merge
    // nor the save further down may reach the feed.
    other->mergeChangesFromSave(saveElsewhere(fixture, [&](ObjectContext& background) {
        Account::findByID(accountID, background)->setName(QStringLiteral("Third"));
    }));
    Account::findByID(accountID, *other)->setName(QStringLiteral("Fourth"));
    QVERIFY(other->save());
    QVERIFY(feed.sets.isEmpty());
    QVERIFY(feed.allOnMainThread);
}

// Background work saved in parts hands over one notification gathered from all of them: a record it
// inserted and then changed arrives new, one it inserted and took back again is told as gone.
void tst_ChangeFeed::aGatheredSaveTellsEachRecordsLastState() {
    FeedFixture fixture;
    const std::unique_ptr<ObjectContext> background = fixture.freshContext();
    FeedRecorder feed;
    const QString store = fixture.account->objectID().storeIdentifier();
    // These rows are made up, as the fixture saves no transaction. The store identifier comes from
    // a real record so that the ids belong to the fixture's store.
    const ObjectID kept(store, QStringLiteral("Transaction"), 901);
    const ObjectID gone(store, QStringLiteral("Transaction"), 902);
    SaveNotification gathered;
    gathered.context = background.get();
    // One record stands in two lists and the other in all three, as happens when several saves are
    // put together without being reduced.
    gathered.inserted = {kept, gone};
    gathered.updated = {kept, gone, fixture.account->objectID()};
    gathered.updatedKeys = {{kept, {QStringLiteral("title")}},
                            {gone, {QStringLiteral("title")}},
                            {fixture.account->objectID(), {QStringLiteral("startBalance")}}};
    gathered.deleted = {gone};
    fixture.context->mergeChangesFromSave(gathered);
    ChangeSet want;
    // The title key of the kept record disappears because a new record is read whole, and the
    // deletion removes the other record from both remaining lists.
    want.inserted = {kept};
    want.deleted = {gone};
    want.updated = {{fixture.account->objectID(), {QStringLiteral("startBalance")}}};
    QCOMPARE(feed.sets.size(), 1);
    QCOMPARE(describe(feed.sets.first()), describe(want));
}

void tst_ChangeFeed::postsFromAnotherThreadArriveOnTheMainThreadInOrder() {
    FeedRecorder feed;
    ChangeSet first, second;
    // No store is needed: the feed passes on ids without a record behind them.
    first.inserted = {ObjectID("STORE", "Account", 1)};
    second.deleted = {ObjectID("STORE", "Account", 1)};
    std::thread poster([&] {
        ChangeFeed::shared().post(first);
        ChangeFeed::shared().post(ChangeSet()); // nothing to tell
        ChangeFeed::shared().post(second);
        ChangeFeed::shared().postRefreshAll();
    });
    // After the join the posts have been made, but this thread has not yet run its event loop, so
    // nothing can have arrived.
    poster.join();
    QVERIFY(feed.sets.isEmpty()); // queued, not delivered on the poster's thread
    // Runs the event loop until the refresh arrives. It was posted last, so both sets must be
    // there by then if the order is kept.
    QTRY_COMPARE(feed.refreshes, 1);
    QCOMPARE(feed.sets, (QList<ChangeSet>{first, second}));
    QVERIFY(feed.allOnMainThread);
}

void tst_ChangeFeed::unitingKeepsTheLastStateOfEachRecord_data() {
    // Each row: what the first set says of one record, what the later set says, what the union says.
    // i inserted, u:<keys> updated, d deleted, - nothing.
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("united");
    QTest::newRow("updates add their keys") << "u:name"
                                            << "u:type"
                                            << "u:name,type";
    QTest::newRow("an update of a new record keeps it new") << "i"
                                                            << "u:name"
                                                            << "i";
    QTest::newRow("a deletion wins over an update") << "u:name"
                                                    << "d"
                                                    << "d";
    // Uniting does not cancel the pair out: the result is a deletion, not silence. Within a single
    // save, by contrast, a record made and deleted again is not told.
    QTest::newRow("a deletion wins over an insertion") << "i"
                                                       << "d"
                                                       << "d";
    QTest::newRow("an update after a deletion stays a deletion") << "d"
                                                                 << "u:name"
                                                                 << "d";
    QTest::newRow("a record that came back is read whole") << "d"
                                                           << "i"
                                                           << "i";
    QTest::newRow("later news alone") << "-"
                                      << "u:name"
                                      << "u:name";
}

void tst_ChangeFeed::unitingKeepsTheLastStateOfEachRecord() {
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    QFETCH(QString, united);
    const ObjectID id("STORE", "Account", 7);
    // A dash matches none of the branches and gives an empty set.
    auto parse = [&](const QString& text) {
        ChangeSet set;
        if (text == u'i')
            set.inserted.insert(id);
        else if (text == u'd')
            set.deleted.insert(id);
        else if (text.startsWith(QStringLiteral("u:"))) {
            // Cuts off the two characters of the prefix, so u:name,type becomes the keys name and
            // type.
            const QStringList keys = text.mid(2).split(u',');
            set.updated.insert(id, QSet<QString>(keys.cbegin(), keys.cend()));
        }
        return set;
    };
    ChangeSet set = parse(earlier);
    // Changes the left set in place and takes its argument as the later news. The order matters:
    // insertion then deletion gives d, deletion then insertion gives i.
    set.unite(parse(later));
    QCOMPARE(describe(set), describe(parse(united)));
}

// Makes a QCoreApplication without a GUI. The tests need it for the event loop that delivers
// queued posts and for the thread that the recorder compares with.
QTEST_GUILESS_MAIN(tst_ChangeFeed)
#include "tst_ChangeFeed.moc"
