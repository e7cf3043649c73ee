// The budget screen in the real main window, reached from the sidebar: both sides of a budget with a
// group, uncategorised money and "Not Budgeted"; the needle on the first and last day; a budget that has
// ended; the limit editor (a limit set to zero moves its row to the end of "Not Budgeted", a refresh that
// comes while it is open); the transactions pane; the new-budget sheet with its estimates and help, and
// the next period; transactions saved while it shows, which move the figures in place.
#include "shell/ShellFixture.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/Transaction.h"
#include "planning/FlagCell.h"
#include "planning/budget/BudgetBarGeometry.h"
#include "planning/budget/BudgetCreateProgressSheet.h"
#include "planning/budget/BudgetEstimator.h"
#include "planning/budget/BudgetHelpSheet.h"
#include "planning/budget/BudgetOutlineModel.h"
#include "planning/budget/BudgetOutlineView.h"
#include "planning/budget/BudgetScreen.h"
#include "planning/budget/EditBudgetController.h"
#include "planning/budget/EditBudgetSheet.h"
#include "planning/budget/EstimateEditSheet.h"
#include "planning/budget/NewBudgetSheet.h"
#include "planning/budget/NextBudgetSheet.h"
#include "platform/analytics/Analytics.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/CommandRouter.h"
#include "shell/MainToolbar.h"
#include "shell/Screens.h"
#include "shell/sidebar/SourceList.h"
#include "support/MergedSave.h"
#include "support/TestSupport.h"
#include "transactions/AmountField.h"
#include "transactions/TransactionListModel.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/print/TransactionPrintSheet.h"
#include "widgets/DLDatePicker.h"
#include "widgets/ModalTitleView.h"
#include "widgets/SegmentedControl.h"
#include "widgets/StatusBar.h"
#include "widgets/StatusField.h"
#include "widgets/Tooltip.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QToolButton>
#include <QtTest>

#include <atomic>

using namespace shelltest;

namespace {
Date day(int year, int month, int dayOfMonth) {
    return Date::dateWithYear_DL(year, month, dayOfMonth);
}

// The application on a fresh profile, "today" 15 March 2024 (en_US, dollars), with a March budget (a
// "Home" group, Food, Travel, idle Fun, Salary, uncategorised money) and a January budget that has ended.
struct Screen {
    // The raw pointers below lead into objects of the application that this profile runs, so they
    // are good only as long as the profile lives. Each test makes its own Screen and thus starts
    // from the same data, whatever another test changed.
    Profile profile;
    ObjectContext* context = nullptr;
    Account* checking = nullptr;
    Budget* march = nullptr;
    Budget* january = nullptr;

    // The order matters. The clock and the locale are set and the screens installed before the
    // launch, so the application starts with them. The data goes in next, then the save, and last
    // the sidebar reload, because select() finds a budget only by its row in the sidebar.
    Screen() {
        profile.seams.setNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        profile.seams.setLocale(QStringLiteral("en_US"));
        Screens::installAll();
        profile.launchAndGetStarted();
        context = profile.app().managedObjectContext();
        checking = Account::insertInContext(*context);
        checking->setName(QStringLiteral("Checking"));
        checking->setType(QStringLiteral("checking"));
        checking->setCurrencyCode(QStringLiteral("USD"));
        checking->setStartBalance(Decimal(500));
        for (CategoryDL* category : CategoryDL::allInContext(*context))
            context->deleteObject(category); // the default categories would crowd the outline
        // category() makes a category on its first use and finds it by name afterwards. The Rent
        // that joins the group here is therefore the same Rent that the transactions and the limit
        // below refer to.
        CategoryGroup* home = context->insertNewObject<CategoryGroup>();
        home->setName(QStringLiteral("Home"));
        category("Rent")->setGroup(home);
        category("Utilities")->setGroup(home);
        for (const char* name : {"Food", "Travel", "Fun", "Salary"})
            category(name);
        // The March expenses add up to 1200 + 80 + 120.40 + 7.50 = 1407.90, the last being the
        // uncategorised one. Rent overruns its limit of 1000, while Travel and Fun have no
        // transactions. Many checks below depend on these amounts, so a change here shifts their
        // expected figures.
        add(2024, 3, 1, "-1200", "Rent");
        add(2024, 3, 2, "-80", "Utilities");
        add(2024, 3, 4, "-120.40", "Food");
        add(2024, 3, 5, "3000", "Salary");
        add(2024, 3, 6, "-7.50", nullptr);
        // This lies outside March, so it must not show in the March figures. It does count in the
        // account balance and in the estimates for a new budget, where it is the earliest Food
        // transaction.
        add(2024, 1, 10, "-300", "Food");
        // The sign of a limit puts it on its side: the negative ones sum to -1000 - 200 - 300 -
        // 100 = -1600 for expenses, and Salary gives 3000 of income. Fun has a limit of zero and
        // so belongs under "Not Budgeted".
        march = budget("March", day(2024, 3, 1), 1,
                       {{"Rent", "-1000"},
                        {"Utilities", "-200"},
                        {"Food", "-300"},
                        {"Travel", "-100"},
                        {"Fun", "0"},
                        {"Salary", "3000"}});
        // One month from 1 January ends on 31 January, well before the fixed today of 15 March, so
        // this budget has ended from the start and its notice is still to come.
        january = budget("January", day(2024, 1, 1), 1, {{"Food", "-250"}, {"Salary", "2800"}});
        // Saved here so that later checks of hasChanges() speak only of what the screen itself
        // left unsaved.
        profile.app().save();
        profile.window()->sourceList()->reloadData();
        // A fixed size gives the columns, bars and needle the same room on each run, since the
        // tests click and measure by position.
        profile.window()->resize(1180, 720);
    }
    CategoryDL* category(const char* name) {
        // The name identifies a category in these tests. Returning the existing one keeps a second
        // category of the same name from splitting the figures between two rows.
        if (CategoryDL* existing = CategoryDL::findByName(QString::fromUtf8(name), *context))
            return existing;
        CategoryDL* created = context->insertNewObject<CategoryDL>();
        created->setName(QString::fromUtf8(name));
        return created;
    }
    Transaction* add(int year, int month, int dayOfMonth, const char* amount, const char* categoryName) {
        Transaction* t = Transaction::insertInContext(*context);
        t->setAccount(checking);
        t->setDate(day(year, month, dayOfMonth));
        // The parsed result is dereferenced unchecked, so the text passed must be a plain decimal
        // number such as "-120.40".
        t->setAmount(*Decimal::fromString(QString::fromLatin1(amount)));
        // The title is built from the amount, for example "Payee -7.50", which tells the rows
        // apart in the transaction lists and screenshots.
        t->setTitle(QStringLiteral("Payee %1").arg(QString::fromLatin1(amount)));
        // A null category name leaves the transaction without a category, and its amount is then
        // counted in the "Uncategorized" row.
        t->setSingleCategory(categoryName ? category(categoryName) : nullptr);
        return t;
    }
    // Inserts the budget with one limit for each pair and makes categories that don't exist yet.
    // Nothing is saved here; the constructor saves once after both budgets are in.
    Budget* budget(const QString& name, const Date& start, qint64 months,
                   const QList<std::pair<const char*, const char*>>& limits) {
        Budget* b = Budget::insertInContext(*context);
        b->setName(name);
        b->setStartDate(start);
        b->setMonths(months);
        for (const auto& [categoryName, amount] : limits) {
            CategoryLimit* limit = CategoryLimit::insertInContext(*context);
            limit->setBudget(b);
            limit->setCategory(category(categoryName));
            limit->setAmount(*Decimal::fromString(QString::fromLatin1(amount)));
        }
        return b;
    }

