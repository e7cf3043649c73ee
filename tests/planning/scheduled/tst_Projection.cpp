// The projection window through the real main window: reached from the View menu for the account selected
// in the sidebar or for all accounts, its rows and running balances, transfers on either side, and a
// double-click that shows the item on the scheduled screen.

#include "ScheduledFixture.h"

#include "planning/scheduled/UpcomingTransactionsModel.h"
#include "planning/scheduled/UpcomingTransactionsWindow.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace scheduledtest;

// Each test builds its own ScheduledFixture, opens the window by way of openProjection() and reads
// the texts the model shows, so a change of number, currency or date format shows up here too.
// Items are saved before the window is opened for them. Expected dates count from the fixture's
// today, 15 March 2024, and balances from the 1,000 dollars in Checking.
class TestProjection : public QObject {
    Q_OBJECT

private slots:
    void oneAccountRunningBalances();
    void transfersOnEitherSideAndAllAccounts();
    void limitsAndEmptyProjection();
    void doubleClickShowsTheItem();
};

namespace {
// The sidebar row is selected first, because it decides which account is projected. The command
// may become enabled only after events have run, hence the wait. Null means that the command
// stayed disabled or the window did not show; callers check for it with QVERIFY before they touch
// the window.
UpcomingTransactionsWindow* openProjection(ScheduledFixture& f, const QString& sidebarRow) {
    f.selectInSidebar(sidebarRow);
    QAction* command = f.router()->action(QStringLiteral("showUpcomingTransactins"));
    if (!QTest::qWaitFor([command] { return command->isEnabled(); }))
        return nullptr;
    command->trigger();
    UpcomingTransactionsWindow* window = UpcomingTransactionsWindow::shared();
    if (!window || !QTest::qWaitFor([window] { return window->isVisible(); }))
        return nullptr;
    return window;
}
QString cell(UpcomingTransactionsWindow* window, int row, int column) {
    // data() asks for the display role, so this is the text shown in the table and not a raw
    // amount or date.
    return window->model()->index(row, column).data().toString();
}
// Reads from the top row down; count may be smaller than the number of rows, as in the first test,
// which looks at 4 of 38.
QStringList balances(UpcomingTransactionsWindow* window, int count) {
    QStringList texts;
    for (int row = 0; row < count; ++row)
        texts.append(cell(window, row, UpcomingTransactionsModel::BalanceColumn));
    return texts;
}
// Must stay void: QTRY_VERIFY leaves the function with a plain return when it fails.
void close(UpcomingTransactionsWindow* window) {
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    QTRY_VERIFY(!window->isVisible());
}
} // namespace

