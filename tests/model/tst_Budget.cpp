/*
 * Checks how a budget derives its period, proposes limits from past spending, repairs its limits,
 * and sets them against actual amounts. Each test slot gets a fresh store from init(), builds
 * categories, limits and transactions through it, then calls the budget and compares exact Decimal
 * values. Tracking results are mostly read as nested variant maps, with rows under "progress",
 * group members under "categories" and sums under "total", and the helpers at the top dig values
 * out of them. Spending is negative and income positive throughout, so being over budget means
 * that the actual amount is lower than the limit.
 */
#include "PlanningStore.h"
#include "model/Account.h"
#include "model/Budget.h"
#include "model/BudgetPeriodAmounts.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "platform/data/ChangeFeed.h"
#include "support/AssertionCheck.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {
using test::day;

// QVariant::value gives a default-constructed Decimal when the key is absent or holds another
// type, so a wrong key shows up as a wrong amount and not as an error.
Decimal decimalOf(const QVariant& value) {
    return value.value<Decimal>();
}

QVariantList progressOf(const QVariantMap& result) {
    return result.value("progress").toList();
}

// Looks at the given list alone and does not go down into groups. To reach a member such as
// "Rent", pass its group's "categories" list. An unknown name gives an empty map, whose values
// then read as defaults.
QVariantMap rowNamed(const QVariantList& rows, const QString& name) {
    for (const QVariant& row : rows)
        if (row.toMap().value("name").toString() == name)
            return row.toMap();
    return {};
}

// Keeps the order of the rows, so callers can check positions with it; where order is not part of
// the check, they sort the result or take its size.
QStringList namesOf(const QVariantList& rows) {
    QStringList names;
    for (const QVariant& row : rows)
        names.append(row.toMap().value("name").toString());
    return names;
}
} // namespace

// Qt Test calls init() and cleanup() around each slot and, for data-driven slots, around each row,
// so nothing carries over from one row to the next. The _data functions run before init(), when
// there is no store, and therefore build their rows from plain values.
class BudgetTest : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams;
    // Built on the guard in `seams`, so it has to be created after it and destroyed before it.
    std::unique_ptr<PlanningStore> store;

