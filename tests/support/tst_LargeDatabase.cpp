/*
 * Generates a database of 3000 transactions from a seed and checks it from three sides. One test
 * writes it through one context and reads it back through another, one compares text dumps of
 * stores made from equal and different seeds, and one has the application's own controller open
 * the written file. The shape is the same throughout, so a result depends on the seed and the
 * target path. A seam guard is set up before a test function and ended after it.
 */
#include "bench/support/LargeDatabase.h"
#include "support/SeamGuard.h"
#include "support/SyncComputer.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/ModelSchema.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "store/CoreDataController.h"
#include "store/GraphSyncConnection.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Small enough for a test, large enough for every kind of row.
bench::LargeDatabaseShape smallShape() {
    // Just the number of transactions is set. The 20 accounts, 40 categories, 30 scheduled items
    // and 3 budgets expected below come without being asked for here.
    bench::LargeDatabaseShape shape;
    shape.transactions = 3000;
    return shape;
}

// Writes the store, opens the file again and dumps what it holds. A failed write gives a text
// beginning "not written" instead of a dump, so a caller has to rule that out first: two equal
// failures would compare as equal.
QString dumpOf(quint64 seed, const QString& path) {
    const bench::LargeDatabase database(seed, smallShape());
    Error error;
    if (!database.writeStoreAt(path, &error))
        return QStringLiteral("not written: ") + error.localizedDescription;
    std::shared_ptr<PersistentStore> store = PersistentStore::open(path, ModelSchema::dataModel(), nullptr);
    GraphSyncConnection connection(store, nullptr);
    return test::canonicalDump(connection);
}
} // namespace

class TestLargeDatabase : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    // The optional lets the guard end in cleanup(), before the next test makes its own; two guards
    // may not live at once.
    void init() { seams_.emplace(); }
    void cleanup() { seams_.reset(); }

    void theStoreHoldsTheShapeAndPassesValidation() {
        const bench::LargeDatabase database(3, smallShape());
        QTemporaryDir folder;
        std::shared_ptr<PersistentStore> store =
            PersistentStore::open(folder.filePath("large.ducatelsql"), ModelSchema::dataModel(), nullptr);
        std::unique_ptr<ObjectContext> writer = store->newContext();
        Error error;
        const std::optional<bench::LargeDatabase::Records> records = database.write(*writer, &error);
        QVERIFY2(records.has_value(), qPrintable(error.localizedDescription));
        QCOMPARE(records->transactions.size(), qsizetype(3000));

        // A second context, so the checks read what reached the store rather than the objects the
        // writer still holds.
        std::unique_ptr<ObjectContext> reader = store->newContext();
        const QList<Account*> accounts = Account::allInContext(*reader);
        QCOMPARE(accounts.size(), qsizetype(20));
        QSet<QString> codes;
        for (const Account* account : accounts)
            codes.insert(account->currencyCode());
        // Comparing sets catches a missing currency as well as an unexpected one.
        QCOMPARE(codes, (QSet<QString>{"USD", "EUR", "CHF", "GBP"}));

        const QList<CategoryDL*> categories = CategoryDL::allInContext(*reader);
        QCOMPARE(categories.size(), qsizetype(40));
        QSet<QString> groups;
        for (const CategoryDL* category : categories) {
            QVERIFY(category->group() != nullptr);
            groups.insert(category->group()->name());
        }
        QCOMPARE(groups.size(), 8);

        const QList<Transaction*> transactions = Transaction::allInContext(*reader);
        QCOMPARE(transactions.size(), qsizetype(3000));
        int split = 0;
        for (const Transaction* transaction : transactions) {
            QVERIFY(transaction->date() >= database.firstDay() && transaction->date() <= database.lastDay());
            if (transaction->splitSet() == nullptr)
                continue;
            ++split;
            Decimal sum;
            for (const PlainSplit& line : transaction->splits())
                sum += line.amount();
            // Exact decimal equality: the lines of a split have to add up to its amount with no
            // rounding left over.
            QCOMPARE(sum, transaction->amount());
        }
        // About a tenth are to be splits: 3000 * 7 / 100 is 210 and 3000 * 13 / 100 is 390, so 211
        // to 389 pass. Multiplying first matters, as 7 / 100 alone is 0 in integers.
        QVERIFY2(split > 3000 * 7 / 100 && split < 3000 * 13 / 100, qPrintable(QString::number(split)));
        // 3652 is 10 * 365 + 2, ten years with two leap days.
        QCOMPARE(database.firstDay().toQDate().daysTo(database.lastDay().toQDate()), qint64(3652));

        QCOMPARE(ScheduledItem::countInContext(*reader), qint64(30));
        const QList<Budget*> budgets = Budget::allInContext(*reader);
        QCOMPARE(budgets.size(), qsizetype(3));
        for (const Budget* budget : budgets)
            QCOMPARE(budget->categoryLimits().size(), qsizetype(40));
    }

    void theSameSeedWritesTheSameStore() {
        QTemporaryDir folder;
        const QString first = dumpOf(11, folder.filePath("a/first.ducatelsql"));
        QVERIFY(!first.startsWith(QStringLiteral("not written")));
        // Another folder and file name, so a path finding its way into the dump would show as a
        // difference.
        QCOMPARE(dumpOf(11, folder.filePath("b/again.ducatelsql")), first);
        QVERIFY(dumpOf(12, folder.filePath("c/other.ducatelsql")) != first);
    }

    void theApplicationOpensTheFileAsItsOwn() {
        seams_->silenceStore();
        const bench::LargeDatabase database(5, smallShape());
        QVERIFY(database.writeStoreAt(CoreDataController::storeURL()));
        QVERIFY(!database.writeStoreAt(CoreDataController::storeURL())); // never over an existing store
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        QCOMPARE(Transaction::countInContext(*controller.managedObjectContext()), qint64(3000));
    }
};

QTEST_GUILESS_MAIN(TestLargeDatabase)
#include "tst_LargeDatabase.moc"
