/*
 * Checks the monthly series against amounts worked out by hand, with today fixed at 10 March 2024.
 * Each test fills and saves a fixture store, takes the range from reportDateRange and hands it
 * with the keys to compute, which returns a list of points per key. Balance is a running total
 * that ends on the range's last day, while the other series are sums of single months, dated on
 * the month's end. The last test sends the same keys through the threaded computation and holds
 * its outcome against the direct result.
 */
#include "reports/trends/TrendsSeries.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "reports/trends/TrendsSeriesComputation.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

using test::dec;

namespace {
Date day(const char* text) {
    // Dereferences the parse result unchecked, so only valid dates may be passed.
    return *Date::fromDayString(QString::fromLatin1(text));
}

// "date=value" of each point, for comparing whole series at a glance.
QStringList text(const QList<TrendPoint>& points) {
    QStringList items;
    for (const TrendPoint& point : points)
        items.append(point.date.toDayString() + QLatin1Char('=') + point.value.toString());
    return items;
}

// The three series that need no category. Tests append a category's key to them, whose cloudID
// exists only once the fixture store is filled.
const QList<TrendsSeriesKey> fixedKeys{TrendsSeriesKey::balance(), TrendsSeriesKey::income(),
                                       TrendsSeriesKey::expense()};
} // namespace

class tst_TrendsSeries : public QObject {
    Q_OBJECT
private slots:
    void init() {
        guard_.emplace();
        guard_->setNow(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));
    }
    void cleanup() { guard_.reset(); }

    void withoutTransactionsEverySeriesIsTheCurrentMonth();
    void seriesHaveOnePointPerMonthOfTheRange();
    void aCategorysMonthsAreItsAmountOfEachMonth();
    void aCategoryThatIsGoneIsReportedMissing();
    void aCancelledComputationStopsBetweenMonths();
    void theComputationHandsBackTheSameValuesFromItsThread();

private:
    std::optional<test::SeamGuard> guard_;
};

void tst_TrendsSeries::withoutTransactionsEverySeriesIsTheCurrentMonth() {
    test::FixtureStore f(test::kLedgerCurrencies);
    f.account("Checking", "USD", "250");
    CategoryDL* food = f.category("Food");
    f.save();
    const TrendsSeries::Range range = TrendsSeries::reportDateRange(Date::today_DL(), *f.context);
    // Without transactions both ends of the range fall on today, which still makes one month and
    // so one point per series.
    QCOMPARE(range, TrendsSeries::Range(day("2024-03-10"), day("2024-03-10")));
    const TrendsSeriesKey category = TrendsSeriesKey::category(food->cloudID());
    const TrendsSeries::Result result = TrendsSeries::compute(fixedKeys + QList{category}, range, *f.context);
    QCOMPARE(text(result.series.value(TrendsSeriesKey::balance())), QStringList{"2024-03-10=250"});
    QCOMPARE(text(result.series.value(TrendsSeriesKey::income())), QStringList{"2024-03-31=0"});
    QCOMPARE(text(result.series.value(TrendsSeriesKey::expense())), QStringList{"2024-03-31=0"});
    QCOMPARE(text(result.series.value(category)), QStringList{"2024-03-31=0"});
    QVERIFY(result.missing.isEmpty());
    QVERIFY(!result.cancelled);
}

