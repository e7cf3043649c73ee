/*
 * Drives the breakdown screen's controller without a window and checks its totals, pie entries,
 * legend, breadcrumbs, transaction pane and print content. A test with data fills a
 * BreakdownFixture, saves it, builds a controller on the fixture's context and calls reload before
 * it reads anything. From there it acts as the user would, through clicks and side or period
 * switches, and compares the state after each step. Amounts are compared as decimals or as text,
 * so a cent of difference fails.
 */
#include "BreakdownFixture.h"

#include "reports/breakdown/BreakdownController.h"
#include "reports/breakdown/BreakdownLegendModel.h"
#include "widgets/TrendsDefines.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {
// Joins name and amount, as in "Rent -200", so that one comparison covers the order, the names and
// the exact amounts of a list.
QStringList names(const QList<BreakdownEntry>& entries) {
    QStringList result;
    for (const BreakdownEntry& entry : entries)
        result.append(entry.name + QLatin1Char(' ') + entry.amount.toString());
    return result;
}
QStringList monthNumbers(const QList<Date>& months) {
    QStringList result;
    for (const Date& month : months)
        result.append(QString::number(month.month_DL()));
    return result;
}
} // namespace

// The slots share no members: each builds the store or trail it needs, so they can run in any
// order or alone. A slot ending in _data fills the table for the slot of the same name without
// that ending.
class tst_BreakdownController : public QObject {
    Q_OBJECT
private slots:
    void periodMenuListsNewestFirst();
    void emptyDatabaseShowsTheExpensePlaceholderAndZeroTotals();
    void periodsStepByMonthOrYearOnTheExpenseSide();
    void aSideSummingToZeroShowsItsPlaceholder();
    void slicesGatherTheSmallestIntoOther();
    void incomeSideShowsTheLargestIncomeFirst();
    void groupDrillDownShowsTheGroupsShareUntilTheSideChanges();
    void groupShareRoundsAsPrintfRoundsASinglePrecisionFigure_data();
    void groupShareRoundsAsPrintfRoundsASinglePrecisionFigure();
    void paneOpensAndClosesPerCategory();
    void refreshKeepsTheScreenForItsOwnListOnly();
    void trailCutsBackToAClickedCrumb();
    void printContentHoldsExactTotals();
};

void tst_BreakdownController::periodMenuListsNewestFirst() {
    // Only the two end dates go in, yet December and January come out as well: the months between
    // them are filled in, and the days of the month play no part.
    const auto menu =
        breakdownPeriodMenu({Date::dateWithYear_DL(2023, 11, 20), Date::dateWithYear_DL(2024, 2, 3)});
    QCOMPARE(menu.size(), 2);
    QCOMPARE(menu[0].year, 2024);
    QCOMPARE(monthNumbers(menu[0].months), QStringList({"2", "1"}));
    QCOMPARE(menu[1].year, 2023);
    QCOMPARE(monthNumbers(menu[1].months), QStringList({"12", "11"}));
}

void tst_BreakdownController::emptyDatabaseShowsTheExpensePlaceholderAndZeroTotals() {
    BreakdownFixture f;
    BreakdownController controller(f.context());
    // Counts calls of the save handler, which is set before reload so that a save during loading
    // is seen. The check below asks only for at least one, leaving the exact number open.
    int saves = 0;
    controller.setSaveHandler([&] { ++saves; });
    controller.reload();
    QCOMPARE(controller.periodMenu().size(), 1);
    QCOMPARE(controller.periodMenu()[0].year, 2024);
    // With no transactions to give a range, the menu still offers the month of the fixture's
    // "today", so there is a period to select.
    QCOMPARE(monthNumbers(controller.periodMenu()[0].months), QStringList({"3"}));
    QCOMPARE(controller.periodTitle(), QStringLiteral("March, 2024"));
    QVERIFY(controller.showingExpense());
    QVERIFY(controller.showsPlaceholder());
    QCOMPARE(controller.segmentLabel(0), QStringLiteral("Expense: $0.00"));
    QCOMPARE(controller.segmentLabel(1), QStringLiteral("Income: $0.00"));
    QVERIFY(saves > 0);
    QCOMPARE(controller.breadcrumbs().crumbs().size(), 1);
    QCOMPARE(controller.breadcrumbs().crumbs()[0].name, QStringLiteral("Expense"));
}

