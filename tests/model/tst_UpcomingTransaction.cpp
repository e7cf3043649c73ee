/*
 * Checks the list of future records that scheduled items produce, and the summary figure worked
 * out from the repeating ones. Each test starts with a new store, adds items in dollars or euros,
 * and asks for the records up to a last day from an opening balance. The expected text holds the
 * balance after each record, so one comparison covers order, amounts, conversion and accumulation.
 * The summary test is table driven: short strings in the data function are parsed back into items
 * before the figure is asked for.
 */
#include "PlanningStore.h"
#include "model/Account.h"
#include "model/Currency.h"
#include "model/ScheduledItem.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QtTest>

using test::dec;

namespace {
using test::day;

// "date payee amount balance" per record, for one readable comparison.
QStringList lines(const QList<UpcomingTransaction>& records) {
    QStringList out;
    // Both optionals are dereferenced, so pass only records from the static queries; those an item
    // lists by itself hold neither amount nor balance.
    for (const UpcomingTransaction& record : records)
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(record.date().toDayString(), record.payee(), record.amount()->toString(),
                        record.runningBalance()->toString());
    return out;
}
} // namespace

class TestUpcomingTransaction : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams;
    std::unique_ptr<PlanningStore> store;

private slots:
    void init() {
        // The store is built from the guard, so the guard comes first. Qt Test runs init and
        // cleanup around each data row as well, so no row sees the items of another.
        seams.emplace();
        store = std::make_unique<PlanningStore>(*seams);
    }
    void cleanup() {
        // Reverse order of init: the store must not outlive the guard it was given.
        store.reset();
        seams.reset();
    }

    void nothingScheduled() {
        QVERIFY(ScheduledItem::upcomingTransactionsUntil(day("2027-03-15"), dec("100"), *store->context)
                    .isEmpty());
        QVERIFY(ScheduledItem::upcomingTransactionsForAccount(store->dollars, day("2027-03-15"), dec("100"),
                                                              *store->context)
                    .isEmpty());
        QCOMPARE(ScheduledItem::summaryFor(1, *store->context), Decimal(0));
    }

    void itemRecordsCarryOnlyTheDate() {
        ScheduledItem* item = store->scheduledItem("Rent", "-900", day("2024-03-31"), store->dollars);
        // The repeat ends after 2 dates, so the list stops there although the last day is years
        // later. One month after 31 March is cut to 30 April, the last day that month has.
        test::FixtureStore::repeat(item, "Month", 1, 2);
        const QList<UpcomingTransaction> records = item->upcomingTransactionsUntil(day("2030-01-01"));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(1).date(), day("2024-04-30"));
        QCOMPARE(records.at(1).scheduledTransaction(), item);
        QVERIFY(!records.at(1).amount().has_value());
        QVERIFY(!records.at(1).runningBalance().has_value());
    }

    void allAccountsInTheHomeCurrency() {
        // Overdue, so listed before today.
        ScheduledItem* rent = store->scheduledItem("Rent", "-900", day("2024-03-01"), store->dollars);
        test::FixtureStore::repeat(rent, "Month", 1, 2);
        ScheduledItem* transfer =
            store->scheduledItem("To savings", "-200", day("2024-03-20"), store->dollars);
        // Both accounts are part of this list, so the transfer is shown with its amount but leaves
        // the balance at 100.
        transfer->setToAccount(store->euros);
        // 50 store->euros are 100 store->dollars at these rates.
        store->scheduledItem("Euro fee", "-50", day("2024-03-20"), store->euros);
        // The last day itself is included: 1 April is listed, 2 April is not.
        store->scheduledItem("On the last day", "-1", day("2024-04-01"), store->dollars);
        store->scheduledItem("After the last day", "-1", day("2024-04-02"), store->dollars);

        const QList<UpcomingTransaction> records =
            ScheduledItem::upcomingTransactionsUntil(day("2024-04-01"), dec("1000"), *store->context);
        // From 1000: Rent leaves 100, the transfer changes nothing, the fee of 50 euros takes 100
        // dollars and leaves 0, the second Rent gives -900 and the last item -901. Amounts stay in
        // the item's own currency, balances are in dollars.
        QCOMPARE(lines(records), QStringList({"2024-03-01 Rent -900 100", "2024-03-20 To savings -200 100",
                                              "2024-03-20 Euro fee -50 0", "2024-04-01 Rent -900 -900",
                                              "2024-04-01 On the last day -1 -901"}));
        QCOMPARE(records.at(1).amountCurrency()->code(), QStringLiteral("USD"));
        QVERIFY(records.at(1).isTransfer());
        QCOMPARE(records.at(2).amountCurrency()->code(), QStringLiteral("EUR"));
    }

    void oneAccountSeesTransfersFromItsSide() {
        ScheduledItem* transfer =
            store->scheduledItem("To savings", "-200", day("2024-03-20"), store->dollars);
        transfer->setToAccount(store->euros);
        store->scheduledItem("Euro fee", "-5", day("2024-03-21"), store->euros);
        store->scheduledItem("Dollar bill", "-30", day("2024-03-22"), store->dollars);

        const QList<UpcomingTransaction> receiving = ScheduledItem::upcomingTransactionsForAccount(
            store->euros, day("2024-04-01"), dec("10"), *store->context);
        // On the receiving side the sign turns and the amount is converted: -200 dollars arrive as
        // 100 euros, so 10 becomes 110 and the fee leaves 105. The dollar bill does not touch this
        // account and is not listed.
        QCOMPARE(lines(receiving),
                 QStringList({"2024-03-20 To savings 100 110", "2024-03-21 Euro fee -5 105"}));
        QCOMPARE(receiving.first().amountCurrency()->code(), QStringLiteral("EUR"));

        const QList<UpcomingTransaction> sending = ScheduledItem::upcomingTransactionsForAccount(
            store->dollars, day("2024-04-01"), dec("500"), *store->context);
        QCOMPARE(lines(sending),
                 QStringList({"2024-03-20 To savings -200 300", "2024-03-22 Dollar bill -30 270"}));
    }

    void transferToItselfLeavesTheBalance() {
        ScheduledItem* loop = store->scheduledItem("Loop", "-20", day("2024-03-20"), store->dollars);
        loop->setToAccount(store->dollars);
        const QList<UpcomingTransaction> records = ScheduledItem::upcomingTransactionsForAccount(
            store->dollars, day("2024-04-01"), dec("70"), *store->context);
        // The record still shows -20, but what leaves the account also enters it, so 70 stays 70.
        QCOMPARE(lines(records), QStringList({"2024-03-20 Loop -20 70"}));
    }

    void accountWithoutCurrencyRecordIsLeftUnconverted() {
        Account* odd = store->account("Odd", "XTS");
        store->scheduledItem("Odd fee", "-7", day("2024-03-20"), odd);
        // Has to come before the call that warns. Qt Test fails the test if the message does not
        // arrive, so this also checks that the warning is given.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: "));
        const QList<UpcomingTransaction> records =
            ScheduledItem::upcomingTransactionsUntil(day("2024-04-01"), dec("0"), *store->context);
        // Without a rate, -7 goes into the balance as it stands. Such a record has a null
        // amountCurrency(), so callers must check for it.
        QCOMPARE(lines(records), QStringList({"2024-03-20 Odd fee -7 -7"}));
        QVERIFY(records.first().amountCurrency() == nullptr);
    }

    void summaryOfRepeatingItems_data() {
        QTest::addColumn<QString>(
            "items"); // "type interval endsAfter amount due [EUR]" per item, ";" between
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("summary");
        const QString monthly = "Month 1 0 -100 2024-03-15";
        QTest::newRow("monthly payment, mode 1") << monthly << 1 << "-100";
        QTest::newRow("monthly payment, mode 3") << monthly << 3 << "-1200";
        QTest::newRow("every 2 months") << "Month 2 0 -100 2024-03-15" << 1 << "-50";
        // Three payments of -100 make -300 in the year; spread over 12 months that is -25.
        QTest::newRow("ends after 3, per month") << "Month 1 3 -100 2024-03-15" << 1 << "-25";
        QTest::newRow("ends after 3, per year") << "Month 1 3 -100 2024-03-15" << 3 << "-300";
        QTest::newRow("every 3 months keeps full precision")
            << "Month 3 0 -100 2024-03-15" << 1 << "-33.33333333333333333333333333333333";
        // Weekly dates are counted within the month the item starts in, not averaged: 1, 8, 15 and
        // 22 February 2023 make 4 * -10, while March 2023 has a fifth date on the 29th.
        QTest::newRow("weekly from 1 February") << "Week 1 0 -10 2023-02-01" << 1 << "-40";
        QTest::newRow("weekly from 1 March") << "Week 1 0 -10 2023-03-01" << 1 << "-50";
        // One item in each direction tells the modes apart: 1 and 3 add up payments only (-1500,
        // and -1500 * 12 = -18000), 2 nets both to 500 a month, 0 and 4 give that net for a year,
        // 500 * 12 = 6000.
        const QString salaryAndRent = "Month 1 0 2000 2024-03-01;Month 1 0 -1500 2024-03-01";
        QTest::newRow("deposit and payment, mode 1") << salaryAndRent << 1 << "-1500";
        QTest::newRow("deposit and payment, mode 2") << salaryAndRent << 2 << "500";
        QTest::newRow("deposit and payment, mode 3") << salaryAndRent << 3 << "-18000";
        QTest::newRow("deposit and payment, mode 0") << salaryAndRent << 0 << "6000";
        QTest::newRow("deposit and payment, mode 4") << salaryAndRent << 4 << "6000";
        QTest::newRow("one-off and transfer never count")
            << "- 0 0 -100 2024-03-20;Month 1 0 -100 2024-03-20 transfer" << 2 << "0";
        // 100 store->euros are 200 store->dollars: amounts are added in the home currency.
        QTest::newRow("foreign payment in the home currency")
            << "Month 1 0 -100 2024-03-15 EUR;Month 1 0 -10 2024-03-15" << 1 << "-210";
    }
    void summaryOfRepeatingItems() {
        QFETCH(QString, items);
        QFETCH(int, mode);
        QFETCH(QString, summary);
        for (const QString& spec : items.split(';')) {
            // The first five fields go by position, with "-" for no repeat and an endsAfter of 0
            // for no end. EUR and transfer are optional words, looked for anywhere in the list.
            const QStringList parts = spec.split(' ');
            Account* account = parts.contains("EUR") ? store->euros : store->dollars;
            ScheduledItem* item = store->scheduledItem("Item", qPrintable(parts.at(3)),
                                                       *Date::fromDayString(parts.at(4)), account);
            if (parts.at(0) != "-")
                test::FixtureStore::repeat(
                    item, parts.at(0), parts.at(1).toLongLong(),
                    parts.at(2) == "0" ? std::nullopt : std::optional<qint64>(parts.at(2).toLongLong()));
            if (parts.contains("transfer"))
                item->setToAccount(store->euros);
        }
        QCOMPARE(ScheduledItem::summaryFor(mode, *store->context), dec(qPrintable(summary)));
    }
};

QTEST_GUILESS_MAIN(TestUpcomingTransaction)
#include "tst_UpcomingTransaction.moc"
