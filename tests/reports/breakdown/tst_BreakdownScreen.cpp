// The breakdown screen in the real main window: both sides for a month and a year, "Other", hovering a
// slice, drill-down into a group and back, the transactions pane, printing to PDF and the CSV export.
#include "shell/ShellFixture.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/Transaction.h"
#include "platform/analytics/Analytics.h"
#include "platform/data/ObjectContext.h"
#include "reports/breakdown/BreadcrumbPathView.h"
#include "reports/breakdown/BreakdownBreadcrumbView.h"
#include "reports/breakdown/BreakdownCommands.h"
#include "reports/breakdown/BreakdownController.h"
#include "reports/breakdown/BreakdownLegendModel.h"
#include "reports/breakdown/BreakdownPrintSheet.h"
#include "reports/breakdown/BreakdownScreen.h"
#include "reports/breakdown/DonutChartView.h"
#include "shell/CommandRouter.h"
#include "shell/MainToolbar.h"
#include "shell/MenuValidator.h"
#include "shell/sidebar/SourceList.h"
#include "store/CoreDataController.h"
#include "support/PdfText.h"
#include "support/SaveElsewhere.h"
#include "support/TestSupport.h"
#include "transactions/AmountField.h"
#include "transactions/CurrencyField.h"
#include "transactions/EditViewController.h"
#include "transactions/TransactionListModel.h"
#include "transactions/TransactionsTable.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/TransactionsTableView.h"
#include "widgets/FileDialogs.h"
#include "widgets/PlaceholderView.h"
#include "widgets/PrintDialogs.h"
#include "widgets/SecondLevelWelcomeView.h"
#include "widgets/Tooltip.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

using namespace shelltest;

namespace {
// The application started on a fresh profile, "today" 15 March 2024, with a March of groups, categories
// and income, and one expense in 2023.
struct Screen {
    Profile profile;
    ObjectContext* context = nullptr;
    Account* checking = nullptr;

