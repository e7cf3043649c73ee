#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/ModelSchema.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Clock.h"
#include "support/AssertionCheck.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
Date day(int year, int month, int dayOfMonth) {
    return Date::dateWithYear_DL(year, month, dayOfMonth);
}

// A fresh store with the home currency USD (rate 1), EUR (rate 0.5: one dollar buys half a euro), a
// dollar and a euro account, and today fixed at 15 March 2024.
class BudgetFixture {
public:
    BudgetFixture() {
        Clock::setFixedNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        Error error;
        store_ = PersistentStore::open(folder_.filePath("store.sqlite"), ModelSchema::dataModel(), &error);
        DL_ASSERT(store_ != nullptr, "test store opens");
        context_ = store_->newContext(&error);
        ObjectContext::setMainContext(context_.get());
        Global::insertInContext(*context_)->setHomeCurrencyCode("USD");
        addCurrency("USD", "1");
        addCurrency("EUR", "0.5");
        dollars = addAccount("Checking", "USD");
        euros = addAccount("Euro Savings", "EUR");
    }
    ~BudgetFixture() {
        ObjectContext::setMainContext(nullptr);
        Clock::setFixedNow(std::nullopt);
    }

    ObjectContext& context() { return *context_; }
    PersistentStore& store() { return *store_; }

    void addCurrency(const char* code, const char* rate) {
        Currency* currency = Currency::insertInContext(*context_);
        currency->setCode(code);
        currency->setName(code);
        currency->setRate(test::dec(rate));
    }
    Account* addAccount(const char* name, const char* currencyCode) {
        Account* account = Account::insertInContext(*context_);
        account->setName(name);
        account->setType("checking");
        account->setCurrencyCode(currencyCode);
        return account;
    }
    CategoryDL* addCategory(const char* name, CategoryGroup* group = nullptr) {
        CategoryDL* category = CategoryDL::insertInContext(*context_);
        category->setName(name);
        category->setGroup(group);
        return category;
    }
    CategoryGroup* addGroup(const char* name) {
        CategoryGroup* group = CategoryGroup::insertInContext(*context_);
        group->setName(name);
        return group;
    }
    Transaction* pay(const char* amount, const Date& date, CategoryDL* category, Account* account = nullptr) {
        Transaction* transaction = Transaction::insertInContext(*context_);
        transaction->setTitle("Payment");
        transaction->setAmount(test::dec(amount));
        transaction->setDate(date);
        transaction->setCategory(category);
        transaction->setAccount(account != nullptr ? account : dollars);
        return transaction;
    }
    // A split transaction of the given (category, amount) lines.
    Transaction* paySplit(const Date& date, const QList<std::pair<CategoryDL*, const char*>>& lines,
                          Account* account = nullptr) {
        Decimal total;
        for (const auto& line : lines)
            total += test::dec(line.second);
        Transaction* transaction = pay("0", date, nullptr, account);
        transaction->setAmount(total);
        SplitSet* set = SplitSet::insertInContext(*context_);
        set->setTransaction(transaction);
        transaction->setSplitSet(set);
        for (const auto& line : lines) {
            Split* split = Split::insertInContext(*context_);
            split->setSplitSet(set);
            split->setCategory(line.first);
            split->setAmount(test::dec(line.second));
        }
        return transaction;
    }
    Budget* addBudget(const Date& start, qint64 months, const char* name = "Budget") {
        Budget* budget = Budget::insertInContext(*context_);
        budget->setName(name);
        budget->setStartDate(start);
        budget->setMonths(months);
        return budget;
    }
    CategoryLimit* addLimit(Budget* budget, CategoryDL* category, const char* amount) {
        CategoryLimit* limit = CategoryLimit::insertInContext(*context_);
        limit->setBudget(budget);
        limit->setCategory(category);
        limit->setAmount(test::dec(amount));
        return limit;
    }
    void save() {
        Error error;
        DL_ASSERT(context_->save(&error), "test fixture saves");
    }

    Account* dollars = nullptr;
    Account* euros = nullptr;

private:
    QTemporaryDir folder_;
    std::shared_ptr<PersistentStore> store_;
    std::unique_ptr<ObjectContext> context_;
};

