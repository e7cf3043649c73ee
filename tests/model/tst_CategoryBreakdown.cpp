#include "model/LedgerFixture.h"
#include "support/AssertionCheck.h"

using test::dec;

namespace {
// Functions, not constants: day parsing is not ready during static initialisation.
Date rangeStart() {
    return LedgerFixture::day("2026-03-01");
}
Date rangeEnd() {
    return LedgerFixture::day("2026-03-31");
}
const ObjectID kUncategorised;

BreakdownTable table(std::initializer_list<std::pair<const ManagedObject*, const char*>> entries) {
    BreakdownTable result;
    for (const auto& [object, amount] : entries)
        result.insert(object == nullptr ? kUncategorised : object->objectID(), dec(amount));
    return result;
}
} // namespace

class tst_CategoryBreakdown : public QObject {
    Q_OBJECT
private slots:
    void emptyRangeGivesEmptySidesAndZeroTotals();
    void eachKeyStandsOnTheSideOfItsSum();
    void splitTransactionsCountThroughTheirLines();
    void groupedFormRollsUpAndLimitedFormKeepsOneGroup();
    void conversionIsOncePerCurrencyAndCategory();
    void totalsAreTheSumsOfTheSides();
    void aCurrencyWithoutRecordConvertsNothingAndWarns();
    void anUnknownEntityIsAnInternalError();
    void trendAddsEachWindowToThePreviousValue();
    void trendOfNoDaysIsEmpty();
};

void tst_CategoryBreakdown::emptyRangeGivesEmptySidesAndZeroTotals() {
    LedgerFixture f;
    Account* home = f.account("Home");
    f.add(home, "2026-02-28", "-5", f.category("Food"));
    f.add(home, "2026-04-01", "5");
    f.save();
    QCOMPARE(Account::breakdownFromDate(rangeStart(), rangeEnd(), f.ctx), CategoryBreakdown{});
    QCOMPARE(Account::expenseTotalFromDate(rangeStart(), rangeEnd(), f.ctx), dec("0"));
    QCOMPARE(Account::incomeTotalFromDate(rangeStart(), rangeEnd(), f.ctx), dec("0"));
}

void tst_CategoryBreakdown::eachKeyStandsOnTheSideOfItsSum() {
    LedgerFixture f;
    Account* home = f.account("Home");
    CategoryDL* mixed = f.category("Mixed");
    CategoryDL* cancels = f.category("Cancels");
    f.add(home, "2026-03-01", "-30.00", mixed); // both bounds are inside
    f.add(home, "2026-03-31", "50.00", mixed);
    f.add(home, "2026-03-05", "-12.25", cancels);
    f.add(home, "2026-03-06", "12.25", cancels);
    f.add(home, "2026-03-07", "-1.50");
    f.save();
    const CategoryBreakdown breakdown = Account::breakdownFromDate(rangeStart(), rangeEnd(), f.ctx);
    QCOMPARE(breakdown.income, table({{mixed, "20.00"}}));
    QCOMPARE(breakdown.expense, table({{cancels, "0.00"}, {nullptr, "-1.50"}}));
}

void tst_CategoryBreakdown::splitTransactionsCountThroughTheirLines() {
    LedgerFixture f;
    Account* home = f.account("Home");
    CategoryDL* a = f.category("A");
    f.addSplit(home, "2026-03-10", {{a, "-60.00"}, {nullptr, "-40.00"}});
    f.save();
    QCOMPARE(Account::fastCategorySumsFromDate(rangeStart(), rangeEnd(), f.ctx),
             table({{a, "-60.00"}, {nullptr, "-40.00"}}));
    BreakdownTable unsplitOnly;
    Account::updateBreakdownTable(unsplitOnly, rangeStart(), rangeEnd(), "Transaction", f.ctx);
    QVERIFY(unsplitOnly.isEmpty()); // the split transaction itself adds nothing
}

void tst_CategoryBreakdown::groupedFormRollsUpAndLimitedFormKeepsOneGroup() {
    LedgerFixture f;
    Account* home = f.account("Home");
    CategoryGroup* daily = f.group("Daily");
    CategoryGroup* fun = f.group("Fun");
    CategoryDL* first = f.category("First", daily);
    CategoryDL* second = f.category("Second", daily);
    CategoryDL* salary = f.category("Salary");
    CategoryDL* refunds = f.category("Refunds", fun);
    CategoryDL* games = f.category("Games", fun);
    f.add(home, "2026-03-02", "-50.00", first);
    f.add(home, "2026-03-03", "-20.00", second);
    f.add(home, "2026-03-04", "1000.00", salary);
    f.add(home, "2026-03-05", "30.00", refunds);
    f.add(home, "2026-03-06", "-50.00", games);
    f.add(home, "2026-03-07", "-9.00");
    f.save();

    const CategoryBreakdown grouped = Account::breakdownFromDate(rangeStart(), rangeEnd(), nullptr, f.ctx);
    QCOMPARE(grouped.expense, table({{daily, "-70.00"}, {fun, "-50.00"}, {nullptr, "-9.00"}}));
    QCOMPARE(grouped.income, table({{salary, "1000.00"}, {fun, "30.00"}})); // a group on both sides

    const CategoryBreakdown limited = Account::breakdownFromDate(rangeStart(), rangeEnd(), daily, f.ctx);
    QCOMPARE(limited.expense, table({{first, "-50.00"}, {second, "-20.00"}}));
    QVERIFY(limited.income.isEmpty());
}

