/*
 * Checks how account sums are split by category into an expense and an income side, and how
 * balances develop over a list of days. Each test builds a fresh FixtureStore, adds accounts,
 * categories and transactions where it needs them, saves, and then calls the static Account
 * functions with the store's context. The March 2026 range from rangeStart and rangeEnd serves the
 * breakdown tests, and table() builds the expected values. The figures rest on the rates in
 * test::kLedgerCurrencies, by which 3.00 CHF make 0.999 USD and 9.00 EUR make 3.33 USD, so other
 * rates there would change the expected numbers.
 */
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/Split.h"
#include "model/Transaction.h"
#include "support/AssertionCheck.h"
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include <QTest>

using test::dec;

namespace {
// Functions, not constants: day parsing is not ready during static initialisation.
Date rangeStart() {
    return test::day("2026-03-01");
}
Date rangeEnd() {
    return test::day("2026-03-31");
}
// A default-constructed ID is the key under which amounts without a category are summed.
const ObjectID kUncategorised;

// Builds an expected table keyed by object ID. A null object stands for the uncategorised key, so
// {nullptr, "-1.50"} expects -1.50 without a category. The tests call it after save().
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

// One amount lies a day before the range and one a day after it. If either bound let its neighbour
// in, Food would show up with -5 or the uncategorised key with 5, and a total would no longer be
// zero.
void tst_CategoryBreakdown::emptyRangeGivesEmptySidesAndZeroTotals() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home");
    f.transaction(home, test::day("2026-02-28"), "-5", f.category("Food"));
    f.transaction(home, test::day("2026-04-01"), "5");
    f.save();
    QCOMPARE(Account::breakdownFromDate(rangeStart(), rangeEnd(), *f.context), CategoryBreakdown{});
    QCOMPARE(Account::expenseTotalFromDate(rangeStart(), rangeEnd(), *f.context), dec("0"));
    QCOMPARE(Account::incomeTotalFromDate(rangeStart(), rangeEnd(), *f.context), dec("0"));
}

// The side is chosen by the sum of a key over the range, not by the sign of each amount. Mixed has
// -30.00 + 50.00 = 20.00 and stands wholly under income.
void tst_CategoryBreakdown::eachKeyStandsOnTheSideOfItsSum() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home");
    CategoryDL* mixed = f.category("Mixed");
    CategoryDL* cancels = f.category("Cancels");
    f.transaction(home, test::day("2026-03-01"), "-30.00", mixed); // both bounds are inside
    f.transaction(home, test::day("2026-03-31"), "50.00", mixed);
    // These two cancel to 0.00. A zero sum is not dropped: the key stays in the table, on the
    // expense side.
    f.transaction(home, test::day("2026-03-05"), "-12.25", cancels);
    f.transaction(home, test::day("2026-03-06"), "12.25", cancels);
    f.transaction(home, test::day("2026-03-07"), "-1.50");
    f.save();
    const CategoryBreakdown breakdown = Account::breakdownFromDate(rangeStart(), rangeEnd(), *f.context);
    QCOMPARE(breakdown.income, table({{mixed, "20.00"}}));
    QCOMPARE(breakdown.expense, table({{cancels, "0.00"}, {nullptr, "-1.50"}}));
}

void tst_CategoryBreakdown::splitTransactionsCountThroughTheirLines() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home");
    CategoryDL* a = f.category("A");
    // One transaction with two lines, the second without a category. The sums must follow the
    // lines, -60.00 and -40.00, and not put the whole under one key.
    f.splitTransaction(home, test::day("2026-03-10"), {{a, "-60.00"}, {nullptr, "-40.00"}});
    f.save();
    QCOMPARE(Account::fastCategorySumsFromDate(rangeStart(), rangeEnd(), *f.context),
             table({{a, "-60.00"}, {nullptr, "-40.00"}}));
    BreakdownTable unsplitOnly;
    // The entity name chooses which records are added to the table passed in. With "Transaction"
    // only unsplit transactions count, which keeps split amounts from being counted twice.
    Account::updateBreakdownTable(unsplitOnly, rangeStart(), rangeEnd(), "Transaction", *f.context);
    QVERIFY(unsplitOnly.isEmpty()); // the split transaction itself adds nothing
}

