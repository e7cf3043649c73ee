/*
 * Checks what the store suggests while a payee is typed: completed titles, the category and
 * account used most with a title, and payees that contain a text. A new store is built before each
 * test row, filled through the transaction helper and then queried through static methods of
 * Transaction. The data rows describe transactions as short strings, with "-" standing for no
 * category both in the input and in the expected answer. Many rows add a near miss in greater
 * number than the true match, so that a match that is too loose changes the winner.
 */
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include <QtTest>

using test::dec;

class TestPayeeCompletion : public QObject {
    Q_OBJECT
private:
    // Owns the context and with it the objects the tests point to, so pointers such as checking
    // must not be used after cleanup has reset it.
    std::unique_ptr<test::FixtureStore> db;
    Account* checking = nullptr;

    // Adds one transaction to the store. The parts are a comma-separated list of category:amount,
    // so "Food:-1,Household:-1" makes two split lines, and the default is a single line of -1
    // without category. A null account means the checking account.
    Transaction* transaction(const QString& title, const QString& parts = QStringLiteral("-:-1"),
                             Account* account = nullptr) {
        Transaction* t = Transaction::insertInContext(*db->context);
        t->setTitle(title);
        t->setAccount(account ? account : checking);
        t->setMultipleCategoriesAndAmounts(db->parts(parts));
        t->fixSplitsIfNecessary();
        return t;
    }

    // Turns a missing suggestion into "-", so that the data table can expect "no category" as a
    // plain string.
    QString mostUsedCategory(const QString& payee) {
        const CategoryDL* category = Transaction::mostUsedCategoryForName(payee, *db->context);
        return category ? category->name() : QStringLiteral("-");
    }

private slots:
    // QTest calls this before each data row too, not just once per function, so rows do not see
    // each other's transactions.
    void init() {
        db = std::make_unique<test::FixtureStore>();
        checking = db->account("Checking");
    }
    void cleanup() { db.reset(); }