void tst_CategoryBreakdown::conversionIsOncePerCurrencyAndCategory() {
    LedgerFixture f;
    Account* francs = f.account("Francs", "CHF");
    Account* moreFrancs = f.account("More francs", "CHF");
    Account* home = f.account("Home");
    CategoryDL* food = f.category("Food");
    // 3.00 CHF in one category is 0.999 USD: 1.00 converted once, 0.99 line by line.
    f.add(francs, "2026-03-02", "-1.00", food);
    f.add(francs, "2026-03-03", "-1.00", food);
    f.add(moreFrancs, "2026-03-04", "-1.00", food);
    // Split lines are a pair of their own: -0.004 CHF rounds to -0.00 before conversion.
    f.addSplit(francs, "2026-03-05", {{food, "-0.004"}, {nullptr, "-2.00"}});
    f.add(home, "2026-03-06", "-0.005", food); // home amounts: only rounded to cents with their pair
    f.save();
    const CategoryBreakdown breakdown = Account::breakdownFromDate(rangeStart(), rangeEnd(), f.ctx);
    QCOMPARE(breakdown.expense.value(food->objectID()), dec("-1.01"));
    QCOMPARE(breakdown.expense.value(kUncategorised), dec("-0.67"));
    // The amount of one category converts each line on its own, so the two figures differ by design.
    QCOMPARE(food->amountFromDate(rangeStart(), rangeEnd()), dec("-0.995"));
}

void tst_CategoryBreakdown::totalsAreTheSumsOfTheSides() {
    LedgerFixture f;
    Account* home = f.account("Home");
    Account* euros = f.account("Euros", "EUR");
    CategoryDL* a = f.category("A");
    CategoryDL* b = f.category("B");
    f.add(home, "2026-03-02", "-10.10", a);
    f.add(home, "2026-03-03", "25.00", b);
    f.add(euros, "2026-03-04", "-9.00", b); // -3.33 USD
    f.add(euros, "2026-03-05", "90.00");    // 33.30 USD
    f.save();
    QCOMPARE(Account::expenseTotalFromDate(rangeStart(), rangeEnd(), f.ctx), dec("-10.10"));
    QCOMPARE(Account::incomeTotalFromDate(rangeStart(), rangeEnd(), f.ctx), dec("54.97"));
}

void tst_CategoryBreakdown::aCurrencyWithoutRecordConvertsNothingAndWarns() {
    LedgerFixture f;
    Account* lost = f.account("Lost", "XXX");
    CategoryDL* a = f.category("A");
    f.add(lost, "2026-03-02", "-4.00", a);
    f.save();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: .*\"XXX\""));
    QCOMPARE(Account::breakdownFromDate(rangeStart(), rangeEnd(), f.ctx).expense, table({{a, "-4.00"}}));
}

void tst_CategoryBreakdown::anUnknownEntityIsAnInternalError() {
    QVERIFY(test::endsInAssertion(
        [] {
            LedgerFixture f;
            BreakdownTable sums;
            Account::updateBreakdownTable(sums, rangeStart(), rangeEnd(), "Account", f.ctx);
        },
        ""));
}

void tst_CategoryBreakdown::trendAddsEachWindowToThePreviousValue() {
    LedgerFixture f;
    Account* home = f.account("Home", "USD", "10.00");
    Account* francs = f.account("Francs", "CHF", "100.00"); // 33.30 USD
    f.add(home, "2026-01-20", "-5.00");
    f.add(francs, "2026-03-01", "3.00"); // 0.999 USD, rounded once: 1.00
    f.add(home, "2026-03-31", "2.50");
    f.add(home, "2026-04-01", "1000.00"); // after the last day
    f.save();
    const QList<Date> days{LedgerFixture::day("2025-12-31"), LedgerFixture::day("2026-01-31"),
                           LedgerFixture::day("2026-02-28"), LedgerFixture::day("2026-03-31")};
    const QList<TrendPoint> points = Account::balanceTrendForMonths(days, f.ctx);
    const QList<TrendPoint> expected{
        {dec("43.30"), days[0]}, {dec("38.30"), days[1]}, {dec("38.30"), days[2]}, {dec("41.80"), days[3]}};
    QCOMPARE(points.size(), expected.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        QCOMPARE(points[i].date, expected[i].date);
        QCOMPARE(points[i].value, expected[i].value);
    }
}

void tst_CategoryBreakdown::trendOfNoDaysIsEmpty() {
    LedgerFixture f;
    f.account("Home", "USD", "10.00");
    QVERIFY(Account::balanceTrendForMonths({}, f.ctx).isEmpty());
}

QTEST_GUILESS_MAIN(tst_CategoryBreakdown)
#include "tst_CategoryBreakdown.moc"
