// The budget screen's state without widgets: both sides of a budget with groups, uncategorised money and
// "Not Budgeted"; the segment labels and the status line; days left, the needle and the column title by
// where today lies; what an edit of a limit does to the rows (to zero, to the other side, with the rows
// rebuilt underneath the editor); and the outline model over it all.
#include "model/PlanningStore.h"

#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "planning/budget/BudgetController.h"
#include "planning/budget/BudgetOutlineModel.h"
#include "planning/budget/EstimateEditController.h"
#include "platform/data/ChangeFeed.h"
#include "widgets/TrendsDefines.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
using test::day;

// Takes the names of one level, in order. The children of a group need a second call with the
// row's categories.
QStringList namesOf(const QList<BudgetTrackRow>& rows) {
    QStringList names;
    for (const BudgetTrackRow& row : rows)
        names.append(row.name);
    return names;
}

// Searches the given level only and returns a pointer into the list passed in, so it is good only
// while that list is neither changed nor destroyed; the tests use it within the same expression.
// Null means no such row, which is how the tests check that a row is gone. Where the result is
// dereferenced at once, the name has to be there.
const BudgetTrackRow* rowNamed(const QList<BudgetTrackRow>& rows, const QString& name) {
    for (const BudgetTrackRow& row : rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

// March 2024 in dollars: a "Home" group of two, Food, Salary, idle Travel and Fun, uncategorised money.
struct MarchBudget {
    // The member order matters: the guard is built first, the store from it, and the controller on
    // the store's context. Destruction runs the other way, so the controller goes before the data
    // it works on.
    std::optional<test::SeamGuard> seams{std::in_place};
    PlanningStore store{*seams};
    CategoryDL* rent = nullptr;
    CategoryDL* utilities = nullptr;
    CategoryDL* food = nullptr;
    CategoryDL* travel = nullptr;
    CategoryDL* fun = nullptr;
    CategoryDL* salary = nullptr;
    Budget* budget = nullptr;
    int saves = 0;
    BudgetController controller{*store.context};

    // The parameters move or stretch the budget while the transactions keep their fixed dates in
    // February and March 2024. With another start, money can therefore fall outside the period.
    explicit MarchBudget(const Date& start = day(2024, 3, 1), qint64 months = 1) {
        // The labels the tests expect, such as $1,400, are written for this locale.
        seams->setLocale(QStringLiteral("en_US"));
        CategoryGroup* home = store.group("Home");
        rent = store.category("Rent", home);
        utilities = store.category("Utilities", home);
        food = store.category("Food");
        travel = store.category("Travel");
        fun = store.category("Fun");
        salary = store.category("Salary");
        budget = store.budget(start, months, "March");
        store.limit(budget, rent, "-1000");
        store.limit(budget, utilities, "-200");
        store.limit(budget, food, "-300");
        store.limit(budget, travel, "-100");
        // A limit of zero puts Fun under "Not Budgeted", on the expense side.
        store.limit(budget, fun, "0");
        // The expense limits above add up to -1600, so the planned net is 3000 - 1600 = 1400.
        store.limit(budget, salary, "3000");
        // The spending inside the period is -1200 - 120.40 - 7.50 = -1327.90, the last part
        // without a category.
        store.transaction(store.dollars, day(2024, 3, 1), "-1200.00", rent);
        store.transaction(store.dollars, day(2024, 3, 4), "-120.40", food);
        store.transaction(store.dollars, day(2024, 3, 5), "3000.00", salary);
        store.transaction(store.dollars, day(2024, 3, 6), "-7.50", nullptr);
        store.transaction(store.dollars, day(2024, 2, 20), "450.00", salary); // before the period
        store.save();
        // The handler captures this, so a MarchBudget has to stay where it was built.
        controller.setSaveHandler([this] {
            ++saves;
            store.save();
        });
        // The save handler is in place before the controller gets its budget, and the budget
        // before setup() builds the rows the tests read.
        controller.setBudget(budget);
        controller.setup();
    }
    CategoryLimit* limitOf(CategoryDL* category) const { return budget->limitForCategory(category); }
    // What the limit editor does when the person saves the typed amount.
    void saveLimit(CategoryDL* category, const char* amount) {
        // Works in two steps: saveFields() writes the limit and returns a description of the edit,
        // then editSaved() carries that edit into the rows. The false means the amount is for the
        // whole period, not per month.
        const std::optional<BudgetLimitEdit> edit = EstimateEditController::saveFields(
            limitOf(category)->objectID(), test::dec(amount), false, QString(), *store.context);
        // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
        // goes on.
        QVERIFY(edit);
        controller.editSaved(*edit);
    }
    // A save whose changes the controller is then told of, as the screen tells it what the feed brings.
    void saveAndFollow() {
        ChangeSet saved;
        // Connected before the save because the changes are reported while it runs. If more than
        // one set arrives, the last one is kept.
        const QMetaObject::Connection feed =
            QObject::connect(&ChangeFeed::shared(), &ChangeFeed::changes,
                             [&saved](const ChangeSet& changes) { saved = changes; });
        store.save();
        // The lambda writes to a local variable, so the connection has to end before this function
        // does.
        QObject::disconnect(feed);
        QVERIFY(!saved.isEmpty());
        controller.refreshFigures(saved);
    }
};
} // namespace

class tst_BudgetController : public QObject {
    Q_OBJECT
private slots:
    void bothSidesOfABudget() {
        MarchBudget march;
        const BudgetTrackResult& expense = march.controller.currentData();
        // Travel has a limit but no transactions and still gets a row of its own; Fun has neither
        // and is listed only under "Not Budgeted".
        QCOMPARE(namesOf(expense.progress),
                 (QStringList{"Home", "Food", "Travel", "Uncategorized", "Not Budgeted"}));
        QCOMPARE(namesOf(rowNamed(expense.progress, "Home")->categories), (QStringList{"Rent", "Utilities"}));
        QCOMPARE(namesOf(rowNamed(expense.progress, "Not Budgeted")->categories), QStringList{"Fun"});
        QCOMPARE(expense.total.limit, Decimal(-1600));
        QCOMPARE(expense.total.actual, test::dec("-1327.90"));
        QCOMPARE(march.controller.segmentLabel(0), QStringLiteral("Expense: -$1,600"));
        QCOMPARE(march.controller.segmentLabel(1), QStringLiteral("Income: $3,000"));
        QCOMPARE(march.controller.statusLabel(), QStringLiteral("Estimated Savings: "));
        QCOMPARE(march.controller.statusAmountText(), QStringLiteral("$1,400"));
        QCOMPARE(march.controller.statusTone(), BudgetController::Tone::Positive);

        BudgetOutlineModel model(*march.store.context);
        // Attached before the first result is set, so that wrong signals or indexes during
        // setResult() fail the test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setResult(march.controller.currentData());
        // The total takes row 0, so each row of the result sits one lower: Home is 1 and "Not
        // Budgeted" is 5.
        QCOMPARE(model.rowCount(), 6);
        const QModelIndex total = model.index(0, BudgetOutlineModel::CategoryColumn);
        QCOMPARE(total.data().toString(), QStringLiteral("Total"));
        QVERIFY(total.data(Qt::FontRole).value<QFont>().weight() > QFont::Normal);
        const QModelIndex home = model.index(1, 0);
        QCOMPARE(model.rowCount(home), 2);
        QCOMPARE(model.index(0, BudgetOutlineModel::LimitColumn, home).data().toString(),
                 QStringLiteral("-$1,000"));
        QCOMPARE(
            model.index(0, BudgetOutlineModel::LimitColumn, home).data(Qt::ForegroundRole).value<QColor>(),
            TrendsDefines::red());
        QCOMPARE(model.index(5, BudgetOutlineModel::LimitColumn).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(0x9b, 0x9b, 0x9b));

        // Switching the side changes what currentData() returns; the test then hands the new
        // result to the model itself.
        march.controller.showSide(BudgetController::Side::Income);
        model.setResult(march.controller.currentData());
        QCOMPARE(namesOf(march.controller.currentData().progress), QStringList{"Salary"});
        QCOMPARE(model.index(1, BudgetOutlineModel::LimitColumn).data(Qt::ForegroundRole).value<QColor>(),
                 TrendsDefines::amountGreen());
    }

    void theStatusLineTogglesToTheEndBalance() {
        MarchBudget march;
        march.store.dollars->setStartBalance(test::dec("500"));
        march.store.save();
        march.controller.statusFieldClicked();
        QCOMPARE(march.controller.statusLabel(), QStringLiteral("Estimated End Balance: "));
        // 500 at the start, 450 before the period, then the planned net of 1,400.
        QCOMPARE(march.controller.statusAmountText(), QStringLiteral("$2,350"));
        QVERIFY(!march.controller.statusToolTip().isEmpty());
        march.controller.statusFieldClicked();
        QCOMPARE(march.controller.statusLabel(), QStringLiteral("Estimated Savings: "));
        QVERIFY(march.controller.statusToolTip().isEmpty());

        // Salary's row is on the income side, so that side is shown before its limit is edited.
        march.controller.showSide(BudgetController::Side::Income);
        march.saveLimit(march.salary, "1600"); // the plan now comes out at exactly zero
        QCOMPARE(march.controller.statusAmountText(), QStringLiteral("$0"));
        QCOMPARE(march.controller.statusTone(), BudgetController::Tone::Zero);
        // 1000 - 1600 = -600: below zero the label turns from savings to loss and the amount keeps
        // its minus sign.
        march.saveLimit(march.salary, "1000");
        QCOMPARE(march.controller.statusLabel(), QStringLiteral("Estimated Loss: "));
        QCOMPARE(march.controller.statusAmountText(), QStringLiteral("-$600"));
        QCOMPARE(march.controller.statusTone(), BudgetController::Tone::Negative);
    }

    void whereTodayLies_data() {
        QTest::addColumn<Date>("start");
        QTest::addColumn<QString>("daysLeft");
        QTest::addColumn<bool>("needle");
        QTest::addColumn<QString>("actualTitle");
        // The rows fit a today of 15 March 2024, with today itself counted: 15 to 31 March is 17
        // days.
        QTest::newRow("running") << day(2024, 3, 1) << "17 Days Left" << true << "Actual";
        // One month from 16 February ends on 15 March, so today is the one day left and the needle
        // still shows.
        QTest::newRow("its last day") << day(2024, 2, 16) << "1 Day Left" << true << "Actual";
        // The days run to the end of the period, not to its start: 17 in March and 30 in April
        // make 47.
        QTest::newRow("not started") << day(2024, 4, 1) << "47 Days Left" << false << "Actual";
        QTest::newRow("ended") << day(2024, 1, 1) << "This budget's period has ended" << false
                               << "Actual Expense";
    }
    void whereTodayLies() {
        QFETCH(Date, start);
        QFETCH(QString, daysLeft);
        QFETCH(bool, needle);
        QFETCH(QString, actualTitle);
        MarchBudget march(start);
        QCOMPARE(march.controller.timeRemainingMessage(), daysLeft);
        QCOMPARE(march.controller.shouldDrawNeedle(), needle);
        QCOMPARE(march.controller.actualColumnTitle(), actualTitle);
    }

    void theEndNoticeComesOnceAndIsSavedAtOnce() {
        {
            // In a block of its own, so this fixture and its guard are gone before the next one is
            // built.
            MarchBudget running;
            QVERIFY(!running.controller.takeEndNotice());
        }
        MarchBudget ended(day(2024, 1, 1));
        // Only the ended budget has a notice to take. Taking it is recorded with the budget, so
        // the second call below returns false.
        QVERIFY(ended.controller.takeEndNotice());
        QVERIFY(!ended.store.context->hasChanges()); // told and saved before anyone is asked anything
        QVERIFY(!ended.controller.takeEndNotice());
    }

    void aLimitSetToZeroMovesToTheEndOfNotBudgeted() {
        MarchBudget march;
        // Created after the fixture has done its setup, so it counts only what the edit sends.
        QSignalSpy rowsChanged(&march.controller, &BudgetController::rowsChanged);
        // Travel has no transactions, so at zero it leaves the top level and is added behind Fun,
        // without a new sort.
        march.saveLimit(march.travel, "0");
        const BudgetTrackResult& expense = march.controller.currentData();
        QCOMPARE(namesOf(expense.progress), (QStringList{"Home", "Food", "Uncategorized", "Not Budgeted"}));
        QCOMPARE(namesOf(expense.progress.last().categories), (QStringList{"Fun", "Travel"}));
        // The flag asks for the move, so it has to be clear once the row has arrived; otherwise
        // the row would still look like one waiting to be moved.
        QVERIFY(!expense.progress.last().categories.last().shouldMoveToNotBudgeted);
        // -1600 without Travel's -100.
        QCOMPARE(expense.total.limit, Decimal(-1500));
        QCOMPARE(march.controller.segmentLabel(0), QStringLiteral("Expense: -$1,500"));
        QVERIFY(!march.controller.sortDescending()); // the rows keep their order, no sort indicator
        QCOMPARE(rowsChanged.size(), 1);
        QVERIFY(!march.store.context->hasChanges());

        // A side without "Not Budgeted" gets one as its last row.
        march.saveLimit(march.fun, "-40");
        march.saveLimit(march.travel, "-20");
        // Reads everything again. No expense limit is zero now, so "Not Budgeted" is not built at
        // all.
        march.controller.setup();
        QVERIFY(!rowNamed(march.controller.currentData().progress, "Not Budgeted"));
        // The edit has to create the "Not Budgeted" row before it can put Fun into it.
        march.saveLimit(march.fun, "0");
        QCOMPARE(march.controller.currentData().progress.last().name, QStringLiteral("Not Budgeted"));
        QCOMPARE(namesOf(march.controller.currentData().progress.last().categories), QStringList{"Fun"});
    }

    void aLimitMovedToTheOtherSideLeavesWithItsGroup() {
        MarchBudget march;
        // A positive limit belongs to income, so Utilities leaves the expense side. Rent still
        // keeps Home there; when it goes too, the empty group disappears with it.
        march.saveLimit(march.utilities, "50");
        QCOMPARE(namesOf(rowNamed(march.controller.currentData().progress, "Home")->categories),
                 QStringList{"Rent"});
        march.saveLimit(march.rent, "10");
        QVERIFY(!rowNamed(march.controller.currentData().progress, "Home"));
        // Food and Travel are left, -300 - 100 = -400, and income becomes 3000 + 50 + 10 = 3060.
        QCOMPARE(march.controller.segmentLabel(0), QStringLiteral("Expense: -$400"));
        QCOMPARE(march.controller.segmentLabel(1), QStringLiteral("Income: $3,060"));
        march.controller.showSide(BudgetController::Side::Income);
        QCOMPARE(namesOf(rowNamed(march.controller.currentData().progress, "Home")->categories).size(), 2);
    }

    void aRefreshWhileTheEditorIsOpenFindsTheRowByItsLimit() {
        MarchBudget march;
        // The editor opens on Travel; meanwhile a merge rebuilds the rows (new order, new copies).
        march.controller.sortByLimit(false);
        // The store stands for a sender other than the controller's own list, so the rows are
        // rebuilt. The edit must then be matched by the limit's object ID, because earlier
        // positions and row copies no longer count.
        march.controller.refresh(&march.store);
        march.saveLimit(march.travel, "0");
        QCOMPARE(namesOf(march.controller.currentData().progress.last().categories),
                 (QStringList{"Fun", "Travel"}));

        // A change to another limit that the rows never saw: the totals disagree, the budget is read
        // again with a warning, and the program goes on.
        march.limitOf(march.food)->setAmount(Decimal(-50));
        // The rows still hold Food at -300 and would add up to -900 - 200 - 300 = -1400, while the
        // budget has Food at -50 and comes to -1150. The expected message has to be announced
        // before the call that gives it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: the budget's totals disagree"));
        march.saveLimit(march.rent, "-900");
        QCOMPARE(march.controller.currentData().total.limit, march.budget->expenseLimitTotal());
        QCOMPARE(march.controller.currentData().total.limit, Decimal(-1150));

        // The limit itself went away (deleted by a merge): the editor finds nothing and the rows are read
        // again.
        const ObjectID gone = march.limitOf(march.travel)->objectID();
        // The ID was taken beforehand, since a deleted limit can no longer be asked for it.
        march.store.context->deleteObject(march.limitOf(march.travel));
        march.saveAndFollow();
        QVERIFY(!EstimateEditController::saveFields(gone, Decimal(-5), false, {}, *march.store.context));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: the edited category limit"));
        // An edit built by hand, as if it had been saved just before the limit disappeared. The
        // controller warns, reads the budget again and still has rows to show.
        march.controller.editSaved({gone, Decimal(-5)});
        QVERIFY(!march.controller.currentData().progress.isEmpty());
    }

    void editorMarks_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("mark");
        QTest::addColumn<bool>("refreshAll");
        using Mark = BudgetLimitEdit::Mark;
        // Remove means that the row leaves the side it was on. A limit of zero counts as an
        // expense, so taking an income limit to zero moves it to the other side as well.
        QTest::newRow("expense to income") << "Food"
                                           << "10" << int(Mark::Remove) << false;
        QTest::newRow("income to zero") << "Salary"
                                        << "0" << int(Mark::Remove) << false;
        // With no money and no limit the row belongs under "Not Budgeted". Food in the next case
        // has -120.40 spent, so at zero it keeps its place.
        QTest::newRow("to zero without money") << "Travel"
                                               << "0" << int(Mark::MoveToNotBudgeted) << false;
        QTest::newRow("to zero with money") << "Food"
                                            << "0" << int(Mark::None) << false;
        // Here Fun has to come out of "Not Budgeted". The edit carries no mark for that and sets
        // refreshAllViews instead.
        QTest::newRow("zero to a limit without money") << "Fun"
                                                       << "-50" << int(Mark::None) << true;
        QTest::newRow("another expense limit") << "Food"
                                               << "-250" << int(Mark::None) << false;
    }
    void editorMarks() {
        QFETCH(QString, category);
        QFETCH(QString, amount);
        QFETCH(int, mark);
        QFETCH(bool, refreshAll);
        MarchBudget march;
        // The table holds names rather than pointers because the data slot runs before any fixture
        // exists.
        CategoryLimit* limit = march.budget->limitForCategory(march.store.categoryNamed(category));
        const std::optional<BudgetLimitEdit> edit =
            EstimateEditController::saveFields(limit->objectID(), test::dec(amount.toLatin1().constData()),
                                               false, QStringLiteral("a note"), *march.store.context);
        QVERIFY(edit);
        QCOMPARE(int(edit->mark), mark);
        QCOMPARE(edit->refreshAllViews, refreshAll);
        QCOMPARE(limit->notes(), QStringLiteral("a note"));
    }

    void theMonthlyFormIsStoredForTheWholePeriod() {
        MarchBudget march(day(2024, 3, 1), 3);
        CategoryLimit* limit = march.limitOf(march.food);
        // With true the amount is per month: -100 over 3 months is stored as -300, and the limit
        // remembers that the monthly form was chosen.
        QVERIFY(EstimateEditController::saveFields(limit->objectID(), Decimal(-100), true, {},
                                                   *march.store.context));
        QCOMPARE(limit->amount(), Decimal(-300));
        QVERIFY(limit->showMonthlyAmount());
        // Opening the editor again goes the other way: the stored -300 is divided by the 3 months
        // and shown as -100.
        const auto fields = EstimateEditController::setupForLimit(limit->objectID(), *march.store.context);
        QVERIFY(fields);
        QVERIFY(fields->monthlySelected);
        QCOMPARE(fields->amount, Decimal(-100));
        QCOMPARE(fields->title, QStringLiteral("Budget for Food"));
    }

    void savedChangesKeepTheRowsInPlace() {
        MarchBudget march;
        march.controller.sortByLimit(false); // smallest first: Travel, Food, Home, ...
        const QStringList before = namesOf(march.controller.currentData().progress);
        // Takes Travel from no spending to nine times its limit. refreshFigures() must bring in
        // the new amount without moving the row.
        march.store.transaction(march.store.dollars, day(2024, 3, 10), "-900.00", march.travel);
        march.saveAndFollow();
        QCOMPARE(namesOf(march.controller.currentData().progress), before);
        QCOMPARE(rowNamed(march.controller.currentData().progress, "Travel")->actual, test::dec("-900.00"));
        // The pane's own list refreshes nothing; anyone else rebuilds in the sorted order.
        march.controller.setOwnList(&march);
        // refresh() is told who asks. Any address can stand for the own list, here the fixture's,
        // and with the same address as sender the rows stay as they are.
        march.controller.refresh(&march);
        QCOMPARE(namesOf(march.controller.currentData().progress), before);
        march.controller.refresh(&march.store);
        QCOMPARE(march.controller.currentData().progress.first().name, QStringLiteral("Home"));
    }

    void thePaneListsARowsTransactions() {
        MarchBudget march;
        march.controller.showTransactionsForRow(*rowNamed(march.controller.currentData().progress, "Food"));
        QCOMPARE(march.controller.paneTransactions().size(), 1);
        QCOMPARE(march.controller.nameOfCategoryOfTransactionsShown(), QStringLiteral("Food"));
        // This row has no category to look for, so the pane must find the one transaction saved
        // with a null category, the -7.50.
        march.controller.showTransactionsForRow(
            *rowNamed(march.controller.currentData().progress, "Uncategorized"));
        QCOMPARE(march.controller.paneTransactions().size(), 1);
        QVERIFY(march.controller.isShowingTransactions());
        // Segment 1 is the income side. The row whose transactions are listed is an expense row,
        // so the pane closes with the switch.
        march.controller.segmentedControlChanged(1);
        QVERIFY(!march.controller.isShowingTransactions());
    }
};

// The outline model hands out fonts, which need a GUI application object, so the guiless main is
// not enough here.
QTEST_MAIN(tst_BudgetController)
#include "tst_BudgetController.moc"