Decimal decimalOf(const QVariant& value) {
    return value.value<Decimal>();
}

QVariantList progressOf(const QVariantMap& result) {
    return result.value("progress").toList();
}

QVariantMap rowNamed(const QVariantList& rows, const QString& name) {
    for (const QVariant& row : rows)
        if (row.toMap().value("name").toString() == name)
            return row.toMap();
    return {};
}

QStringList namesOf(const QVariantList& rows) {
    QStringList names;
    for (const QVariant& row : rows)
        names.append(row.toMap().value("name").toString());
    return names;
}
} // namespace

class BudgetTest : public QObject {
    Q_OBJECT

private slots:
    void periodEnd_data() {
        QTest::addColumn<Date>("start");
        QTest::addColumn<qint64>("months");
        QTest::addColumn<Date>("end");
        QTest::addColumn<qint64>("days");
        QTest::newRow("January") << day(2024, 1, 1) << qint64(1) << day(2024, 1, 31) << qint64(31);
        QTest::newRow("31 January, common year")
            << day(2023, 1, 31) << qint64(1) << day(2023, 2, 27) << qint64(28);
        QTest::newRow("31 January, leap year")
            << day(2024, 1, 31) << qint64(1) << day(2024, 2, 28) << qint64(29);
        QTest::newRow("31 March into April")
            << day(2024, 3, 31) << qint64(1) << day(2024, 4, 29) << qint64(30);
        QTest::newRow("quarter over a leap February")
            << day(2023, 12, 1) << qint64(3) << day(2024, 2, 29) << qint64(91);
        QTest::newRow("year from March") << day(2024, 3, 1) << qint64(12) << day(2025, 2, 28) << qint64(365);
        QTest::newRow("leap year") << day(2024, 1, 1) << qint64(12) << day(2024, 12, 31) << qint64(366);
    }
    void periodEnd() {
        QFETCH(Date, start);
        QFETCH(qint64, months);
        QFETCH(Date, end);
        QFETCH(qint64, days);
        BudgetFixture fixture;
        Budget* budget = fixture.addBudget(start, months);
        QCOMPARE(budget->endDate().toDayString(), end.toDayString());
        QCOMPARE(budget->days(), days);
    }

    void periodQueries_data() {
        QTest::addColumn<Date>("start");
        QTest::addColumn<qint64>("months");
        QTest::addColumn<Date>("date");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<qint64>("daysLeft");
        QTest::addColumn<qint64>("monthsLeft");
        const Date year = day(2024, 1, 1);
        QTest::newRow("day before the start")
            << year << qint64(12) << day(2023, 12, 31) << false << false << qint64(367) << qint64(13);
        QTest::newRow("first day") << year << qint64(12) << year << true << false << qint64(366)
                                   << qint64(12);
        QTest::newRow("mid-March") << year << qint64(12) << day(2024, 3, 15) << true << false << qint64(292)
                                   << qint64(10);
        QTest::newRow("last day") << year << qint64(12) << day(2024, 12, 31) << true << false << qint64(1)
                                  << qint64(1);
        QTest::newRow("day after") << year << qint64(12) << day(2025, 1, 1) << true << true << qint64(0)
                                   << qint64(0);
        QTest::newRow("long after") << year << qint64(12) << day(2025, 3, 1) << true << true << qint64(-59)
                                    << qint64(0);
        // Ends on 27 February: a day of the month past the end's does not count its month.
        const Date lateJanuary = day(2023, 1, 31);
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
        BudgetFixture fixture;
        const Budget* budget = fixture.addBudget(start, months);
        QCOMPARE(budget->hasStarted(date), started);
        QCOMPARE(budget->hasEnded(date), ended);
        QCOMPARE(budget->daysLeft(date), daysLeft);
        QCOMPARE(budget->monthsLeft(date), monthsLeft);
    }

    void absentDatesMeanToday() {
        BudgetFixture fixture; // today is 15 March 2024
        const Budget* budget = fixture.addBudget(day(2024, 1, 1), 12);
        QVERIFY(budget->hasStarted());
        QVERIFY(!budget->hasEnded());
        QCOMPARE(budget->daysLeft(), qint64(292));
        QCOMPARE(budget->monthsLeft(), qint64(10));
    }