void tst_TrendsSeries::seriesHaveOnePointPerMonthOfTheRange() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* checking = f.account("Checking", "USD", "100");
    CategoryDL* food = f.category("Food");
    CategoryDL* salary = f.category("Salary");
    f.transaction(checking, day("2024-01-05"), "-20", food);
    f.transaction(checking, day("2024-01-20"), "1000", salary);
    f.transaction(checking, day("2024-01-21"), "-5"); // uncategorised expense
    // Nets to 20.00, yet each line counts for itself: 50 goes to February's Income and -30 to its
    // Expense.
    f.splitTransaction(checking, day("2024-02-10"), {{food, "-30"}, {salary, "50"}});
    f.transaction(checking, day("2024-03-09"), "-7.25", salary); // salary's March is an expense
    f.transaction(checking, day("2024-04-02"), "-1");            // the latest transaction lies after today
    f.save();

    const TrendsSeries::Range range = TrendsSeries::reportDateRange(Date::today_DL(), *f.context);
    // The range runs from the first transaction to the later of today and the last transaction,
    // here 2 April.
    QCOMPARE(range, TrendsSeries::Range(day("2024-01-05"), day("2024-04-02")));
    const TrendsSeriesKey foodKey = TrendsSeriesKey::category(food->cloudID());
    // Balance by hand: 100 - 20 + 1000 - 5 = 1075 in January, then - 30 + 50 = 1095, - 7.25 =
    // 1087.75 and - 1 = 1086.75.
    const TrendsSeries::Result result = TrendsSeries::compute(fixedKeys + QList{foodKey}, range, *f.context);

    // The balance's last point is the range's end; the others are month ends.
    QCOMPARE(text(result.series.value(TrendsSeriesKey::balance())),
             QStringList({"2024-01-31=1075", "2024-02-29=1095", "2024-03-31=1087.75", "2024-04-02=1086.75"}));
    // Income, expense and categories keep the month ends throughout, April's after today too.
    QCOMPARE(text(result.series.value(TrendsSeriesKey::income())),
             QStringList({"2024-01-31=1000", "2024-02-29=50", "2024-03-31=0", "2024-04-30=0"}));
    // January's -25 includes the 5 without a category, and March's -7.25 is Salary's: the sign
    // decides what is an expense, not the category.
    QCOMPARE(text(result.series.value(TrendsSeriesKey::expense())),
             QStringList({"2024-01-31=-25", "2024-02-29=-30", "2024-03-31=-7.25", "2024-04-30=-1"}));
    QCOMPARE(text(result.series.value(foodKey)),
             QStringList({"2024-01-31=-20", "2024-02-29=-30", "2024-03-31=0", "2024-04-30=0"}));
}

void tst_TrendsSeries::aCategorysMonthsAreItsAmountOfEachMonth() {
    // Lines in three currencies, converted one by one (1 CHF is 0.333 USD: three lines of 1.00 make 0.99,
    // where their sum converted once would make 1.00), split lines and unsplit transactions, on the first
    // and the last day of months.
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* dollars = f.account("Dollars");
    Account* francs = f.account("Francs", "CHF");
    Account* euros = f.account("Euros", "EUR");
    CategoryDL* food = f.category("Food");
    CategoryDL* other = f.category("Other");
    // The first two lie on the first and the last day of December, so both ends of a month must
    // count. Each franc becomes -0.333, rounded to -0.33, which makes -0.66 for December;
    // converting their sum of -2.00 once would give -0.67.
    for (const char* date : {"2023-12-01", "2023-12-31", "2024-01-15"})
        f.transaction(francs, day(date), "-1.00", food);
    f.transaction(francs, day("2024-01-15"), "-1.00", food);
    // Only the food line of the split belongs to the series; the -5 in Other must stay out, as
    // must the -1000 below.
    f.splitTransaction(euros, day("2024-01-31"), {{food, "-12.34"}, {other, "-5"}});
    f.transaction(dollars, day("2024-02-01"), "7.77", food);
    f.transaction(dollars, day("2024-02-01"), "-1000", other);
    f.save();
    // Starts on 1 December and ends today, as the last transaction is on 1 February. March
    // therefore has a point although nothing happened in it.
    const TrendsSeries::Range range = TrendsSeries::reportDateRange(Date::today_DL(), *f.context);
    const TrendsSeriesKey key = TrendsSeriesKey::category(food->cloudID());
    const QList<TrendPoint> series = TrendsSeries::compute({key}, range, *f.context).series.value(key);
    const QList<Date> months = TrendsSeries::months(range);
    QCOMPARE(series.size(), 4); // December to March
    // Holds each point against the category's own amount for that month, so the two ways of
    // computing can't drift apart. A month without an amount there counts as zero.
    for (qsizetype i = 0; i < months.size(); ++i) {
        QCOMPARE(series[i].date, months[i]);
        QCOMPARE(series[i].value,
                 food->amountFromDate(months[i].beginningOfMonth_dl(), months[i]).value_or(Decimal(0)));
    }
    QCOMPARE(series[0].value, dec("-0.66"));
    QCOMPARE(series[3].value, dec("0"));
}