void tst_BreakdownController::periodsStepByMonthOrYearOnTheExpenseSide() {
    BreakdownFixture f;
    // A year's first and last days are its own; the days either side are not.
    f.on(2022, 12, 31, "-20", "Food:-20");
    f.on(2023, 1, 1, "-1", "Food:-1");
    f.on(2023, 6, 1, "-10", "Food:-10");
    f.on(2023, 12, 31, "-2", "Food:-2");
    f.on(2024, 1, 1, "-100", "Food:-100");
    f.save();
    BreakdownController controller(f.context());
    controller.reload();
    // Leaves the expense side on purpose: picking a year must bring it back, which the
    // showingExpense check below proves.
    controller.switchToIncome();
    controller.showSelectedYear(2023);
    QCOMPARE(controller.periodTitle(), QStringLiteral("2023"));
    QVERIFY(controller.showingExpense());
    // -1 - 10 - 2 = -13. Counting either neighbouring day as part of 2023 would give -33 or -113,
    // so an error at one end of the range shows in the total.
    QCOMPARE(controller.expenseTotal(), test::dec("-13"));
    controller.showPrevious();
    QCOMPARE(controller.periodTitle(), QStringLiteral("2022"));
    QCOMPARE(controller.expenseTotal(), test::dec("-20"));
    // Steps keep the kind of period chosen: from 2022, two steps go to 2023 and then 2024, by
    // whole years.
    controller.showNext();
    controller.showNext();
    QCOMPARE(controller.periodTitle(), QStringLiteral("2024"));
    QCOMPARE(controller.expenseTotal(), test::dec("-100"));
    // Choosing a month changes the step to months. Going back from January has to cross into the
    // year before, and the -2 of 31 December shows that the last day of the month is included.
    controller.showSelectedMonth(Date::dateWithYear_DL(2024, 1, 31));
    controller.showPrevious();
    QCOMPARE(controller.periodTitle(), QStringLiteral("December, 2023"));
    QCOMPARE(controller.expenseTotal(), test::dec("-2"));
}

void tst_BreakdownController::aSideSummingToZeroShowsItsPlaceholder() {
    BreakdownFixture f;
    f.on(2024, 3, 2, "0", "Food:0");
    f.on(2024, 3, 3, "50", "Salary:50");
    f.save();
    BreakdownController controller(f.context());
    controller.reload();
    // The zero transaction does give an entry on the expense side, so the placeholder depends on
    // the side's total and not on whether its list is empty.
    QCOMPARE(controller.fullBreakdown().expense.size(), 1);
    QVERIFY(controller.showsPlaceholder());
    controller.switchToIncome();
    QVERIFY(!controller.showsPlaceholder());
}

void tst_BreakdownController::slicesGatherTheSmallestIntoOther() {
    BreakdownFixture f;
    for (int index = 1; index <= 12; ++index) {
        // Kept in a named variable because constData points into it and the pointer has to stay
        // valid during the call to on. Category C1 gets -10, C2 gets -20, and so on to C12 with
        // -120, created smallest first so that the order checked below must come from sorting.
        const QByteArray amount = QByteArray::number(-10 * index);
        f.on(2024, 3, 1, amount.constData(), QStringLiteral("C%1:%2").arg(index).arg(-10 * index));
    }
    f.save();
    BreakdownController controller(f.context());
    controller.reload();
    const PieController& pie = controller.pie();
    QCOMPARE(pie.entries().size(), 12);
    QCOMPARE(pie.entries().first().name, QStringLiteral("C12"));
    const QList<PieSlice> slices = pie.pieSlices();
    // Eight slices of their own plus "Other". The own ones run from -120 (C12) down to -50 (C5),
    // and "Other" adds up the remaining four: -40 - 30 - 20 - 10 = -100.
    QCOMPARE(slices.size(), 9);
    QCOMPARE(slices[0].value, test::dec("-120"));
    QCOMPARE(slices[0].color, TrendsDefines::blue());
    QCOMPARE(slices[7].value, test::dec("-50"));
    QCOMPARE(slices[7].color, TrendsDefines::red());
    QCOMPARE(slices[8].description, QStringLiteral("Other"));
    QCOMPARE(slices[8].value, test::dec("-100"));
    // "Other" stands for several categories and so carries no object; a click on it reaches the
    // controller as an empty optional.
    QVERIFY(!slices[8].object.has_value());

    BreakdownLegendModel legend;
    // Attached before setPie so that the tester watches the model while its rows change, and not
    // only when it is filled.
    QAbstractItemModelTester tester(&legend, QAbstractItemModelTester::FailureReportingMode::QtTest);
    legend.setPie(pie);
    // The legend does not gather anything: all twelve entries keep a row, and the four that share
    // the "Other" slice are tied to it by its colour.
    QCOMPARE(legend.rowCount(), 12);
    for (int row = 8; row < 12; ++row)
        QCOMPARE(legend.index(row).data(BreakdownLegendModel::SwatchColorRole).value<QColor>(),
                 PieController::otherColor());
    QCOMPARE(legend.index(0).data(BreakdownLegendModel::AmountTextRole).toString(),
             QStringLiteral("-$120.00"));
    QCOMPARE(legend.index(0).data(BreakdownLegendModel::AmountColorRole).value<QColor>(),
             TrendsDefines::red());

    // Eight entries make eight slices and no "Other"; a ninth gives an "Other" of the smallest alone.
    QCOMPARE(PieController::slices(pie.entries().mid(0, 8)).size(), 8);
    // The ninth entry is C4 with -40, so "Other" holds just that amount although nothing is
    // gathered.
    const QList<PieSlice> nine = PieController::slices(pie.entries().mid(0, 9));
    QCOMPARE(nine.size(), 9);
    QCOMPARE(nine[8].value, test::dec("-40"));
}