    void todayPercentage_data() {
        QTest::addColumn<Date>("start");
        QTest::addColumn<float>("share");
        // Today is 15 March 2024; each budget is one month long.
        QTest::newRow("first day") << day(2024, 3, 15) << 0.0f;
        QTest::newRow("last day") << day(2024, 2, 16) << 1.0f; // ends 15 March, 28 days after the start
        QTest::newRow("halfway") << day(2024, 3, 1) << 14.0f / 30.0f;
        QTest::newRow("before the start") << day(2024, 3, 17) << -2.0f / 30.0f;
        QTest::newRow("after the end") << day(2024, 1, 15) << 60.0f / 30.0f;
    }
    void todayPercentage() {
        QFETCH(Date, start);
        QFETCH(float, share);
        BudgetFixture fixture;
        QCOMPARE(fixture.addBudget(start, 1)->todayPercentage(), share);
    }

    void estimate_data() {
        // The window of the average starts at the store's earliest transaction (a transaction of another
        // category `windowDays` days before the end, counted inclusively) and ends on 31 January 2024.
        QTest::addColumn<int>("windowDays");
        QTest::addColumn<QString>("amount"); // the estimated category's one transaction, on the end day
        QTest::addColumn<bool>("inEuros");
        QTest::addColumn<int>("budgetMonths"); // from 1 February 2024: 1 month is 29 days, 2 are 60
        QTest::addColumn<QString>("expected");
        QTest::newRow("no transactions") << 0 << QString() << false << 1 << "0";
        QTest::newRow("-3.00 a day for 29 days") << 10 << "-30.00" << false << 1 << "-87";
        QTest::newRow("-2.50 a day for 29 days rounds away from zero")
            << 10 << "-25.00" << false << 1 << "-73";
        QTest::newRow("+2.50 a day for 29 days rounds away from zero") << 10 << "25.00" << false << 1 << "73";
        QTest::newRow("-2.50 a day for 60 days") << 10 << "-25.00" << false << 2 << "-150";
        QTest::newRow("just under a half") << 3 << "-1.49" << false << 1 << "-14"; // -14.403...
        QTest::newRow("thirds stay exact") << 3 << "-3.00" << false << 1 << "-29";
        QTest::newRow("cents below a unit") << 10 << "-0.10" << false << 1 << "0";
        QTest::newRow("beyond single precision") << 1 << "-16777217.00" << false << 1 << "-486539293";
        QTest::newRow("large amount with cents") << 1 << "-1234567.89" << false << 1 << "-35802469";
        QTest::newRow("euros in dollars") << 10 << "-10.00" << true << 1 << "-58"; // -20 USD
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
        BudgetFixture fixture;
        const Date end = day(2024, 1, 31);
        CategoryDL* estimated = fixture.addCategory("Food");
        CategoryDL* other = fixture.addCategory("Other");
        if (windowDays > 0)
            fixture.pay("0", end.daysAgo_DL(windowDays - 1), other);
        if (!amount.isEmpty())
            fixture.pay(amount.toUtf8().constData(), end, estimated, inEuros ? fixture.euros : nullptr);
        Budget* budget = fixture.addBudget(day(2024, 2, 1), budgetMonths);
        budget->estimate(end);
        QCOMPARE(budget->limitForCategory(estimated)->amount(), test::dec(expected.toUtf8().constData()));
        QCOMPARE(budget->limitForCategory(other)->amount(), Decimal(0));
    }

    void estimateIgnoresLinesOutsideTheWindow() {
        BudgetFixture fixture;
        const Date end = day(2024, 1, 31);
        CategoryDL* food = fixture.addCategory("Food");
        fixture.pay("-1000.00", end.daysAgo_DL(366), food); // one day before a 366-day window
        fixture.pay("-366.00", end.daysAgo_DL(365), food);  // its first day
        fixture.pay("-999.00", end.daysLater_DL(1), food);  // after the end
        Budget* budget = fixture.addBudget(day(2024, 2, 1), 1);
        budget->estimate(end);
        QCOMPARE(budget->limitForCategory(food)->amount(), Decimal(-29));

        // An end before the store's first transaction gives 0.
        budget->estimate(end.daysAgo_DL(400));
        QCOMPARE(budget->limitForCategory(food)->amount(), Decimal(0));
    }