void TestProjection::oneAccountRunningBalances() {
    ScheduledFixture f;
    f.item(QStringLiteral("Rent"), "-100", today(), f.checking, QStringLiteral("Month"));
    f.item(QStringLiteral("Phone"), "-20", inDays(1), f.checking);
    f.save();
    UpcomingTransactionsWindow* window = openProjection(f, QStringLiteral("Checking"));
    QVERIFY(window);
    // Checks the model's consistency at once and again whenever the model signals a change; a
    // violation counts as a failure of this test.
    QAbstractItemModelTester tester(window->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(window->titleLabel()->text(), QStringLiteral("Projection for Checking"));
    // Today and the same day in each of the next 36 months, and the one-off item.
    QCOMPARE(window->model()->rowCount(), 38);
    QCOMPARE(cell(window, 0, UpcomingTransactionsModel::DateColumn), QStringLiteral("Today"));
    QCOMPARE(cell(window, 0, UpcomingTransactionsModel::PayeeColumn), QStringLiteral("Rent"));
    QCOMPARE(cell(window, 1, UpcomingTransactionsModel::DateColumn), QStringLiteral("Tomorrow"));
    QCOMPARE(cell(window, 2, UpcomingTransactionsModel::DateColumn), QStringLiteral("Apr 15, 2024"));
    QCOMPARE(cell(window, 0, UpcomingTransactionsModel::AmountColumn), QStringLiteral("-$100.00"));
    // 1,000 less the rent is 900, less the phone's 20 is 880, and then 100 less with each further
    // rent.
    QCOMPARE(balances(window, 4), (QStringList{"$900.00", "$880.00", "$780.00", "$680.00"}));
    QCOMPARE(cell(window, 37, UpcomingTransactionsModel::DateColumn), QStringLiteral("Mar 15, 2027"));
    // 37 rents and one phone payment: 1,000 - 3,700 - 20 = -2,720.
    QCOMPARE(cell(window, 37, UpcomingTransactionsModel::BalanceColumn), QStringLiteral("-$2,720.00"));
    shelltest::screenshot(window, QStringLiteral("scheduled-projection"));
    close(window);
}

void TestProjection::transfersOnEitherSideAndAllAccounts() {
    ScheduledFixture f;
    ScheduledItem* move =
        f.item(QStringLiteral("To Savings"), "-200", inDays(2), f.checking, QStringLiteral("Month"));
    move->setToAccount(f.savings);
    // Two transfers in all, on 17 March and 17 April, so the single streaming payment of 18 March
    // falls between them.
    move->setEndsAfter(2);
    f.item(QStringLiteral("Streaming"), "-10", inDays(3), f.savings);
    f.save();

    UpcomingTransactionsWindow* window = openProjection(f, QStringLiteral("Savings"));
    QVERIFY(window);
    QCOMPARE(window->model()->rowCount(), 3);
    // Into the euro account the transfer comes in as 100 euros.
    QCOMPARE(cell(window, 0, UpcomingTransactionsModel::AmountColumn), QStringLiteral("€100.00"));
    // In 100, out 10, in 100 again, starting from nothing in Savings.
    QCOMPARE(balances(window, 3), (QStringList{"€100.00", "€90.00", "€190.00"}));
    close(window);

    window = openProjection(f, QStringLiteral("Checking"));
    QVERIFY(window);
    QCOMPARE(window->model()->rowCount(), 2);
    QCOMPARE(cell(window, 0, UpcomingTransactionsModel::AmountColumn), QStringLiteral("-$200.00"));
    QCOMPARE(balances(window, 2), (QStringList{"$800.00", "$600.00"}));
    close(window);

    // All accounts: the transfer leaves the total as it is, the euro payment lowers it by 20 dollars.
    window = openProjection(f, QStringLiteral("All Accounts"));
    QVERIFY(window);
    QCOMPARE(window->titleLabel()->text(), QStringLiteral("Projection for All Accounts"));
    QCOMPARE(window->model()->rowCount(), 3);
    // The overall balance is read off the main thread; the balances follow.
    QTRY_COMPARE(balances(window, 3), (QStringList{"$1,000.00", "$980.00", "$980.00"}));
    // The amount column keeps the item's own currency; only the balance is converted.
    QCOMPARE(cell(window, 1, UpcomingTransactionsModel::AmountColumn), QStringLiteral("-€10.00"));
    close(window);
}

void TestProjection::limitsAndEmptyProjection() {
    ScheduledFixture f;
    UpcomingTransactionsWindow* window = openProjection(f, QStringLiteral("All Accounts"));
    QVERIFY(window);
    // With no items the window still opens, with its title and an empty table.
    QCOMPARE(window->model()->rowCount(), 0);
    QCOMPARE(window->titleLabel()->text(), QStringLiteral("Projection for All Accounts"));
    close(window);

    ScheduledItem* lessons =
        f.item(QStringLiteral("Lessons"), "-30", inDays(4), f.checking, QStringLiteral("Week"));
    lessons->setEndsAfter(3);
    // One month past the 36 that are projected, so it gives no row, and the 3 rows expected below
    // are the lessons.
    f.item(QStringLiteral("Far"), "-5", today().monthsLater_DL(37), f.checking);
    f.save();
    window = openProjection(f, QStringLiteral("Checking"));
    QVERIFY(window);
    QCOMPARE(window->model()->rowCount(), 3);
    close(window);
}

void TestProjection::doubleClickShowsTheItem() {
    ScheduledFixture f;
    f.item(QStringLiteral("Rent"), "-100", today(), f.checking, QStringLiteral("Month"));
    f.item(QStringLiteral("Gym"), "-30", inDays(5), f.checking);
    f.save();
    UpcomingTransactionsWindow* window = openProjection(f, QStringLiteral("Checking"));
    QVERIFY(window);
    // Rent falls due today and next on 15 April, so Gym on 20 March has to be the second row.
    const int gym = cell(window, 1, UpcomingTransactionsModel::PayeeColumn) == QLatin1String("Gym") ? 1 : -1;
    QCOMPARE(gym, 1);
    const QRect rect =
        window->tableView()->visualRect(window->model()->index(gym, UpcomingTransactionsModel::PayeeColumn));
    // The click makes this cell the view's pressed index; QAbstractItemView treats a double-click
    // on any other cell as a mere press. Both go to the viewport, whose coordinates visualRect()
    // uses.
    QTest::mouseClick(window->tableView()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(window->tableView()->viewport(), Qt::LeftButton, {}, rect.center());
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(f.screen() && f.screen()->isVisible());
    QCOMPARE(f.screen()->selectedItems(), QList<ScheduledItem*>{f.itemTitled(QStringLiteral("Gym"))});
    QVERIFY(f.toolbarButton(MainToolbar::kScheduledSkip)->isEnabled());
}

// Supplies a main() that runs the private slots in the order of their declaration. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestProjection)
#include "tst_Projection.moc"