    // select() allows for a null result here while it waits for the screen. The helpers below
    // dereference it without a check, so a budget must have been selected before they are used.
    BudgetScreen* screen() const { return profile.app().budgetController(); }
    BudgetController& controller() const { return *screen()->findChild<BudgetController*>(); }
    BudgetOutlineView* outline() const { return screen()->outlineView(); }
    BudgetOutlineModel* model() const {
        return qobject_cast<BudgetOutlineModel*>(screen()->outlineView()->model());
    }
    MainToolbar* toolbar() const { return profile.window()->toolbar(); }
    SegmentedControl* sides() const { return toolbar()->budgetSegmentedControl(); }

    // Goes through the sidebar with a real click instead of calling the screen, so the whole path
    // of showing a budget runs. A title other than "All Accounts" is taken for a budget, and the
    // call then waits until the budget screen is visible.
    void select(const QString& title) {
        SourceList* sidebar = profile.window()->sourceList();
        // The -1 asks for all matches, not just the first, so that the check below fails on a
        // title that occurs twice as well as on one that is missing.
        const QModelIndexList rows = sidebar->model()->match(
            sidebar->model()->index(0, 0), Qt::DisplayRole, title, -1, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(rows.size() == 1, qPrintable(title));
        // A row has to be in view before its rectangle is of use for a click, so the scroll comes
        // first.
        sidebar->scrollTo(rows.first());
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                          sidebar->visualRect(rows.first()).center());
        if (title != QLatin1String("All Accounts"))
            QTRY_VERIFY(screen() && screen()->isVisible());
        QCoreApplication::processEvents();
    }
    // Finds the button by the text of the segment's label, which holds the side's total, such as
    // "Income: $3,000". It works as long as the two labels differ.
    void chooseSegment(int segment) {
        for (QAbstractButton* button : sides()->findChildren<QAbstractButton*>())
            if (button->text() == sides()->label(segment))
                QTest::mouseClick(button, Qt::LeftButton);
    }
    // Searches all levels, so a row inside a collapsed group is found too. The index is in the
    // category column and is invalid if no row has the name. It isn't persistent: look the row up
    // again after a change that moves rows.
    QModelIndex rowNamed(const QString& name) const {
        const QModelIndexList found =
            model()->match(model()->index(0, BudgetOutlineModel::CategoryColumn), Qt::DisplayRole, name, 1,
                           Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    QStringList topLevelNames() const {
        QStringList names;
        for (int row = 0; row < model()->rowCount(); ++row)
            names.append(model()->index(row, BudgetOutlineModel::CategoryColumn).data().toString());
        return names;
    }
    // Children hang under column 0, hence the change of column before the index serves as a
    // parent. An unknown group gives an invalid parent, which Qt's models take as the root, so the
    // result would then be the top-level names and not an empty list.
    QStringList childNames(const QString& group) const {
        const QModelIndex parent = rowNamed(group).siblingAtColumn(0);
        QStringList names;
        for (int row = 0; row < model()->rowCount(parent); ++row)
            names.append(model()->index(row, BudgetOutlineModel::CategoryColumn, parent).data().toString());
        return names;
    }
    // The cell's rectangle is in the viewport's coordinates, so the click goes to the viewport and
    // not to the view. Events are processed afterwards so that the caller sees the outcome of the
    // click.
    void click(const QModelIndex& row, int column) {
        const QModelIndex cell = row.siblingAtColumn(column);
        outline()->scrollTo(cell);
        QTest::mouseClick(outline()->viewport(), Qt::LeftButton, {}, outline()->visualRect(cell).center());
        QCoreApplication::processEvents();
    }
    // Types the start day into the open settings sheet, as a person types it, and saves.
    void typeStartAndSave(EditBudgetSheet* sheet, const Date& start) {
        // Selecting the old text first makes the typed day replace it. For 1 December 2023 the
        // keys are 12/1/2023, the en_US order the fixture set. Tab then leaves the field, which
        // ends the entry before the confirm button is clicked.
        QLineEdit* startField = sheet->startDateField()->lineEdit();
        startField->setFocus();
        startField->selectAll();
        QTest::keyClicks(startField, QLocale(QStringLiteral("en_US")).toString(start.toQDate(), "M/d/yyyy"));
        QTest::keyClick(startField, Qt::Key_Tab);
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet->isVisible());
    }
    // The period-ended notices shown so far.
    qsizetype endNotices() const {
        // Counts by the exact message text, so other alerts, such as the one for an invalid
        // period, don't disturb the number. The list only grows during a test, so a second notice
        // shows as 2.
        return std::count_if(profile.alerts.begin(), profile.alerts.end(), [](const AlertRequest& alert) {
            return alert.messageText == QLatin1String("This budget's period has ended");
        });
    }
    // The bar of row 0, which is "Total". It serves as the measure for the needle and for the left
    // edge of the other bars.
    QRectF firstBar() const {
        return outline()->barRect(model()->index(0, BudgetOutlineModel::ActualColumn));
    }
};
} // namespace

// Each test builds its own Screen, so the tests share no data and can run alone or in any order. A
// slot ending in _data fills the table for the test of the same name, which then runs once for
// each row with a new Screen.
class tst_BudgetScreen : public QObject {
    Q_OBJECT
private slots:
    void bothSidesOfABudget();
    void theNeedleOnTheFirstAndLastDay();
    void aBudgetThatHasEnded();
    void aLimitSetToZeroMovesToNotBudgeted();
    void aRefreshWhileTheEditorIsOpen();
    void theTransactionsPane();
    void eachRowShowsItsAmountAndTheTooltipLeavesItInView();
    void aSelectedRowsBarStandsOutFromTheSelection();
    void savedTransactionsMoveTheFiguresInPlace();
    void aNewBudgetWithEstimatesAndTheNextPeriod();
    void aSlowEstimateShowsItsProgress();
    void aMovedStartArmsTheEndedNoticeAgain_data();
    void aMovedStartArmsTheEndedNoticeAgain();
    void theNextPeriodButtonFollowsAMovedStart_data();
    void theNextPeriodButtonFollowsAMovedStart();
};

// Walks both sides of the running March budget. The rows come with "Total" first, then by size of
// limit: Home with 1000 + 200 = 1200, Food with 300, Travel with 100. The uncategorised money and
// "Not Budgeted" close the list.
void tst_BudgetScreen::bothSidesOfABudget() {
    Screen s;
    s.select(QStringLiteral("March"));
    // Stays attached to the model until the test ends, so the changes that expanding rows and
    // switching sides bring are checked for consistency as well.
    QAbstractItemModelTester tester(s.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(s.topLevelNames(),
             (QStringList{"Total", "Home", "Food", "Travel", "Uncategorized", "Not Budgeted"}));
    QCOMPARE(s.sides()->label(0), QStringLiteral("Expense: -$1,600"));
    QCOMPARE(s.sides()->label(1), QStringLiteral("Income: $3,000"));
    QCOMPARE(s.sides()->selectedSegment(), 0);
    QCOMPARE(s.model()->headerData(BudgetOutlineModel::ActualColumn, Qt::Horizontal).toString(),
             QStringLiteral("Actual"));
    QVERIFY(s.screen()->statusBar()->statusField()->text().startsWith(QStringLiteral("Estimated Savings: ")));
    // The savings come from the limits, not from what was spent so far: 3000 - 1600 = 1400.
    QVERIFY(s.screen()->statusBar()->statusField()->text().contains(QStringLiteral("$1,400")));
    // Today counts as a day left: from 15 to 31 March, both included, makes 17.
    QCOMPARE(s.screen()->statusBar()->secondaryLabel()->text(), QStringLiteral("17 Days Left"));
    QVERIFY(s.outline()->header()->isSortIndicatorShown());

    // A click on a group opens it; the bars show their amounts on hover.
    s.click(s.rowNamed(QStringLiteral("Home")), BudgetOutlineModel::CategoryColumn);
    QVERIFY(s.outline()->isExpanded(s.rowNamed(QStringLiteral("Home")).siblingAtColumn(0)));
    QCOMPARE(s.childNames(QStringLiteral("Home")), (QStringList{"Rent", "Utilities"}));
    s.click(s.rowNamed(QStringLiteral("Not Budgeted")), BudgetOutlineModel::ActualColumn);
    QCOMPARE(s.childNames(QStringLiteral("Not Budgeted")), QStringList{"Fun"});
    const QModelIndex food = s.rowNamed(QStringLiteral("Food"));
    // The pointer goes to the middle of the bar's filled part. The tooltip gives the amount
    // without its sign, $120.40, while the cell's own text reads -$120.40.
    QTest::mouseMove(s.outline()->viewport(), s.outline()->barFillCenter(food).toPoint());
    QTRY_VERIFY(s.screen()->tooltip()->isVisible());
    QCOMPARE(s.screen()->tooltip()->title(), QStringLiteral("$120.40"));
    screenshot(s.profile.window(), QStringLiteral("budget-expense"));
    // Moving to the name in the same row must hide the tooltip again: it belongs to the bar, not
    // to the whole row.
    QTest::mouseMove(
        s.outline()->viewport(),
        s.outline()->visualRect(food.siblingAtColumn(BudgetOutlineModel::CategoryColumn)).center());
    QTRY_VERIFY(!s.screen()->tooltip()->isVisible());

    // The income side, then a click on the status line for the end balance.
    s.chooseSegment(1);
    QCOMPARE(s.topLevelNames(), (QStringList{"Total", "Salary"}));
    QCOMPARE(s.sides()->selectedSegment(), 1);
    QTest::mouseClick(s.screen()->statusBar()->statusField(), Qt::LeftButton);
    QVERIFY(
        s.screen()->statusBar()->statusField()->text().startsWith(QStringLiteral("Estimated End Balance: ")));
    // The figure agrees with the fixture: the account starts at 500, January took 300, which
    // leaves 200 before March, and the budget's savings of 1400 bring it to 1600.
    QVERIFY(s.screen()->statusBar()->statusField()->text().contains(QStringLiteral("$1,600")));
    QVERIFY(!s.screen()->statusBar()->statusField()->toolTip().isEmpty());
    screenshot(s.profile.window(), QStringLiteral("budget-income"));

    // The side chosen holds when another screen was shown between.
    s.select(QStringLiteral("All Accounts"));
    s.select(QStringLiteral("March"));
    QCOMPARE(s.sides()->selectedSegment(), 1);
    QCOMPARE(s.topLevelNames(), (QStringList{"Total", "Salary"}));
}

// Checks the needle at three points of March: inside the bar on the 15th, then at the bar's left
// end on the 1st and at its right end on the 31st.
void tst_BudgetScreen::theNeedleOnTheFirstAndLastDay() {
    Screen s;
    s.select(QStringLiteral("March"));
    const QRectF middle = s.outline()->needleRect();
    QVERIFY(!middle.isEmpty());
    const QRectF bar = s.firstBar();
    QVERIFY(middle.center().x() > bar.left() && middle.center().x() < bar.right());

    s.profile.seams.setNow(QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC));
    // Changing the clock alone isn't enough for the test. Going to January and back shows March
    // anew, so the needle and the days left are worked out for the new day.
    s.select(QStringLiteral("January"));
    s.select(QStringLiteral("March"));
    // The needle's rectangle begins 5 units before the point it marks. The same offset applies at
    // the right end below, so the needle is allowed to stand out over both ends of the bar.
    QCOMPARE(s.outline()->needleRect().left(), s.firstBar().left() - 5);
    s.profile.seams.setNow(QDateTime(QDate(2024, 3, 31), QTime(9, 0), Qt::UTC));
    s.select(QStringLiteral("January"));
    s.select(QStringLiteral("March"));
    QCOMPARE(s.outline()->needleRect().left(), s.firstBar().right() - 5);
    QCOMPARE(s.screen()->statusBar()->secondaryLabel()->text(), QStringLiteral("1 Day Left"));
    // The bottom of the needle is the bottom of the last row.
    const QModelIndex last = s.model()->index(s.model()->rowCount() - 1, 0);
    // QRect::bottom() is the last pixel row inside the rectangle, one less than top plus height,
    // while QRectF::bottom() is the true edge. The added 1 makes the two comparable.
    QCOMPARE(s.outline()->needleRect().bottom(), qreal(s.outline()->visualRect(last).bottom() + 1));
}

// An ended budget tells its notice once, has no needle, and titles its actual column by side:
// "Actual Expense" or "Actual Income", where a running budget shows just "Actual".
void tst_BudgetScreen::aBudgetThatHasEnded() {
    Screen s;
    s.select(QStringLiteral("January"));
    const auto notices = [&s] { return s.endNotices(); };
    QTRY_COMPARE(notices(), 1);
    QVERIFY(s.january->didShowEndNotice());
    QVERIFY(!s.context->hasChanges()); // told and saved before the alert went up
    QCOMPARE(s.model()->headerData(BudgetOutlineModel::ActualColumn, Qt::Horizontal).toString(),
             QStringLiteral("Actual Expense"));
    QVERIFY(s.outline()->needleRect().isEmpty());
    QCOMPARE(s.screen()->statusBar()->secondaryLabel()->text(),
             QStringLiteral("This budget's period has ended"));
    s.chooseSegment(1);
    QCOMPARE(s.model()->headerData(BudgetOutlineModel::ActualColumn, Qt::Horizontal).toString(),
             QStringLiteral("Actual Income"));
    s.chooseSegment(0);
    s.select(QStringLiteral("March"));
    s.select(QStringLiteral("January"));
    // That something doesn't happen can't be waited for, so the test gives a late alert a short
    // time to arrive before it counts.
    QTest::qWait(20);
    QCOMPARE(notices(), 1); // once per budget
}

// Opens the editor by a click on the limit and follows a limit of zero through to the outline.
// Travel leaves the top level, the expense total falls from 1600 to 1500, and the note typed along
// with it sets the row's flag.
void tst_BudgetScreen::aLimitSetToZeroMovesToNotBudgeted() {
    Screen s;
    s.select(QStringLiteral("March"));
    s.click(s.rowNamed(QStringLiteral("Travel")), BudgetOutlineModel::LimitColumn);
    EstimateEditSheet* editor = s.profile.window()->findChild<EstimateEditSheet*>();
    QVERIFY(editor);
    QTRY_VERIFY(editor->isVisible());
    // The field shows the limit with its sign, so an expense is read and typed as a negative
    // amount. Zero is the one value that needs no sign.
    QCOMPARE(editor->estimateField()->interpretedAmount(), Decimal(-100));
    QVERIFY(!s.context->hasChanges()); // nothing waits unsaved while the sheet is up
    editor->notesField()->setPlainText(QStringLiteral("Nothing planned"));
    screenshot(editor, QStringLiteral("budget-limit-editor"));
    editor->estimateField()->selectAll();
    QTest::keyClicks(editor->estimateField(), QStringLiteral("0"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(s.topLevelNames(), (QStringList{"Total", "Home", "Food", "Uncategorized", "Not Budgeted"}));
    QCOMPARE(s.childNames(QStringLiteral("Not Budgeted")), (QStringList{"Fun", "Travel"}));
    // The indicator was on when the budget opened. It goes off here because the moved row is put
    // at the end of its group, so the order shown is no longer the sorted one.
    QVERIFY(!s.outline()->header()->isSortIndicatorShown());
    QCOMPARE(s.sides()->label(0), QStringLiteral("Expense: -$1,500"));
    QVERIFY(!s.context->hasChanges());
    // Looked up anew, since the row has moved to another parent and an index taken before the save
    // would no longer fit.
    const QModelIndex travel = s.rowNamed(QStringLiteral("Travel"));
    QVERIFY(travel.siblingAtColumn(BudgetOutlineModel::FlagColumn)
                .data(BudgetOutlineModel::HasNotesRole)
                .toBool());
    // The flag is the shared flag cell's image of the row.
    QVERIFY(!travel.siblingAtColumn(BudgetOutlineModel::FlagColumn)
                 .data(Qt::DecorationRole)
                 .value<QIcon>()
                 .isNull());
    QVERIFY(qobject_cast<FlagCell*>(s.outline()->itemDelegateForColumn(BudgetOutlineModel::FlagColumn)));
    s.outline()->expand(s.rowNamed(QStringLiteral("Not Budgeted")).siblingAtColumn(0));
    screenshot(s.profile.window(), QStringLiteral("budget-notes-flag"));

    // From the keyboard: Return on a row opens its editor, Escape leaves it without writing.
    s.outline()->setFocus();
    // The key press acts on the current row, so both the focus and the current index have to be
    // set before Return is sent.
    s.outline()->setCurrentIndex(s.rowNamed(QStringLiteral("Food")));
    QTest::keyClick(s.outline(), Qt::Key_Return);
    // The same editor pointer is used again: the test expects the sheet to be hidden on closing
    // and shown again for the next row, not made anew.
    QTRY_VERIFY(editor->isVisible());
    QCOMPARE(editor->titleView()->title(), QStringLiteral("Budget for Food"));
    QTest::keyClicks(editor->estimateField(), QStringLiteral("5"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!editor->isVisible());
    // The typed 5 was dropped with the sheet, so the limit is still the -300 of the fixture.
    QCOMPARE(s.march->limitForCategory(s.category("Food"))->amount(), Decimal(-300));
}

// The editor must keep hold of its Food limit although the outline is refreshed under it. Without
// that, the save at the end could reach the wrong row or none.
void tst_BudgetScreen::aRefreshWhileTheEditorIsOpen() {
    Screen s;
    s.select(QStringLiteral("March"));
    s.click(s.rowNamed(QStringLiteral("Food")), BudgetOutlineModel::CategoryColumn);
    EstimateEditSheet* editor = s.profile.window()->findChild<EstimateEditSheet*>();
    QTRY_VERIFY(editor && editor->isVisible());
    // Another part changes data and tells every view (an import, a merge) while the sheet is up.
    s.add(2024, 3, 9, "-40", "Travel");
    s.profile.app().save();
    CoreDataController::postRefreshViewsNotification(&s);
    QCOMPARE(s.topLevelNames().size(), 6);
    editor->estimateField()->selectAll();
    QTest::keyClicks(editor->estimateField(), QStringLiteral("-450"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!editor->isVisible());
    // Only Food's limit changed, from 300 to 450, so the total goes from 1600 to 1750. The label
    // and the budget's own sum are both checked, which shows that the screen and the stored limits
    // agree.
    QCOMPARE(s.sides()->label(0), QStringLiteral("Expense: -$1,750"));
    QCOMPARE(s.march->expenseLimitTotal(), Decimal(-1750));
    QCOMPARE(
        s.rowNamed(QStringLiteral("Food")).siblingAtColumn(BudgetOutlineModel::LimitColumn).data().toString(),
        QStringLiteral("-$450"));
}

// A click on a row with transactions opens the pane for that category. While it is open the next
// click is spent on closing it, so a group takes two clicks to expand and "Total" opens nothing at
// all.
void tst_BudgetScreen::theTransactionsPane() {
    Screen s;
    s.select(QStringLiteral("March"));
    s.click(s.rowNamed(QStringLiteral("Food")), BudgetOutlineModel::ActualColumn);
    QTRY_VERIFY(s.screen()->transactionsViewIsShown());
    // Food has two transactions in the store. The one of 10 January lies outside the March budget,
    // so the pane lists just one.
    QCOMPARE(s.screen()->transactionsTableController()->model()->rowCount(), 1);
    QCOMPARE(s.controller().nameOfCategoryOfTransactionsShown(), QStringLiteral("Food"));
    // Print takes the pane's list, and only while the pane shows.
    CommandRouter* router = CommandRouter::of(s.profile.window());
    const QString print = QStringLiteral("printActiveView");
    QVERIFY(router->validate(print).enabled);
    router->perform(print);
    const auto printSheet = [&s] { return s.profile.window()->findChild<TransactionPrintSheet*>(); };
    QTRY_VERIFY(printSheet() && printSheet()->isVisible());
    // A guarded pointer, because closing may delete the sheet. It then becomes null, and the wait
    // below accepts either a deleted or a hidden sheet.
    QPointer<TransactionPrintSheet> sheet = printSheet();
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("heading"))->text(),
             QStringLiteral("Print Food (March):"));
    // The simple layout: no summary of all accounts.
    QVERIFY(!sheet->accountSummaryRadioButton()->isVisible());
    sheet->reject();
    QTRY_VERIFY(sheet == nullptr || !sheet->isVisible());
    // Any click while the pane shows only closes it; a second click on a group opens the group.
    const QModelIndex home = s.rowNamed(QStringLiteral("Home")).siblingAtColumn(0);
    s.click(home, BudgetOutlineModel::CategoryColumn);
    QVERIFY(!s.screen()->transactionsViewIsShown());
    QVERIFY(!s.outline()->isExpanded(home));
    QVERIFY(!router->validate(print).enabled);
    s.click(home, BudgetOutlineModel::CategoryColumn);
    QVERIFY(s.outline()->isExpanded(home));
    s.click(s.rowNamed(QStringLiteral("Uncategorized")), BudgetOutlineModel::ActualColumn);
    QTRY_VERIFY(s.screen()->transactionsViewIsShown());
    QCOMPARE(s.screen()->transactionsTableController()->model()->rowCount(), 1);
    screenshot(s.profile.window(), QStringLiteral("budget-pane"));
    s.click(s.rowNamed(QStringLiteral("Total")), BudgetOutlineModel::ActualColumn);
    QVERIFY(!s.screen()->transactionsViewIsShown());
    // The click before only closed the pane. This second one comes with the pane already closed
    // and so shows that "Total" has no list of its own to open.
    s.click(s.rowNamed(QStringLiteral("Total")), BudgetOutlineModel::ActualColumn);
    QVERIFY(!s.screen()->transactionsViewIsShown());
}

// Every row shows its actual amount before its bar, signed as its limit; the hover tooltip stands above
// the row it explains, over the bars' column only, so neither that row nor the limits above are covered.
void tst_BudgetScreen::eachRowShowsItsAmountAndTheTooltipLeavesItInView() {
    Screen s;
    s.select(QStringLiteral("March"));
    // Home has to be open, or Utilities would have no visible cell to measure and no bar to point
    // at.
    s.click(s.rowNamed(QStringLiteral("Home")), BudgetOutlineModel::CategoryColumn);
    const QModelIndex food = s.rowNamed(QStringLiteral("Food"));
    QCOMPARE(food.siblingAtColumn(BudgetOutlineModel::ActualColumn).data().toString(),
             QStringLiteral("-$120.40"));
    const QModelIndex total = s.rowNamed(QStringLiteral("Total"));
    // The sum of the March expenses with the uncategorised 7.50 included. Salary belongs to the
    // other side and doesn't count here.
    QCOMPARE(total.siblingAtColumn(BudgetOutlineModel::ActualColumn).data().toString(),
             QStringLiteral("-$1,407.90"));
    // The amounts' room holds the widest amount, and every bar starts after it at the same place.
    const QRect foodCell = s.outline()->visualRect(food.siblingAtColumn(BudgetOutlineModel::ActualColumn));
    const QRectF amounts = BudgetBarGeometry::amountRect(foodCell, s.outline()->amountWidth());
    // "-$1,407.90" is the longest amount on this side, so room for it is room for the others too.
    QVERIFY(amounts.width() >= s.outline()->fontMetrics().horizontalAdvance(QStringLiteral("-$1,407.90")));
    QVERIFY(amounts.right() < s.outline()->barRect(food).left());
    QCOMPARE(s.outline()->barRect(food).left(), s.firstBar().left());

    const QRect limitCell = s.outline()->visualRect(
        s.rowNamed(QStringLiteral("Utilities")).siblingAtColumn(BudgetOutlineModel::LimitColumn));
    for (const QString& name :
         {QStringLiteral("Food"), QStringLiteral("Utilities"), QStringLiteral("Total")}) {
        const QModelIndex row = s.rowNamed(name);
        QTest::mouseMove(s.outline()->viewport(), s.outline()->barFillCenter(row).toPoint());
        QTRY_VERIFY(s.screen()->tooltip()->isVisible());
        // The tooltip needn't share the viewport's coordinates, so its corner is taken through
        // global coordinates to bring both rectangles into one system before they are compared.
        const QRect tip(
            s.outline()->viewport()->mapFromGlobal(s.screen()->tooltip()->mapToGlobal(QPoint(0, 0))),
            s.screen()->tooltip()->size());
        // Widened from the first cell to the viewport's edge, so the test covers the entire row
        // and not only its name.
        QRect whole = s.outline()->visualRect(row.siblingAtColumn(0));
        whole.setRight(s.outline()->viewport()->width());
        QVERIFY2(!tip.intersects(whole), qPrintable(name));
        QVERIFY2(tip.left() >= s.outline()->barRect(row).left(), qPrintable(name));
        QVERIFY2(!tip.intersects(limitCell), qPrintable(name));
        if (name == QLatin1String("Utilities"))
            screenshot(s.profile.window(), QStringLiteral("budget-tooltip"));
    }
}

// The bar of a selected row keeps its contrast against the selection's colour, light and dark.
void tst_BudgetScreen::aSelectedRowsBarStandsOutFromTheSelection() {
    Screen s;
    s.select(QStringLiteral("March"));
    const QModelIndex food = s.rowNamed(QStringLiteral("Food"));
    // The click selects the row and also opens the pane. The test waits for the pane first, so the
    // layout is settled before a pixel is read.
    s.click(food, BudgetOutlineModel::ActualColumn);
    QTRY_VERIFY(s.screen()->transactionsViewIsShown());
    QVERIFY(s.outline()->selectionModel()->isRowSelected(food.row(), food.parent()));
    const QPalette original = QApplication::palette();
    for (const QPalette& palette : {original, appearance::darkPalette()}) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        const QImage shot = s.outline()->viewport()->grab().toImage();
        const QPointF fill = s.outline()->barFillCenter(food);
        // The image holds device pixels while the bar's centre is in logical units. On a display
        // with a ratio of 2, the point (100, 40) is therefore read at (200, 80).
        const QColor bar = shot.pixelColor((fill * shot.devicePixelRatio()).toPoint());
        const QColor selection = palette.color(QPalette::Active, QPalette::Highlight);
        // The sum of the differences in red, green and blue, from 0 for equal colours to 765 for
        // black against white. More than 200 is asked for in both palettes.
        const int distance = std::abs(bar.red() - selection.red()) +
                             std::abs(bar.green() - selection.green()) +
                             std::abs(bar.blue() - selection.blue());
        QVERIFY2(distance > 200, qPrintable(QStringLiteral("%1 on %2").arg(bar.name(), selection.name())));
    }
    // The palette belongs to the whole application, not to this Screen, so it is put back for the
    // tests that follow.
    QApplication::setPalette(original);
    screenshot(s.profile.window(), QStringLiteral("budget-selected-row"));
}

// A transaction saved while the budget shows (here, as an import or a sync would) changes only the
// figures: the rows keep their order and what is expanded, and equal what a new read of the budget gives.
void tst_BudgetScreen::savedTransactionsMoveTheFiguresInPlace() {
    Screen s;
    s.select(QStringLiteral("March"));
    const QModelIndex home = s.rowNamed(QStringLiteral("Home")).siblingAtColumn(0);
    s.outline()->expand(home);
    const QStringList order = s.topLevelNames();
    // Finds the row by name on each call, so the figure read is that of the model as it is now.
    const auto actualOf = [&s](const QString& name) { return s.model()->rowAt(s.rowNamed(name))->actual; };

    // One transaction is taken through the changes that matter: added to Food (-120.40 - 30 =
    // -150.40), moved to Travel, then dated out of March. Each step must correct the row it leaves
    // as well as the row it enters.
    Transaction* lunch = s.add(2024, 3, 8, "-30.00", "Food");
    s.profile.app().save();
    QCOMPARE(actualOf(QStringLiteral("Food")), test::dec("-150.40"));
    lunch->setSingleCategory(s.category("Travel"));
    s.profile.app().save();
    QCOMPARE(actualOf(QStringLiteral("Food")), test::dec("-120.40"));
    QCOMPARE(actualOf(QStringLiteral("Travel")), test::dec("-30.00"));
    lunch->setDate(day(2024, 4, 2)); // out of the period
    s.add(2024, 3, 9, "-2.50", nullptr);
    s.profile.app().save();
    QCOMPARE(actualOf(QStringLiteral("Travel")), Decimal(0));
    // The fixture's -7.50 and the new -2.50, both without a category.
    QCOMPARE(actualOf(QStringLiteral("Uncategorized")), test::dec("-10.00"));
    // The fixture's Utilities payment is the only one of -80. Its removal must also reach the
    // group above: Home falls from -1280 to -1200.
    s.context->deleteObject(Transaction::findFirstByPredicate(Key("amount") == test::dec("-80"), *s.context));
    s.profile.app().save();
    QCOMPARE(actualOf(QStringLiteral("Utilities")), Decimal(0));
    QCOMPARE(actualOf(QStringLiteral("Home")), test::dec("-1200"));
    QCOMPARE(s.topLevelNames(), order);
    QVERIFY(s.outline()->isExpanded(s.rowNamed(QStringLiteral("Home")).siblingAtColumn(0)));

    // The controller's figures were adjusted save by save. The budget's own tracking works them
    // out from the start, so a difference would mean that an adjustment was missed or counted
    // twice.
    QCOMPARE(s.controller().expenseData().total.actual, s.march->trackExpense().total.actual);
    QCOMPARE(s.controller().incomeData().total.actual, s.march->trackIncome().total.actual);
    // Made only now, to check the model in the state that the saves left it in.
    QAbstractItemModelTester tester(s.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// Two ways to a new budget are compared: the new-budget sheet, whose limits are estimated from
// past transactions, and the next period of January, which takes over the limits as they are.
void tst_BudgetScreen::aNewBudgetWithEstimatesAndTheNextPeriod() {
    Screen s;
    QList<std::pair<QString, QVariantMap>> events;
    // A class inside a function can't use that function's local variables, so the recorder is
    // handed a pointer to the list of events.
    struct Recorder : Analytics {
        QList<std::pair<QString, QVariantMap>>* events;
        void track(const QString& event, const QVariantMap& properties) override {
            events->append({event, properties});
        }
    } recorder;
    recorder.events = &events;
    s.profile.seams.setAnalytics(&recorder);
    s.select(QStringLiteral("March"));

    CommandRouter* router = s.profile.window()->findChild<CommandRouter*>();
    QVERIFY(router);
    QAction* add = router->action(QStringLiteral("addBudget"));
    QVERIFY(add);
    QTRY_VERIFY(add->isEnabled());
    add->trigger();
    NewBudgetSheet* sheet = s.profile.window()->findChild<NewBudgetSheet*>();
    QTRY_VERIFY(sheet && sheet->isVisible());
    // The sheet proposes the month of the fixed today: its name, its first day and a length of one
    // month.
    QCOMPARE(sheet->nameField()->text(), QStringLiteral("March, 2024"));
    QCOMPARE(sheet->startDateField()->dateValue(), day(2024, 3, 1));
    QCOMPARE(sheet->monthsField()->text(), QStringLiteral("1"));
    // A period of zero months is refused with an alert, and the sheet stays open so that the entry
    // can be corrected and confirmed again.
    sheet->monthsField()->setText(QStringLiteral("0"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    QCOMPARE(s.profile.alerts.last().messageText, QStringLiteral("Invalid period"));
    QVERIFY(sheet->isVisible());
    sheet->nameField()->setText(QStringLiteral("Spring"));
    sheet->monthsField()->setText(QStringLiteral("3"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    // The history is estimated off the main thread, then the new budget is shown; so quick an estimate
    // shows no progress sheet.
    const auto springShown = [&] {
        const Budget* shown = s.controller().budget();
        return shown && shown->name() == QLatin1String("Spring");
    };
    QTRY_VERIFY(springShown());
    QVERIFY(!sheet->progressSheet());

    Budget* spring = nullptr;
    for (Budget* budget : Budget::allInContext(*s.context))
        if (budget->name() == QLatin1String("Spring"))
            spring = budget;
    QVERIFY(spring);
    QCOMPARE(s.controller().budget(), spring);
    QVERIFY(!s.context->hasChanges());
    // Food: -420.40 over the year up to today (since 10 January, 66 days), for 92 days.
    QCOMPARE(spring->limitForCategory(s.category("Food"))->amount(), Decimal(-586));
    // Travel has no transactions to estimate from, yet it still gets a limit, of zero.
    QCOMPARE(spring->limitForCategory(s.category("Travel"))->amount(), Decimal(0));
    const auto created = std::find_if(events.begin(), events.end(), [](const auto& event) {
        return event.first == QLatin1String("Budget: Create");
    });
    QVERIFY(created != events.end());
    QCOMPARE(created->second, (QVariantMap{{QStringLiteral("Months"), qint64(3)}})); // never the name
    BudgetHelpSheet* help = s.profile.window()->findChild<BudgetHelpSheet*>();
    QTRY_VERIFY(help && help->isVisible());
    // Showing the help has cleared the setting, which keeps it from coming up for later budgets;
    // the last check of this test relies on that.
    QVERIFY(!UserDefaults::standard().boolForKey(QStringLiteral("DLShouldShowBudgetHelp")));
    help->done(1);

    // The next period of the January budget, from its toolbar button.
    s.select(QStringLiteral("January"));
    // The toolbar has this item because January has ended; for a running budget the item is
    // absent.
    QAction* next = s.toolbar()->item(MainToolbar::kBudgetNextBudget);
    QVERIFY(next);
    QTest::mouseClick(s.toolbar()->widgetForAction(next), Qt::LeftButton);
    NextBudgetSheet* nextSheet = s.profile.window()->findChild<NextBudgetSheet*>();
    QTRY_VERIFY(nextSheet && nextSheet->isVisible());
    QCOMPARE(nextSheet->nameField()->text(), QStringLiteral("February, 2024"));
    QCOMPARE(nextSheet->startDateField()->dateValue(), day(2024, 2, 1));
    // The months read as a value, not a field to type in; the start day has its calendar.
    QVERIFY(nextSheet->monthsField()->isReadOnly());
    QVERIFY(!nextSheet->monthsField()->hasFrame());
    QCOMPARE(nextSheet->monthsField()->focusPolicy(), Qt::NoFocus);
    QAbstractButton* calendarButton = nextSheet->startDateField()->findChild<QAbstractButton*>();
    QVERIFY(calendarButton && calendarButton->isVisible());
    screenshot(nextSheet, QStringLiteral("budget-next-sheet"));
    QTest::mouseClick(nextSheet->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!nextSheet->isVisible());
    Budget* february = s.controller().budget();
    QVERIFY(february && february != s.january);
    QCOMPARE(february->name(), QStringLiteral("February, 2024"));
    // The limits are January's own -250 and 2800. An estimate from the transactions would have
    // given other figures.
    QCOMPARE(february->limitForCategory(s.category("Food"))->amount(), Decimal(-250));
    QCOMPARE(february->limitForCategory(s.category("Salary"))->amount(), Decimal(2800));
    for (BudgetHelpSheet* shown : s.profile.window()->findChildren<BudgetHelpSheet*>())
        QVERIFY(!shown->isVisible()); // the help shows after the first generated budget only
}

// An estimate that takes long: the progress sheet comes after its delay, the window goes on painting
// meanwhile and nothing is written until the estimate is in; then the sheet goes and the budget has
// exactly the limits an estimate on the main thread gives.
void tst_BudgetScreen::aSlowEstimateShowsItsProgress() {
    Screen s;
    s.select(QStringLiteral("March"));
    QSemaphore release;
    // Set on the estimate's thread and read by the waiting test on the main thread, hence atomic.
    std::atomic<bool> running{false};
    // Replaces the estimator's work by one that stops at the semaphore and then calls the real
    // estimate. The test thus decides how long the estimate takes while its result stays genuine.
    BudgetEstimator::setWorkForTesting([&](PersistentStore& store, const Date& today, qint64 days) {
        running = true;
        release.acquire();
        return BudgetEstimator::estimate(store, today, days);
    });
    // Runs on each way out, also when a check fails halfway, so the worker is never left blocked
    // at the semaphore and the hook doesn't reach the next test. After a full run this is a second
    // release, which no one waits for.
    const auto restore = qScopeGuard([&release] {
        release.release();
        BudgetEstimator::setWorkForTesting({});
    });

    CommandRouter* router = s.profile.window()->findChild<CommandRouter*>();
    QTRY_VERIFY(router->action(QStringLiteral("addBudget"))->isEnabled());
    router->action(QStringLiteral("addBudget"))->trigger();
    NewBudgetSheet* sheet = s.profile.window()->findChild<NewBudgetSheet*>();
    QTRY_VERIFY(sheet && sheet->isVisible());
    sheet->nameField()->setText(QStringLiteral("Summer"));
    sheet->monthsField()->setText(QStringLiteral("3"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // The checks of the progress sheet mean something only once the work has begun and is held at
    // the semaphore.
    QTRY_VERIFY(running);
    QVERIFY(!sheet->progressSheet()); // not at once: a quick estimate never shows it
    QTRY_VERIFY(sheet->progressSheet() && sheet->progressSheet()->isVisible());
    BudgetCreateProgressSheet* progress = sheet->progressSheet();
    QCOMPARE(progress->windowModality(), Qt::WindowModal);
    QTest::keyClick(progress, Qt::Key_Escape); // nothing to cancel
    QVERIFY(progress->isVisible());
    // With an estimate under way a second request must not open the sheet again.
    router->action(QStringLiteral("addBudget"))->trigger(); // one budget at a time
    QVERIFY(!sheet->isVisible());

    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            // False lets the event go on to the viewport; the filter counts paints without
            // stopping them.
            return false;
        }
    } painted;
    s.outline()->viewport()->installEventFilter(&painted);
    // update() only asks for a paint, which arrives when the main thread gets to its events. A
    // count above zero therefore shows that the waiting estimate doesn't block the window.
    s.outline()->viewport()->update();
    QTRY_VERIFY(painted.paints > 0);
    QVERIFY(!s.context->hasChanges());
    // Still just March and January: the new budget isn't inserted ahead of its limits.
    QCOMPARE(Budget::countInContext(*s.context), 2);
    screenshot(progress, QStringLiteral("budget-create-progress"));

    release.release();
    const auto summerShown = [&] {
        const Budget* shown = s.controller().budget();
        return shown && shown->name() == QLatin1String("Summer");
    };
    QTRY_VERIFY(summerShown());
    QVERIFY(!progress->isVisible());
    QVERIFY(!s.context->hasChanges());
    Budget* summer = s.controller().budget();
    // One limit for each category, including those without any history.
    QCOMPARE(summer->categoryLimits().size(), CategoryDL::countInContext(*s.context));
    // The same average is worked out here on the main thread for the budget's 92 days and rounded
    // to whole units, so the result from the other thread must match it category by category.
    for (const CategoryLimit* limit : summer->categoryLimits())
        QCOMPARE(limit->amount(), limit->category()
                                      ->averageAmountTimesDays(std::nullopt, summer->days())
                                      .rounded(0, Decimal::RoundingMode::Plain));
    QCOMPARE(summer->limitForCategory(s.category("Food"))->amount(), Decimal(-586));
}

void tst_BudgetScreen::aMovedStartArmsTheEndedNoticeAgain_data() {
    QTest::addColumn<bool>("inTheSheet"); // else saved on another computer and merged
    QTest::addColumn<QString>("name");
    QTest::addColumn<Date>("start");
    QTest::addColumn<bool>("armed"); // the notice may show again
    QTest::addColumn<bool>("noticeAgain");
    // December 2023 has ended as well, so the notice is armed and comes a second time.
    QTest::newRow("sheet: a month earlier") << true << "January" << day(2023, 12, 1) << true << true;
    // The start day is typed again but is the same day, so the notice stays told.
    QTest::newRow("sheet: the name only") << true << "Jan" << day(2024, 1, 1) << false << false;
    // A month from 1 March runs until the 31st, past today. The notice is armed, yet there is
    // nothing to tell until that period ends.
    QTest::newRow("sheet: into this month") << true << "January" << day(2024, 3, 1) << true << false;
    QTest::newRow("elsewhere: a month later") << false << "January" << day(2024, 2, 1) << true << true;
    QTest::newRow("elsewhere: into this month") << false << "January" << day(2024, 3, 1) << true << false;
    QTest::newRow("elsewhere: the name only") << false << "Jan" << day(2024, 1, 1) << false << false;
}

// The ended January budget told its notice; its start moves (in the settings sheet, or on another
// computer). The screen then shows what a fresh read of the store shows, and the notice comes again on
// the next showing exactly when the start moved and the moved period has ended too.
void tst_BudgetScreen::aMovedStartArmsTheEndedNoticeAgain() {
    QFETCH(bool, inTheSheet);
    QFETCH(QString, name);
    QFETCH(Date, start);
    QFETCH(bool, armed);
    QFETCH(bool, noticeAgain);
    Screen s;
    s.select(QStringLiteral("January"));
    const auto notices = [&s] { return s.endNotices(); };
    QTRY_COMPARE(notices(), 1);
    // Objects belong to their context, so the other contexts below need the identifier to get
    // their own copy of the budget.
    const ObjectID january = s.january->objectID();

    if (inTheSheet) {
        QAction* item = CommandRouter::of(s.profile.window())->action(QStringLiteral("editBudget"));
        QVERIFY(item);
        QTRY_VERIFY(item->isEnabled());
        item->trigger();
        EditBudgetSheet* sheet = s.profile.window()->findChild<EditBudgetSheet*>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        sheet->nameField()->selectAll();
        QTest::keyClicks(sheet->nameField(), name);
        s.typeStartAndSave(sheet, start);
    } else {
        // A second context on the same store stands for the other computer. It changes its own
        // copy, and the save is then merged into the context that the screen uses.
        std::unique_ptr<ObjectContext> other = s.context->store().newContext();
        auto* far = static_cast<Budget*>(other->existingObject(january));
        QVERIFY(far);
        EditBudgetController::apply(*far, name, start);
        QVERIFY(test::saveAndMergeInto(*other, *s.context));
    }
    QCoreApplication::processEvents();

    // A new context has nothing in memory from the edits, so what it reads is what was really
    // saved.
    std::unique_ptr<ObjectContext> fresh = s.context->store().newContext();
    auto* stored = static_cast<Budget*>(fresh->existingObject(january));
    QVERIFY(stored);
    QCOMPARE(stored->name(), name);
    QCOMPARE(stored->startDate(), start);
    QCOMPARE(stored->didShowEndNotice(), !armed);
    // A second controller on the new context gives the expected values. Messages, figures, needle
    // and column title are compared with it, so the test needn't spell them out for each row of
    // the table.
    BudgetController read(*fresh);
    read.setBudget(stored);
    read.setup();
    QTRY_COMPARE(s.screen()->statusBar()->secondaryLabel()->text(), read.timeRemainingMessage());
    QCOMPARE(s.model()->headerData(BudgetOutlineModel::ActualColumn, Qt::Horizontal).toString(),
             read.actualColumnTitle());
    QCOMPARE(s.controller().expenseData().total.actual, read.expenseData().total.actual);
    QCOMPARE(s.controller().incomeData().total.actual, read.incomeData().total.actual);
    QCOMPARE(s.outline()->needleRect().isEmpty(), !read.shouldDrawNeedle());
    QCOMPARE(s.toolbar()->item(MainToolbar::kBudgetNextBudget) != nullptr, stored->hasEnded());
    QCOMPARE(notices(), 1); // nothing told before the budget shows again

    s.select(QStringLiteral("March"));
    // By the name the row set, since the sidebar must show the changed name by now.
    s.select(name);
    if (noticeAgain) {
        QTRY_COMPARE(notices(), 2);
    } else {
        QTest::qWait(50);
        QCOMPARE(notices(), 1);
    }
}

void tst_BudgetScreen::theNextPeriodButtonFollowsAMovedStart_data() {
    QTest::addColumn<QString>("budget");
    QTest::addColumn<Date>("start");
    QTest::addColumn<bool>("endedBefore");
    QTest::addColumn<bool>("endedAfter");
    // March 2023 ended long before today, so the running budget turns into an ended one and the
    // button has to appear.
    QTest::newRow("running, a year back") << "March" << day(2023, 3, 1) << false << true;
    QTest::newRow("ended, into this month") << "January" << day(2024, 3, 1) << true << false;
    QTest::newRow("ended, a month later") << "January" << day(2024, 2, 1) << true << true;
}

// Budget Settings from the toolbar moves the budget's start: the toolbar offers "Budget for Next Period"
// at once exactly when the moved period has ended, and the button opens its sheet.
void tst_BudgetScreen::theNextPeriodButtonFollowsAMovedStart() {
    QFETCH(QString, budget);
    QFETCH(Date, start);
    QFETCH(bool, endedBefore);
    QFETCH(bool, endedAfter);
    Screen s;
    s.select(budget);
    // Gives null if the toolbar has no such item, so comparing with null tells whether the button
    // is offered.
    const auto toolbarButton = [&s](const QString& identifier) -> QToolButton* {
        QAction* item = s.toolbar()->item(identifier);
        return item ? qobject_cast<QToolButton*>(s.toolbar()->widgetForAction(item)) : nullptr;
    };
    QCOMPARE(toolbarButton(MainToolbar::kBudgetNextBudget) != nullptr, endedBefore);

    QToolButton* settings = toolbarButton(MainToolbar::kBudgetSetting);
    QVERIFY(settings && settings->isVisible());
    QTest::mouseClick(settings, Qt::LeftButton);
    EditBudgetSheet* sheet = s.profile.window()->findChild<EditBudgetSheet*>();
    QTRY_VERIFY(sheet && sheet->isVisible());
    s.typeStartAndSave(sheet, start);
    QCOMPARE(s.controller().budget()->startDate(), start);

    QToolButton* next = nullptr;
    // The button is fetched again on each try, because a change of the toolbar's items may replace
    // its widgets. The last one found is kept for the click below.
    QTRY_COMPARE((next = toolbarButton(MainToolbar::kBudgetNextBudget)) != nullptr, endedAfter);
    // The side control of the new set shows the side shown.
    QVERIFY(s.sides());
    QCOMPARE(s.sides()->selectedSegment(), 0);
    QCOMPARE(s.sides()->label(0), s.controller().segmentLabel(0));
    // The moved budget still runs and so has no button to click. The remaining steps are for the
    // ended ones.
    if (!next)
        return;
    QTRY_VERIFY(next->isVisible());
    QTest::mouseClick(next, Qt::LeftButton);
    NextBudgetSheet* nextSheet = s.profile.window()->findChild<NextBudgetSheet*>();
    QTRY_VERIFY(nextSheet && nextSheet->isVisible());
    nextSheet->done(0);
}

QTEST_MAIN(tst_BudgetScreen)
#include "tst_BudgetScreen.moc"