void tst_TrendsSeries::aCategoryThatIsGoneIsReportedMissing() {
    test::FixtureStore f(test::kLedgerCurrencies);
    f.account("Checking");
    f.save();
    const TrendsSeriesKey gone =
        TrendsSeriesKey::category(QStringLiteral("4B1C0E1C-0000-4000-8000-000000000000"));
    const TrendsSeries::Result result =
        TrendsSeries::compute({TrendsSeriesKey::balance(), gone},
                              TrendsSeries::reportDateRange(Date::today_DL(), *f.context), *f.context);
    // An unknown key doesn't stop the others: it is listed as missing and has no entry in series,
    // while Balance is computed all the same.
    QCOMPARE(result.missing, QList<TrendsSeriesKey>{gone});
    QVERIFY(!result.series.contains(gone));
    QVERIFY(result.series.contains(TrendsSeriesKey::balance()));
}

void tst_TrendsSeries::aCancelledComputationStopsBetweenMonths() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* checking = f.account("Checking");
    // The range has 15 months, January 2023 to March 2024, so a stop at the fourth question comes
    // well before the end.
    f.transaction(checking, day("2023-01-05"), "-20");
    f.save();
    int asked = 0;
    // The callback answers false three times and true the fourth. asked must stay at 4, so nothing
    // asks again after that, and no half-filled series is handed back.
    const TrendsSeries::Result result = TrendsSeries::compute(
        {TrendsSeriesKey::income()}, TrendsSeries::reportDateRange(Date::today_DL(), *f.context), *f.context,
        [&] { return ++asked > 3; });
    QVERIFY(result.cancelled);
    QVERIFY(!result.series.contains(TrendsSeriesKey::income()));
    QCOMPARE(asked, 4);
}

void tst_TrendsSeries::theComputationHandsBackTheSameValuesFromItsThread() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* checking = f.account("Checking", "EUR", "10");
    CategoryDL* food = f.category("Food");
    f.transaction(checking, day("2023-11-05"), "-20", food);
    f.transaction(checking, day("2024-02-20"), "35.50");
    f.save();
    const QList<TrendsSeriesKey> keys = fixedKeys + QList{TrendsSeriesKey::category(food->cloudID())};
    const TrendsSeries::Result expected =
        TrendsSeries::compute(keys, TrendsSeries::reportDateRange(Date::today_DL(), *f.context), *f.context);

    TrendsSeriesComputation computation(f.store);
    QSignalSpy computed(&computation, &TrendsSeriesComputation::computed);
    // Each request supersedes the one before; whatever of the earlier ones still arrives comes first, and
    // the last one always arrives.
    computation.request(keys, Date::today_DL(), true);
    computation.request(keys, Date::today_DL(), true);
    // request returns the generation of the request, which its outcome carries too; that is how
    // the last one is recognised.
    const quint64 last = computation.request(keys, Date::today_DL(), true);
    // Keeps the event loop running until no request is pending, so that outcomes from the thread
    // can be delivered.
    QTRY_COMPARE(computation.pendingCount(), 0);
    QVERIFY(!computed.isEmpty());
    quint64 previous = 0;
    for (const QList<QVariant>& arguments : computed) {
        const auto outcome = arguments.first().value<TrendsSeriesComputation::Outcome>();
        // Generations must rise strictly from above zero, so no outcome comes twice or after a
        // newer one. Gaps are allowed, as a superseded request may never report.
        QVERIFY(outcome.generation > previous);
        previous = outcome.generation;
    }
    const auto outcome = computed.last().first().value<TrendsSeriesComputation::Outcome>();
    QCOMPARE(outcome.generation, last);
    QCOMPARE(outcome.result.series.keys().size(), 4);
    for (const TrendsSeriesKey& key : keys)
        QCOMPARE(text(outcome.result.series.value(key)), text(expected.series.value(key)));
}

QTEST_GUILESS_MAIN(tst_TrendsSeries)
#include "tst_TrendsSeries.moc"
