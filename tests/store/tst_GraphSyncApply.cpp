// The engine's connection to the object graph applying other computers' changes inside one transaction:
// records it found or made earlier in the transaction are reused only while they still hold their
// identity, so a record deleted and added again, a rolled-back insert, or a record found before another
// context's save all end up right in the store.

#include "bench/support/LargeDatabase.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "platform/data/FetchRequest.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "store/GraphSyncConnection.h"
#include "support/FixtureStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Identities are plain text to the connection and need not look like UUIDs. The account's is both
// the key it is applied under and the value by which transactionValues() points to it.
const QString kAccount = QStringLiteral("ACCOUNT-1");
const QString kCategory = QStringLiteral("CATEGORY-1");
const QString kTransaction = QStringLiteral("TRANSACTION-1");

// The index is the text "0" because integers travel as strings, like decimals and days.
QJsonObject accountValues(const QString& name) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("type"), QStringLiteral("checking")},
            {QStringLiteral("index"), QStringLiteral("0")},
            {QStringLiteral("sortKey"), QStringLiteral("AAAAAAAA")}};
}

// The category is a QJsonValue so that a test can pass Null for none. The account is always
// kAccount, so the tests apply that account first. The amount is in canonical form: "-12.5" and
// not "-12.50", which would be refused.
QJsonObject transactionValues(const QString& title, const QJsonValue& category) {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("amount"), QStringLiteral("-12.5")},
            {QStringLiteral("date"), QStringLiteral("2026-03-01")},
            {QStringLiteral("account"), kAccount},
            {QStringLiteral("category"), category}};
}

} // namespace

// Most tests drive one connection through begin, apply and commit, then read the result through a
// new context of the store. The new context knows nothing of the connection's own records, so it
// shows what was really saved. The raw read test opens a larger store of its own instead.
class tst_GraphSyncApply : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::FixtureStore> fixture_;
    std::shared_ptr<PersistentStore> store_;
    std::unique_ptr<GraphSyncConnection> connection_;

    // Looks in the context it is given and returns null if the transaction is not there. The tests
    // pass a fresh reader after the commit.
    Transaction* storedTransaction(ObjectContext& context) {
        return static_cast<Transaction*>(
            context.objectWithCloudID(QStringLiteral("Transaction"), kTransaction));
    }

    // Applies one change and says whether the record was new.
    bool apply(const QString& entity, const QString& cloudId, const QJsonObject& values) {
        // Starts as false, so the result is defined even if the change is refused before a record
        // is looked up.
        bool inserted = false;
        const std::optional<Error> failure = connection_->applyValues(entity, cloudId, values, &inserted);
        if (failure)
            qWarning() << failure->localizedDescription;
        return inserted;
    }

