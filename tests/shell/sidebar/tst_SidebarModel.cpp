/*
 * Checks SidebarModel from the outside: the rows it builds, their balances and badges, what a
 * reload reports to views and how drops are answered. Most tests fill a SidebarFixture, save, take
 * the model and compare; a later change goes the same way, through a save and a reload. Budget
 * badges come from BudgetBadgeCounter in the background, so those tests wait and let events run
 * before they look. LauncherBadge and the list that records its calls are global, so the tests
 * that use them reset both first.
 */
#include "SidebarFixture.h"

#include "shell/WebAddresses.h"
#include "shell/sidebar/BudgetBadgeCounter.h"
#include "shell/sidebar/LauncherBadge.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>

using sidebar_test::outline;
using sidebar_test::rowTitled;
using Kind = SidebarNode::Kind;

namespace {
// AllClosed and AllClosedShown hold the same records; rows() tells them apart by switching the
// inactive accounts on. The same goes for OpenAndClosedShown, whose closed account stays hidden
// until a test does so.
enum class Store {
    Empty,
    OneAccount,
    AllClosed,
    AllClosedShown,
    OpenAndClosedShown,
    Budgets,
    ReviewLink,
    ReviewLinkWithoutAddress
};

// Saves at the end, together with anything the test inserted earlier. The review link cases write
// settings instead of records, and these go to the fixture's own file.
void fill(SidebarFixture& fixture, Store store) {
    switch (store) {
    case Store::Empty:
        break;
    case Store::OneAccount:
        fixture.account(QStringLiteral("Checking"));
        break;
    case Store::AllClosed:
    case Store::AllClosedShown:
        fixture.account(QStringLiteral("Old"), "USD", "0", "checking", true);
        fixture.account(QStringLiteral("Older"), "USD", "0", "savings", true);
        break;
    case Store::OpenAndClosedShown: {
        // The closed account has the lower index, 0 against 1, so an order by index alone would
        // put it first and fail the test.
        fixture.account(QStringLiteral("Closed"), "USD", "0", "checking", true)->setIndex(0);
        Account* open = fixture.account(QStringLiteral("Open"));
        open->setIndex(1);
        break;
    }
    case Store::Budgets:
        fixture.account(QStringLiteral("Checking"));
        // Zoo is made before Annual, so the expected order by name cannot come from the order of
        // insertion.
        fixture.budget(QStringLiteral("Zoo"));
        fixture.budget(QStringLiteral("Annual"), SidebarFixture::day(2024, 1, 1), 12);
        break;
    case Store::ReviewLink:
        UserDefaults::standard().setObject(QStringLiteral("macappstore://example.test/app/id1"),
                                           WebAddresses::kReviewKey);
        UserDefaults::standard().setObject(true, SidebarModel::kShouldShowReviewLinkKey);
        break;
    case Store::ReviewLinkWithoutAddress:
        UserDefaults::standard().setObject(true, SidebarModel::kShouldShowReviewLinkKey);
        break;
    }
    fixture.save();
}

// Picks rows by kind, which leaves out All Accounts, the spacers and Scheduled from the same
// group.
QList<QString> accountNames(const SidebarModel& model) {
    QList<QString> names;
    const QModelIndex accounts = model.indexOf(Kind::AccountsGroup);
    for (int row = 0; row < model.rowCount(accounts); ++row)
        if (model.nodeAt(model.index(row, 0, accounts))->kind == Kind::Account)
            names.append(model.index(row, 0, accounts).data().toString());
    return names;
}

// Asks the context and not the model, so comparing it with accountNames() holds the rows shown
// against the stored order.
QStringList sidebarOrder(ObjectContext& context) {
    QStringList names;
    for (const Account* account : Account::sortedAccountsInContext(context))
        names.append(account->name());
    return names;
}

// The counts running end, and what they bring is taken in (their answers are events by then).
void waitForBudgetCounts(SidebarModel& model) {
    model.budgetBadgeCounter().waitForDone();
    QCoreApplication::processEvents();
}

// Two budgets of March 2024 over the same spending: "Over" is over both its limits, "Within" within them.
struct TwoBudgets {
    explicit TwoBudgets(SidebarFixture& fixture)
        : checking(fixture.account(QStringLiteral("Checking"))),
          food(fixture.category(QStringLiteral("Food"))), rent(fixture.category(QStringLiteral("Rent"))),
          over(fixture.budget(QStringLiteral("Over"))), within(fixture.budget(QStringLiteral("Within"))) {
        // Food has 150 spent against 100 and rent 600 against 500, so Over counts 2. Both stay
        // under 1000, so Within counts 0. The payments of 5 and 6 March lie inside the period of
        // both budgets.
        fixture.limit(over, food, "-100");
        fixture.limit(over, rent, "-500");
        fixture.limit(within, food, "-1000");
        fixture.limit(within, rent, "-1000");
        fixture.pay(checking, "-150", SidebarFixture::day(2024, 3, 5), food);
        fixture.pay(checking, "-600", SidebarFixture::day(2024, 3, 6), rent);
        fixture.save();
    }
    Account* checking;
    CategoryDL* food;
    CategoryDL* rent;
    Budget* over;
    Budget* within;
};

// Global because recordBadge is a plain function with nowhere else to write. It outlives a test,
// so each test that uses it clears it first.
QList<QPair<qint64, bool>> sentBadges;
void recordBadge(qint64 count, bool visible) {
    sentBadges.append({count, visible});
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table for the slot of
// the same name without that ending, which then runs once per row. Tests that need a store make a
// fixture of their own, so no records pass from one to the next.
class tst_SidebarModel : public QObject {
    Q_OBJECT
private slots:
    void rows_data() {
        QTest::addColumn<Store>("store");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty store: All Accounts alone, no Scheduled, no Budgets")
            << Store::Empty << "Accounts[All Accounts] Charts[Breakdown,Trends]";
        QTest::newRow("one account")
            << Store::OneAccount << "Accounts[All Accounts,-,Checking,-,Scheduled] Charts[Breakdown,Trends]";
        // Hidden accounts still count as accounts: unlike in the empty store, Scheduled and both
        // spacers stay, and the spacers meet with nothing between them.
        QTest::newRow("every account closed and hidden")
            << Store::AllClosed << "Accounts[All Accounts,-,-,Scheduled] Charts[Breakdown,Trends]";
        QTest::newRow("every account closed and shown")
            << Store::AllClosedShown
            << "Accounts[All Accounts,-,Old,Older,-,Scheduled] Charts[Breakdown,Trends]";
        QTest::newRow("closed accounts come after the open ones")
            << Store::OpenAndClosedShown
            << "Accounts[All Accounts,-,Open,Closed,-,Scheduled] Charts[Breakdown,Trends]";
        QTest::newRow("budgets by name, between Charts and the end")
            << Store::Budgets
            << "Accounts[All Accounts,-,Checking,-,Scheduled] Charts[Breakdown,Trends] Budgets[Annual,Zoo]";
        QTest::newRow("review link while its setting and address are set")
            << Store::ReviewLink
            << "Accounts[All Accounts] Charts[Breakdown,Trends] Support Us[Leave Us a Review]";
        QTest::newRow("no review link without an address")
            << Store::ReviewLinkWithoutAddress << "Accounts[All Accounts] Charts[Breakdown,Trends]";
    }
    void rows() {
        QFETCH(Store, store);
        QFETCH(QString, expected);
        SidebarFixture fixture;
        fill(fixture, store);
        SidebarModel& model = fixture.model();
        // Set once the model exists, so the cases that show closed accounts also check that the
        // switch changes the rows already built.
        model.setShowsInactiveAccounts(store == Store::AllClosedShown || store == Store::OpenAndClosedShown);
        QCOMPARE(outline(model), expected);
    }

    void onlyRowsThatStandForAScreenAreSelectable() {
        SidebarFixture fixture;
        fill(fixture, Store::Budgets);
        // Puts the review link into the tree as well. It is in neither of the expected lists,
        // since it can be neither selected nor dragged.
        UserDefaults::standard().setObject(QStringLiteral("https://example.test/review"),
                                           WebAddresses::kReviewKey);
        UserDefaults::standard().setObject(true, SidebarModel::kShouldShowReviewLinkKey);
        SidebarModel& model = fixture.model();
        model.reload();
        QStringList selectable;
        QStringList draggable;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex group = model.index(row, 0);
            QVERIFY(!(model.flags(group) & Qt::ItemIsSelectable));
            for (int child = 0; child < model.rowCount(group); ++child) {
                const QModelIndex index = model.index(child, 0, group);
                // Spacers are noted as "-", so one that became selectable or draggable would show
                // up in the comparison.
                const QString name =
                    sidebar_test::isSpacer(model, index) ? QStringLiteral("-") : index.data().toString();
                if (model.flags(index) & Qt::ItemIsSelectable)
                    selectable.append(name);
                if (model.flags(index) & Qt::ItemIsDragEnabled)
                    draggable.append(name);
            }
        }
        QCOMPARE(selectable, (QStringList{"All Accounts", "Checking", "Scheduled", "Breakdown", "Trends",
                                          "Annual", "Zoo"}));
        QCOMPARE(draggable, QStringList{"Checking"});
    }

    void balancesInEachCurrencyAndTheTotalInTheHomeCurrency() {
        SidebarFixture fixture;
        Account* dollars = fixture.account(QStringLiteral("Dollars"), "USD", "100.10");
        Account* euros = fixture.account(QStringLiteral("Euros"), "EUR", "50");
        Account* pounds = fixture.account(QStringLiteral("Pounds"), "GBP", "0.01", "savings");
        Account* card = fixture.account(QStringLiteral("Card"), "USD", "0", "credit_card");
        // With a start of 7 and a payment of 3 this account holds 10 EUR, so a total that left it
        // out would differ from one that takes it in.
        Account* closed = fixture.account(QStringLiteral("Closed"), "EUR", "7", "checking", true);
        fixture.pay(dollars, "-20.05");
        fixture.pay(dollars, "0.95", SidebarFixture::day(2030, 1, 1)); // a future day counts as well
        fixture.pay(euros, "-10.33");
        fixture.pay(pounds, "1.11");
        fixture.pay(card, "-2500.5");
        fixture.pay(closed, "3");
        fixture.save();
        SidebarModel& model = fixture.model();

        // The closed account is not in this loop because it has no row while inactive accounts are
        // hidden. Each row is compared with what the account itself reports, in its own currency.
        for (Account* account : {dollars, euros, pounds, card}) {
            const QModelIndex row = model.indexOf(Kind::Account, account->objectID());
            QVERIFY(row.isValid());
            QCOMPARE(model.nodeAt(row)->balance, account->balance());
            QCOMPARE(row.data(SidebarModel::BalanceTextRole).toString(),
                     account->balanceStringWithCents(true));
            QCOMPARE(row.data(SidebarModel::AccountTypeRole).toString(), account->type());
        }
        // 100.10 - 20.05 + 0.95 = 81.00, a fixed figure beside the comparisons with the account's
        // own sums; without the payment of 2030 it would be 80.05.
        QCOMPARE(model.nodeAt(model.indexOf(Kind::Account, dollars->objectID()))->balance,
                 test::dec("81.00"));
        // The total takes the hidden closed account too, converted as the overall balance converts it.
        const QModelIndex all = model.indexOf(Kind::AllAccounts);
        QCOMPARE(model.nodeAt(all)->balance, Account::overallBalanceInContext(fixture.context()));
        QCOMPARE(all.data(SidebarModel::BalanceTextRole).toString(),
                 Account::overallBalanceStringWithCents(true));
        QVERIFY(!model.indexOf(Kind::Account, closed->objectID()).isValid());
    }

    void manyAccountsKeepSidebarOrder() {
        SidebarFixture fixture;
        const char* codes[] = {"USD", "EUR", "GBP"};
        for (int i = 0; i < 30; ++i) {
            Account* account =
                fixture.account(QStringLiteral("Account %1").arg(i, 2, 10, QLatin1Char('0')), codes[i % 3]);
            // Reverses the order of insertion: Account 00 gets index 29 and Account 29 gets index
            // 0, so it has to come first. The currencies take turns through i % 3, ten accounts
            // each, so neighbouring rows differ in currency.
            account->setIndex(29 - i);
            fixture.pay(account, "1.5");
        }
        fixture.save();
        SidebarModel& model = fixture.model();
        QCOMPARE(accountNames(model), sidebarOrder(fixture.context()));
        QCOMPARE(accountNames(model).first(), QStringLiteral("Account 29"));
        QCOMPARE(model.nodeAt(model.indexOf(Kind::AllAccounts))->balance,
                 Account::overallBalanceInContext(fixture.context()));
    }

    void scheduledBadgeCountsRedItemsAndDrivesTheLauncher() {
        // LauncherBadge keeps the last count for the whole process, so it is reset on entry and
        // again at the end; a count left by another test could otherwise suppress a call expected
        // here.
        LauncherBadge::resetForTesting();
        sentBadges.clear();
        LauncherBadge::setSenderForTesting(recordBadge);
        SidebarFixture fixture;
        Account* checking = fixture.account(QStringLiteral("Checking"));
        // Due after the fixed day of 15 March, so it is not red and adds nothing to the badge.
        fixture.scheduled(checking, QStringLiteral("Later"), SidebarFixture::day(2024, 5, 1));
        fixture.save();
        SidebarModel& model = fixture.model();
        // The test makes this connection itself; without it the model's count would not reach the
        // recorder.
        QObject::connect(&model, &SidebarModel::scheduledBadgeChanged, &LauncherBadge::setCount);
        model.reload();
        QCOMPARE(model.indexOf(Kind::Scheduled).data(SidebarModel::BadgeRole).toLongLong(), 0);
        QVERIFY(sentBadges.isEmpty()); // nothing to clear

        // Three items due on 10 March, five days before the fixed today, make the badge 3. "Later"
        // still does not count.
        for (const char* title : {"Rent", "Phone", "Water"})
            fixture.scheduled(checking, QString::fromLatin1(title), SidebarFixture::day(2024, 3, 10));
        fixture.save();
        model.reload();
        QCOMPARE(model.indexOf(Kind::Scheduled).data(SidebarModel::BadgeRole).toLongLong(), 3);
        model.reload(); // the same count is not sent again
        QCOMPARE(sentBadges, (QList<QPair<qint64, bool>>{{3, true}}));

        // Removes all four items, "Later" included. The count falls from 3 to 0, which is sent
        // once as a hidden badge.
        for (ScheduledItem* item : ScheduledItem::allInContext(fixture.context()))
            fixture.context().deleteObject(item);
        fixture.save();
        model.reload();
        QCOMPARE(sentBadges.last(), (QPair<qint64, bool>{0, false}));
        LauncherBadge::resetForTesting();
    }

    void budgetBadgesArriveFromTheBackgroundCount() {
        SidebarFixture fixture;
        const TwoBudgets budgets(fixture);
        Budget* over = budgets.over;
        Budget* within = budgets.within;
        SidebarModel& model = fixture.model();
        // Both indexes are held across the count. They stay usable because a count changes the
        // data of rows and neither adds, removes nor moves one; after a reload that did, they
        // would have to be looked up again.
        const QModelIndex overRow = model.indexOf(Kind::Budget, over->objectID());
        const QModelIndex withinRow = model.indexOf(Kind::Budget, within->objectID());
        QCOMPARE(overRow.data(SidebarModel::BadgeRole).toLongLong(), 0); // no count yet: no badge

        // The spies are set up before the count starts, so that no signal from it is missed.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reloaded(&model, &SidebarModel::reloaded);
        model.recomputeBudgetBadgeCounts();
        waitForBudgetCounts(model);
        QCOMPARE(overRow.data(SidebarModel::BadgeRole).toLongLong(), 2);
        QCOMPARE(withinRow.data(SidebarModel::BadgeRole).toLongLong(), 0);
        // The badge role gives 0 both for a budget not yet counted and for one with nothing over.
        // The default of -1 tells the two apart: the cache must really hold a 0.
        QCOMPARE(model.budgetBadgeCache().value(within->objectID(), -1), 0);
        // The counts tell the one row whose badge changed, and build nothing else again.
        QCOMPARE(changed.size(), 1);
        // Within went from no count to a count of 0, which shows the same badge, so Over is the
        // only row reported.
        QCOMPARE(changed.first().at(0).toModelIndex(), overRow);
        QCOMPARE(reloaded.size(), 0);

        // A count that finishes after a newer one was shown is dropped.
        BudgetBadgeCounter& counter = model.budgetBadgeCounter();
        const quint64 shown = counter.lastStarted(); // taken above
        // The number already shown is refused like the older one before it; a count has to carry a
        // higher number to be taken. The 9 would appear in the badge if either had got through.
        QVERIFY(!counter.accept(shown, {{over->objectID(), 9}}));
        QVERIFY(!counter.accept(shown - 1, {{over->objectID(), 9}}));
        QCOMPARE(overRow.data(SidebarModel::BadgeRole).toLongLong(), 2);
        QVERIFY(counter.accept(shown + 1, {{over->objectID(), 1}}));
        QCOMPARE(overRow.data(SidebarModel::BadgeRole).toLongLong(), 1);
    }

    // The budgets are counted beside the balances summed ahead of the window; counted by the time the
    // balances are taken, the badges are in the first rows, and a save in between has them counted again.
    void budgetBadgesCountedAheadComeWithTheBalances_data() {
        QTest::addColumn<bool>("saveBetween");
        QTest::addColumn<qint64>("withinBadge");
        QTest::newRow("nothing in between") << false << qint64(0);
        QTest::newRow("a save in between") << true << qint64(1);
    }
    void budgetBadgesCountedAheadComeWithTheBalances() {
        QFETCH(bool, saveBetween);
        QFETCH(qint64, withinBadge);
        SidebarFixture fixture;
        const TwoBudgets budgets(fixture);
        Budget* over = budgets.over;
        Budget* within = budgets.within;
        ObjectContext& context = fixture.context();
        // Called before a model exists: the work is started for the context, and the model made
        // below collects it with takeSumsAhead().
        SidebarModel::sumAhead(context);
        QTest::qWait(500); // summed and counted before what comes between
        if (saveBetween) {
            // Food rises from 150 to 2150 spent, past the limit of 1000 in Within, whose badge
            // becomes 1 because rent stays at 600. Over had both limits broken already and stays
            // at 2.
            fixture.pay(budgets.checking, "-2000", SidebarFixture::day(2024, 3, 7), budgets.food);
            fixture.save();
        }
        // Made here and not through fixture.model(), so that the test decides what happens before
        // the first sums are taken. As a local declared after the fixture it is destroyed before
        // the context it uses, and the tester before the model.
        SidebarModel model(context);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.recomputeBudgetBadgeCounts(); // as the sidebar's controller asks when it is made
        model.takeSumsAhead();
        const QModelIndex overRow = model.indexOf(Kind::Budget, over->objectID());
        const QModelIndex withinRow = model.indexOf(Kind::Budget, within->objectID());
        // Looked at before any waiting, since the point is that the badge is already there. After
        // a save a new count is due, and whether it has ended by now is not certain, so that case
        // is checked only after the wait.
        if (!saveBetween)
            QCOMPARE(overRow.data(SidebarModel::BadgeRole).toLongLong(), 2); // with the first rows
        waitForBudgetCounts(model);
        QCOMPARE(overRow.data(SidebarModel::BadgeRole).toLongLong(), 2);
        QCOMPARE(withinRow.data(SidebarModel::BadgeRole).toLongLong(), withinBadge);
        QCOMPARE(*model.overallBalance(), Account::overallBalanceInContext(context));
    }

    // A long period is counted in spans of days read apart: every day of it is counted once, whichever
    // day a span ends on. Each category spends 1 a day over the leap year 2024: food's limit is met
    // exactly (over only if a day counts twice), rent's is a day short of it (within only if a day is
    // lost).
    void budgetCountedInSpansCountsEveryDayOnce() {
        SidebarFixture fixture;
        Account* checking = fixture.account(QStringLiteral("Checking"));
        CategoryDL* food = fixture.category(QStringLiteral("Food"));
        CategoryDL* rent = fixture.category(QStringLiteral("Rent"));
        Budget* year = fixture.budget(QStringLiteral("Year"), SidebarFixture::day(2024, 1, 1), 12);
        Budget* march = fixture.budget(QStringLiteral("March"));
        for (Budget* budget : {year, march}) {
            // March works like the year on a smaller scale: 31 spent meets the food limit of 31
            // and passes the rent limit of 30. Each budget must therefore count exactly 1; a day
            // counted twice would make it 2, a lost day 0.
            fixture.limit(budget, food, budget == year ? "-366" : "-31");
            fixture.limit(budget, rent, budget == year ? "-365" : "-30");
        }
        // The end date is part of the period, so the loop runs up to and including it: 366 days
        // with two payments each. The March budget is filled by the same payments.
        for (Date day = year->startDate(); !day.isLaterThan_DL(year->endDate()); day = day.daysLater_DL(1)) {
            fixture.pay(checking, "-1", day, food);
            fixture.pay(checking, "-1", day, rent);
        }
        fixture.save();

        // Counts from the store and not from the context, so the records have to be saved first.
        // The default of -1 below would reveal a budget that was left out.
        const QHash<ObjectID, qint64> counted = BudgetBadgeCounter::countAll(fixture.context().store());
        QCOMPARE(counted.value(year->objectID(), -1), 1);
        QCOMPARE(counted.value(march->objectID(), -1), 1);
        QCOMPARE(qint64(year->countOverBudget()), 1); // the whole period read at once agrees
    }

    void budgetsGroupComesAndGoesWithTheBudgets() {
        SidebarFixture fixture;
        fill(fixture, Store::OneAccount);
        SidebarModel& model = fixture.model();
        QVERIFY(!model.indexOf(Kind::BudgetsGroup).isValid());
        Budget* only = fixture.budget(QStringLiteral("March"));
        fixture.save();
        model.reload();
        // Row 2 is the place after Accounts (0) and Charts (1). The index is looked up anew after
        // each reload, because the group comes and goes.
        QCOMPARE(model.indexOf(Kind::BudgetsGroup).row(), 2);
        QCOMPARE(model.rowCount(model.indexOf(Kind::BudgetsGroup)), 1);
        // With its last budget gone the group has to disappear and not stay behind empty, which
        // leaves two groups.
        fixture.context().deleteObject(only);
        fixture.save();
        model.reload();
        QVERIFY(!model.indexOf(Kind::BudgetsGroup).isValid());
        QCOMPARE(model.rowCount(), 2);
    }

    void reloadChangesOnlyWhatChangedAndKeepsTheSelectedRow() {
        SidebarFixture fixture;
        Account* first = fixture.account(QStringLiteral("First"));
        first->setIndex(0);
        Account* second = fixture.account(QStringLiteral("Second"));
        second->setIndex(1);
        fixture.save();
        SidebarModel& model = fixture.model();
        // A selection model follows the row signals of its model and loses its selection on a
        // reset. That the selection survives below therefore also shows that rows are inserted and
        // moved one by one.
        QItemSelectionModel selection(&model);
        selection.select(model.indexOf(Kind::Account, second->objectID()),
                         QItemSelectionModel::ClearAndSelect);

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        fixture.pay(second, "-5");
        fixture.save();
        model.reload();
        QCOMPARE(changed.size(), 2); // the account's balance and the total
        QCOMPARE(reset.size(), 0);

        // A new account in front and a move behind leave the selection on its account.
        Account* newcomer = fixture.account(QStringLiteral("Newcomer"));
        // Puts the new account at index 0, so the selected one slides from the second place to the
        // third without being touched itself.
        newcomer->moveToIndex(0);
        fixture.save();
        model.reload();
        QCOMPARE(accountNames(model), (QList<QString>{"Newcomer", "First", "Second"}));
        QCOMPARE(selection.selectedRows().size(), 1);
        QCOMPARE(model.nodeAt(selection.selectedRows().first())->objectID, second->objectID());
        // The selected row itself moves from last to first. Had the model removed it and inserted
        // it again, the selection would be lost, so this has to be reported as a move.
        second->moveToIndex(0);
        fixture.save();
        model.reload();
        QCOMPARE(accountNames(model), (QList<QString>{"Second", "Newcomer", "First"}));
        QCOMPARE(model.nodeAt(selection.selectedRows().first())->objectID, second->objectID());

        // A renamed account changes its row only.
        changed.clear();
        // The name holds characters that rich text would read as markup; the model has to hand it
        // out unchanged, neither escaped nor stripped.
        second->setName(QStringLiteral("Renamed & <b>shown as typed</b>"));
        fixture.save();
        model.reload();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(selection.selectedRows().first().data().toString(),
                 QStringLiteral("Renamed & <b>shown as typed</b>"));

        // The selected account deleted: its row and the selection are gone.
        second->destroy();
        fixture.save();
        model.reload();
        QVERIFY(selection.selectedRows().isEmpty());
        QCOMPARE(reset.size(), 0);
    }

    void inactiveAccountsToggle() {
        SidebarFixture fixture;
        fill(fixture, Store::OpenAndClosedShown);
        SidebarModel& model = fixture.model();
        const QModelIndex header = model.indexOf(Kind::AccountsGroup);
        // The title names what a click would do, not the present state: while inactive accounts
        // are hidden it offers to show them. The header index is kept through the switches, as
        // only rows beneath it come and go.
        QCOMPARE(header.data(SidebarModel::ToggleTitleRole).toString(), QStringLiteral("Show Inactive"));
        QCOMPARE(accountNames(model), QList<QString>{"Open"});
        model.setShowsInactiveAccounts(true);
        QCOMPARE(header.data(SidebarModel::ToggleTitleRole).toString(), QStringLiteral("Hide Inactive"));
        QCOMPARE(accountNames(model), (QList<QString>{"Open", "Closed"}));
        model.setShowsInactiveAccounts(false);
        QCOMPARE(accountNames(model), QList<QString>{"Open"});
    }

    // ---- Drag and drop through the model's drop interface

    void reorderAccounts_data() {
        QTest::addColumn<int>("dragged"); // position in sidebar order
        // Counted among all children of the Accounts group: All Accounts 0, spacer 1, A 2, B 3, C
        // 4, spacer 5. A drop lands in front of the child with that number, so 4 means between B
        // and C, and 5 means after C.
        QTest::addColumn<int>("childIndex");
        QTest::addColumn<QStringList>("order");
        const QStringList unchanged{"A", "B", "C"};
        QTest::newRow("first between second and third") << 0 << 4 << QStringList{"B", "A", "C"};
        QTest::newRow("third above the first") << 2 << 2 << QStringList{"C", "A", "B"};
        QTest::newRow("first below the last") << 0 << 5 << QStringList{"B", "C", "A"};
        // B is child 3, so dropping at 3 or at 4 puts it back where it was. Such a drop is still
        // accepted and saved once, as the checks below hold for these rows too.
        QTest::newRow("back in front of itself") << 1 << 3 << unchanged;
        QTest::newRow("back behind itself") << 1 << 4 << unchanged;
    }
    void reorderAccounts() {
        QFETCH(int, dragged);
        QFETCH(int, childIndex);
        QFETCH(QStringList, order);
        SidebarFixture fixture;
        for (const char* name : {"A", "B", "C"})
            fixture.account(QString::fromLatin1(name));
        fixture.save();
        SidebarModel& model = fixture.model();
        int saves = 0;
        // The model leaves saving to this handler. Counting the calls shows that one drop leads to
        // one save.
        model.setSaveHandler([&] {
            ++saves;
            fixture.save();
        });
        const QModelIndex accounts = model.indexOf(Kind::AccountsGroup);
        // The 2 skips All Accounts and the first spacer, turning a position among the accounts
        // into a child row.
        const QModelIndex row = model.index(2 + dragged, 0, accounts);
        // The caller owns what mimeData() returns, hence the unique_ptr.
        std::unique_ptr<QMimeData> data(model.mimeData({row}));
        QVERIFY(data);
        QVERIFY(model.canDropMimeData(data.get(), Qt::MoveAction, childIndex, 0, accounts));
        QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, childIndex, 0, accounts));
        QCOMPARE(saves, 1);
        QCOMPARE(sidebarOrder(fixture.context()), order);
        QCOMPARE(QStringList(accountNames(model)), order);
        // The test gives the accounts no index of its own, so this checks that the new order rests
        // on valid indexes and not just on the rows shown.
        QVERIFY(Account::allHaveValidIndexInContext(fixture.context()));
        // Holds only if the save came after the last change that the drop made.
        QVERIFY(!fixture.context().hasChanges());
    }

    void accountDropsOnlyBetweenTheAccountsShownAndOnlyFromThisModel() {
        SidebarFixture fixture;
        fixture.account(QStringLiteral("A"));
        fixture.account(QStringLiteral("B"));
        fixture.account(QStringLiteral("Closed"), "USD", "0", "checking", true);
        fixture.save();
        SidebarModel& model = fixture.model();
        const QModelIndex accounts = model.indexOf(Kind::AccountsGroup);
        const QModelIndex a =
            model.indexOf(Kind::Account, Account::accountAtIndex(0, fixture.context())->objectID());
        // Only account rows start a drag, one at a time.
        QVERIFY(!model.mimeData({model.indexOf(Kind::AllAccounts)}));
        QVERIFY(!model.mimeData({model.indexOf(Kind::Scheduled)}));
        QVERIFY(!model.mimeData({model.indexOf(Kind::Trends)}));
        QVERIFY(!model.mimeData({accounts}));
        QVERIFY(!model.mimeData({a, model.index(3, 0, accounts)}));

        std::unique_ptr<QMimeData> data(model.mimeData({a}));
        const int children = model.rowCount(accounts); // All Accounts, spacer, A, B, spacer, Scheduled
        QCOMPARE(children, 6);
        // With A at child 2 and B at 3, the places 2, 3 and 4 lie before, between and after the
        // accounts. Lower ones would land above the first spacer and higher ones beyond the
        // second.
        for (int index = 0; index <= children; ++index)
            QCOMPARE(model.canDropMimeData(data.get(), Qt::MoveAction, index, 0, accounts),
                     index >= 2 && index <= 4);
        // Row -1 with a valid parent is Qt's way of saying that the drop is on the item itself and
        // not between its children.
        QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, a));
        QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, 0, 0, model.indexOf(Kind::ChartsGroup)));
        // While an account is dragged, account rows take nothing on themselves.
        QVERIFY(!(model.flags(a) & Qt::ItemIsDropEnabled));

        // The same kind of data made elsewhere (another application, a pasted text) is refused.
        QMimeData foreign;
        // Carries the right type, and place 3 was accepted for the model's own data above, so the
        // origin alone decides here.
        foreign.setData(SidebarModel::kAccountDragType, QByteArray());
        QVERIFY(!model.canDropMimeData(&foreign, Qt::MoveAction, 3, 0, accounts));
        QVERIFY(!model.dropMimeData(&foreign, Qt::MoveAction, 3, 0, accounts));
        // Once the drag has ended, the same data at the same place is refused, and account rows
        // accept drops on themselves again, as dropped transactions need. A drag has to be closed
        // this way, or the rows would go on refusing them.
        model.endAccountDrag();
        QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, 3, 0, accounts));
        QVERIFY(model.flags(a) & Qt::ItemIsDropEnabled);
    }

    void transactionDrops() {
        SidebarFixture fixture;
        Account* from = fixture.account(QStringLiteral("From"));
        Account* to = fixture.account(QStringLiteral("To"));
        const ObjectID one = fixture.pay(from, "-1")->objectID();
        const ObjectID two = fixture.pay(from, "-2")->objectID();
        fixture.save();
        SidebarModel& model = fixture.model();
        QList<ObjectID> dragged;
        // The provider captures the list by reference, so assigning to dragged below changes what
        // the model is told without setting it again.
        model.setDraggedTransactionsProvider([&] { return dragged; });
        QSignalSpy moves(&model, &SidebarModel::moveTransactionsRequested);
        QSignalSpy schedules(&model, &SidebarModel::scheduleTransactionRequested);
        QMimeData data;
        // The payload is empty: the type only marks the kind of drag, and the transactions
        // themselves come from the provider.
        data.setData(SidebarModel::kTransactionDragType, QByteArray());
        const QModelIndex toRow = model.indexOf(Kind::Account, to->objectID());
        const QModelIndex scheduled = model.indexOf(Kind::Scheduled);
        const QModelIndex accounts = model.indexOf(Kind::AccountsGroup);

        // No transactions held as dragged: the data alone is not enough.
        QVERIFY(!model.canDropMimeData(&data, Qt::MoveAction, -1, 0, toRow));

        dragged = {one, two};
        QVERIFY(model.canDropMimeData(&data, Qt::MoveAction, -1, 0, toRow));
        QVERIFY(!model.canDropMimeData(&data, Qt::MoveAction, 3, 0, accounts));   // between rows
        QVERIFY(!model.canDropMimeData(&data, Qt::CopyAction, -1, 0, scheduled)); // two on Scheduled
        QVERIFY(!model.canDropMimeData(&data, Qt::MoveAction, -1, 0, model.indexOf(Kind::AllAccounts)));
        QVERIFY(!model.canDropMimeData(&data, Qt::MoveAction, -1, 0, model.indexOf(Kind::Trends)));
        // The model answers the drop by asking through a signal, with the IDs in the order dragged
        // and the account they were dropped on.
        QVERIFY(model.dropMimeData(&data, Qt::MoveAction, -1, 0, toRow));
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.first().at(0).value<QList<ObjectID>>(), (QList<ObjectID>{one, two}));
        QCOMPARE(moves.first().at(1).value<ObjectID>(), to->objectID());

        dragged = {two};
        // One transaction is accepted on Scheduled where two were refused above, and it comes as a
        // copy, whereas the drop on an account was a move.
        QVERIFY(model.canDropMimeData(&data, Qt::CopyAction, -1, 0, scheduled));
        QVERIFY(model.dropMimeData(&data, Qt::CopyAction, -1, 0, scheduled));
        QCOMPARE(schedules.size(), 1);
        QCOMPARE(schedules.first().at(0).value<ObjectID>(), two);
        // Still 1 from the earlier drop: scheduling must not ask for a move as well.
        QCOMPARE(moves.size(), 1);
    }

    void launcherSignalSkipsRepeatsAndClearsAtZero() {
        LauncherBadge::resetForTesting();
        sentBadges.clear();
        LauncherBadge::setSenderForTesting(recordBadge);
        // 2 is sent, the second 2 skipped and 5 sent. -1 is treated as nothing to show and sent as
        // a hidden 0, so the 0 after it is a repeat and is skipped. The final 1 shows the badge
        // again.
        for (qint64 count : {2, 2, 5, -1, 0, 1})
            LauncherBadge::setCount(count);
        QCOMPARE(sentBadges, (QList<QPair<qint64, bool>>{{2, true}, {5, true}, {0, false}, {1, true}}));
        LauncherBadge::resetForTesting();
        QCOMPARE(LauncherBadge::applicationURI().left(14), QStringLiteral("application://"));
        QVERIFY(LauncherBadge::applicationURI().endsWith(QLatin1String(".desktop")));
    }
};

// Supplies main(). The generated moc code is included after it because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(tst_SidebarModel)
#include "tst_SidebarModel.moc"