// Sides are settled per category before categories are rolled up into groups. Refunds (30.00) and
// Games (-50.00) both belong to Fun, yet Fun appears with 30.00 under income and -50.00 under
// expense instead of a net -20.00. Salary has no group and keeps its own key, and the
// uncategorised amount keeps the null key.
void tst_CategoryBreakdown::groupedFormRollsUpAndLimitedFormKeepsOneGroup() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home");
    CategoryGroup* daily = f.group("Daily");
    CategoryGroup* fun = f.group("Fun");
    CategoryDL* first = f.category("First", daily);
    CategoryDL* second = f.category("Second", daily);
    CategoryDL* salary = f.category("Salary");
    CategoryDL* refunds = f.category("Refunds", fun);
    CategoryDL* games = f.category("Games", fun);
    f.transaction(home, test::day("2026-03-02"), "-50.00", first);
    f.transaction(home, test::day("2026-03-03"), "-20.00", second);
    f.transaction(home, test::day("2026-03-04"), "1000.00", salary);
    f.transaction(home, test::day("2026-03-05"), "30.00", refunds);
    f.transaction(home, test::day("2026-03-06"), "-50.00", games);
    f.transaction(home, test::day("2026-03-07"), "-9.00");
    f.save();

    // A null group as third argument asks for the grouped form, while leaving the argument out, as
    // other tests do, gives one key per category.
    const CategoryBreakdown grouped =
        Account::breakdownFromDate(rangeStart(), rangeEnd(), nullptr, *f.context);
    QCOMPARE(grouped.expense, table({{daily, "-70.00"}, {fun, "-50.00"}, {nullptr, "-9.00"}}));
    QCOMPARE(grouped.income, table({{salary, "1000.00"}, {fun, "30.00"}})); // a group on both sides

    // With a group given, the keys are categories again, limited to that group. Daily's -70.00
    // comes apart into -50.00 and -20.00, and salary, Fun and uncategorised amounts are left out.
    const CategoryBreakdown limited = Account::breakdownFromDate(rangeStart(), rangeEnd(), daily, *f.context);
    QCOMPARE(limited.expense, table({{first, "-50.00"}, {second, "-20.00"}}));
    QVERIFY(limited.income.isEmpty());
}

void tst_CategoryBreakdown::conversionIsOncePerCurrencyAndCategory() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* francs = f.account("Francs", "CHF");
    Account* moreFrancs = f.account("More francs", "CHF");
    Account* home = f.account("Home");
    CategoryDL* food = f.category("Food");
    // 3.00 CHF in one category is 0.999 USD: 1.00 converted once, 0.99 line by line.
    f.transaction(francs, test::day("2026-03-02"), "-1.00", food);
    f.transaction(francs, test::day("2026-03-03"), "-1.00", food);
    f.transaction(moreFrancs, test::day("2026-03-04"), "-1.00", food);
    // Split lines are a pair of their own: -1.00 CHF converts apart from the unsplit -3.00.
    f.splitTransaction(francs, test::day("2026-03-05"), {{food, "-1.00"}, {nullptr, "-2.00"}});
    f.transaction(home, test::day("2026-03-06"), "-0.01", food); // home amounts are not converted
    f.save();
    const CategoryBreakdown breakdown = Account::breakdownFromDate(rangeStart(), rangeEnd(), *f.context);
    // The unsplit -3.00 CHF become -1.00, the split line of -1.00 CHF becomes -0.33, and the home
    // amount adds -0.01, together -1.34. Four francs converted line by line would give 4 x -0.33 -
    // 0.01 = -1.33.
    QCOMPARE(breakdown.expense.value(food->objectID()), dec("-1.34"));
    // The uncategorised split line of -2.00 CHF is -0.666 USD, rounded to -0.67.
    QCOMPARE(breakdown.expense.value(kUncategorised), dec("-0.67"));
    // The amount of one category converts each line on its own, so the two figures differ by design.
    QCOMPARE(food->amountFromDate(rangeStart(), rangeEnd()), dec("-1.33"));
}