    // Seeds March so that expenses come to exactly 2000 (Home 1000, Food 420, Travel 208, the
    // eight small categories 352, uncategorized 20) and income to 2800. The percentages, labels
    // and row counts expected by the tests rest on these sums, so changing an amount here means
    // working them out again.
    Screen() {
        // Set before the launch, so that the application already sees March 2024 as the current
        // month when it picks the period to show.
        Clock::setFixedNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        BreakdownCommands::install();
        profile.launchAndGetStarted();
        context = profile.app().managedObjectContext();
        checking = Account::insertInContext(*context);
        checking->setName(QStringLiteral("Checking"));
        checking->setType(QStringLiteral("checking"));
        checking->setCurrencyCode(QStringLiteral("USD"));
        CategoryGroup* home = context->insertNewObject<CategoryGroup>();
        home->setName(QStringLiteral("Home"));
        category("Rent")->setGroup(home);
        category("Repairs")->setGroup(home);
        add(2024, 3, 1, "-900", "Rent");
        add(2024, 3, 2, "-100", "Repairs");
        add(2024, 3, 3, "-300", "Food");
        add(2024, 3, 4, "-120", "Food");
        add(2024, 3, 5, "-208", "Travel");
        const char* small[] = {"Books", "Cinema", "Garden", "Gifts", "Phone", "Sport", "Taxi", "Toys"};
        int amount = 80;
        // The amount is lowered before it is used, so Books gets -72 and each later name 8 less,
        // down to -16 for Toys. The names are therefore listed from largest to smallest.
        for (const char* name : small)
            add(2024, 3, 6, QByteArray::number(-(amount -= 8)).constData(), name);
        add(2024, 3, 7, "-20", nullptr);
        add(2024, 3, 8, "2500", "Salary");
        add(2024, 3, 9, "300", "Gift income");
        add(2023, 7, 1, "-45", "Food");
        profile.app().save();
        profile.window()->resize(1180, 760);
    }
    // Finds the category or creates it, so repeated names such as Food share one record. A new one
    // has no group until the caller sets it.
    CategoryDL* category(const char* name) {
        if (CategoryDL* existing = CategoryDL::findByName(QString::fromUtf8(name), *context))
            return existing;
        CategoryDL* created = context->insertNewObject<CategoryDL>();
        created->setName(QString::fromUtf8(name));
        return created;
    }
    // Builds a transaction but does not save it; the caller saves once it has added what it needs.
    // The title is made from the signed amount, for example "Payee -300", and the tests find
    // transactions by it, so seeded amounts have to differ. A null category name leaves the
    // transaction uncategorized.
    Transaction* add(int year, int month, int day, const char* amount, const char* categoryName) {
        Transaction* t = Transaction::insertInContext(*context);
        t->setAccount(checking);
        t->setDate(Date::dateWithYear_DL(year, month, day));
        t->setAmount(*Decimal::fromString(QString::fromLatin1(amount)));
        t->setTitle(QStringLiteral("Payee %1").arg(QString::fromLatin1(amount)));
        // The null check has to come first, because category() would otherwise look up or create a
        // record for a null name.
        t->setSingleCategory(categoryName ? category(categoryName) : nullptr);
        return t;
    }
    // Ends with the chart's screen showing, whichever way it starts: on a fresh profile the
    // welcome view may come first, and its action button has to be clicked to get past it. Tests
    // call this before they touch the legend, the toolbar or the controller.
    void openBreakdown() {
        // Selecting the row already selected shows its screen again.
        profile.window()->sourceList()->selectItem({SidebarItem::Kind::Breakdown, {}});
        QTRY_VERIFY(screen() && screen()->isVisible());
        if (screen()->isWelcome()) {
            screenshot(profile.window(), QStringLiteral("breakdown-welcome"));
            QTest::mouseClick(screen()->findChild<SecondLevelWelcomeView*>()->actionButton(), Qt::LeftButton);
            QTRY_VERIFY(!screen()->isWelcome());
        }
    }
    BreakdownScreen* screen() const { return profile.app().breakdownController(); }
    // The menu item of the command, as the menus validate it now.
    QAction* command(const QString& name) const {
        // An action's enabled state is only as recent as the last validation, so the menus are
        // validated on each call. Fetch the action again after the screen changes instead of
        // keeping an earlier result.
        CommandRouter* router = CommandRouter::of(profile.window());
        router->validator().validateAll();
        return router->action(name);
    }
    BreakdownController& controller() const { return screen()->controller(); }
    MainToolbar* toolbar() const { return profile.window()->toolbar(); }
    QListView* legend() const { return screen()->findChild<QListView*>(QStringLiteral("breakdownLegend")); }
    BreakdownLegendModel* legendModel() const {
        return qobject_cast<BreakdownLegendModel*>(legend()->model());
    }
    // The placeholder the screen shows in place of the chart, if any.
    PlaceholderView* shownPlaceholder() const {
        // Visibility is asked relative to the screen, so the answer does not depend on whether the
        // window itself is showing. Null means that no placeholder is up and the chart has the
        // space.
        for (PlaceholderView* view : screen()->findChildren<PlaceholderView*>())
            if (view->isVisibleTo(screen()))
                return view;
        return nullptr;
    }
    // The crumb the trail above the chart draws in bold.
    QString currentCrumb() const {
        for (const BreadcrumbTrail::Piece& piece : screen()->breadcrumbPath()->pieces())
            if (piece.isCurrent)
                return piece.text;
        return QString();
    }
    // Looks a row up by its name, since rows are ordered by amount and move when figures change.
    // Returns -1 when the name is not listed, which some tests use to show that an entry is gone.
    int legendRow(const QString& name) const {
        for (int row = 0; row < legendModel()->rowCount(); ++row)
            if (legendModel()->entryAt(row).name == name)
                return row;
        return -1;
    }
    // Clicks the middle of the row as a person would, so selection and the click's effect both
    // run. The row is scrolled into view first, because a click at the rectangle of a row outside
    // the viewport would miss it. A failed check here returns from this helper only, and the test
    // goes on to its next line.
    void clickLegend(const QString& name) {
        const int row = legendRow(name);
        QVERIFY2(row >= 0, qPrintable(name));
        legend()->scrollTo(legendModel()->index(row));
        QTest::mouseClick(legend()->viewport(), Qt::LeftButton, {},
                          legend()->visualRect(legendModel()->index(row)).center());
    }
    // Finds the button by its current label, which contains the side's total, so it works whatever
    // the amounts are. Segment 0 is the expense side and segment 1 the income side.
    void chooseSegment(int segment) {
        const auto buttons = toolbar()->breakdownSegmentedControl()->findChildren<QAbstractButton*>();
        QVERIFY(buttons.size() == 2);
        for (QAbstractButton* button : buttons)
            if (button->text() == toolbar()->breakdownSegmentedControl()->label(segment))
                QTest::mouseClick(button, Qt::LeftButton);
    }
    // Gives the text as the legend shows it, such as "-$900.00", or an empty string when the name
    // has no row.
    QString legendAmount(const QString& name) const {
        const int row = legendRow(name);
        return row < 0 ? QString()
                       : legendModel()->index(row).data(BreakdownLegendModel::AmountTextRole).toString();
    }
    // Empty unless exactly one row is selected, so a comparison with a name also rules out a
    // second selected row.
    QString selectedLegendName() const {
        const QModelIndexList selected = legend()->selectionModel()->selectedIndexes();
        return selected.size() == 1 ? legendModel()->entryAt(selected.first().row()).name : QString();
    }
    // Each year is a submenu of the pull-down, and its items are the months and the year as a
    // whole. The whole of 2023 is therefore the item "2023" inside the submenu "2023". Returns
    // null when either level has no match.
    QAction* menuItem(const QString& year, const QString& title) {
        for (QAction* action : toolbar()->breakdownDatePicker()->menu()->actions())
            if (action->text() == year && action->menu())
                for (QAction* item : action->menu()->actions())
                    if (item->text() == title)
                        return item;
        return nullptr;
    }
};
} // namespace

// Each test builds its own Screen, so it starts from a fresh profile with the same seeded figures
// and nothing one test edits reaches the next.
class tst_BreakdownScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, also after one that failed. The answerers are
    // lambdas that hold references to a test's local variables, so they must not stay installed
    // once that test has returned.
    void cleanup() {
        FileDialogs::setAnswererForTesting(nullptr);
        PrintDialogs::setAnswererForTesting(nullptr);
    }
    void bothSidesForAMonthAndAYear();
    void otherGathersTheSmallSlicesAndHoverShowsAShare();
    void clicksOnSlicesDrillDownAndOtherOnlyCounts();
    void drillDownIntoAGroupAndBack();
    void returnOnALegendRowDoesWhatAClickDoes();
    void thePaneOpensAndCloses();
    void printsByGroupToPdf();
    void exportsTheShownSide();
    void anEditInThePaneKeepsTheScreenAsItIs();
    void anEditInThePaneUpdatesEveryFigure();
    void escapeClosesThePaneOfAnyEntry();
    void aChangeOfOneKeyMadeElsewhereShowsAsAFreshReading_data();
    void aChangeOfOneKeyMadeElsewhereShowsAsAFreshReading();
};