    void estimateReplacesEveryLimit() {
        BudgetFixture fixture;
        CategoryDL* food = fixture.addCategory("Food");
        CategoryDL* rent = fixture.addCategory("Rent");
        Budget* budget = fixture.addBudget(day(2024, 4, 1), 1);
        CategoryLimit* old = fixture.addLimit(budget, food, "-500");
        old->setNotes("old plan");
        fixture.addLimit(budget, food, "-10"); // a duplicate goes too
        fixture.pay("-60.00", day(2024, 3, 15).daysAgo_DL(29), rent);
        budget->estimate(); // up to today, 15 March: 30 days, -2 a day, April has 30 days
        QCOMPARE(budget->categoryLimits().size(), 2);
        QVERIFY(old->isDeleted());
        QCOMPARE(budget->limitForCategory(food)->amount(), Decimal(0));
        QVERIFY(budget->limitForCategory(food)->notes().isEmpty());
        QCOMPARE(budget->limitForCategory(rent)->amount(), Decimal(-60));
        QCOMPARE(budget->limitForCategory(rent)->perMonthEstimate(), Decimal(-60));
    }

    void copyEstimatesTakesAmountsNotNotes() {
        BudgetFixture fixture;
        CategoryDL* food = fixture.addCategory("Food");
        CategoryDL* salary = fixture.addCategory("Salary");
        Budget* march = fixture.addBudget(day(2024, 3, 1), 1, "March");
        CategoryLimit* foodLimit = fixture.addLimit(march, food, "-300");
        foodLimit->setNotes("groceries only");
        foodLimit->setShowMonthlyAmount(true);
        fixture.addLimit(march, salary, "2500");
        Budget* april = fixture.addBudget(day(2024, 4, 1), 1, "April");
        CategoryLimit* stale = fixture.addLimit(april, food, "-1");
        april->copyEstimatesFrom(*march);
        QVERIFY(stale->isDeleted());
        QCOMPARE(april->categoryLimits().size(), 2);
        const CategoryLimit* copied = april->limitForCategory(food);
        QCOMPARE(copied->amount(), Decimal(-300));
        QVERIFY(copied->notes().isEmpty());
        QVERIFY(!copied->showMonthlyAmount());
        QCOMPARE(april->limitForCategory(salary)->amount(), Decimal(2500));
        QCOMPARE(march->limitForCategory(food), foodLimit); // the source keeps its own
        fixture.save();
    }

    void fixCategoryLimitsRestoresOnePerCategory() {
        BudgetFixture fixture;
        CategoryDL* food = fixture.addCategory("Food");
        CategoryDL* rent = fixture.addCategory("Rent");
        fixture.addCategory("Travel"); // no limit yet
        Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
        Budget* otherBudget = fixture.addBudget(day(2024, 3, 1), 1, "Other");
        CategoryLimit* later = fixture.addLimit(budget, food, "-100");
        later->setCloudID("B0000000-0000-0000-0000-000000000000");
        CategoryLimit* earlier = fixture.addLimit(budget, food, "-200");
        earlier->setCloudID("A0000000-0000-0000-0000-000000000000");
        CategoryLimit* rentLimit = fixture.addLimit(budget, rent, "-900");
        CategoryLimit* orphan = fixture.addLimit(budget, nullptr, "-50");
        CategoryLimit* othersLimit = fixture.addLimit(otherBudget, food, "-5");

        budget->fixCategoryLimits();
        QVERIFY(later->isDeleted());
        QVERIFY(orphan->isDeleted());
        QVERIFY(!othersLimit->isDeleted());
        QCOMPARE(budget->limitForCategory(food), earlier);
        QCOMPARE(budget->limitForCategory(rent), rentLimit);
        const CategoryLimit* created = budget->limitForCategory(
            CategoryDL::findFirstByPredicate(Key("name") == QStringLiteral("Travel"), fixture.context()));
        QVERIFY(created != nullptr);
        QCOMPARE(created->amount(), Decimal(0));
        QCOMPARE(budget->categoryLimits().size(), 3);
        QCOMPARE(budget->expenseLimitTotal(), Decimal(-1100));

        budget->fixCategoryLimits(); // nothing left to repair
        QCOMPARE(budget->categoryLimits().size(), 3);
        fixture.save();
    }

