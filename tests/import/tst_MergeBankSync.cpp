#include "import/BankMerge.h"
#include "import/MergeFixture.h"
#include "platform/analytics/Analytics.h"

#include <QJsonDocument>
#include <QtTest>

using test::day;
using test::dec;

namespace {
struct RecordingAnalytics : Analytics {
    QList<QPair<QString, QVariantMap>> events;
    void track(const QString& event, const QVariantMap& properties) override {
        events.append({event, properties});
    }
};

QJsonObject line(const char* amount, const char* date, const char* name) {
    return {{"amount", amount}, {"date", date}, {"name", name}};
}

QJsonObject reply(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

Transaction* onlyImported(const Account* account) {
    Transaction* found = nullptr;
    for (Transaction* t : account->transactions())
        if (t->isImported()) {
            if (found)
                return nullptr;
            found = t;
        }
    return found;
}
} // namespace

class TestMergeBankSync : public QObject {
    Q_OBJECT
private slots:
    void init() { Analytics::setShared(&analytics); }
    void cleanup() {
        Analytics::setShared(nullptr);
        analytics.events.clear();
    }

    void readsLines_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<Decimal>("amount");
        QTest::newRow("money out") << QJsonValue(line("12.34", "2023-01-05", "Shop")) << true
                                   << dec("-12.34");
        QTest::newRow("money in") << QJsonValue(line("-100.00", "2023-01-05", "Pay")) << true << dec("100");
        QTest::newRow("amount as a number")
            << QJsonValue(QJsonObject{{"amount", 12.34}, {"date", "2023-01-05"}}) << false << Decimal();
        QTest::newRow("three decimals") << QJsonValue(line("1.005", "2023-01-05", "X")) << false << Decimal();
        QTest::newRow("not an amount") << QJsonValue(line("12,34", "2023-01-05", "X")) << false << Decimal();
        QTest::newRow("an exponent") << QJsonValue(line("1e6144", "2023-01-05", "X")) << false << Decimal();
        QTest::newRow("another date form") << QJsonValue(line("1", "05/01/2023", "X")) << false << Decimal();
        QTest::newRow("no such day") << QJsonValue(line("1", "2023-02-30", "X")) << false << Decimal();
    }
    void readsLines() {
        QFETCH(QJsonValue, value);
        QFETCH(bool, reads);
        QFETCH(Decimal, amount);
        const std::optional<BankSyncLine> read = BankMerge::readBankSyncLine(value);
        QCOMPARE(read.has_value(), reads);
        if (reads) {
            QCOMPARE(read->amount, amount);
            QCOMPARE(read->date, day(2023, 1, 5));
        }
    }