void tst_BreakdownController::incomeSideShowsTheLargestIncomeFirst() {
    BreakdownFixture f;
    f.on(2024, 3, 1, "100", "Gift:100");
    f.on(2024, 3, 2, "2000", "Salary:2000");
    f.on(2024, 3, 3, "-5", "Food:-5");
    f.category("Salary")->setEmoji(QStringLiteral("💼"));
    f.save();
    BreakdownController controller(f.context());
    controller.reload();
    controller.switchToIncome();
    // Amounts are ranked by size on both sides, so 2000 comes before 100 here just as -120 comes
    // before -50 among expenses. Food belongs to the other side and is absent.
    QCOMPARE(names(controller.pie().entries()), QStringList({"Salary 2000", "Gift 100"}));
    QCOMPARE(controller.pie().pieSlices()[0].color, TrendsDefines::blue());
    BreakdownLegendModel legend;
    legend.setPie(controller.pie());
    // The emoji is added by the legend's display text; the entry's own name, compared above, stays
    // plain.
    QCOMPARE(legend.index(0).data().toString(), QStringLiteral("Salary 💼"));
    QCOMPARE(legend.index(0).data(BreakdownLegendModel::AmountColorRole).value<QColor>(),
             TrendsDefines::amountGreen());
}

void tst_BreakdownController::groupDrillDownShowsTheGroupsShareUntilTheSideChanges() {
    BreakdownFixture f;
    // The markup characters in the name check that it is passed on as it stands, neither escaped
    // nor stripped, in the entries and in the header.
    CategoryGroup* home =
        f.group(QStringLiteral("Home <b>& Co"),
                {QStringLiteral("Rent"), QStringLiteral("Repairs"), QStringLiteral("Deposit")});
    f.on(2024, 3, 1, "-200", "Rent:-200");
    f.on(2024, 3, 2, "-50", "Repairs:-50");
    f.on(2024, 3, 3, "-750", "Travel:-750");
    f.on(2024, 3, 4, "10", "Deposit:10"); // the group also stands on the income side
    f.save();
    BreakdownController controller(f.context());
    controller.reload();
    // Rent and Repairs appear as one entry of -250 under their group. Deposit, though in the same
    // group, is not netted against them, which would give -240.
    QCOMPARE(names(controller.pie().entries()), QStringList({"Travel -750", "Home <b>& Co -250"}));
    QVERIFY(controller.pie().entries()[1].isGroup);

    // Clicking a group replaces the entries with the group's categories on the current side, so
    // Deposit is missing here too. The share is -250 of -1000, hence 25%.
    controller.clickedItem(home->objectID());
    QCOMPARE(names(controller.pie().entries()), QStringList({"Rent -200", "Repairs -50"}));
    QVERIFY(controller.pie().isHeaderVisible());
    QCOMPARE(controller.pie().headerName(), QStringLiteral("Home <b>& Co"));
    QCOMPARE(controller.pie().headerDetail(), QStringLiteral(" (25% of total)"));
    // The totals and the trail stay as they were.
    QCOMPARE(controller.expenseTotal(), test::dec("-1000"));
    QCOMPARE(controller.breadcrumbs().crumbs().size(), 1);

    controller.clickedBreadcrumbView();
    QVERIFY(!controller.pie().isHeaderVisible());
    QCOMPARE(controller.pie().entries().size(), 2);

    // Opens the group again so that the switch of side happens while drilled down. The income side
    // must then start at its top level, showing the group as one entry and not its categories.
    controller.clickedItem(home->objectID());
    controller.switchToIncome();
    QVERIFY(!controller.pie().isHeaderVisible());
    QCOMPARE(names(controller.pie().entries()), QStringList({"Home <b>& Co 10"}));
}

