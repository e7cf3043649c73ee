/*
 * Builds a small ledger in a ListFixture and compares what TransactionKeywordSearch::matching
 * finds with what is expected. The rows of the first test all search the same ledger, rebuilt for
 * each: nine saved transactions and one left unsaved. The second test searches by account, where a
 * null ObjectID means all accounts.
 */
#include "transactions/ListFixture.h"
#include "transactions/TransactionKeywordSearch.h"

#include "platform/data/ObjectContext.h"

#include <QtTest>

// Which transactions a search text finds: the keywords as one text (payee, the parts' category names and
// the notes, each with a blank after it, then the amount without sign with two fraction digits), letter
// case and diacritic marks ignored, read from the store's values exactly as Transaction::keywords reads a
// record.
class tst_TransactionKeywordSearch : public QObject {
    Q_OBJECT
private slots:
    void matching_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found"); // the payees, sorted

        // Bread is found through its notes, "from the bakery".
        QTest::newRow("payee in capitals, typed in lower case") << "bakery" << QStringList{"BAKERY", "Bread"};
        QTest::newRow("accents folded both ways") << "CAFE" << QStringList{"Café Central", "Corner"};
        QTest::newRow("category of an unsplit transaction") << "groceries" << QStringList{"Market"};
        QTest::newRow("category of a split's part") << "fuel" << QStringList{"Station"};
        // The keywords begin "Market Groceries", so a search may run from the payee over the blank
        // into the category.
        QTest::newRow("across payee and category") << "market groc" << QStringList{"Market"};
        // Market is stored as -12.50 and Refund as 12.5; both read 12.50 in the keywords.
        QTest::newRow("amount with two fraction digits, either sign")
            << "12.50" << QStringList{"Market", "Refund"};
        QTest::newRow("a prefix of the amount") << "12.5" << QStringList{"Market", "Refund"};
        // Station has a part without a category, and several transactions have no category at all.
        QTest::newRow("an uncategorised part names nothing") << "uncategorized" << QStringList{};
        // Taken as a wildcard, the sign would match every transaction.
        QTest::newRow("pattern characters are literal") << "%" << QStringList{"100% juice"};
        QTest::newRow("an unsaved transaction") << "later" << QStringList{"Later"};
        QTest::newRow("nothing matches") << "zebra" << QStringList{};
        // Needs a rule of its own: an empty text is contained in all keywords, so plain matching
        // would list everything.
        QTest::newRow("empty text finds nothing") << "" << QStringList{};
    }
    void matching() {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        ListFixture f;
        Account* checking = f.account("Checking");
        Account* savings = f.account("Savings", QStringLiteral("EUR"));
        f.transaction(checking, 1, "-3", QStringLiteral("BAKERY"));
        f.transaction(savings, 1, "-2", QStringLiteral("Bread"))->setNotes(QStringLiteral("from the bakery"));
        f.transaction(checking, 2, "-4", QStringLiteral("Café Central"));
        f.transaction(checking, 2, "-5", QStringLiteral("Corner"))->setNotes(QStringLiteral("café au lait"));
        f.transaction(checking, 3, "-12.50", QStringLiteral("Market"), {},
                      QStringLiteral("Groceries:-12.50"));
        f.transaction(checking, 3, "12.5", QStringLiteral("Refund"));
        // The parts add up to the -60 of the whole; "-" stands for a part without a category.
        f.transaction(savings, 4, "-60", QStringLiteral("Station"), {},
                      QStringLiteral("Snacks:-10,Fuel:-40,-:-10"));
        f.transaction(checking, 5, "-1", QStringLiteral("100% juice"));
        // A null payee must neither break the search nor turn up as an empty title in any result.
        f.transaction(checking, 5, "-1", QString()); // no payee at all
        f.save();
        // Unsaved changes are searched as well.
        f.transaction(checking, 0, "-9", QStringLiteral("Later"));

        QStringList titles;
        for (const ObjectID& id : TransactionKeywordSearch::matching(text, ObjectID(), f.context()))
            titles.append(Transaction::findByID(id, f.context())->title());
        // The expected payees are sorted, so the order in which matching returns its IDs is not
        // tested.
        titles.sort();
        QCOMPARE(titles, found);
    }

    void oneAccountOnly() {
        ListFixture f;
        Account* checking = f.account("Checking");
        Account* savings = f.account("Savings");
        // Both transactions are alike except for the account, so only the account filter can bring
        // the count from 2 down to 1.
        f.transaction(checking, 1, "-3", QStringLiteral("Lunch"), {}, QStringLiteral("Food:-1,Fun:-2"));
        f.transaction(savings, 1, "-3", QStringLiteral("Lunch"), {}, QStringLiteral("Food:-1,Fun:-2"));
        f.save();
        QCOMPARE(TransactionKeywordSearch::matching(QStringLiteral("fun"), savings->objectID(), f.context())
                     .size(),
                 1);
        QCOMPARE(TransactionKeywordSearch::matching(QStringLiteral("fun"), ObjectID(), f.context()).size(),
                 2);
    }
};

QTEST_MAIN(tst_TransactionKeywordSearch)
#include "tst_TransactionKeywordSearch.moc"