    void firstPullSetsTheStartBalanceAndSaves() {
        test::MergeFixture store;
        store.account->setPlaidAccountID(QStringLiteral("plaid-1"));
        QVERIFY(store.context->save());
        int reloads = 0;
        // Its presence selects the first import, whatever its value.
        BankMerge::importPlaidTransactions(
            reply(R"({"plaid-1": {"is_initial_import": false, "balance": "250.10",
                                  "transactions": [{"amount": "12.34", "date": "2023-01-05", "name": "CORNER STORE"},
                                                   {"amount": "-100.00", "date": "2023-01-06", "name": "Payroll"}]}})"),
            *store.context, [&] { ++reloads; });
        QCOMPARE(reloads, 1);
        QVERIFY(!store.context->hasChanges());
        QCOMPARE(store.transactionCount(), qint64(2));
        QCOMPARE(store.account->startBalance(), dec("162.44"));
        QCOMPARE(store.balance(), dec("250.10"));
        for (const Transaction* t : store.account->transactions()) {
            QVERIFY(t->isImported() && t->isFlagged());
            QCOMPARE(t->title(), t->ofxTitle()); // not capitalised
            QCOMPARE(t->amount(), *t->ofxAmount());
        }
        QCOMPARE(analytics.events.size(), 1);
        QCOMPARE(analytics.events[0].first, QStringLiteral("Fetched Transactions from Bank Sync"));
        QCOMPARE(analytics.events[0].second.value(QStringLiteral("count")).toLongLong(), 2);
    }

    void firstPullDropsLinesAlreadyRecorded_data() {
        QTest::addColumn<int>("storedDay");
        QTest::addColumn<bool>("storedIsPending");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("7 days before") << 3 << false << true;
        QTest::newRow("7 days after") << 17 << false << true;
        QTest::newRow("8 days before") << 2 << false << false;
        QTest::newRow("8 days after") << 18 << false << false;
        QTest::newRow("pending on the day") << 10 << true << false; // matched instead
    }
    void firstPullDropsLinesAlreadyRecorded() {
        QFETCH(int, storedDay);
        QFETCH(bool, storedIsPending);
        QFETCH(bool, dropped);
        test::MergeFixture store;
        store.account->setStartBalance(dec("5"));
        Transaction* stored = storedIsPending
                                  ? store.pending(day(2023, 1, storedDay), "-20", QStringLiteral("Mine"))
                                  : store.transaction(day(2023, 1, storedDay), "-20", QStringLiteral("Mine"));
        QJsonArray lines{line("20", "2023-01-10", "SHOP")};
        BankMerge::initialImportPlaidTransactions(*store.account, lines, QStringLiteral("1000"));
        QCOMPARE(store.account->startBalance(), dec("5")); // the account was not empty
        const bool added = onlyImported(store.account) != nullptr;
        QCOMPARE(added, !dropped && !storedIsPending);
        if (storedIsPending) {
            QVERIFY(!stored->isFlagged());
            QCOMPARE(stored->ofxTitle(), QStringLiteral("SHOP"));
            QCOMPARE(stored->title(), QStringLiteral("Mine"));
        }
    }

    void laterPullsMatchAndAddWithoutDuplicateTest() {
        test::MergeFixture store;
        store.account->setPlaidAccountID(QStringLiteral("plaid-1"));
        store.account->setStartBalance(dec("9"));
        store.transaction(day(2023, 1, 10), "-20", QStringLiteral("Cleared"));
        Transaction* blank = store.pending(day(2023, 1, 12), "-7.5", QString());
        CategoryDL* fuel = store.category(QStringLiteral("Fuel"));
        store.transaction(day(2022, 12, 1), "-1", QStringLiteral("GAS CO"))->setCategory(fuel);
        QVERIFY(store.context->save());
        int reloads = 0;
        BankMerge::importPlaidTransactions(reply(R"({"plaid-1": {"balance": "0", "transactions": [
                        {"amount": "20", "date": "2023-01-10", "name": "SHOP"},
                        {"amount": "7.50", "date": "2023-01-14", "name": "GAS CO"},
                        {"amount": "3", "date": "2023-01-14", "name": "gas co"}]}})"),
                                           *store.context, [&] { ++reloads; });
        QCOMPARE(reloads, 0);
        QVERIFY(!store.context->hasChanges());
        QCOMPARE(store.account->startBalance(), dec("9"));
        QCOMPARE(store.transactionCount(), qint64(5)); // the cleared -20 does not stop the line
        QCOMPARE(blank->title(), QStringLiteral("GAS CO"));
        QVERIFY(!blank->isFlagged());
        for (const Transaction* t : store.account->transactions())
            if (t->ofxTitle() == QLatin1String("gas co"))
                QCOMPARE(t->category(), fuel);
    }

    void unknownAccountsAndUnreadablePullsAreSkipped() {
        test::MergeFixture store;
        Account* linked = store.account;
        linked->setPlaidAccountID(QStringLiteral("good"));
        Account* broken = store.newAccount(QStringLiteral("Broken"));
        broken->setPlaidAccountID(QStringLiteral("bad"));
        QVERIFY(store.context->save());
        QTest::ignoreMessage(QtWarningMsg, "WARNING: account with plaid account ID missing is not found");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^WARNING: a bank-sync line for Broken does not read"));
        BankMerge::importPlaidTransactions(
            reply(R"({"missing": {"transactions": [{"amount": "1", "date": "2023-01-05", "name": "X"}]},
                      "bad": {"transactions": [{"amount": "1", "date": "2023-01-05", "name": "X"},
                                               {"amount": "one", "date": "2023-01-05", "name": "Y"}]},
                      "good": {"transactions": []}})"),
            *store.context);
        QCOMPARE(broken->transactions().size(), 0);
        QCOMPARE(linked->transactions().size(), 0);
        QCOMPARE(analytics.events.size(), 1); // only "bad": "missing" has no account, "good" no lines
        QVERIFY(!store.context->hasChanges());
    }

    void parseDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::newRow("whole") << "2023-01-05" << true;
        QTest::newRow("left over") << "2023-01-05T10:00" << false;
        QTest::newRow("empty") << "" << false;
    }
    void parseDate() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        const std::optional<Date> read = BankMerge::parseDate(text, QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(read.has_value(), reads);
        if (reads)
            QCOMPARE(*read, day(2023, 1, 5));
    }

private:
    RecordingAnalytics analytics;
};

QTEST_GUILESS_MAIN(TestMergeBankSync)
#include "tst_MergeBankSync.moc"