    void deletingACategoryTakesItsLimits() {
        BudgetFixture fixture;
        CategoryDL* food = fixture.addCategory("Food");
        fixture.addCategory("Rent");
        Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
        CategoryLimit* limit = fixture.addLimit(budget, food, "-100");
        fixture.save();
        fixture.context().deleteObject(food);
        fixture.save();
        QVERIFY(limit->isDeleted());
        const QVariantMap result = budget->trackExpense(); // creates Rent's limit, asserts the count
        QCOMPARE(budget->categoryLimits().size(), 1);
        QCOMPARE(namesOf(progressOf(result)), QStringList{"Not Budgeted"});
    }

    void limitTotals() {
        BudgetFixture fixture;
        Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
        QCOMPARE(budget->expenseLimitTotal(), Decimal(0));
        QCOMPARE(budget->incomeLimitTotal(), Decimal(0));
        fixture.addLimit(budget, fixture.addCategory("Food"), "-300");
        fixture.addLimit(budget, fixture.addCategory("Fun"), "0");
        fixture.addLimit(budget, fixture.addCategory("Rent"), "-1200");
        fixture.addLimit(budget, fixture.addCategory("Salary"), "3000");
        fixture.addLimit(budget, fixture.addCategory("Interest"), "15");
        fixture.addLimit(fixture.addBudget(day(2024, 3, 1), 1, "Other"), fixture.addCategory("Bonus"), "99");
        QCOMPARE(budget->expenseLimitTotal(), Decimal(-1500));
        QCOMPARE(budget->incomeLimitTotal(), Decimal(3015));
    }

    void limitForCategoryRefusesDuplicates() {
        QVERIFY(test::endsInAssertion(
            [] {
                BudgetFixture fixture;
                CategoryDL* food = fixture.addCategory("Food");
                Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
                fixture.addLimit(budget, food, "-1");
                fixture.addLimit(budget, food, "-2");
                budget->limitForCategory(food);
            },
            "Should not have more than one category."));
    }