void tst_BreakdownController::groupShareRoundsAsPrintfRoundsASinglePrecisionFigure_data() {
    QTest::addColumn<QString>("share");
    QTest::addColumn<QString>("detail");
    // Exact halves go to the even whole number: 12.5 becomes 12, while 37.5 becomes 38. Always
    // rounding halves up would give 13 in the first case.
    QTest::newRow("quarter") << "0.25"
                             << " (25% of total)";
    QTest::newRow("half below an even whole goes down") << "0.125"
                                                        << " (12% of total)";
    QTest::newRow("half below an odd whole goes up") << "0.375"
                                                     << " (38% of total)";
    // The same rule for small shares: 0.5 goes down to 0 and 1.5 goes up to 2, so a group with a
    // share above zero can still read 0%.
    QTest::newRow("half of one percent") << "0.005"
                                         << " (0% of total)";
    QTest::newRow("one and a half percent") << "0.015"
                                            << " (2% of total)";
    QTest::newRow("nearly all") << "0.999"
                                << " (100% of total)";
    QTest::newRow("all") << "1"
                         << " (100% of total)";
}

void tst_BreakdownController::groupShareRoundsAsPrintfRoundsASinglePrecisionFigure() {
    QFETCH(QString, share);
    QFETCH(QString, detail);
    // The parsed value is dereferenced directly, so the share in any new row has to be text that
    // parses as a decimal.
    QCOMPARE(PieController::shareDetail(*Decimal::fromString(share)), detail);
}

void tst_BreakdownController::paneOpensAndClosesPerCategory() {
    BreakdownFixture f;
    Transaction* early = f.on(2024, 3, 1, "-30", "Food:-30", QStringLiteral("Grocer"));
    // Split between Food and no category, so this one transaction must turn up in the panes of
    // both.
    Transaction* late = f.on(2024, 3, 9, "-20", "Food:-15,-:-5", QStringLiteral("Market"));
    f.on(2024, 3, 4, "-8", QString());
    f.save();
    BreakdownController controller(f.context());
    controller.reload();
    // Created after reload, so signals sent while loading are not counted.
    QSignalSpy panes(&controller, &BreakdownController::paneChanged);
    QVERIFY(!controller.transactionsForExport());

    CategoryDL* food = f.category(QStringLiteral("Food"));
    controller.clickedItem(food->objectID());
    QVERIFY(controller.isShowingTransactions());
    QCOMPARE(controller.currentCategory(), food);
    const auto record = controller.transactionsForExport();
    // QVERIFY leaves the test when it fails, so the record is dereferenced below only if there is
    // one.
    QVERIFY(record);
    QCOMPARE(record->category, food);
    QCOMPARE(record->transactions, QList<Transaction*>({early, late}));
    // A second click on the category already shown closes the pane.
    controller.clickedItem(food->objectID());
    QVERIFY(!controller.isShowingTransactions());

    // "Uncategorized" opens and stays open on a second click.
    controller.clickedItem(ObjectID());
    controller.clickedItem(ObjectID());
    // The transaction of -8, made without parts, and the one whose split has -5 without a
    // category.
    QCOMPARE(controller.paneTransactions().size(), 2);

    // A side or period change closes the pane; the same category then opens it again.
    controller.clickedItem(food->objectID());
    controller.switchToIncome();
    QVERIFY(!controller.isShowingTransactions());
    // The click opens Food on the income side, where it has no amounts. That it opens and does not
    // toggle shut shows that the switch also forgot the earlier selection.
    controller.clickedItem(food->objectID());
    QVERIFY(controller.isShowingTransactions());
    // "Other" does nothing.
    controller.clickedItem(std::nullopt);
    QVERIFY(controller.isShowingTransactions());
    // The pane changes six times above: Food, closed, Uncategorized, Food, closed, Food. The bound
    // is a minimum, so additional signals do no harm.
    QVERIFY(panes.size() >= 5);
}