void tst_BreakdownScreen::bothSidesForAMonthAndAYear() {
    Screen s;
    s.openBreakdown();
    QCOMPARE(s.toolbar()->breakdownDatePicker()->text(), QStringLiteral("March, 2024"));
    // 1000 for Home, 420 for Food, 208 for Travel, 352 for the small ones and 20 uncategorized
    // make 2000. The income side is 2500 plus 300.
    QCOMPARE(s.toolbar()->breakdownSegmentedControl()->label(0), QStringLiteral("Expense: -$2,000.00"));
    QCOMPARE(s.toolbar()->breakdownSegmentedControl()->label(1), QStringLiteral("Income: $2,800.00"));
    QVERIFY(!s.shownPlaceholder());
    // The period's item is exactly 38 points wider than its title, measured in the pull-down's font.
    QToolButton* picker = s.toolbar()->breakdownDatePicker();
    QWidget* pickerItem = s.toolbar()->widgetForAction(s.toolbar()->breakdownDatePickerToolbarItem());
    QCOMPARE(pickerItem->width(), picker->fontMetrics().horizontalAdvance(picker->text()) + 38);
    QCOMPARE(pickerItem->minimumWidth(), pickerItem->maximumWidth());
    QCOMPARE(s.currentCrumb(), QStringLiteral("Expense"));
    // Home stands for both Rent and Repairs; with Food, Travel, the eight small categories and
    // Uncategorized that makes 12 rows. The legend lists them all, even those the chart gathers
    // into "Other".
    QCOMPARE(s.legend()->model()->rowCount(), 12);
    screenshot(s.profile.window(), QStringLiteral("breakdown-month-expense"));

    s.chooseSegment(1);
    QVERIFY(!s.controller().showingExpense());
    QCOMPARE(s.legendModel()->entryAt(0).name, QStringLiteral("Salary"));
    QCOMPARE(s.currentCrumb(), QStringLiteral("Income"));

    // The year 2023 from the pull-down: its expense side; the stepper then goes to 2022, which is empty.
    QAction* year = s.menuItem(QStringLiteral("2023"), QStringLiteral("2023"));
    QVERIFY(year);
    // Income was showing until now, so this also checks that choosing a period from the menu
    // returns to the expense side.
    year->trigger();
    QCOMPARE(s.toolbar()->breakdownDatePicker()->text(), QStringLiteral("2023"));
    QVERIFY(s.controller().showingExpense());
    // The only transaction of 2023 is Food's -45 in July.
    QCOMPARE(s.legend()->model()->rowCount(), 1);
    s.chooseSegment(1);
    QVERIFY(s.shownPlaceholder()); // no income in 2023
    QVERIFY(qobject_cast<PlaceholderView*>(s.shownPlaceholder()));
    // The item has to follow the shorter title; a width left over from "March, 2024" would fail
    // here.
    QCOMPARE(pickerItem->width(), picker->fontMetrics().horizontalAdvance(QStringLiteral("2023")) + 38);
    QTest::mouseClick(s.toolbar()->widgetForAction(s.toolbar()->item(MainToolbar::kBreakdownStepperLeft)),
                      Qt::LeftButton);
    QCOMPARE(s.toolbar()->breakdownDatePicker()->text(), QStringLiteral("2022"));
    QVERIFY(s.shownPlaceholder());
    screenshot(s.profile.window(), QStringLiteral("breakdown-placeholder"));
    // Two steps to the right, from 2022 over 2023 to 2024. The steps are whole years because a
    // year is the chosen period.
    QTest::mouseClick(s.toolbar()->widgetForAction(s.toolbar()->item(MainToolbar::kBreakdownStepperRight)),
                      Qt::LeftButton);
    QTest::mouseClick(s.toolbar()->widgetForAction(s.toolbar()->item(MainToolbar::kBreakdownStepperRight)),
                      Qt::LeftButton);
    QCOMPARE(s.toolbar()->breakdownDatePicker()->text(), QStringLiteral("2024"));
    // All the seeded transactions of 2024 fall in March, so the whole year has the same 12 rows as
    // the month.
    QCOMPARE(s.legend()->model()->rowCount(), 12);
    // A saved change updates the numbers where they stand.
    s.add(2024, 6, 1, "-7", "Books");
    s.profile.app().save();
    QCOMPARE(s.toolbar()->breakdownDatePicker()->text(), QStringLiteral("2024"));
    // The 7 for Books in June lies outside March but inside the year being shown: 2000 + 7 = 2007.
    // The period has to stay on 2024 for it to count.
    QCOMPARE(s.toolbar()->breakdownSegmentedControl()->label(0), QStringLiteral("Expense: -$2,007.00"));
    // A change elsewhere brings back the current month's expense side.
    s.chooseSegment(1);
    // Income is chosen and the period is a year at this point, so both have to change for the
    // checks below to pass.
    NotificationCenter::defaultCenter().post(CoreDataController::kRefreshAllViewsNotification);
    QCOMPARE(s.toolbar()->breakdownDatePicker()->text(), QStringLiteral("March, 2024"));
    QVERIFY(s.controller().showingExpense());
    QVERIFY(s.menuItem(QStringLiteral("2024"), QStringLiteral("March")));
}