    void completionOffersStoredTitlesShortestFirst_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        const QStringList amazon = {"Amazon Web Services", "amazon prime", "Amazon", "Big Amazon", "Amazon"};
        // The typed text must open the title, which leaves out "Big Amazon", and the title stored
        // twice is offered once.
        QTest::newRow("by length, each once")
            << amazon << "am" << QStringList{"Amazon", "amazon prime", "Amazon Web Services"};
        // Titles of equal length come in character order and not in stored order: "CAFE" precedes
        // "cafe" although it was stored second.
        QTest::newRow("case differs, both kept")
            << QStringList{"cafe", "CAFE", "Cafe Noir"} << "CaF" << QStringList{"CAFE", "cafe", "Cafe Noir"};
        QTest::newRow("accented capitals")
            << QStringList{QString::fromUtf8("École Normale"), "Ecole"} << QString::fromUtf8("éco")
            << QStringList{QString::fromUtf8("École Normale")};
        QTest::newRow("diacritics count")
            << QStringList{QString::fromUtf8("Café"), "Cafe"} << "cafe" << QStringList{"Cafe"};
        QTest::newRow("wildcards are characters")
            << QStringList{"Amazon", "A*B Store", "A?C", "A%D", "A_E"} << "a*" << QStringList{"A*B Store"};
        QTest::newRow("percent") << QStringList{"Amazon", "A%D"} << "A%" << QStringList{"A%D"};
        QTest::newRow("underscore") << QStringList{"Amazon", "A_E"} << "a_" << QStringList{"A_E"};
        QTest::newRow("quote") << QStringList{"O'Brien's", "O Brien"} << "o'" << QStringList{"O'Brien's"};
        QTest::newRow("nothing matches") << QStringList{"Amazon"} << "zz" << QStringList{};
    }
    void completionOffersStoredTitlesShortestFirst() {
        QFETCH(QStringList, titles);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        for (const QString& title : titles)
            transaction(title);
        // A transaction without title sits among the others in each row and must not turn up as an
        // empty completion.
        transaction(QString());
        QCOMPARE(Transaction::payeesMatchingOSX(typed, *db->context), expected);
    }

    void suggestedCategory_data() {
        QTest::addColumn<QStringList>("stored"); // "title|parts"
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty store") << QStringList{} << "Coffee Shop"
                                     << "-";
        // Two lines of Food stand against three of Rent. Rent would win if the longer title
        // "Coffee Shops" were counted as well.
        QTest::newRow("same title ignoring case and trailing blanks")
            << QStringList{"coffee shop|Food:-1", "Coffee Shop  |Food:-1", "Coffee Shops|Rent:-1",
                           "Coffee Shops|Rent:-1", "Coffee Shops|Rent:-1"}
            << "Coffee Shop"
            << "Food";
        QTest::newRow("longer titles do not count") << QStringList{"Coffee Shops|Rent:-1"} << "Coffee Shop"
                                                    << "-";
        QTest::newRow("regular-expression characters")
            << QStringList{"A+B (Main)|Food:-1", "AAB (Main)|Rent:-1", "A+B Main|Rent:-1"} << "A+B (Main)"
            << "Food";
        QTest::newRow("the payee's own blanks must match") << QStringList{"Cafe|Food:-1"} << " Cafe"
                                                           << "-";
        // Food is counted 1 + 1 + 1 = 3 times and Household twice. The lines are counted and their
        // amounts play no part.
        QTest::newRow("every split counts")
            << QStringList{"Shop|Food:-1,Household:-1", "Shop|Food:-2,Household:-2", "Shop|Food:-1"} << "shop"
            << "Food";
        // Two Household lines of the same transaction count as two, so the tally is by split line
        // and not by transaction.
        QTest::newRow("split lines outnumber")
            << QStringList{"Shop|Household:-1,Household:-1,Food:-1"} << "Shop"
            << "Household";
        QTest::newRow("all uncategorised") << QStringList{"Shop|-:-1", "Shop|-:-3,-:-1"} << "Shop"
                                           << "-";
        QTest::newRow("accented payee")
            << QStringList{QString::fromUtf8("ÉPICERIE|Food:-1")} << QString::fromUtf8("épicerie") << "Food";
    }
    void suggestedCategory() {
        QFETCH(QStringList, stored);
        QFETCH(QString, payee);
        QFETCH(QString, expected);
        for (const QString& row : stored) {
            // The bar separates title from parts, so a title in the table cannot contain one
            // itself.
            const QStringList fields = row.split('|');
            transaction(fields[0], fields[1]);
        }
        QCOMPARE(mostUsedCategory(payee), expected);
    }

    // Savings has two matches, one of them with other case and a trailing blank, and checking has
    // one. If "Landlords" were counted too, checking would win by three to two.
    void suggestedAccount() {
        Account* savings = db->account("Savings");
        transaction("Landlord", "-:-1", savings);
        transaction("landlord ", "-:-1", savings);
        transaction("Landlord", "-:-1", checking);
        transaction("Landlords", "-:-1", checking);
        transaction("Landlords", "-:-1", checking);
        QCOMPARE(Transaction::mostUsedAccountForName("LANDLORD", *db->context), savings);
        QCOMPARE(Transaction::mostUsedAccountForName("Nobody", *db->context), nullptr);
    }

    // Titles are grouped after blanks and line breaks at both ends are trimmed, but case keeps
    // them apart. The first three transactions therefore form one payee, and "corner cafe" is a
    // second one.
    void payeesContainingTheText() {
        Account* savings = db->account("Savings");
        transaction("  Corner Cafe ", "Food:-1", savings);
        transaction("Corner Cafe", "Fun:-1,Fun:-1,Fun:-1", checking);
        transaction("Corner Cafe\n", "-:-1", savings);
        transaction("corner cafe", "-:-1", savings);
        transaction("Cafe*", "-:-1", checking);
        transaction("Bakery", "Food:-1", checking);
        // The order of the result is not part of what is checked, so it is sorted here to give the
        // indexes below a fixed meaning. Capitals sort before small letters, which puts "Corner
        // Cafe" ahead of "corner cafe".
        QList<Transaction::PayeeSuggestion> suggestions = Transaction::payeesMatching("CAFE", *db->context);
        std::sort(suggestions.begin(), suggestions.end(),
                  [](const auto& a, const auto& b) { return a.payee < b.payee; });
        QCOMPARE(suggestions.size(), 3);
        QCOMPARE(suggestions[0].payee, QString("Cafe*"));
        QCOMPARE(suggestions[0].category, nullptr);
        QCOMPARE(suggestions[0].account, checking);
        QCOMPARE(suggestions[1].payee, QString("Corner Cafe"));
        // Fun has three lines against one of Food.
        QCOMPARE(suggestions[1].category, db->categoryNamed("Fun"));
        // The account is counted once per transaction: savings has two, checking one. Counted by
        // split line, checking would win with three.
        QCOMPARE(suggestions[1].account, savings);
        QCOMPARE(suggestions[2].payee, QString("corner cafe"));
        QCOMPARE(suggestions[2].account, savings);

        // The text is literal: "*" and "?" are no wildcards.
        QCOMPARE(Transaction::payeesMatching("Cafe?", *db->context).size(), 0);
        const QList<Transaction::PayeeSuggestion> star = Transaction::payeesMatching("e*", *db->context);
        QCOMPARE(star.size(), 1);
        QCOMPARE(star.first().payee, QString("Cafe*"));
    }
};

QTEST_GUILESS_MAIN(TestPayeeCompletion)
#include "tst_PayeeCompletion.moc"