    void trackGroupsCategoriesAndTotals() {
        BudgetFixture fixture;
        CategoryGroup* home = fixture.addGroup("Home");
        CategoryDL* rent = fixture.addCategory("Rent", home);
        CategoryDL* utilities = fixture.addCategory("Utilities", home);
        CategoryDL* food = fixture.addCategory("Food");
        food->setEmoji("🍕");
        CategoryDL* gifts = fixture.addCategory("Gifts");
        CategoryDL* fun = fixture.addCategory("Fun");
        CategoryDL* books = fixture.addCategory("Books");
        CategoryDL* salary = fixture.addCategory("Salary");
        fixture.addCategory("Travel"); // no limit, no movement
        Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
        fixture.addLimit(budget, rent, "-1000");
        fixture.addLimit(budget, utilities, "-200");
        fixture.addLimit(budget, food, "-300");
        fixture.addLimit(budget, gifts, "0");
        fixture.addLimit(budget, fun, "0");
        fixture.addLimit(budget, books, "-100");
        fixture.addLimit(budget, salary, "3000");

        fixture.pay("-1200.00", day(2024, 3, 1), rent);
        fixture.pay("-150.00", day(2024, 3, 31), utilities);
        fixture.pay("-50.00", day(2024, 3, 10), food, fixture.euros); // -100 USD
        fixture.paySplit(day(2024, 3, 12), {{food, "-20.00"}, {gifts, "-5.00"}, {nullptr, "-2.50"}});
        fixture.pay("20.00", day(2024, 3, 20), books); // a refund
        fixture.pay("3000.00", day(2024, 3, 25), salary);
        fixture.pay("-5.00", day(2024, 3, 3), nullptr);
        fixture.pay("-999.00", day(2024, 2, 29), rent); // outside the period
        fixture.pay("-999.00", day(2024, 4, 1), nullptr);

        const QVariantMap expense = budget->trackExpense();
        const QVariantList progress = progressOf(expense);
        QCOMPARE(progress.size(), 6); // Home, Food, Gifts, Books, Uncategorized, Not Budgeted
        QCOMPARE(namesOf(progress).mid(4), (QStringList{"Uncategorized", "Not Budgeted"}));

        const QVariantMap group = rowNamed(progress, "Home");
        QCOMPARE(group.value("type").toString(), QStringLiteral("group"));
        QCOMPARE(decimalOf(group.value("limit")), Decimal(-1200));
        QCOMPARE(decimalOf(group.value("actual")), test::dec("-1350.00"));
        QCOMPARE(namesOf(group.value("categories").toList()).size(), 2);
        const QVariantMap rentRow = rowNamed(group.value("categories").toList(), "Rent");
        QCOMPARE(rentRow.value("type").toString(), QStringLiteral("category"));
        QCOMPARE(rentRow.value("categoryLimit").value<ManagedObject*>(), budget->limitForCategory(rent));
        QVERIFY(Budget::isOverBudget(rentRow));

        const QVariantMap foodRow = rowNamed(progress, "Food 🍕");
        QCOMPARE(decimalOf(foodRow.value("limit")), Decimal(-300));
        QCOMPARE(decimalOf(foodRow.value("actual")), test::dec("-120.00"));
        QCOMPARE(decimalOf(rowNamed(progress, "Gifts").value("actual")), test::dec("-5.00"));
        QCOMPARE(decimalOf(rowNamed(progress, "Books").value("actual")), test::dec("20.00"));

        const QVariantMap uncategorized = progress[4].toMap();
        QCOMPARE(uncategorized.value("type").toString(), QStringLiteral("uncategorized"));
        QCOMPARE(decimalOf(uncategorized.value("limit")), Decimal(0));
        QCOMPARE(decimalOf(uncategorized.value("actual")), test::dec("-7.50"));

        const QVariantMap notBudgeted = progress[5].toMap();
        QCOMPARE(notBudgeted.value("type").toString(), QStringLiteral("group"));
        QCOMPARE(notBudgeted.value("subtype").toString(), QStringLiteral("notBudgeted"));
        QStringList idle = namesOf(notBudgeted.value("categories").toList());
        idle.sort();
        QCOMPARE(idle, (QStringList{"Fun", "Travel"}));
        QCOMPARE(decimalOf(notBudgeted.value("limit")), Decimal(0));

        const QVariantMap total = expense.value("total").toMap();
        QCOMPARE(total.value("name").toString(), QStringLiteral("Total"));
        QCOMPARE(total.value("type").toString(), QStringLiteral("total"));
        QCOMPARE(decimalOf(total.value("limit")), budget->expenseLimitTotal());
        QCOMPARE(decimalOf(total.value("limit")), Decimal(-1600));
        QCOMPARE(decimalOf(total.value("actual")), test::dec("-1462.50"));

        const QVariantMap income = budget->trackIncome();
        QCOMPARE(namesOf(progressOf(income)), QStringList{"Salary"});
        QCOMPARE(decimalOf(income.value("total").toMap().value("limit")), budget->incomeLimitTotal());
        QCOMPARE(decimalOf(income.value("total").toMap().value("actual")), test::dec("3000.00"));

        QCOMPARE(budget->countOverBudget(), quint64(2)); // Rent and Gifts
    }