private slots:
    // Qt Test calls this before each test function, so each one starts with a new store and a
    // connection that has not found a record yet.
    void init() {
        fixture_ = std::make_unique<test::FixtureStore>(test::FixtureStore::LeaveMainAlone);
        store_ = fixture_->store;
        connection_ = std::make_unique<GraphSyncConnection>(
            store_, std::make_shared<GraphSyncConnection::CommittedChanges>());
        QVERIFY(connection_->isOpen());
    }
    void cleanup() {
        // The connection works on the store and the fixture provides it, so they are let go in
        // that order. The default order of destruction would be the same, but it would come only
        // at the end of all tests.
        connection_.reset();
        store_.reset();
        fixture_.reset();
    }

    // A baseline is written from raw reads of the store, by rows and columns a page at a time, not
    // from records: every record read that way gives, value for value, what the record itself gives,
    // and no record is left out or read twice, across pages and for every entity.
    void rawReadsGiveWhatRecordsGive() {
        bench::LargeDatabaseShape shape;
        shape.transactions = 1500; // more than one page of transactions
        QTemporaryDir folder;
        const QString path = folder.filePath("large.ducatelsql");
        Error error;
        QVERIFY2(bench::LargeDatabase(7, shape).writeStoreAt(path, &error),
                 qPrintable(error.localizedDescription));
        std::shared_ptr<PersistentStore> store =
            PersistentStore::open(path, ModelSchema::dataModel(), &error);
        QVERIFY(store);
        {
            // Values the generator leaves out: a transaction without category, notes or payee.
            auto context = store->newContext();
            // Only account, date and amount are set, so the optional values have to appear as
            // explicit nulls in the raw read, just as the record gives them.
            auto* sparse = Transaction::insertInContext(*context);
            sparse->setAccount(Account::allInContext(*context).first());
            sparse->setDate(*Date::fromDayString(QStringLiteral("2026-02-28")));
            sparse->setAmount(*Decimal::fromString(QStringLiteral("-0.10")));
            QVERIFY2(context->save(&error), qPrintable(error.localizedDescription));
        }
        // Two connections to the same store: one is in the middle of its paged read while the
        // other looks up single records, so neither disturbs the other's state.
        GraphSyncConnection raw(store, nullptr);
        GraphSyncConnection records(store, nullptr);
        // The keys a complete object must have: attributes and to-one relationships, but no
        // to-many sides. Sorted, because the result is compared as a list with the sorted keys
        // that were read.
        const auto keysOf = [&](const QString& entity) {
            QStringList keys;
            for (const SyncAttribute& attribute : raw.schema().entity(entity)->attributes)
                keys.append(attribute.name);
            for (const SyncRelationship& relationship : raw.schema().entity(entity)->toOne)
                keys.append(relationship.name);
            keys.sort();
            return keys;
        };
        // A JSON document can only have an array or object at the top, so the value is wrapped in
        // an array: a null prints as [null], which keeps it apart from a record that is not there.
        const auto text = [](const std::optional<QJsonValue>& value) {
            return value ? QString::fromUtf8(QJsonDocument(QJsonArray{*value}).toJson(QJsonDocument::Compact))
                         : QStringLiteral("(no record)");
        };
        // A transaction's split set and splits come with it.
        QHash<QString, QSet<QString>> seen;
        // Faults are collected and judged after the loop. A QVERIFY inside the callback would only
        // return from the callback, and the read would go on.
        QStringList faults;
        for (const QString& entity : raw.schema().entitiesByRank()) {
            QVERIFY(raw.forEachObjectOf(
                entity, [&](const QString& name, const QString& cloudId, const QJsonObject& values, bool) {
                    // Filed under the name the callback reports and not under the entity asked
                    // for, since the two differ when splits arrive along with their transaction.
                    if (seen[name].contains(cloudId))
                        faults.append(name + u' ' + cloudId + QStringLiteral(" read twice"));
                    seen[name].insert(cloudId);
                    QStringList read = values.keys();
                    read.sort();
                    // Comparing the values alone would say less: a key left out shows here as a
                    // wrong key list, and a surplus key would never be looked at in the loop
                    // below.
                    if (read != keysOf(name))
                        faults.append(name + u' ' + cloudId + QStringLiteral(" reads ") + read.join(u','));
                    // An empty optional differs from every JSON value, so an identity that the raw
                    // read reports but no record has also counts as a fault.
                    for (const QString& key : keysOf(name))
                        if (const std::optional<QJsonValue> held = records.valueOf(name, cloudId, key);
                            held != values.value(key))
                            faults.append(QStringLiteral("%1 %2 %3: raw %4, record %5")
                                              .arg(name, cloudId, key, text(values.value(key)), text(held)));
                }));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 5).join(u'\n')));
        std::unique_ptr<ObjectContext> counter = store->newContext();
        // With repeats already reported as faults, equal numbers mean that no record was left out.
        // The splits read along with the transactions are counted here too.
        for (const QString& entity : raw.schema().entitiesByRank())
            QCOMPARE(qint64(seen.value(entity).size()),
                     counter->countForFetchRequest(FetchRequest::forEntity(entity)));
        // Guards the test itself: with too few transactions the read would not cross a page, and
        // without splits their path would go unchecked.
        QVERIFY(seen.value(QStringLiteral("Transaction")).size() > 1000);
        QVERIFY(!seen.value(QStringLiteral("Split")).isEmpty());
    }

    // The transaction names an account and a category that exist only as unsaved records of the
    // same transaction. The connection must find those instead of looking in the saved store
    // alone.
    void recordsPointToTargetsMadeEarlierInTheTransaction() {
        QVERIFY(connection_->beginTransaction());
        QVERIFY(apply(QStringLiteral("Account"), kAccount, accountValues(QStringLiteral("Bank"))));
        QVERIFY(
            apply(QStringLiteral("Category"), kCategory, {{QStringLiteral("name"), QStringLiteral("Food")}}));
        QVERIFY(apply(QStringLiteral("Transaction"), kTransaction, transactionValues("Grocer", kCategory)));
        // The same identity again in the same transaction is an update of the record made above.
        QVERIFY(!apply(QStringLiteral("Transaction"), kTransaction,
                       {{QStringLiteral("title"), QStringLiteral("Baker")}}));
        const std::optional<Error> invalid = connection_->validate({});
        // The message is built only if there is an error, since an empty optional must not be
        // dereferenced.
        QVERIFY2(!invalid, invalid ? qPrintable(invalid->localizedDescription) : "");
        QVERIFY(connection_->commitTransaction());

        std::unique_ptr<ObjectContext> reader = store_->newContext();
        QCOMPARE(Transaction::countInContext(*reader), 1);
        Transaction* transaction = storedTransaction(*reader);
        QVERIFY(transaction);
        // The second change carried only a title. The account and category checked below come from
        // the first one, so an update leaves alone what it does not name.
        QCOMPARE(transaction->title(), QStringLiteral("Baker"));
        QVERIFY(transaction->account());
        QCOMPARE(transaction->account()->cloudID(), kAccount);
        QVERIFY(transaction->category());
        QCOMPARE(transaction->category()->cloudID(), kCategory);
    }

    // The first transaction puts the record in the store. The second finds it, deletes it and adds
    // the same identity, which must yield a new record and not the one found a moment before.
    void recordDeletedThenAddedAgainIsANewRecord() {
        QVERIFY(connection_->beginTransaction());
        apply(QStringLiteral("Account"), kAccount, accountValues(QStringLiteral("Bank")));
        apply(QStringLiteral("Transaction"), kTransaction, transactionValues("First", QJsonValue::Null));
        QVERIFY(connection_->commitTransaction());

        QVERIFY(connection_->beginTransaction());
        // This update makes the connection find the record and gives it notes. Both matter later:
        // the found record must not be reused, and its notes must not reappear.
        QVERIFY(!apply(QStringLiteral("Transaction"), kTransaction,
                       {{QStringLiteral("notes"), QStringLiteral("seen")}}));
        QList<SyncObjectKey> cascaded;
        QCOMPARE(connection_->applyDelete(QStringLiteral("Transaction"), kTransaction, &cascaded),
                 std::nullopt);
        // The delete counts at once inside the open transaction, before the commit. Otherwise the
        // next change would be taken for an update of a record that is going away.
        QVERIFY(!connection_->exists(QStringLiteral("Transaction"), kTransaction));
        QVERIFY(
            apply(QStringLiteral("Transaction"), kTransaction, transactionValues("Again", QJsonValue::Null)));
        QVERIFY(connection_->commitTransaction());

        std::unique_ptr<ObjectContext> reader = store_->newContext();
        QCOMPARE(Transaction::countInContext(*reader), 1);
        Transaction* transaction = storedTransaction(*reader);
        QVERIFY(transaction);
        QCOMPARE(transaction->title(), QStringLiteral("Again"));
        QVERIFY(transaction->notes().isEmpty()); // nothing of the deleted record comes back
    }

    void insertRolledBackIsMadeAgain() {
        QVERIFY(connection_->beginTransaction());
        QVERIFY(apply(QStringLiteral("Account"), kAccount, accountValues(QStringLiteral("Bank"))));
        // The rollback takes back the insert, and discarding the cached state drops what the
        // connection remembers of it. The order matters: only then does the next transaction start
        // from the store as it is.
        connection_->rollbackTransaction();
        connection_->discardCachedState();

        QVERIFY(connection_->beginTransaction());
        QVERIFY(!connection_->exists(QStringLiteral("Account"), kAccount));
        // A result of true shows that a record was really made. Had the rolled-back one been taken
        // up again, this would have counted as an update and the account might never be stored.
        QVERIFY(apply(QStringLiteral("Account"), kAccount, accountValues(QStringLiteral("Bank 2"))));
        QVERIFY(connection_->commitTransaction());

        std::unique_ptr<ObjectContext> reader = store_->newContext();
        QCOMPARE(Account::countInContext(*reader), 1);
        QCOMPARE(
            static_cast<Account*>(reader->objectWithCloudID(QStringLiteral("Account"), kAccount))->name(),
            QStringLiteral("Bank 2"));
    }

    void recordDeletedByAnotherContextIsNotReused() {
        QVERIFY(connection_->beginTransaction());
        apply(QStringLiteral("Account"), kAccount, accountValues(QStringLiteral("Bank")));
        QVERIFY(connection_->commitTransaction());

        // The main window deletes the account between two merges.
        std::unique_ptr<ObjectContext> main = store_->newContext();
        // The delete goes through a context the connection does not own, after the connection has
        // made and saved the same account. The next transaction has to notice that its record is
        // gone.
        main->deleteObject(main->objectWithCloudID(QStringLiteral("Account"), kAccount));
        QVERIFY(main->save());

        QVERIFY(connection_->beginTransaction());
        // Must count as an insert: values written to the deleted record would not bring it back,
        // and the account would be missing from the store.
        QVERIFY(apply(QStringLiteral("Account"), kAccount, accountValues(QStringLiteral("Bank again"))));
        QVERIFY(connection_->commitTransaction());
        std::unique_ptr<ObjectContext> reader = store_->newContext();
        QCOMPARE(Account::countInContext(*reader), 1);
    }
};

QTEST_GUILESS_MAIN(tst_GraphSyncApply)
#include "tst_GraphSyncApply.moc"