// Totals add up the finished sides, so a negative amount in an income category lowers income
// instead of raising expense. B has 25.00 - 3.33 = 21.67, and with the uncategorised 33.30 income
// is 54.97, while expense stays at A's -10.10.
void tst_CategoryBreakdown::totalsAreTheSumsOfTheSides() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home");
    Account* euros = f.account("Euros", "EUR");
    CategoryDL* a = f.category("A");
    CategoryDL* b = f.category("B");
    f.transaction(home, test::day("2026-03-02"), "-10.10", a);
    f.transaction(home, test::day("2026-03-03"), "25.00", b);
    f.transaction(euros, test::day("2026-03-04"), "-9.00", b); // -3.33 USD
    f.transaction(euros, test::day("2026-03-05"), "90.00");    // 33.30 USD
    f.save();
    QCOMPARE(Account::expenseTotalFromDate(rangeStart(), rangeEnd(), *f.context), dec("-10.10"));
    QCOMPARE(Account::incomeTotalFromDate(rangeStart(), rangeEnd(), *f.context), dec("54.97"));
}

// With no rate to convert by, the amount enters the table unchanged: -4.00 XXX counts as -4.00.
void tst_CategoryBreakdown::aCurrencyWithoutRecordConvertsNothingAndWarns() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* lost = f.account("Lost", "XXX");
    CategoryDL* a = f.category("A");
    f.transaction(lost, test::day("2026-03-02"), "-4.00", a);
    f.save();
    // Must be set before the call. Qt Test also fails the test when the announced message never
    // comes, so this line checks the warning as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: .*\"XXX\""));
    QCOMPARE(Account::breakdownFromDate(rangeStart(), rangeEnd(), *f.context).expense, table({{a, "-4.00"}}));
}

// updateBreakdownTable accepts only certain entity names. "Transaction" works above, but "Account"
// has to end in an assertion rather than in an empty table.
void tst_CategoryBreakdown::anUnknownEntityIsAnInternalError() {
    QVERIFY(test::endsInAssertion(
        [] {
            test::FixtureStore f(test::kLedgerCurrencies);
            BreakdownTable sums;
            Account::updateBreakdownTable(sums, rangeStart(), rangeEnd(), "Account", *f.context);
        },
        ""));
}

// The first point holds the opening balances, 10.00 + 33.30 = 43.30. Each later point adds what
// happened after the previous day up to and including its own: -5.00 gives 38.30, February adds
// nothing, and March adds 1.00 + 2.50 for 41.80.
void tst_CategoryBreakdown::trendAddsEachWindowToThePreviousValue() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home", "USD", "10.00");
    Account* francs = f.account("Francs", "CHF", "100.00"); // 33.30 USD
    f.transaction(home, test::day("2026-01-20"), "-5.00");
    f.transaction(francs, test::day("2026-03-01"), "3.00"); // 0.999 USD, rounded once: 1.00
    f.transaction(home, test::day("2026-03-31"), "2.50");
    f.transaction(home, test::day("2026-04-01"), "1000.00"); // after the last day
    f.save();
    const QList<Date> days{test::day("2025-12-31"), test::day("2026-01-31"), test::day("2026-02-28"),
                           test::day("2026-03-31")};
    const QList<TrendPoint> points = Account::balanceTrendForMonths(days, *f.context);
    const QList<TrendPoint> expected{
        {dec("43.30"), days[0]}, {dec("38.30"), days[1]}, {dec("38.30"), days[2]}, {dec("41.80"), days[3]}};
    // Compared first, because the loop indexes both lists by the same i.
    QCOMPARE(points.size(), expected.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        QCOMPARE(points[i].date, expected[i].date);
        QCOMPARE(points[i].value, expected[i].value);
    }
}

// The account has a balance, yet without days there is no point to attach it to, so the result is
// empty.
void tst_CategoryBreakdown::trendOfNoDaysIsEmpty() {
    test::FixtureStore f(test::kLedgerCurrencies);
    f.account("Home", "USD", "10.00");
    QVERIFY(Account::balanceTrendForMonths({}, *f.context).isEmpty());
}

QTEST_GUILESS_MAIN(tst_CategoryBreakdown)
#include "tst_CategoryBreakdown.moc"