    void aLineInACurrencyWithoutRecordCountsUnconverted() {
        BudgetFixture fixture;
        Account* lost = fixture.addAccount("Old Francs", "XFO"); // no currency record
        CategoryDL* food = fixture.addCategory("Food");
        Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
        fixture.addLimit(budget, food, "-100");
        fixture.pay("-10.00", day(2024, 3, 5), food);
        fixture.pay("-50.00", day(2024, 3, 6), food, fixture.euros); // -100 USD
        fixture.pay("-7.25", day(2024, 3, 7), food, lost);
        fixture.paySplit(day(2024, 3, 8), {{food, "-1.00"}, {nullptr, "-2.00"}}, lost);
        fixture.pay("-3.00", day(2024, 3, 9), nullptr, lost);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: .*\"XFO\""));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: .*\"XFO\""));
        const QVariantList progress = progressOf(budget->trackExpense());
        QCOMPARE(decimalOf(rowNamed(progress, "Food").value("actual")), test::dec("-118.25"));
        QCOMPARE(decimalOf(rowNamed(progress, "Uncategorized").value("actual")), test::dec("-5.00"));
    }

    void groupRowStandsWhereItsFirstMemberCame() {
        BudgetFixture fixture;
        CategoryGroup* home = fixture.addGroup("Home");
        QList<CategoryDL*> categories{fixture.addCategory("Rent", home), fixture.addCategory("Solo"),
                                      fixture.addCategory("Utilities", home)};
        Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
        for (CategoryDL* category : categories)
            fixture.addLimit(budget, category, "-10");
        const QVariantList progress = progressOf(budget->trackExpense());
        QCOMPARE(progress.size(), 2);
        // Whichever member comes first, its group's row takes its place; the other member joins it.
        const QVariantMap group = rowNamed(progress, "Home");
        QCOMPARE(group.value("categories").toList().size(), 2);
        QCOMPARE(decimalOf(group.value("limit")), Decimal(-20));
    }

    void emptyBudgetTracksOnlyNotBudgeted() {
        BudgetFixture fixture;
        fixture.addCategory("Food");
        fixture.addCategory("Rent");
        Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
        const QVariantMap expense = budget->trackExpense();
        QCOMPARE(namesOf(progressOf(expense)), QStringList{"Not Budgeted"});
        QCOMPARE(decimalOf(expense.value("total").toMap().value("limit")), Decimal(0));
        QCOMPARE(decimalOf(expense.value("total").toMap().value("actual")), Decimal(0));
        const QVariantMap income = budget->trackIncome();
        QVERIFY(progressOf(income).isEmpty());
        QCOMPARE(decimalOf(income.value("total").toMap().value("limit")), Decimal(0));
        QCOMPARE(decimalOf(income.value("total").toMap().value("actual")), Decimal(0));
        QCOMPARE(budget->countOverBudget(), quint64(0));
        fixture.save(); // the limits the repair created are whole and complete
    }

    void summarizeAfterEditingRows() {
        BudgetFixture fixture;
        CategoryGroup* home = fixture.addGroup("Home");
        CategoryDL* rent = fixture.addCategory("Rent", home);
        CategoryDL* utilities = fixture.addCategory("Utilities", home);
        CategoryDL* food = fixture.addCategory("Food");
        Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
        fixture.addLimit(budget, rent, "-1000");
        fixture.addLimit(budget, utilities, "-200");
        fixture.addLimit(budget, food, "-300");
        QVariantMap result = budget->trackExpense();

        // The limit editor changes a member's limit in place, then asks for the sums again.
        QVariantList progress = progressOf(result);
        for (QVariant& entry : progress) {
            QVariantMap row = entry.toMap();
            if (row.value("name") != "Home")
                continue;
            QVariantList members = row.value("categories").toList();
            QVariantMap member = members[0].toMap();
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
        QTest::newRow("zero limit, some spending") << "0"
                                                   << "-5.00" << true;
        QTest::newRow("refund") << "-100"
                                << "20.00" << false;
        QTest::newRow("one cent over a large limit") << "-100000000"
                                                     << "-100000000.01" << true;
        QTest::newRow("income below plan") << "3000"
                                           << "2500.00" << true;
    }
    void isOverBudget() {
        QFETCH(QString, limit);
        QFETCH(QString, actual);
        QFETCH(bool, over);
        const QVariantMap row{{"limit", QVariant::fromValue(test::dec(limit.toUtf8().constData()))},
                              {"actual", QVariant::fromValue(test::dec(actual.toUtf8().constData()))}};
        QCOMPARE(Budget::isOverBudget(row), over);
    }

    void countOverBudgetLooksAtSpendingOnly() {
        BudgetFixture fixture;
        CategoryDL* salary = fixture.addCategory("Salary");
        CategoryDL* food = fixture.addCategory("Food");
        CategoryDL* idle = fixture.addCategory("Idle");
        Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
        fixture.addLimit(budget, salary, "3000");
        fixture.addLimit(budget, food, "-100");
        fixture.addLimit(budget, idle, "0");
        fixture.pay("100.00", day(2024, 3, 5), salary); // far below the expected income
        fixture.pay("-80.00", day(2024, 3, 5), food);
        fixture.pay("-500.00", day(2024, 3, 5), nullptr); // uncategorised spending has no limit to pass
        QCOMPARE(budget->countOverBudget(), quint64(0));
        fixture.pay("-30.00", day(2024, 3, 6), food);
        QCOMPARE(budget->countOverBudget(), quint64(1));
    }

    void countOverBudgetOnItsOwnContext() {
        BudgetFixture fixture;
        CategoryDL* food = fixture.addCategory("Food");
        CategoryDL* rent = fixture.addCategory("Rent");
        CategoryDL* travel = fixture.addCategory("Travel"); // its limit is missing in the store
        Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
        CategoryLimit* foodLimit = fixture.addLimit(budget, food, "-100");
        foodLimit->setCloudID("A0000000-0000-0000-0000-000000000000");
        fixture.addLimit(budget, food, "-1000")->setCloudID("B0000000-0000-0000-0000-000000000000");
        fixture.addLimit(budget, rent, "-1000");
        fixture.pay("-150.00", day(2024, 3, 2), food);  // over the kept limit, under the duplicate
        fixture.pay("-900.00", day(2024, 3, 2), rent);  // under
        fixture.pay("-10.00", day(2024, 3, 2), travel); // over its missing (zero) limit
        fixture.save();
        const qint64 savedLimits = CategoryLimit::countInContext(fixture.context());

        // The main context holds unsaved changes, and has written them into its open transaction.
        foodLimit->setAmount(Decimal(-500));
        fixture.pay("-200.00", day(2024, 3, 3), rent);
        fixture.addCategory("Unsaved");
        QCOMPARE(CategoryDL::countInContext(fixture.context()), qint64(4));

        QCOMPARE(Budget::countOverBudgetInNewContext(fixture.store(), budget->objectID()), quint64(2));
        QVERIFY(fixture.context().hasChanges());

        // The count wrote nothing: a fresh context still sees the saved limits, duplicate and gap included.
        {
            std::unique_ptr<ObjectContext> reader = fixture.store().newContext();
            QCOMPARE(CategoryLimit::countInContext(*reader), savedLimits);
        }
        fixture.save();
        // Saved now: Food is under its new limit, Rent over, Travel still over.
        QCOMPARE(Budget::countOverBudgetInNewContext(fixture.store(), budget->objectID()), quint64(2));
        QCOMPARE(budget->countOverBudget(), quint64(2));

        const ObjectID gone = budget->objectID();
        fixture.context().deleteObject(budget);
        fixture.save();
        QCOMPARE(Budget::countOverBudgetInNewContext(fixture.store(), gone), quint64(0));
    }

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

    void saveRefusesALimitWithCents() {
        BudgetFixture fixture;
        CategoryDL* food = fixture.addCategory("Food");
        Budget* budget = fixture.addBudget(day(2024, 3, 1), 1);
        CategoryLimit* limit = fixture.addLimit(budget, food, "-12.50");
        Error error;
        QVERIFY(!fixture.context().save(&error));
        QCOMPARE(error.localizedDescription, QStringLiteral("An internal error has occurred. (Code: 9FEF2)"));
        limit->setAmount(Decimal(-12));
        QVERIFY(fixture.context().save(&error));
    }

    void internalErrorsAssert() {
        QVERIFY(test::endsInAssertion(
            [] {
                BudgetFixture fixture;
                fixture.addBudget(day(2024, 3, 1), 1)->track("savings");
            },
            "a budget side is"));
        QVERIFY(test::endsInAssertion(
            [] {
                BudgetFixture fixture;
                CategoryLimit* limit = CategoryLimit::insertInContext(fixture.context());
                limit->setBudget(fixture.addBudget(day(2024, 3, 1), 1));
                limit->estimate();
            },
            "Category should be set"));
        QVERIFY(test::endsInAssertion(
            [] {
                BudgetFixture fixture;
                CategoryLimit* limit = CategoryLimit::insertInContext(fixture.context());
                limit->setCategory(fixture.addCategory("Food"));
                limit->estimate();
            },
            "Budget should be set"));
    }
};

QTEST_GUILESS_MAIN(BudgetTest)
#include "tst_Budget.moc"