void tst_BreakdownScreen::otherGathersTheSmallSlicesAndHoverShowsAShare() {
    Screen s;
    s.openBreakdown();
    // Watches the model for the rest of the test and reports a broken model contract, such as
    // wrong row counts or signals, as a test failure.
    QAbstractItemModelTester tester(s.legend()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    DonutChartView* donut = s.screen()->findChild<DonutChartView*>();
    const QList<PieSlice> slices = donut->slices();
    // Eight slices with a colour of their own, Home to Phone, and then "Other".
    QCOMPARE(slices.size(), 9);
    QCOMPARE(slices.last().description, QStringLiteral("Other"));
    // Rent and Repairs stand as Home: Home -1000, Food -420, Travel -208, Books -72 ... Phone -40 take the
    // colours; Sport -32, Taxi -24, Uncategorized -20 and Toys -16 make "Other".
    QCOMPARE(slices[0].description, QStringLiteral("Home"));
    // 32 + 24 + 20 + 16 = 92, kept negative like the other expense values.
    QCOMPARE(slices.last().value, *Decimal::fromString(QStringLiteral("-92")));
    // Hover just right of 12 o'clock: the first slice, Home, about half of the side.
    const QPoint center = donut->rect().center();
    // 3 across and 60 up is about 3 degrees past 12 o'clock, well within Home, which covers the
    // first half of the turn (1000 of 2000). Staying off the exact top avoids the border with the
    // last slice.
    QTest::mouseMove(donut, center + QPoint(3, -60));
    QTRY_VERIFY(s.screen()->pieTooltip()->isVisible());
    QCOMPARE(s.screen()->pieTooltip()->title(), QStringLiteral("50%"));
    QCOMPARE(s.screen()->pieTooltip()->subtitle().value_or(QString()), QStringLiteral("Home"));
    screenshot(s.profile.window(), QStringLiteral("breakdown-hover"));
}

namespace {
// Stands in for the shared analytics object and keeps the event names in the order they came; the
// properties sent with them are dropped.
struct RecordedEvents : Analytics {
    QStringList events;
    void track(const QString& event, const QVariantMap&) override { events.append(event); }
};
// A point of the donut at a fraction of the turn clockwise from 12 o'clock, on the ring.
QPoint atTurn(DonutChartView* donut, qreal fraction) {
    // The ring is computed from the donut's present size, so points stay on it when the window's
    // size changes. Sine goes with x and cosine is subtracted from y because widget coordinates
    // grow downwards: a fraction of 0.25 gives the point straight to the right of the centre.
    const DonutGeometry::Ring ring = DonutGeometry::ring(donut->size());
    const qreal angle = fraction * 2 * M_PI;
    return QPointF(ring.center.x() + ring.middleRadius() * std::sin(angle),
                   ring.center.y() - ring.middleRadius() * std::cos(angle))
        .toPoint();
}
} // namespace

void tst_BreakdownScreen::clicksOnSlicesDrillDownAndOtherOnlyCounts() {
    Screen s;
    s.openBreakdown();
    RecordedEvents recorded;
    Analytics* previous = Analytics::shared();
    Analytics::setShared(&recorded);
    DonutChartView* donut = s.screen()->findChild<DonutChartView*>();
    // "Other" is the last slice, just before 12 o'clock.
    QTest::mouseMove(donut, atTurn(donut, 0.99));
    QTRY_VERIFY(s.screen()->pieTooltip()->isVisible());
    QCOMPARE(s.screen()->pieTooltip()->subtitle().value_or(QString()), QStringLiteral("Other"));
    // The press alone has to act; no release is sent.
    QTest::mousePress(donut, Qt::LeftButton, {}, atTurn(donut, 0.99));
    // The click on "Other" is counted as a drill-down although neither the pane nor the header
    // opens, as the next two checks show.
    QCOMPARE(recorded.events, QStringList{QStringLiteral("Breakdown: Drill Down")});
    QVERIFY(!s.screen()->transactionsPane()->isVisible());
    QVERIFY(!s.screen()->drillDownHeader()->isVisible());
    // Food, the second slice (half to 71% of the turn), opens its pane.
    QTest::mouseMove(donut, atTurn(donut, 0.6));
    QTest::mousePress(donut, Qt::LeftButton, {}, atTurn(donut, 0.6));
    QVERIFY(s.screen()->transactionsPane()->isVisible());
    // Checked through the controller as well, since a visible pane alone does not tell which
    // category it lists.
    QCOMPARE(s.controller().currentCategory()->name(), QStringLiteral("Food"));
    // Home, the first, drills down.
    QTest::mouseMove(donut, atTurn(donut, 0.25));
    // A quarter of the turn is the middle of Home's half. Food's pane is still open here, and
    // drilling down has to close it.
    QTest::mousePress(donut, Qt::LeftButton, {}, atTurn(donut, 0.25));
    QVERIFY(s.screen()->drillDownHeader()->isVisible());
    QVERIFY(!s.screen()->transactionsPane()->isVisible());
    // One event for each of the three presses: "Other", Food and Home.
    QCOMPARE(recorded.events.size(), 3);
    Analytics::setShared(previous);
}

void tst_BreakdownScreen::drillDownIntoAGroupAndBack() {
    Screen s;
    s.openBreakdown();
    // Taken before the drill-down, as the reference for both the shortened legend and the one
    // restored afterwards.
    const QRect wholeLegend = s.legend()->geometry();
    s.clickLegend(QStringLiteral("Home"));
    QVERIFY(s.screen()->drillDownHeader()->isVisible());
    // The header lies over the legend's top: the legend is shorter by the header's height, its bottom kept.
    const QRect header = s.screen()->drillDownHeader()->geometry();
    QCOMPARE(header.top(), wholeLegend.top());
    QCOMPARE(header.left(), wholeLegend.left());
    // QRect::bottom() is the last row of pixels inside the rectangle, so the legend starts one
    // below it, with neither a gap nor an overlap.
    QCOMPARE(s.legend()->geometry().top(), header.bottom() + 1);
    QCOMPARE(s.legend()->geometry().bottom(), wholeLegend.bottom());
    QCOMPARE(s.legend()->height(), wholeLegend.height() - header.height());
    // Rent's 900 and Repairs' 100 make 1000 of the side's 2000. The share is of the whole side,
    // not of the group.
    QCOMPARE(s.screen()->drillDownHeader()->text(), QStringLiteral("Home (50% of total)"));
    QCOMPARE(s.legend()->model()->rowCount(), 2);
    QCOMPARE(s.legendModel()->entryAt(0).name, QStringLiteral("Rent"));
    screenshot(s.profile.window(), QStringLiteral("breakdown-drill-down"));
    QTest::mouseClick(s.screen()->drillDownHeader(), Qt::LeftButton);
    QVERIFY(!s.screen()->drillDownHeader()->isVisible());
    QCOMPARE(s.legend()->geometry(), wholeLegend);
    QCOMPARE(s.legend()->model()->rowCount(), 12);

    // A side switch also leaves the group.
    s.clickLegend(QStringLiteral("Home"));
    s.chooseSegment(1);
    QVERIFY(!s.screen()->drillDownHeader()->isVisible());
}

void tst_BreakdownScreen::returnOnALegendRowDoesWhatAClickDoes() {
    Screen s;
    s.openBreakdown();
    QListView* legend = s.legend();
    // The keys that follow are handled by the list itself, without a mouse click that would
    // already open something.
    legend->setFocus(Qt::TabFocusReason);
    const int food = s.legendRow(QStringLiteral("Food"));
    // Food must not be the first row, or the loop below would press no Down key and the check that
    // moving opens nothing would prove little.
    QVERIFY(food > 0);
    // Starts from the first row whatever was current before, so pressing Down as many times as
    // Food's row number ends on Food.
    QTest::keyClick(legend, Qt::Key_Home);
    for (int row = 0; row < food; ++row)
        QTest::keyClick(legend, Qt::Key_Down);
    QCOMPARE(legend->currentIndex().row(), food);
    QVERIFY(!s.screen()->transactionsPane()->isVisible()); // moving through the rows opens nothing
    QTest::keyClick(legend, Qt::Key_Return);
    QVERIFY(s.screen()->transactionsPane()->isVisible());
    QCOMPARE(s.controller().currentCategory()->name(), QStringLiteral("Food"));
}

void tst_BreakdownScreen::thePaneOpensAndCloses() {
    Screen s;
    s.openBreakdown();
    s.clickLegend(QStringLiteral("Food"));
    QVERIFY(s.screen()->transactionsPane()->isVisible());
    TransactionsTableView* list = s.screen()->transactionsView();
    QVERIFY(list);
    // Food's two transactions of March; the one of July 2023 is outside the period and must not be
    // listed.
    QCOMPARE(list->controller().model()->rowCount(), 2);
    screenshot(s.profile.window(), QStringLiteral("breakdown-pane"));
    // A second click on the entry whose pane is open closes it.
    s.clickLegend(QStringLiteral("Food"));
    QVERIFY(!s.screen()->transactionsPane()->isVisible());
    // Uncategorized behaves differently from Food: after two clicks its pane is still open,
    // listing the one transaction that has no category.
    s.clickLegend(QStringLiteral("Uncategorized"));
    s.clickLegend(QStringLiteral("Uncategorized"));
    QVERIFY(s.screen()->transactionsPane()->isVisible());
    QCOMPARE(list->controller().model()->rowCount(), 1);
}

void tst_BreakdownScreen::printsByGroupToPdf() {
    Screen s;
    s.openBreakdown();
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("breakdown.pdf"));
    // Takes the place of the system's print dialog: it points the printer at a PDF file and
    // returns true, as if the person had agreed to print. It has to be installed before the sheet
    // is confirmed.
    PrintDialogs::setAnswererForTesting([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    QVERIFY(s.command(QStringLiteral("printActiveView"))->isEnabled());
    QTest::keyClick(s.profile.window(), Qt::Key_P, Qt::ControlModifier);
    BreakdownPrintSheet* sheet = nullptr;
    // QTRY_VERIFY evaluates its expression again and again until it holds, so the search for the
    // sheet is inside it and the pointer is assigned anew each time. The null check comes before
    // isVisible() because the sheet may not exist yet.
    QTRY_VERIFY((sheet = s.profile.window()->findChild<BreakdownPrintSheet*>()) && sheet->isVisible());
    // By group is the choice the sheet opens with; nothing has been clicked in it before it is
    // confirmed.
    QCOMPARE(sheet->tagOfSelectedRadioButton(), int(BreakdownPrintSheet::ByGroup));
    sheet->confirm();
    QTRY_VERIFY(QFile::exists(pdf));
    const QStringList pages = test::pdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    const QString printed = pages.first();
    for (const QString& expected :
         {QStringLiteral("March, 2024"), QStringLiteral("Net Income: $800.00"), QStringLiteral("INCOME"),
          QStringLiteral("$2,800.00"), QStringLiteral("EXPENSE"), QStringLiteral("Home"),
          QStringLiteral("$1,000.00"), QStringLiteral("Page 1 of 1")})
        QVERIFY2(printed.contains(expected), qPrintable(expected + QStringLiteral(" in ") + printed));
    // The search is case-sensitive, so "Net Income" in the summary is not taken for the heading
    // "INCOME".
    QVERIFY(printed.indexOf(QStringLiteral("INCOME")) < printed.indexOf(QStringLiteral("EXPENSE")));
    // Printing by group folds Rent into Home, so its name must not appear on the page.
    QVERIFY(!printed.contains(QStringLiteral("Rent")));
    test::pdfScreenshot(pdf, QStringLiteral("breakdown-print-page1"));
}

void tst_BreakdownScreen::exportsTheShownSide() {
    Screen s;
    s.openBreakdown();
    QTemporaryDir folder;
    QList<FileDialogRequest> requests;
    // Answers the save dialog with the same path each time and keeps the request, so the proposed
    // name can be checked. The second export therefore writes over the first one's file.
    FileDialogs::setAnswererForTesting([&](const FileDialogRequest& request) {
        requests.append(request);
        return folder.filePath(QStringLiteral("out.csv"));
    });
    QVERIFY(s.command(QStringLiteral("exportCSV"))->isEnabled());
    // The breakdown offers only its own CSV export; the general export command has to be disabled
    // while it is shown.
    QVERIFY(!s.command(QStringLiteral("export"))->isEnabled());
    s.command(QStringLiteral("exportCSV"))->trigger();
    QCOMPARE(requests.last().proposedName, QStringLiteral("March, 2024 Expense Breakdown"));
    QFile file(folder.filePath(QStringLiteral("out.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines[0], QByteArray("Category,Amount"));
    // Rent's 900 is the largest single category and so comes first, ahead of Food's 420; by group
    // the first line would have been Home with 1000.
    QCOMPARE(lines[1], QByteArray("\"Rent\",$-900")); // by category, not by group
    file.close();

    // With a pane open the same command exports that pane's transactions instead of the side's
    // totals, and the proposed name changes to the category's.
    s.clickLegend(QStringLiteral("Food"));
    s.command(QStringLiteral("exportCSV"))->trigger();
    QCOMPARE(requests.last().proposedName, QStringLiteral("Food"));
    // Opened again after the close above, so that reading starts at the beginning of what the
    // second export wrote.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Date,Payee,Note,Amount, Currency\n"
                                        "03/03/2024,\"Payee -300\",,$-300, USD\n"
                                        "03/04/2024,\"Payee -120\",,$-120, USD\n"));

    // Elsewhere the breakdown's commands are not offered.
    s.profile.window()->sourceList()->selectItem({SidebarItem::Kind::Trends, {}});
    QTRY_VERIFY(!s.screen()->isVisible());
    QVERIFY(!s.command(QStringLiteral("printActiveView"))->isEnabled());
    QVERIFY(!s.command(QStringLiteral("exportCSV"))->isEnabled());
    // Triggering a disabled action does nothing, so no further dialog request may arrive. The
    // count is compared because the answerer is still installed and would record one.
    const int exported = int(requests.size());
    s.command(QStringLiteral("exportCSV"))->trigger();
    QCOMPARE(requests.size(), exported);
}

void tst_BreakdownScreen::anEditInThePaneKeepsTheScreenAsItIs() {
    Screen s;
    s.openBreakdown();
    // Income is chosen so that a reset, which goes to the expense side, can be told from a screen
    // that stayed as it was.
    s.chooseSegment(1);
    s.clickLegend(QStringLiteral("Salary"));
    QVERIFY(s.screen()->transactionsPane()->isVisible());
    TransactionsTableController& list = s.screen()->transactionsView()->controller();
    Transaction* salary = list.model()->transactionAt(0);
    salary->setAmount(*Decimal::fromString(QStringLiteral("2600")));
    s.profile.app().save();
    // The pane's own list sent it: the income side and the pane stay.
    CoreDataController::postRefreshViewsNotification(&list);
    QVERIFY(!s.controller().showingExpense());
    QVERIFY(s.screen()->transactionsPane()->isVisible());
    QVERIFY(s.controller().isShowingTransactions());
    // Anyone else: back to this month's expense side, the pane closed.
    CoreDataController::postRefreshViewsNotification(&s);
    QVERIFY(s.controller().showingExpense());
    QVERIFY(!s.controller().isShowingTransactions());
    QVERIFY(!s.screen()->transactionsPane()->isVisible());
}

// The case: inside a group, a category's pane, one amount changed in the pane's own editor. The
// legend, the drill-down header, the side control and the pane all show the saved amount, and the period,
// side, group and pane stay where the person left them.
void tst_BreakdownScreen::anEditInThePaneUpdatesEveryFigure() {
    Screen s;
    s.openBreakdown();
    // A widget gets keyboard focus only while its window is active, and the editor's amount field
    // is given focus further down.
    s.profile.window()->activateWindow();
    s.clickLegend(QStringLiteral("Home"));
    s.clickLegend(QStringLiteral("Rent"));
    QVERIFY(s.screen()->transactionsPane()->isVisible());
    TransactionsTableView* pane = s.screen()->transactionsView();
    TransactionListModel* rows = pane->controller().model();
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(s.legendAmount(QStringLiteral("Rent")), QStringLiteral("-$900.00"));

    // The index is kept from before the edit and read again after it, so the row has to stay in
    // place while its amount changes.
    const QModelIndex amountCell = rows->index(0, TransactionListModel::AmountColumn);
    // The double click goes to the date cell of the first row and opens the editor for the whole
    // transaction.
    QTest::mouseDClick(pane->findChild<TransactionsTable*>()->viewport(), Qt::LeftButton, {},
                       pane->findChild<TransactionsTable*>()
                           ->visualRect(rows->index(0, TransactionListModel::DateColumn))
                           .center());
    QVERIFY(pane->controller().editPanelIsOpen());
    AmountField* amount = pane->findChild<EditViewController*>()->currencyField()->amountField();
    amount->setFocus(Qt::TabFocusReason);
    // Selects the old amount so that the typed text replaces it instead of being added to it.
    amount->selectAll();
    QTest::keyClicks(amount, "-950");
    // Return ends the edit and closes the panel. The test does not save by itself, so the figures
    // checked next come from the editor's own commit.
    QTest::keyClick(amount, Qt::Key_Return);
    QVERIFY(!pane->controller().editPanelIsOpen());

    QCOMPARE(amountCell.data().toString(), QStringLiteral("-$950.00"));
    QCOMPARE(s.legendAmount(QStringLiteral("Rent")), QStringLiteral("-$950.00"));
    // Home is now 950 + 100 = 1050 of 2050, or 51.2 percent, shown as 51.
    QCOMPARE(s.screen()->drillDownHeader()->text(), QStringLiteral("Home (51% of total)"));
    QCOMPARE(s.toolbar()->breakdownSegmentedControl()->label(0), QStringLiteral("Expense: -$2,050.00"));
    QCOMPARE(s.toolbar()->breakdownDatePicker()->text(), QStringLiteral("March, 2024"));
    QVERIFY(s.screen()->transactionsPane()->isVisible());
    QCOMPARE(s.screen()->findChild<QLabel*>(QStringLiteral("breakdownPaneTitle"))->text(),
             QStringLiteral("Rent"));
    // The row has to be selected still, although the legend's amounts have just been updated.
    QCOMPARE(s.selectedLegendName(), QStringLiteral("Rent"));
    screenshot(s.profile.window(), QStringLiteral("breakdown-pane-after-edit"));

    // Closing the pane and going back to the top level shows the same saved figures.
    QTest::keyClick(s.legend(), Qt::Key_Escape);
    QVERIFY(!s.screen()->transactionsPane()->isVisible());
    QTest::mouseClick(s.screen()->drillDownHeader(), Qt::LeftButton);
    // Home was out of sight inside the drill-down while the amount changed, so this shows that the
    // top level was updated too, not only the rows on screen.
    QCOMPARE(s.legendAmount(QStringLiteral("Home")), QStringLiteral("-$1,050.00"));
    QCOMPARE(s.toolbar()->breakdownSegmentedControl()->label(0), QStringLiteral("Expense: -$2,050.00"));

    // A change made elsewhere while the pane is open reaches the pane's list as well.
    s.clickLegend(QStringLiteral("Food"));
    // The list model fetched while Rent was open now holds Food's rows: the pane keeps one model
    // and refills it.
    QCOMPARE(rows->rowCount(), 2);
    // The 20th is later than the fixed "today" but still in March, so it counts. Food goes from
    // 420 to 450, and the pane, the legend and the selection have to follow without a click.
    s.add(2024, 3, 20, "-30", "Food");
    s.profile.app().save();
    QCOMPARE(rows->rowCount(), 3);
    QCOMPARE(s.legendAmount(QStringLiteral("Food")), QStringLiteral("-$450.00"));
    QCOMPARE(s.selectedLegendName(), QStringLiteral("Food"));
    // A category that goes closes its pane.
    s.context->deleteObject(s.category("Food"));
    s.profile.app().save();
    QVERIFY(!s.screen()->transactionsPane()->isVisible());
    QCOMPARE(s.legendRow(QStringLiteral("Food")), -1);
}

// Every pane, "Uncategorized" too, names what it lists and closes with Escape from the legend or the list;
// Escape in the pane's editor only ends the edit.
void tst_BreakdownScreen::escapeClosesThePaneOfAnyEntry() {
    Screen s;
    s.openBreakdown();
    s.profile.window()->activateWindow();
    s.clickLegend(QStringLiteral("Uncategorized"));
    QVERIFY(s.screen()->transactionsPane()->isVisible());
    QCOMPARE(s.screen()->findChild<QLabel*>(QStringLiteral("breakdownPaneTitle"))->text(),
             QStringLiteral("Uncategorized"));
    screenshot(s.profile.window(), QStringLiteral("breakdown-pane-uncategorized"));
    QTest::keyClick(s.legend(), Qt::Key_Escape);
    QVERIFY(!s.screen()->transactionsPane()->isVisible());
    QVERIFY(!s.controller().isShowingTransactions());
    // Closing the pane also has to clear the legend's selection, or a row would look chosen with
    // nothing open for it.
    QVERIFY(s.legend()->selectionModel()->selectedIndexes().isEmpty());

    s.clickLegend(QStringLiteral("Food"));
    // For a real category the title is the name with its emoji; "Uncategorized" has no record
    // behind it and shows plain text.
    QCOMPARE(s.screen()->findChild<QLabel*>(QStringLiteral("breakdownPaneTitle"))->text(),
             s.category("Food")->nameWithEmoji());
    TransactionsTableView* pane = s.screen()->transactionsView();
    QTest::mouseDClick(
        pane->findChild<TransactionsTable*>()->viewport(), Qt::LeftButton, {},
        pane->findChild<TransactionsTable*>()
            ->visualRect(pane->controller().model()->index(0, TransactionListModel::DateColumn))
            .center());
    QVERIFY(pane->controller().editPanelIsOpen());
    // This Escape goes to the editor's title field and may only end the edit; the pane has to stay
    // open. The next one, sent to the table with no editor open, closes the pane.
    QTest::keyClick(pane->findChild<EditViewController*>()->titleField(), Qt::Key_Escape);
    QVERIFY(!pane->controller().editPanelIsOpen());
    QVERIFY(s.screen()->transactionsPane()->isVisible());
    QTest::keyClick(pane->findChild<TransactionsTable*>(), Qt::Key_Escape);
    QVERIFY(!s.screen()->transactionsPane()->isVisible());

    // The pane's close button does the same.
    s.clickLegend(QStringLiteral("Uncategorized"));
    // Searched inside the pane, by object name. The pointer is checked before it is used, so a
    // renamed button shows up as a failed check and not as a crash.
    auto* close =
        s.screen()->transactionsPane()->findChild<QToolButton*>(QStringLiteral("breakdownPaneClose"));
    QVERIFY(close && close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!s.screen()->transactionsPane()->isVisible());
}

namespace {
// What the screen shows of a breakdown: each legend row's name and amount, then both sides' totals.
QStringList shownFigures(const BreakdownLegendModel& legend, const QString& expense, const QString& income) {
    QStringList figures;
    for (int row = 0; row < legend.rowCount(); ++row)
        figures.append(legend.index(row).data().toString() + QLatin1Char(' ') +
                       legend.index(row).data(BreakdownLegendModel::AmountTextRole).toString());
    return figures << expense << income;
}
// The same figures read afresh from the store, for the period and side a first showing takes.
QStringList freshFigures(ObjectContext& main) {
    std::unique_ptr<ObjectContext> fresh = main.store().newContext();
    BreakdownController controller(*fresh);
    // The handler does nothing, so this short-lived controller saves nothing through it.
    controller.setSaveHandler([] {});
    controller.reload();
    BreakdownLegendModel legend;
    legend.setPie(controller.pie());
    return shownFigures(legend, controller.segmentLabel(0), controller.segmentLabel(1));
}
// Returns the first transaction with the title, or null if there is none. The callers below use
// the result without a check, so they may ask only for titles the fixture has created.
Transaction* transactionTitled(ObjectContext& context, const QString& title) {
    for (Transaction* transaction : Transaction::allInContext(context))
        if (transaction->title() == title)
            return transaction;
    return nullptr;
}
} // namespace

// A save merged from elsewhere whose change names one key of one record: the legend and both totals are
// what a fresh reading of the store gives.
void tst_BreakdownScreen::aChangeOfOneKeyMadeElsewhereShowsAsAFreshReading_data() {
    QTest::addColumn<QString>("change");
    // Food goes from 420 to 470 and the expense total from 2000 to 2050.
    QTest::newRow("an expense's amount") << QStringLiteral("amount");
    // Only the income total changes, from 2800 to 2900; the legend lists expenses and stays the
    // same.
    QTest::newRow("an income's amount") << QStringLiteral("income");
    // Travel's 208 moves to Food, which comes to 628, while the expense total stays at 2000. Only
    // the legend can show this change.
    QTest::newRow("a transaction's category") << QStringLiteral("category");
    // Rent's 900 moves to April and out of the period: Home falls to 100 and the expense total to
    // 1100, so the rows change their order as well.
    QTest::newRow("a transaction's date") << QStringLiteral("date");
    // Food joins Home, which becomes 1420, and loses its own row. No transaction is touched and
    // the total stays the same.
    QTest::newRow("a category's group") << QStringLiteral("group");
}

void tst_BreakdownScreen::aChangeOfOneKeyMadeElsewhereShowsAsAFreshReading() {
    QFETCH(QString, change);
    Screen s;
    s.openBreakdown();
    // Reads the live legend and labels on each call, which lets the retrying comparison at the end
    // see new figures.
    auto shown = [&s] {
        return shownFigures(*s.legendModel(), s.toolbar()->breakdownSegmentedControl()->label(0),
                            s.toolbar()->breakdownSegmentedControl()->label(1));
    };
    const QStringList before = shown();
    // Screen and store have to agree before the change, or the comparison after it would prove
    // nothing.
    QCOMPARE(before, freshFigures(*s.context));

    // The change is made and saved in another context and then merged into the screen's. Records
    // belong to the context they came from, so each branch looks up its transaction, category or
    // group in the other context and uses none from the fixture.
    QVERIFY(test::saveElsewhereAndMerge(*s.context, [&change](ObjectContext& other) {
        if (change == QLatin1String("amount"))
            transactionTitled(other, QStringLiteral("Payee -300"))->setAmount(test::dec("-350"));
        else if (change == QLatin1String("income"))
            transactionTitled(other, QStringLiteral("Payee 2500"))->setAmount(test::dec("2600"));
        else if (change == QLatin1String("category"))
            transactionTitled(other, QStringLiteral("Payee -208"))
                ->setCategory(CategoryDL::findByName(QStringLiteral("Food"), other));
        else if (change == QLatin1String("date"))
            transactionTitled(other, QStringLiteral("Payee -900"))
                ->setDate(Date::dateWithYear_DL(2024, 4, 1));
        else
            CategoryDL::findByName(QStringLiteral("Food"), other)
                ->setGroup(CategoryDL::findByName(QStringLiteral("Rent"), other)->group());
    }));
    const QStringList fresh = freshFigures(*s.context);
    // Guards against a change that affects no figure, for which the last comparison would pass
    // without any update of the screen.
    QVERIFY2(fresh != before, "the change leaves the figures as they were");
    // The change is merged: nothing later can bring the figures of before.
    QTRY_COMPARE(shown(), fresh);
}

QTEST_MAIN(tst_BreakdownScreen)
#include "tst_BreakdownScreen.moc"