void tst_BreakdownController::refreshKeepsTheScreenForItsOwnListOnly() {
    BreakdownFixture f;
    f.on(2023, 5, 1, "-30", "Food:-30");
    f.save();
    BreakdownController controller(f.context());
    // Only the address matters: it serves as the identity of the list that the controller regards
    // as its own.
    const int ownList = 0;
    controller.setOwnList(&ownList);
    controller.reload();
    controller.showSelectedYear(2023);
    controller.switchToIncome();
    // A refresh that names the own list returns false and leaves period and side alone. Any other
    // source, here nullptr, returns true and takes the screen back to the current month on the
    // expense side.
    QVERIFY(!controller.refresh(&ownList));
    QCOMPARE(controller.periodTitle(), QStringLiteral("2023"));
    QVERIFY(!controller.showingExpense());
    QVERIFY(controller.refresh(nullptr));
    QCOMPARE(controller.periodTitle(), QStringLiteral("March, 2024"));
    QVERIFY(controller.showingExpense());
}

void tst_BreakdownController::trailCutsBackToAClickedCrumb() {
    BreadcrumbTrail trail;
    trail.addBreadcrumb(QStringLiteral("Expense"), BreakdownController::kAllCategories);
    QVERIFY(!trail.click(0)); // a single crumb is the current one and cannot be clicked
    trail.addBreadcrumb(QStringLiteral("Food"), 2);
    QFont label;
    label.setPointSize(13);
    QFont bold = label;
    bold.setBold(true);
    // The chevron gets a size of its own, so the three fonts differ and a width measured with the
    // wrong one can shift the pieces.
    QFont chevron = bold;
    chevron.setPointSize(17);
    const QList<BreadcrumbTrail::Piece> pieces = trail.layout(label, bold, chevron, 30);
    // Two crumbs give three pieces, as the chevron between them counts as one.
    QCOMPARE(pieces.size(), 3);
    QCOMPARE(pieces[0].rect.x(), 19.0);
    QCOMPARE(pieces[1].text, BreadcrumbTrail::kChevron);
    // The first crumb is not the current one, so its width is taken in the label font and not in
    // bold. It is rounded up before the gap of 7 is added: a width of 50.3 would put the chevron
    // at 19 + 51 + 7 = 77.
    QCOMPARE(pieces[1].rect.x(), 19 + std::ceil(QFontMetricsF(label).horizontalAdvance("Expense")) + 7);
    QVERIFY(pieces[2].isCurrent);
    QCOMPARE(BreadcrumbTrail::crumbAt(pieces, pieces[0].rect.center()), 0);
    // The current crumb is found under the point but cannot be clicked, so the answer is -1, as
    // for no crumb.
    QCOMPARE(BreadcrumbTrail::crumbAt(pieces, pieces[2].rect.center()), -1);
    const auto clicked = trail.click(0);
    QVERIFY(clicked);
    // The click returns the crumb that was hit and removes those after it, leaving it as the last
    // and current one.
    QCOMPARE(clicked->name, QStringLiteral("Expense"));
    QCOMPARE(trail.crumbs().size(), 1);
    QCOMPARE(trail.labelOfTopmostCrumb(), QStringLiteral("Expense"));
}

void tst_BreakdownController::printContentHoldsExactTotals() {
    BreakdownFixture f;
    f.group(QStringLiteral("Home"), {QStringLiteral("Rent"), QStringLiteral("Repairs")});
    f.on(2024, 3, 1, "-1234567.89", "Rent:-1234567.89");
    f.on(2024, 3, 2, "-0.01", "Repairs:-0.01");
    f.on(2024, 3, 3, "2345678.91", "Salary:2345678.91");
    f.save();
    BreakdownController controller(f.context());
    controller.reload();
    const BreakdownPrintContent grouped = controller.breakdownForPrint();
    // Rent and Repairs count as the one entry Home here; the ungrouped content below lists them
    // separately.
    QCOMPARE(grouped.expense.size(), 1);
    QCOMPARE(grouped.title, QStringLiteral("March, 2024"));
    // 2345678.91 - 1234567.89 - 0.01 = 1111111.01. The -0.01 is there because a total that loses
    // low digits would drop it unnoticed.
    QCOMPARE(grouped.net, test::dec("1111111.01")); // exact to the cent, where single precision is not
    const BreakdownPrintContent ungrouped = controller.ungroupedBreakdownForPrint();
    QCOMPARE(ungrouped.expense.size(), 2);
    QCOMPARE(ungrouped.expenseTotal, test::dec("-1234567.90"));
}

QTEST_MAIN(tst_BreakdownController)
#include "tst_BreakdownController.moc"