private slots:
    void init() {
        // The guard must exist before the next line dereferences it.
        seams.emplace();
        store = std::make_unique<PlanningStore>(*seams);
    }
    void cleanup() {
        // The reverse of init(): the store goes first because it was constructed with a reference
        // to the guard.
        store.reset();
        seams.reset();
    }

    // The end is the day before the same day of the month, `months` later, and both ends count as
    // days of the period. 1 January plus one month is 1 February, so the period ends on 31 January
    // and has 31 days.
    void periodEnd_data() {
        QTest::addColumn<Date>("start");
        QTest::addColumn<qint64>("months");
        QTest::addColumn<Date>("end");
        QTest::addColumn<qint64>("days");
        QTest::newRow("January") << day(2024, 1, 1) << qint64(1) << day(2024, 1, 31) << qint64(31);
        // February has no 31st, so the next start is taken as 28 February and the end is the day
        // before, the 27th. That leaves 1 day in January and 27 in February, 28 in all.
        QTest::newRow("31 January, common year")
            << day(2023, 1, 31) << qint64(1) << day(2023, 2, 27) << qint64(28);
        QTest::newRow("31 January, leap year")
            << day(2024, 1, 31) << qint64(1) << day(2024, 2, 28) << qint64(29);
        // The same shortening for a 30-day month: 30 April less a day is the 29th, and 1 day of
        // March plus 29 of April make 30.
        QTest::newRow("31 March into April")
            << day(2024, 3, 31) << qint64(1) << day(2024, 4, 29) << qint64(30);
        // 31 + 31 + 29 days. The leap day is the last day of the period and has to be counted.
        QTest::newRow("quarter over a leap February")
            << day(2023, 12, 1) << qint64(3) << day(2024, 2, 29) << qint64(91);
        // The leap day of 2024 lies just before the start, so these twelve months have 365 days,
        // while the calendar year in the next row has 366.
        QTest::newRow("year from March") << day(2024, 3, 1) << qint64(12) << day(2025, 2, 28) << qint64(365);
        QTest::newRow("leap year") << day(2024, 1, 1) << qint64(12) << day(2024, 12, 31) << qint64(366);
    }
    void periodEnd() {
        QFETCH(Date, start);
        QFETCH(qint64, months);
        QFETCH(Date, end);
        QFETCH(qint64, days);
        Budget* budget = store->budget(start, months);
        // Compared as day strings, so that a failure prints both dates.
        QCOMPARE(budget->endDate().toDayString(), end.toDayString());
        QCOMPARE(budget->days(), days);
    }

    // Days left are counted with the asked date included: end minus date, plus one. They go below
    // zero after the end, while months left stop at zero.
    void periodQueries_data() {
        QTest::addColumn<Date>("start");
        QTest::addColumn<qint64>("months");
        QTest::addColumn<Date>("date");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<qint64>("daysLeft");
        QTest::addColumn<qint64>("monthsLeft");
        const Date year = day(2024, 1, 1);
        // Before the start the counts are not cut to the length of the period: one day early gives
        // 366 + 1 days, and December 2023 adds a thirteenth month.
        QTest::newRow("day before the start")
            << year << qint64(12) << day(2023, 12, 31) << false << false << qint64(367) << qint64(13);
        QTest::newRow("first day") << year << qint64(12) << year << true << false << qint64(366)
                                   << qint64(12);
        // 31 + 29 + 14 = 74 days of the year have passed, which leaves 292 of 366 with 15 March
        // included. The months are March to December, the current one counted whole.
        QTest::newRow("mid-March") << year << qint64(12) << day(2024, 3, 15) << true << false << qint64(292)
                                   << qint64(10);
        // The last day still belongs to the period: it has started, has not ended, and one day and
        // one month are left.
        QTest::newRow("last day") << year << qint64(12) << day(2024, 12, 31) << true << false << qint64(1)
                                  << qint64(1);
        QTest::newRow("day after") << year << qint64(12) << day(2025, 1, 1) << true << true << qint64(0)
                                   << qint64(0);
        // 1 March 2025 is 60 days past 31 December, and counting the date itself gives -59. A
        // caller that shows the days must expect negative numbers.
        QTest::newRow("long after") << year << qint64(12) << day(2025, 3, 1) << true << true << qint64(-59)
                                    << qint64(0);
        // Ends on 27 February: a day of the month past the end's does not count its month.
        const Date lateJanuary = day(2023, 1, 31);
        // The period touches January and February but is one month long, so its first day must
        // give 1 month left, not 2.
        QTest::newRow("short period, first day")
            << lateJanuary << qint64(1) << lateJanuary << true << false << qint64(28) << qint64(1);
        QTest::newRow("short period, last day")
            << lateJanuary << qint64(1) << day(2023, 2, 27) << true << false << qint64(1) << qint64(1);
        QTest::newRow("short period, day after")
            << lateJanuary << qint64(1) << day(2023, 2, 28) << true << true << qint64(0) << qint64(0);
    }
    void periodQueries() {
        QFETCH(Date, start);
        QFETCH(qint64, months);
        QFETCH(Date, date);
        QFETCH(bool, started);
        QFETCH(bool, ended);
        QFETCH(qint64, daysLeft);
        QFETCH(qint64, monthsLeft);
        const Budget* budget = store->budget(start, months);
        QCOMPARE(budget->hasStarted(date), started);
        QCOMPARE(budget->hasEnded(date), ended);
        QCOMPARE(budget->daysLeft(date), daysLeft);
        QCOMPARE(budget->monthsLeft(date), monthsLeft);
    }

    // Without an argument the queries use the current day, so the results match the "mid-March"
    // row of periodQueries_data, which passes the same day explicitly.
    void absentDatesMeanToday() { // today is 15 March 2024
        const Budget* budget = store->budget(day(2024, 1, 1), 12);
        QVERIFY(budget->hasStarted());
        QVERIFY(!budget->hasEnded());
        QCOMPARE(budget->daysLeft(), qint64(292));
        QCOMPARE(budget->monthsLeft(), qint64(10));
    }

    // The share is the days from the start to today over the days from the first to the last day,
    // a divisor one less than the length of the period. That makes the first day exactly 0 and the
    // last day exactly 1.
    void todayPercentage_data() {
        QTest::addColumn<Date>("start");
        QTest::addColumn<float>("share");
        // Today is 15 March 2024; each budget is one month long.
        QTest::newRow("first day") << day(2024, 3, 15) << 0.0f;
        QTest::newRow("last day") << day(2024, 2, 16) << 1.0f; // ends 15 March, 28 days after the start
        // March has 31 days, so the last day is 30 days after the first, and the 15th is 14 days
        // in.
        QTest::newRow("halfway") << day(2024, 3, 1) << 14.0f / 30.0f;
        // The share is not held between 0 and 1: a start two days ahead gives a negative value,
        // and the next row, 60 days into a span of 30, gives 2.
        QTest::newRow("before the start") << day(2024, 3, 17) << -2.0f / 30.0f;
        QTest::newRow("after the end") << day(2024, 1, 15) << 60.0f / 30.0f;
    }
    void todayPercentage() {
        QFETCH(Date, start);
        QFETCH(float, share);
        // QCOMPARE compares floats with a small relative tolerance, so the fractions need not
        // match to the last bit.
        QCOMPARE(store->budget(start, 1)->todayPercentage(), share);
    }

    // The expected limit is the total over the window, divided by the days of the window, times
    // the days of the budget, rounded to a whole unit with halves away from zero. -30.00 over 10
    // days is -3 a day, and 29 days of February give -87.
    void estimate_data() {
        // The window of the average starts at the store's earliest transaction (a transaction of another
        // category `windowDays` days before the end, counted inclusively) and ends on 31 January 2024.
        QTest::addColumn<int>("windowDays");
        QTest::addColumn<QString>("amount"); // the estimated category's one transaction, on the end day
        QTest::addColumn<bool>("inEuros");
        QTest::addColumn<int>("budgetMonths"); // from 1 February 2024: 1 month is 29 days, 2 are 60
        QTest::addColumn<QString>("expected");
        // With no transaction there is no earliest day to start the window from, and the estimate
        // must be 0 and not a division by nothing.
        QTest::newRow("no transactions") << 0 << QString() << false << 1 << "0";
        QTest::newRow("-3.00 a day for 29 days") << 10 << "-30.00" << false << 1 << "-87";
        // -2.5 times 29 is -72.5, a tie that goes to -73. The positive row after it goes to 73, so
        // halves do not simply round down.
        QTest::newRow("-2.50 a day for 29 days rounds away from zero")
            << 10 << "-25.00" << false << 1 << "-73";
        QTest::newRow("+2.50 a day for 29 days rounds away from zero") << 10 << "25.00" << false << 1 << "73";
        QTest::newRow("-2.50 a day for 60 days") << 10 << "-25.00" << false << 2 << "-150";
        QTest::newRow("just under a half") << 3 << "-1.49" << false << 1 << "-14"; // -14.403...
        QTest::newRow("thirds stay exact") << 3 << "-3.00" << false << 1 << "-29";
        // -0.01 a day for 29 days is -0.29, which rounds to 0: a limit holds whole units and small
        // spending can vanish from the plan.
        QTest::newRow("cents below a unit") << 10 << "-0.10" << false << 1 << "0";
        // 16777217 is 2^24 + 1, the first whole number a float cannot hold. The product with 29
        // comes out right only if no step goes through single precision.
        QTest::newRow("beyond single precision") << 1 << "-16777217.00" << false << 1 << "-486539293";
        // -1234567.89 times 29 is -35802468.81, so the cents have to survive the multiplication to
        // round to ...469.
        QTest::newRow("large amount with cents") << 1 << "-1234567.89" << false << 1 << "-35802469";
        QTest::newRow("store->euros in store->dollars") << 10 << "-10.00" << true << 1 << "-58"; // -20 USD
        // The store reaches back 800 days, but the divisor is 366: -366.00 becomes -1 a day and
        // -29 for the month. Dividing by 800 would give -13.
        QTest::newRow("window capped at 366 days") << 800 << "-366.00" << false << 1 << "-29";
        // -4.50 over 29 days is -4.5 for 29 days; an average rounded first would give -4.4999... and -4.
        QTest::newRow("an exact half stays exact") << 29 << "-4.50" << false << 1 << "-5";
    }
    void estimate() {
        QFETCH(int, windowDays);
        QFETCH(QString, amount);
        QFETCH(bool, inEuros);
        QFETCH(int, budgetMonths);
        QFETCH(QString, expected);
        const Date end = day(2024, 1, 31);
        CategoryDL* estimated = store->category("Food");
        CategoryDL* other = store->category("Other");
        // This zero amount only sets the store's earliest day. windowDays - 1 is used because both
        // ends count: a window of 10 days starts 9 days before the end, and a window of 1 starts
        // on the end day.
        if (windowDays > 0)
            store->transaction(store->dollars, end.daysAgo_DL(windowDays - 1), "0", other);
        // An empty amount means that the estimated category gets no transaction. The temporary
        // byte array behind constData() lives until the call returns.
        if (!amount.isEmpty())
            store->transaction(inEuros ? store->euros : store->dollars, end, amount.toUtf8().constData(),
                               estimated);
        Budget* budget = store->budget(day(2024, 2, 1), budgetMonths);
        // No limits were set up, so the ones read below are created by estimate() itself, for both
        // categories.
        budget->estimate(end);
        QCOMPARE(budget->limitForCategory(estimated)->amount(), test::dec(expected.toUtf8().constData()));
        // A category whose movement adds up to zero still gets a limit, of 0.
        QCOMPARE(budget->limitForCategory(other)->amount(), Decimal(0));
    }

    // Both ends of the 366-day window are checked with one amount just outside and one just
    // inside. With 31 January as the last day, the first day lies 365 days before it.
    void estimateIgnoresLinesOutsideTheWindow() {
        const Date end = day(2024, 1, 31);
        CategoryDL* food = store->category("Food");
        store->transaction(store->dollars, end.daysAgo_DL(366), "-1000.00",
                           food); // one day before a 366-day window
        store->transaction(store->dollars, end.daysAgo_DL(365), "-366.00", food); // its first day
        store->transaction(store->dollars, end.daysLater_DL(1), "-999.00", food); // after the end
        Budget* budget = store->budget(day(2024, 2, 1), 1);
        budget->estimate(end);
        // -366.00 over 366 days for the 29 days of February. Had the -1000.00 one day earlier been
        // counted, the result would be about -108.
        QCOMPARE(budget->limitForCategory(food)->amount(), Decimal(-29));

        // An end before the store's first transaction gives 0.
        budget->estimate(end.daysAgo_DL(400));
        QCOMPARE(budget->limitForCategory(food)->amount(), Decimal(0));
    }

    // An estimate starts over: existing limits are deleted, notes and duplicates with them, and
    // each category gets a new one, even when it has no transactions.
    void estimateReplacesEveryLimit() {
        CategoryDL* food = store->category("Food");
        CategoryDL* rent = store->category("Rent");
        Budget* budget = store->budget(day(2024, 4, 1), 1);
        CategoryLimit* old = store->limit(budget, food, "-500");
        old->setNotes("old plan");
        store->limit(budget, food, "-10"); // a duplicate goes too
        // Sets the window as well as the amount. It is the store's earliest transaction, and 29
        // days before today makes 30 days with both ends counted.
        store->transaction(store->dollars, day(2024, 3, 15).daysAgo_DL(29), "-60.00", rent);
        budget->estimate(); // up to today, 15 March: 30 days, -2 a day, April has 30 days
        // Food's two old limits are gone, and one new limit each for Food and Rent remains.
        QCOMPARE(budget->categoryLimits().size(), 2);
        QVERIFY(old->isDeleted());
        QCOMPARE(budget->limitForCategory(food)->amount(), Decimal(0));
        // The limit found is a new object and not the old one with a new amount, so the notes do
        // not come along.
        QVERIFY(budget->limitForCategory(food)->notes().isEmpty());
        QCOMPARE(budget->limitForCategory(rent)->amount(), Decimal(-60));
        // The budget lasts one month, so the monthly figure equals the whole limit.
        QCOMPARE(budget->limitForCategory(rent)->perMonthEstimate(), Decimal(-60));
    }

    // Copying, like estimating, replaces the target's limits and does not merge into them. Notes
    // and the monthly display setting belong to the budget they were entered in and stay there.
    void copyEstimatesTakesAmountsNotNotes() {
        CategoryDL* food = store->category("Food");
        CategoryDL* salary = store->category("Salary");
        Budget* march = store->budget(day(2024, 3, 1), 1, "March");
        CategoryLimit* foodLimit = store->limit(march, food, "-300");
        foodLimit->setNotes("groceries only");
        foodLimit->setShowMonthlyAmount(true);
        store->limit(march, salary, "2500");
        Budget* april = store->budget(day(2024, 4, 1), 1, "April");
        // April already has a limit for Food. If it stayed beside the copy, limitForCategory()
        // below would stop on a duplicate.
        CategoryLimit* stale = store->limit(april, food, "-1");
        april->copyEstimatesFrom(*march);
        QVERIFY(stale->isDeleted());
        QCOMPARE(april->categoryLimits().size(), 2);
        const CategoryLimit* copied = april->limitForCategory(food);
        QCOMPARE(copied->amount(), Decimal(-300));
        QVERIFY(copied->notes().isEmpty());
        QVERIFY(!copied->showMonthlyAmount());
        QCOMPARE(april->limitForCategory(salary)->amount(), Decimal(2500));
        // Compares pointers: March must still own the very same limit, so the copy makes new
        // objects and does not move the old ones over.
        QCOMPARE(march->limitForCategory(food), foodLimit); // the source keeps its own
        // Saving runs validation on the new limits, so this also checks that the copies are
        // complete enough to be stored.
        store->save();
    }

    // After the repair the budget has exactly one limit for each category. Duplicates are reduced
    // to one, limits without a category are deleted, and a category without a limit gets one of 0.
    void fixCategoryLimitsRestoresOnePerCategory() {
        CategoryDL* food = store->category("Food");
        CategoryDL* rent = store->category("Rent");
        store->category("Travel"); // no limit yet
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        Budget* otherBudget = store->budget(day(2024, 3, 1), 1, "Other");
        CategoryLimit* later = store->limit(budget, food, "-100");
        // The limit with the lower cloudID is kept. The order of creation is set against it here,
        // as the limit created first gets the higher ID, so keeping the oldest would fail the
        // test.
        later->setValueForKey("cloudID", "B0000000-0000-0000-0000-000000000000");
        CategoryLimit* earlier = store->limit(budget, food, "-200");
        earlier->setValueForKey("cloudID", "A0000000-0000-0000-0000-000000000000");
        CategoryLimit* rentLimit = store->limit(budget, rent, "-900");
        CategoryLimit* orphan = store->limit(budget, nullptr, "-50");
        // The repair must stay inside its own budget. This limit shares the category Food but
        // belongs to another budget, so it is no duplicate.
        CategoryLimit* othersLimit = store->limit(otherBudget, food, "-5");

        budget->fixCategoryLimits();
        QVERIFY(later->isDeleted());
        QVERIFY(orphan->isDeleted());
        QVERIFY(!othersLimit->isDeleted());
        QCOMPARE(budget->limitForCategory(food), earlier);
        QCOMPARE(budget->limitForCategory(rent), rentLimit);
        // Travel was never given a limit, so the one found here was made by the repair.
        const CategoryLimit* created = budget->limitForCategory(
            CategoryDL::findFirstByPredicate(Key("name") == QStringLiteral("Travel"), *store->context));
        QVERIFY(created != nullptr);
        QCOMPARE(created->amount(), Decimal(0));
        QCOMPARE(budget->categoryLimits().size(), 3);
        // -200 for the kept Food limit, -900 for Rent and 0 for Travel. Keeping the other Food
        // limit would give -1000, and the orphan would add -50.
        QCOMPARE(budget->expenseLimitTotal(), Decimal(-1100));

        // The repair can be run again without effect, which matters because tracking also runs it.
        budget->fixCategoryLimits(); // nothing left to repair
        QCOMPARE(budget->categoryLimits().size(), 3);
        store->save();
    }

    // Deleting a category deletes its limits too, so that no limit is left pointing at nothing.
    // Rent has no limit on purpose: tracking must fill that gap and still end with one limit per
    // remaining category.
    void deletingACategoryTakesItsLimits() {
        CategoryDL* food = store->category("Food");
        store->category("Rent");
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        CategoryLimit* limit = store->limit(budget, food, "-100");
        store->save();
        store->context->deleteObject(food);
        store->save();
        QVERIFY(limit->isDeleted());
        const QVariantMap result =
            budget->trackExpense().toVariantMap(); // creates Rent's limit, asserts the count
        QCOMPARE(budget->categoryLimits().size(), 1);
        // The new limit is 0 and Rent has no movement, so it is listed under "Not Budgeted" and
        // has no row of its own.
        QCOMPARE(namesOf(progressOf(result)), QStringList{"Not Budgeted"});
    }

    // The sign of the limit decides its side: negative limits add up to the expense total,
    // positive ones to the income total, and a zero changes neither. A budget without limits gives
    // 0 on both sides.
    void limitTotals() {
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        QCOMPARE(budget->expenseLimitTotal(), Decimal(0));
        QCOMPARE(budget->incomeLimitTotal(), Decimal(0));
        store->limit(budget, store->category("Food"), "-300");
        store->limit(budget, store->category("Fun"), "0");
        store->limit(budget, store->category("Rent"), "-1200");
        store->limit(budget, store->category("Salary"), "3000");
        store->limit(budget, store->category("Interest"), "15");
        // Belongs to another budget, so its 99 must not reach the income total of 3015.
        store->limit(store->budget(day(2024, 3, 1), 1, "Other"), store->category("Bonus"), "99");
        QCOMPARE(budget->expenseLimitTotal(), Decimal(-1500));
        QCOMPARE(budget->incomeLimitTotal(), Decimal(3015));
    }

    // limitForCategory() expects that duplicates are already repaired and asserts when it finds
    // two, because choosing one silently could show the wrong plan. Call fixCategoryLimits() first
    // when the limits may be in disorder.
    void limitForCategoryRefusesDuplicates() {
        QVERIFY(test::endsInAssertion(
            [this] {
                CategoryDL* food = store->category("Food");
                Budget* budget = store->budget(day(2024, 3, 1), 1);
                store->limit(budget, food, "-1");
                store->limit(budget, food, "-2");
                budget->limitForCategory(food);
            },
            "Should not have more than one category."));
    }

    // Covers a whole month with a row of each kind: a group, single categories, a split
    // transaction, a refund, another currency, uncategorised spending, and categories with neither
    // a plan nor movement.
    void trackGroupsCategoriesAndTotals() {
        CategoryGroup* home = store->group("Home");
        CategoryDL* rent = store->category("Rent", home);
        CategoryDL* utilities = store->category("Utilities", home);
        CategoryDL* food = store->category("Food");
        food->setEmoji("🍕");
        CategoryDL* gifts = store->category("Gifts");
        CategoryDL* fun = store->category("Fun");
        CategoryDL* books = store->category("Books");
        CategoryDL* salary = store->category("Salary");
        store->category("Travel"); // no limit, no movement
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        store->limit(budget, rent, "-1000");
        store->limit(budget, utilities, "-200");
        store->limit(budget, food, "-300");
        // Gifts and Fun both have a limit of 0 and differ only in movement: Gifts has spending and
        // gets its own row, while Fun has none and goes to "Not Budgeted".
        store->limit(budget, gifts, "0");
        store->limit(budget, fun, "0");
        store->limit(budget, books, "-100");
        store->limit(budget, salary, "3000");

        // This and the next transaction fall on the first and the last day of the period, and both
        // must count. The two -999.00 entries, one day outside on either side, must not.
        store->transaction(store->dollars, day(2024, 3, 1), "-1200.00", rent);
        store->transaction(store->dollars, day(2024, 3, 31), "-150.00", utilities);
        store->transaction(store->euros, day(2024, 3, 10), "-50.00", food); // -100 USD
        // Each line of a split counts for its own category, and the line without one counts as
        // uncategorised. The transaction's sum of -27.50 appears nowhere.
        store->splitTransaction(store->dollars, day(2024, 3, 12),
                                {{food, "-20.00"}, {gifts, "-5.00"}, {nullptr, "-2.50"}});
        store->transaction(store->dollars, day(2024, 3, 20), "20.00", books); // a refund
        store->transaction(store->dollars, day(2024, 3, 25), "3000.00", salary);
        store->transaction(store->dollars, day(2024, 3, 3), "-5.00", nullptr);
        store->transaction(store->dollars, day(2024, 2, 29), "-999.00", rent); // outside the period
        store->transaction(store->dollars, day(2024, 4, 1), "-999.00", nullptr);

        const QVariantMap expense = budget->trackExpense().toVariantMap();
        const QVariantList progress = progressOf(expense);
        QCOMPARE(progress.size(), 6); // Home, Food, Gifts, Books, Uncategorized, Not Budgeted
        // These two rows stand at the end in this order. The rows before them are looked up by
        // name, so their order is not fixed here.
        QCOMPARE(namesOf(progress).mid(4), (QStringList{"Uncategorized", "Not Budgeted"}));

        const QVariantMap group = rowNamed(progress, "Home");
        QCOMPARE(group.value("type").toString(), QStringLiteral("group"));
        QCOMPARE(decimalOf(group.value("limit")), Decimal(-1200));
        // The group adds up its members: -1200.00 for Rent and -150.00 for Utilities.
        QCOMPARE(decimalOf(group.value("actual")), test::dec("-1350.00"));
        QCOMPARE(namesOf(group.value("categories").toList()).size(), 2);
        const QVariantMap rentRow = rowNamed(group.value("categories").toList(), "Rent");
        QCOMPARE(rentRow.value("type").toString(), QStringLiteral("category"));
        // The row carries the limit object itself beside the amounts, so a caller can edit the
        // limit from the row.
        QCOMPARE(rentRow.value("categoryLimit").value<ManagedObject*>(), budget->limitForCategory(rent));
        QVERIFY(Budget::isOverBudget(rentRow));

        // The emoji is part of the row's name, so a lookup by the bare category name finds
        // nothing.
        const QVariantMap foodRow = rowNamed(progress, "Food 🍕");
        QCOMPARE(decimalOf(foodRow.value("limit")), Decimal(-300));
        // -50.00 euros count as -100 dollars, and the split adds -20.00.
        QCOMPARE(decimalOf(foodRow.value("actual")), test::dec("-120.00"));
        QCOMPARE(decimalOf(rowNamed(progress, "Gifts").value("actual")), test::dec("-5.00"));
        // The limit's sign places Books on the expense side and the refund does not move it to
        // income, so an expense row can have a positive actual amount.
        QCOMPARE(decimalOf(rowNamed(progress, "Books").value("actual")), test::dec("20.00"));

        const QVariantMap uncategorized = progress[4].toMap();
        QCOMPARE(uncategorized.value("type").toString(), QStringLiteral("uncategorized"));
        QCOMPARE(decimalOf(uncategorized.value("limit")), Decimal(0));
        // -5.00 from the transaction without a category and -2.50 from the split line without one.
        QCOMPARE(decimalOf(uncategorized.value("actual")), test::dec("-7.50"));

        const QVariantMap notBudgeted = progress[5].toMap();
        QCOMPARE(notBudgeted.value("type").toString(), QStringLiteral("group"));
        QCOMPARE(notBudgeted.value("subtype").toString(), QStringLiteral("notBudgeted"));
        // Sorted because the order of the members within the group is not part of the check.
        // Travel is here although it had no limit: the repair gave it one of 0.
        QStringList idle = namesOf(notBudgeted.value("categories").toList());
        idle.sort();
        QCOMPARE(idle, (QStringList{"Fun", "Travel"}));
        QCOMPARE(decimalOf(notBudgeted.value("limit")), Decimal(0));

        const QVariantMap total = expense.value("total").toMap();
        QCOMPARE(total.value("name").toString(), QStringLiteral("Total"));
        QCOMPARE(total.value("type").toString(), QStringLiteral("total"));
        QCOMPARE(decimalOf(total.value("limit")), budget->expenseLimitTotal());
        QCOMPARE(decimalOf(total.value("limit")), Decimal(-1600));
        // -1350.00 - 120.00 - 5.00 + 20.00 - 7.50. The refund lowers the spending, and
        // uncategorised amounts count in the total although they have no limit.
        QCOMPARE(decimalOf(total.value("actual")), test::dec("-1462.50"));

        const QVariantMap income = budget->trackIncome().toVariantMap();
        // The income side has neither of the two closing rows, since uncategorised spending and
        // idle categories are listed with the expenses.
        QCOMPARE(namesOf(progressOf(income)), QStringList{"Salary"});
        QCOMPARE(decimalOf(income.value("total").toMap().value("limit")), budget->incomeLimitTotal());
        QCOMPARE(decimalOf(income.value("total").toMap().value("actual")), test::dec("3000.00"));

        // Members are counted, not groups or uncategorised spending: Home is over as well, with
        // -1350.00 against -1200, and adds nothing of its own.
        QCOMPARE(budget->countOverBudget(), quint64(2)); // Rent and Gifts
    }

    // An amount whose currency has no record enters the sums at its face value, so the total stays
    // defined and the line does not disappear.
    void aLineInACurrencyWithoutRecordCountsUnconverted() {
        Account* lost = store->account("Old Francs", "XFO"); // no currency record
        CategoryDL* food = store->category("Food");
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        store->limit(budget, food, "-100");
        store->transaction(store->dollars, day(2024, 3, 5), "-10.00", food);
        store->transaction(store->euros, day(2024, 3, 6), "-50.00", food); // -100 USD
        store->transaction(lost, day(2024, 3, 7), "-7.25", food);
        store->splitTransaction(lost, day(2024, 3, 8), {{food, "-1.00"}, {nullptr, "-2.00"}});
        store->transaction(lost, day(2024, 3, 9), "-3.00", nullptr);

        // One computation, one warning for the currency it cannot convert.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: .*\"XFO\""));
        const QVariantList progress = progressOf(budget->trackExpense().toVariantMap());
        // -10.00 in dollars, -100 from the euros, and -7.25 and -1.00 taken as they are. The
        // uncategorised row below gets -2.00 and -3.00 in the same way.
        QCOMPARE(decimalOf(rowNamed(progress, "Food").value("actual")), test::dec("-118.25"));
        QCOMPARE(decimalOf(rowNamed(progress, "Uncategorized").value("actual")), test::dec("-5.00"));
    }

    // Tracking reads the period's lines in one pass; each row must still equal the category's own
    // amount over the period (and "Uncategorized" the period's uncategorised amount), exactly, whatever
    // changed since: read anew, and from amounts that followed every saved change set since the first
    // save. Francs at 0.3 make each line's conversion round, so a sum converted once would differ.
    void trackedActualsEqualEachCategorysAmountAfterChanges() {
        // Amounts are divided by the rate and rounded to cents line by line. -0.01 francs become
        // -0.03 dollars, so three lines give -0.09, while their sum of -0.03 converted once would
        // give -0.10.
        store->currency("CHF", "0.3");
        Account* francs = store->account("Francs", "CHF");
        CategoryGroup* home = store->group("Home");
        CategoryDL* rent = store->category("Rent", home);
        CategoryDL* food = store->category("Food");
        CategoryDL* salary = store->category("Salary");
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        store->limit(budget, rent, "-1000");
        store->limit(budget, food, "-100");
        store->limit(budget, salary, "2000");
        Transaction* groceries = store->transaction(store->dollars, day(2024, 3, 2), "-12.34", food);
        for (int i = 0; i < 3; ++i)
            store->transaction(francs, day(2024, 3, 3 + i), "-0.01", food); // -0.03 USD each
        store->transaction(store->euros, day(2024, 3, 4), "-0.05", food);   // -0.10 USD
        Transaction* split = store->splitTransaction(
            francs, day(2024, 3, 6), {{rent, "-700.01"}, {food, "-0.01"}, {nullptr, "-0.02"}});
        store->transaction(store->euros, day(2024, 3, 31), "1000.00", salary);
        store->transaction(store->dollars, day(2024, 4, 1), "-50.00", food); // after the period
        Transaction* loose = store->transaction(francs, day(2024, 3, 7), "-0.04", nullptr);
        // The first reading starts from saved data, since the followed amounts learn of later
        // changes by the change set of a save.
        store->save();
        // Read once here and from then on updated by change sets alone, so a change that it
        // handles wrongly stays visible in the later checks.
        BudgetPeriodAmounts following;
        following.read(*store->context, budget->startDate(), budget->endDate());
        const QMetaObject::Connection feed =
            connect(&ChangeFeed::shared(), &ChangeFeed::changes,
                    [&following](const ChangeSet& changes) { following.follow(changes); });
        // The feed is shared and the connection has no context object, so it would outlive this
        // function with a reference to `following`. The guard is declared after `following` and so
        // runs before it is destroyed, also when a failed check returns early.
        const auto disconnectFeed = qScopeGuard([&feed] { disconnect(feed); });

        // Unsaved changes come to the followed amounts with their save.
        const auto checkEveryRow = [&](const char* after, bool followed = true) {
            const Date from = budget->startDate();
            const Date to = budget->endDate();
            const BudgetTrackResult expense = budget->trackExpense();
            const BudgetTrackResult income = budget->trackIncome();
            // With an unsaved change the followed amounts still show the last save and would
            // rightly differ, so the fresh results are then used for both.
            const auto [followedExpense, followedIncome] =
                followed ? budget->trackBothSides(following) : std::pair{expense, income};
            for (const BudgetTrackResult* side : {&expense, &income, &followedExpense, &followedIncome})
                for (const BudgetTrackRow& row : side->progress) {
                    // A group is replaced by its members, and a single row is put in a list of its
                    // own, so one loop handles both.
                    const QList<BudgetTrackRow> members =
                        row.isGroup() ? row.categories : QList<BudgetTrackRow>{row};
                    for (const BudgetTrackRow& member : members) {
                        // This row has no category limit to follow, so it must be handled before
                        // the dereference below.
                        if (member.type == BudgetTrackRow::Type::Uncategorized) {
                            QCOMPARE(member.actual,
                                     CategoryDL::uncategorizedAmountFromDate(from, to, *store->context)
                                         .value_or(Decimal()));
                            continue;
                        }
                        const CategoryDL* category = member.categoryLimit->category();
                        // A category without lines in the period may give no amount at all, which
                        // counts as zero, like the row's.
                        if (member.actual != category->amountFromDate(from, to).value_or(Decimal()))
                            QFAIL(qPrintable(
                                QStringLiteral("%1 after %2: %3 tracked, %4 by the category")
                                    .arg(member.name, QString::fromUtf8(after), member.actual.toString(),
                                         category->amountFromDate(from, to).value_or(Decimal()).toString())));
                    }
                }
        };
        checkEveryRow("the first save");
        QCOMPARE(rowNamed(progressOf(budget->trackExpense().toVariantMap()), "Food")
                     .value("actual")
                     .value<Decimal>(),
                 test::dec("-12.56")); // -12.34, three lines of -0.03, -0.10 and the split's -0.03

        groceries->setAmount(test::dec("-20.00"));
        store->save();
        checkEveryRow("a new amount");
        // A title has no effect on the sums, but its change set still arrives and must leave them
        // as they were.
        groceries->setTitle(QStringLiteral("Market"));
        store->save();
        checkEveryRow("a new title");
        // Checked before and after the save: a fresh computation sees the unsaved move from Food
        // to Rent, the followed amounts only once it is saved.
        groceries->setSingleCategory(rent);
        checkEveryRow("another category, unsaved", false);
        store->save();
        checkEveryRow("another category");
        // The line itself remains but has to leave the sums when its date leaves the period, and
        // to return when the date does below.
        groceries->setDate(day(2024, 2, 29));
        store->save();
        checkEveryRow("a day outside the period");
        groceries->setDate(day(2024, 3, 30));
        store->save();
        checkEveryRow("back into the period");
        Transaction* added = store->transaction(francs, day(2024, 3, 8), "-0.07", nullptr);
        store->save();
        checkEveryRow("an uncategorised line added");
        added->setAmount(test::dec("-5.00"));
        // The new amount is dropped before any save, so both ways of counting must keep -0.07
        // francs.
        store->context->rollback();
        checkEveryRow("a change rolled back");
        store->context->deleteObject(added);
        store->save();
        checkEveryRow("the only line of its kind deleted");
        // The transaction loses its single uncategorised line and gets two categorised ones, one
        // of them on the income side.
        test::FixtureStore::split(loose, {{food, "-0.02"}, {salary, "-0.02"}});
        store->save();
        checkEveryRow("an uncategorised line split");
        QList<Split*> looseLines = loose->splitSet()->splits();
        QCOMPARE(looseLines.size(), 2);
        // Only the split line changes here, not its transaction. Which of the two lines comes
        // first does not matter, since each row is compared with its category.
        looseLines.first()->setCategory(rent);
        store->save();
        checkEveryRow("a split line in another category");
        store->context->deleteObject(looseLines.last());
        store->save();
        checkEveryRow("a split line deleted");
        // Its three lines go with it, so Rent, Food and the uncategorised amount change in one
        // save.
        store->context->deleteObject(split);
        store->save();
        checkEveryRow("a split transaction deleted");
        // The account changes while its transactions stay untouched, yet each of their lines has a
        // new value: -0.01 now counts as -0.02 instead of -0.03.
        francs->setCurrencyCode("EUR");
        store->save();
        checkEveryRow("an account in another currency");
        // Touches neither a transaction nor an account, but changes the value of each line in
        // euros, including those of the account just switched: -0.01 at 0.7 rounds to -0.01.
        Currency::findFirstByPredicate(Key("code") == QStringLiteral("EUR"), *store->context)
            ->setRate(test::dec("0.7"));
        store->save();
        checkEveryRow("a new rate");
        store->transaction(store->euros, day(2024, 3, 9), "-0.03", food);
        store->save();
        checkEveryRow("a line in the new rate");
        // Takes Rent's limit along, so its row goes too, and the rows that remain must still
        // match.
        store->context->deleteObject(rent);
        store->save();
        checkEveryRow("a category deleted");
        // Asks the followed amounts directly by object ID, without the way through the tracking
        // rows.
        QCOMPARE(following.amountOf(food->objectID()),
                 food->amountFromDate(budget->startDate(), budget->endDate()).value_or(Decimal()));
    }

    // The two members of Home are not adjacent in the list, so tracking must find the group's row
    // again and not open a second one.
    void groupRowStandsWhereItsFirstMemberCame() {
        CategoryGroup* home = store->group("Home");
        QList<CategoryDL*> categories{store->category("Rent", home), store->category("Solo"),
                                      store->category("Utilities", home)};
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        for (CategoryDL* category : categories)
            store->limit(budget, category, "-10");
        const QVariantList progress = progressOf(budget->trackExpense().toVariantMap());
        // Home and Solo alone: each category has a limit other than zero and there are no
        // transactions, so neither closing row appears.
        QCOMPARE(progress.size(), 2);
        // Whichever member comes first, its group's row takes its place; the other member joins it.
        const QVariantMap group = rowNamed(progress, "Home");
        QCOMPARE(group.value("categories").toList().size(), 2);
        QCOMPARE(decimalOf(group.value("limit")), Decimal(-20));
    }

    // The limits are created by tracking itself. Zero limits belong to the expense side, which is
    // why the income side is empty and does not list the categories a second time.
    void emptyBudgetTracksOnlyNotBudgeted() {
        store->category("Food");
        store->category("Rent");
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        const QVariantMap expense = budget->trackExpense().toVariantMap();
        QCOMPARE(namesOf(progressOf(expense)), QStringList{"Not Budgeted"});
        QCOMPARE(decimalOf(expense.value("total").toMap().value("limit")), Decimal(0));
        QCOMPARE(decimalOf(expense.value("total").toMap().value("actual")), Decimal(0));
        const QVariantMap income = budget->trackIncome().toVariantMap();
        QVERIFY(progressOf(income).isEmpty());
        QCOMPARE(decimalOf(income.value("total").toMap().value("limit")), Decimal(0));
        QCOMPARE(decimalOf(income.value("total").toMap().value("actual")), Decimal(0));
        QCOMPARE(budget->countOverBudget(), quint64(0));
        store->save(); // the limits the repair created are whole and complete
    }

    // summarizeTrackResult() works on the map alone: it recomputes each group from its members
    // first and then the total from the rows, so an edit to a member reaches both sums.
    void summarizeAfterEditingRows() {
        CategoryGroup* home = store->group("Home");
        CategoryDL* rent = store->category("Rent", home);
        CategoryDL* utilities = store->category("Utilities", home);
        CategoryDL* food = store->category("Food");
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        store->limit(budget, rent, "-1000");
        store->limit(budget, utilities, "-200");
        store->limit(budget, food, "-300");
        QVariantMap result = budget->trackExpense().toVariantMap();

        // The limit editor changes a member's limit in place, then asks for the sums again.
        QVariantList progress = progressOf(result);
        // Variant maps and lists are copied when read out, so the changed member must be put back
        // at each level: into the member list, the row, the progress list and finally the result.
        for (QVariant& entry : progress) {
            QVariantMap row = entry.toMap();
            if (row.value("name") != "Home")
                continue;
            QVariantList members = row.value("categories").toList();
            QVariantMap member = members[0].toMap();
            // Either member may come first. Lowering one by 50 gives -1250 for the group in both
            // cases, and -1550 with Food's -300.
            member.insert("limit", QVariant::fromValue(decimalOf(member.value("limit")) - Decimal(50)));
            members[0] = member;
            row.insert("categories", members);
            entry = row;
        }
        result.insert("progress", progress);
        Budget::summarizeTrackResult(result);
        QCOMPARE(decimalOf(rowNamed(progressOf(result), "Home").value("limit")), Decimal(-1250));
        QCOMPARE(decimalOf(result.value("total").toMap().value("limit")), Decimal(-1550));
    }

    // The rule is a strict comparison, actual below limit, with no regard to which side the row is
    // on. Spending exactly the limit is therefore not over.
    void isOverBudget_data() {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<bool>("over");
        QTest::newRow("spent more than the limit") << "-100"
                                                   << "-150.00" << true;
        QTest::newRow("spent exactly the limit") << "-100"
                                                 << "-100.00" << false;
        QTest::newRow("spent less") << "-100"
                                    << "-99.99" << false;
        // With a limit of 0 any spending is over, which is how Gifts is counted in the tracking
        // test.
        QTest::newRow("zero limit, some spending") << "0"
                                                   << "-5.00" << true;
        QTest::newRow("refund") << "-100"
                                << "20.00" << false;
        // The values differ by a cent in a hundred million, which single precision cannot tell
        // apart, so the comparison has to stay in Decimal.
        QTest::newRow("one cent over a large limit") << "-100000000"
                                                     << "-100000000.01" << true;
        // Income that falls short also compares as lower and gives true. Counting over the expense
        // side alone keeps this case out of countOverBudget().
        QTest::newRow("income below plan") << "3000"
                                           << "2500.00" << true;
    }
    void isOverBudget() {
        QFETCH(QString, limit);
        QFETCH(QString, actual);
        QFETCH(bool, over);
        // The rule reads these two keys, so a row without a name or type is enough.
        const QVariantMap row{{"limit", QVariant::fromValue(test::dec(limit.toUtf8().constData()))},
                              {"actual", QVariant::fromValue(test::dec(actual.toUtf8().constData()))}};
        QCOMPARE(Budget::isOverBudget(row), over);
    }

    // Each entry looks over by the bare comparison or has no plan, and still must not count:
    // income far below its limit, an unused zero limit, and uncategorised spending.
    void countOverBudgetLooksAtSpendingOnly() {
        CategoryDL* salary = store->category("Salary");
        CategoryDL* food = store->category("Food");
        CategoryDL* idle = store->category("Idle");
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        store->limit(budget, salary, "3000");
        store->limit(budget, food, "-100");
        store->limit(budget, idle, "0");
        store->transaction(store->dollars, day(2024, 3, 5), "100.00",
                           salary); // far below the expected income
        store->transaction(store->dollars, day(2024, 3, 5), "-80.00", food);
        store->transaction(store->dollars, day(2024, 3, 5), "-500.00",
                           nullptr); // uncategorised spending has no limit to pass
        QCOMPARE(budget->countOverBudget(), quint64(0));
        // Brings Food from -80.00 to -110.00, past its limit of -100.
        store->transaction(store->dollars, day(2024, 3, 6), "-30.00", food);
        QCOMPARE(budget->countOverBudget(), quint64(1));
    }

    // Counting first repairs the limits in memory, which must neither reach the store nor disturb
    // unsaved work in another context. The saved data hold a duplicate and a gap so that there is
    // something to repair.
    void countOverBudgetOnItsOwnContext() {
        CategoryDL* food = store->category("Food");
        CategoryDL* rent = store->category("Rent");
        CategoryDL* travel = store->category("Travel"); // its limit is missing in the store
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        CategoryLimit* foodLimit = store->limit(budget, food, "-100");
        // The lower ID makes this the limit that the repair keeps. With the duplicate's -1000
        // instead, spending of -150.00 would not be over.
        foodLimit->setValueForKey("cloudID", "A0000000-0000-0000-0000-000000000000");
        store->limit(budget, food, "-1000")
            ->setValueForKey("cloudID", "B0000000-0000-0000-0000-000000000000");
        store->limit(budget, rent, "-1000");
        store->transaction(store->dollars, day(2024, 3, 2), "-150.00",
                           food); // over the kept limit, under the duplicate
        store->transaction(store->dollars, day(2024, 3, 2), "-900.00", rent); // under
        store->transaction(store->dollars, day(2024, 3, 2), "-10.00",
                           travel); // over its missing (zero) limit
        // The contexts opened below read what is saved, so the setup must be stored before them.
        store->save();
        // Three limits: two for Food and one for Rent. The same number is expected after counting.
        const qint64 savedLimits = CategoryLimit::countInContext(*store->context);

        // The main context holds unsaved changes, and has written them into its open transaction.
        foodLimit->setAmount(Decimal(-500));
        store->transaction(store->dollars, day(2024, 3, 3), "-200.00", rent);
        store->category("Unsaved");
        // Three saved categories and the unsaved one: a count in this context includes pending
        // objects.
        QCOMPARE(CategoryDL::countInContext(*store->context), qint64(4));

        // As the sidebar counts: on a context of its own, which is never saved.
        const auto countOnItsOwnContext = [&] {
            std::unique_ptr<ObjectContext> counting = store->store->newContext();
            return Budget::findByID(budget->objectID(), *counting)->countOverBudget();
        };
        // Food with -150.00 against -100, and Travel with -10.00 against its repaired limit of 0.
        // Rent's -900.00 is within -1000.
        QCOMPARE(countOnItsOwnContext(), quint64(2));
        // The count on the other context neither saved nor discarded the pending changes here.
        QVERIFY(store->context->hasChanges());

        // The count wrote nothing: a fresh context still sees the saved limits, duplicate and gap included.
        {
            std::unique_ptr<ObjectContext> reader = store->store->newContext();
            QCOMPARE(CategoryLimit::countInContext(*reader), savedLimits);
        }
        store->save();
        // Saved now: Food is under its new limit, Rent over, Travel still over.
        QCOMPARE(countOnItsOwnContext(), quint64(2));
        // The same answer from the main context, where the repair acts on the objects in use.
        QCOMPARE(budget->countOverBudget(), quint64(2));
    }

    // A limit must be a whole number of units. The value decides and not how it is written, so
    // 12.00 passes.
    void validateAmount_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("valid");
        QTest::newRow("whole") << "12" << true;
        QTest::newRow("negative whole") << "-12" << true;
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("whole with zero cents") << "12.00" << true;
        QTest::newRow("cents") << "12.50" << false;
        QTest::newRow("negative cents") << "-0.01" << false;
    }
    void validateAmount() {
        QFETCH(QString, amount);
        QFETCH(bool, valid);
        // Starts empty and is expected to be filled only on refusal, so a caller can tell success
        // from failure by the error as well.
        std::optional<Error> error;
        QCOMPARE(CategoryLimit::validateAmount(QVariant::fromValue(test::dec(amount.toUtf8().constData())),
                                               &error),
                 valid);
        QCOMPARE(error.has_value(), !valid);
        if (!valid) {
            QCOMPARE(error->domain, QStringLiteral("Ducatel.GeneralError"));
            QCOMPARE(error->code, 1);
            QCOMPARE(error->localizedDescription,
                     QStringLiteral("An internal error has occurred. (Code: 9FEF2)"));
        }
    }

    // The check on the amount also runs on saving, so setting a value with cents is possible but
    // storing it is not.
    void saveRefusesALimitWithCents() {
        CategoryDL* food = store->category("Food");
        Budget* budget = store->budget(day(2024, 3, 1), 1);
        CategoryLimit* limit = store->limit(budget, food, "-12.50");
        Error error;
        // Saves through the context directly to get the result and the error back.
        QVERIFY(!store->context->save(&error));
        QCOMPARE(error.localizedDescription, QStringLiteral("An internal error has occurred. (Code: 9FEF2)"));
        // A refused save leaves the limit in the context, where it can be corrected and saved
        // again.
        limit->setAmount(Decimal(-12));
        QVERIFY(store->context->save(&error));
    }

    // Each case breaks a precondition and expects a stop with a matching message. track() takes
    // its side as text and accepts no unknown one.
    void internalErrorsAssert() {
        QVERIFY(test::endsInAssertion(
            [this] { store->budget(day(2024, 3, 1), 1)->track("savings").toVariantMap(); },
            "a budget side is"));
        QVERIFY(test::endsInAssertion(
            [this] {
                // Inserted by hand and not through the store's helper, so that one of the two
                // links a limit needs is left unset: the category here, the budget in the next
                // case.
                CategoryLimit* limit = CategoryLimit::insertInContext(*store->context);
                limit->setBudget(store->budget(day(2024, 3, 1), 1));
                limit->estimate();
            },
            "Category should be set"));
        QVERIFY(test::endsInAssertion(
            [this] {
                CategoryLimit* limit = CategoryLimit::insertInContext(*store->context);
                limit->setCategory(store->category("Food"));
                limit->estimate();
            },
            "Budget should be set"));
    }
};

// Runs without a GUI application. The include below is needed because a Q_OBJECT class defined in
// a .cpp file has its generated code compiled into that same file.
QTEST_GUILESS_MAIN(BudgetTest)
#include "tst_Budget.moc"
