// The sidebar in the real main window: which screen each row shows, the menu commands' enabled states and
// titles, the confirmations through the alert seam, the drops that move or schedule transactions, the
// review row and screenshots of a populated sidebar.

#include "../ShellFixture.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "planning/budget/BudgetScreen.h"
#include "platform/data/ObjectContext.h"
#include "shell/CommandRouter.h"
#include "shell/MainToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MenuCommands.h"
#include "shell/MenuValidator.h"
#include "shell/WebAddresses.h"
#include "shell/WindowCommands.h"
#include "shell/preferences/PreferencesWindow.h"
#include "shell/sidebar/BudgetBadgeCounter.h"
#include "shell/sidebar/LauncherBadge.h"
#include "shell/sidebar/SidebarDelegate.h"
#include "shell/sidebar/SidebarModel.h"
#include "shell/sidebar/SourceList.h"
#include "shell/sidebar/SourceListController.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QMimeData>
#include <QSplitter>
#include <QtTest>

using namespace shelltest;
using Kind = SidebarNode::Kind;

namespace {
// An account screen of the test's own, which takes New Transaction as the real one does and records it.
class TestAccountScreen : public AccountScreen, public CommandResponder {
public:
    TestAccountScreen() : view_(new QLabel(QStringLiteral("Transactions"))) {}
    QWidget* transactionsView() override { return view_; }
    // A null `shown` means All Accounts, so isAccountSpecific() is answered from this one pointer,
    // and a test that finds null after an account was shown knows that the screen was switched
    // back.
    void showAllAccounts() override { shown = nullptr; }
    void showAccount(Account* account) override { shown = account; }
    void search(const QString&) override {}
    void cancelSearch() override {}
    bool isShowingSearchView() const override { return false; }
    bool isAccountSpecific() const override { return shown != nullptr; }
    bool editPanelIsOpen() const override { return false; }
    QList<Transaction*> selectedTransactions() const override { return {}; }
    // Answers newTransaction alone and leaves `state` untouched for any other command. It sets no
    // title either, so the titles that enabledStates compares come from the application.
    bool validateCommand(const QString& command, CommandState& state) override {
        if (command != QLatin1String("newTransaction"))
            return false;
        state.enabled = true;
        return true;
    }
    void performCommand(const QString& command) override { performed.append(command); }
    Account* shown = nullptr;
    QStringList performed;

private:
    QLabel* view_;
};

// Window registers a recorder under each of these names and removes it again when it goes. A
// command in this list is disabled without its performer, as
// commandsWithoutTheirScreenStayDisabled shows with transfer, so the expected lists in
// enabledStates_data hold only while these names stay here. The deletions are left out because the
// tests run the real ones.
const QStringList servedCommands{
    "transfer",        "addAccount",           "addBudget",      "editAccount",
    "editBudget",      "importFromBank",       "export",         "exportCSV",
    "printActiveView", "toggleRunningBalance", "printBreakdown", "exportBreakdownCSV"};

// A launched application with an account screen of the test's own, every sheet command served by a
// recorder, and a small store: Checking (with a scheduled payment due), Wallet (cash), Euro (EUR, closed
// unless asked otherwise), a budget "March".
class Window {
public:
    // Clock, screen factory, performers and badge sender are all set before the launch, so that
    // the application starts with them in place. The records come after it, because they need the
    // launched application's context, and the one save at the end puts them in the store together.
    Window() {
        Clock::setFixedNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        AppController::setAccountScreenFactory(
            [](AppController&) { return std::make_unique<TestAccountScreen>(); });
        // The lambda holds `this`, so a performer must not outlive the Window; the destructor
        // unregisters every name in the list.
        for (const QString& command : servedCommands)
            MenuCommands::registerPerformer(command, {[this, command] { performed.append(command); }, {}});
        LauncherBadge::resetForTesting();
        // A sender that does nothing replaces the real one, so a test run puts no number on the
        // desktop's launcher. The count itself can still be read through LauncherBadge::count().
        LauncherBadge::setSenderForTesting([](qint64, bool) {});
        profile.launchAndGetStarted();
        ObjectContext& context = *app().managedObjectContext();
        checking = account("Checking", "checking", "USD", "1200.50");
        wallet = account("Wallet", "cash", "USD", "40");
        // Euro starts open and has a row of its own; a test that wants it closed sets that itself.
        euro = account("Euro", "savings", "EUR", "10");
        auto* rent = ScheduledItem::insertInContext(context);
        rent->setTitle(QStringLiteral("Rent"));
        rent->setAmount(test::dec("-800"));
        // Due on 1 March while the clock stands at 15 March 2024, so exactly one payment is due:
        // the badge of 1 that the first test expects.
        rent->setNextDueDate(Date::dateWithYear_DL(2024, 3, 1));
        rent->setAccount(checking);
        march = Budget::insertInContext(context);
        march->setName(QStringLiteral("March"));
        march->setStartDate(Date::dateWithYear_DL(2024, 3, 1));
        march->setMonths(1);
        app().save();
    }
    // The profile ends while the performers still exist, and only then is the state shared by the
    // whole process cleared. Performers, the Preferences window and the badge would otherwise
    // carry over into the next test.
    ~Window() {
        profile.end();
        for (const QString& command : servedCommands)
            MenuCommands::unregisterPerformer(command);
        PreferencesWindow::resetShared();
        LauncherBadge::resetForTesting();
    }

    AppController& app() { return profile.app(); }
    // Looked up on every call instead of being kept, so that no helper holds on to a window that
    // has been closed by ending the profile.
    SourceList* list() { return profile.window()->sourceList(); }
    SidebarModel* model() { return list()->sidebarModel(); }
    CommandRouter& router() { return *CommandRouter::of(profile.window()); }
    // The cast is unchecked and holds only because the constructor's factory makes every account
    // screen a TestAccountScreen.
    TestAccountScreen& screen() { return static_cast<TestAccountScreen&>(*app().accountViewController()); }

    // Inserts without saving. The caller saves, so several records can go into one change.
    Account* account(const char* name, const char* type, const char* code, const char* start) {
        Account* record = Account::insertInContext(*app().managedObjectContext());
        record->setName(name);
        record->setType(type);
        record->setCurrencyCode(code);
        record->setStartBalance(test::dec(start));
        return record;
    }
    // Title and date are fixed because a test builds on them:
    // oneTransactionDroppedOnScheduledBecomesAMonthlyItem finds its item by "Groceries" and counts
    // months from 3 December 2023. As with account(), saving is left to the caller.
    Transaction* pay(Account* account, const char* amount) {
        Transaction* record = Transaction::insertInContext(*app().managedObjectContext());
        record->setTitle(QStringLiteral("Groceries"));
        record->setAmount(test::dec(amount));
        record->setDate(Date::dateWithYear_DL(2023, 12, 3));
        record->setAccount(account);
        return record;
    }
    // Kinds with a single row need no ID. The result is false when the sidebar refuses the row, as
    // it does for spacers and headers. Commands are validated afterwards in either case, so that
    // their actions match the selection a test reads next.
    bool select(Kind kind, const ObjectID& id = ObjectID()) {
        const bool selected = list()->selectItem(kind, id);
        router().validator().validateAll();
        return selected;
    }
    // Validates first, since an action otherwise keeps the state of the last validation and would
    // miss a default or performer changed since. The router must know the command, because its
    // action is used without a null check.
    bool enabled(const QString& command) {
        router().validator().validateAll();
        return router().action(command)->isEnabled();
    }

    Profile profile;
    // Commands in the order their recorders ran. A test compares the whole list, so a command
    // reaching the wrong recorder shows as well.
    QStringList performed;
    // These records belong to the application's context, not to the Window. Once a test deletes
    // one or ends the profile, its pointer must not be followed; take the ID beforehand, as
    // deletingAnAccountAsksWithItsScheduledItems does.
    Account* checking = nullptr;
    Account* wallet = nullptr;
    Account* euro = nullptr;
    Budget* march = nullptr;
};

// Names a row for the data tables. Those are filled before any Window exists, so they cannot hold
// object IDs; selectRow() finds the ID in the Window at hand.
enum class Row { Checking, Wallet, AllAccounts, Scheduled, March, Trends, Breakdown };

// A failing QVERIFY returns from this helper only. The failure is recorded, but the calling test
// goes on to its next line.
void selectRow(Window& window, Row row) {
    switch (row) {
    case Row::Checking:
        QVERIFY(window.select(Kind::Account, window.checking->objectID()));
        break;
    case Row::Wallet:
        QVERIFY(window.select(Kind::Account, window.wallet->objectID()));
        break;
    case Row::AllAccounts:
        QVERIFY(window.select(Kind::AllAccounts));
        break;
    case Row::Scheduled:
        QVERIFY(window.select(Kind::Scheduled));
        break;
    case Row::March:
        QVERIFY(window.select(Kind::Budget, window.march->objectID()));
        break;
    case Row::Trends:
        QVERIFY(window.select(Kind::Trends));
        break;
    case Row::Breakdown:
        QVERIFY(window.select(Kind::Breakdown));
        break;
    }
}

// The change is named in the data table and carried out in the test, where the Window and its
// records exist.
enum class SavedChange { AccountAdded, AccountRenamed, AccountDeleted, BudgetAdded, DeletionUndone };

// The titles of a group's rows, "-" for a spacer.
QString groupOf(const SidebarModel& model, Kind group) {
    // Ask only for a group that is shown. A missing one gives an invalid index, which in Qt's
    // models stands for the root, so the titles would be those of the top-level rows instead of an
    // empty string.
    const QModelIndex parent = model.indexOf(group);
    QStringList titles;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Spacers are told by their kind and not by an empty title, so a row that lost its title
        // is not mistaken for one.
        const Kind kind = model.nodeAt(index)->kind;
        const bool spacer = kind == Kind::SpacerTop || kind == Kind::SpacerBottom;
        titles.append(spacer ? QStringLiteral("-") : index.data().toString());
    }
    return titles.join(u',');
}
} // namespace

// The macro has to stand at global scope, outside the unnamed namespace that holds the enum, and
// ahead of the addColumn<SavedChange>() that uses it.
Q_DECLARE_METATYPE(SavedChange)

class tst_SidebarWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row, so each begins with the
    // style's own palette, whatever ran before.
    void init() { QApplication::setPalette(QApplication::style()->standardPalette()); }

    void theSidebarListsTheStoreWithBalancesAndBadges() {
        Window window;
        // Seven rows: All Accounts, a spacer, Checking, Wallet, Euro, a second spacer and
        // Scheduled.
        QTRY_COMPARE(window.model()->rowCount(window.model()->indexOf(Kind::AccountsGroup)), 7);
        const QModelIndex checking = window.model()->indexOf(Kind::Account, window.checking->objectID());
        QCOMPARE(checking.data(SidebarModel::BalanceTextRole).toString(),
                 window.checking->balanceStringWithCents(true));
        // Rent is the one payment due. The row and the launcher have to show the same count.
        QCOMPARE(window.model()->indexOf(Kind::Scheduled).data(SidebarModel::BadgeRole).toLongLong(), 1);
        QCOMPARE(LauncherBadge::count(), 1);
        // A saved change shows without a refresh being asked for.
        window.pay(window.checking, "-0.50");
        window.app().save();
        QTRY_COMPARE(checking.data(SidebarModel::BalanceTextRole).toString(),
                     window.checking->balanceStringWithCents(true));
        // 1200.50 less 0.50. The number is checked besides the text, which was compared only with
        // the account's own formatting. The index dates from before the save, so this also counts
        // on a payment leaving the rows where they are.
        QCOMPARE(window.model()->nodeAt(checking)->balance, test::dec("1200.00"));
    }

    void selectionDecidesTheScreen() {
        Window window;
        QTRY_VERIFY(window.model()->indexOf(Kind::Budget, window.march->objectID()).isValid());
        // All Accounts is selected after a launch, without any test asking for it.
        QCOMPARE(window.list()->selectedSourceListItem().kind, SidebarItem::Kind::AllAccounts);

        selectRow(window, Row::Checking);
        QCOMPARE(window.screen().shown, window.checking);
        QVERIFY(window.app().isShowingAccountViewForAccount());
        QVERIFY(window.profile.window()->toolbar()->item(MainToolbar::kTransactionTransfer));

        // A budget shows its own screen.
        selectRow(window, Row::March);
        QVERIFY(!window.app().isShowingAccountView());
        QVERIFY(window.app().budgetController() && window.app().budgetController()->isVisible());
        selectRow(window, Row::AllAccounts);
        QVERIFY(window.app().isShowningAllAccountsView());

        // Selecting the row already selected shows its screen again.
        selectRow(window, Row::Checking);
        // Clears what the first selection recorded. Without this the comparison below would pass
        // on the old value even if the second selection did nothing.
        window.screen().shown = nullptr;
        selectRow(window, Row::Checking);
        QCOMPARE(window.screen().shown, window.checking);

        // Spacers and headers are never selected.
        QVERIFY(!window.list()->selectItem(Kind::SpacerTop));
        QVERIFY(!window.list()->selectItem(Kind::AccountsGroup));
        // A refused selection leaves the previous one standing, so Checking is still selected.
        QCOMPARE(window.list()->selectedSourceListItem().objectID, window.checking->objectID());

        // The selected account closes and inactive accounts are hidden: All Accounts takes its place.
        window.checking->setIsClosed(true);
        window.app().save();
        QTRY_COMPARE(window.list()->selectedSourceListItem().kind, SidebarItem::Kind::AllAccounts);
        // The screen held Checking until now, so null shows that showAllAccounts() was called and
        // not merely that the highlighted row changed.
        QCOMPARE(window.screen().shown, nullptr);
        QVERIFY(window.app().isShowingAccountView());
    }

    // Whoever saves may select what it just saved (a sheet, an import, a menu command), so what a save
    // wrote is in the sidebar when the save returns: no pass of the event loop comes in between here.
    void aSaveIsInTheSidebarWhenItReturns_data() {
        QTest::addColumn<SavedChange>("change");
        QTest::addColumn<QString>("accounts"); // the Accounts group afterwards
        QTest::addColumn<QString>("budgets");
        // The group as the constructor leaves it. Adding a budget must not touch it, and undoing
        // Wallet's deletion must bring back exactly this, with Wallet in its old place.
        const QString before = QStringLiteral("All Accounts,-,Checking,Wallet,Euro,-,Scheduled");
        QTest::newRow("an account added")
            << SavedChange::AccountAdded
            << QStringLiteral("All Accounts,-,Checking,Wallet,Euro,Savings,-,Scheduled")
            << QStringLiteral("March");
        QTest::newRow("an account renamed")
            << SavedChange::AccountRenamed << QStringLiteral("All Accounts,-,Checking,Purse,Euro,-,Scheduled")
            << QStringLiteral("March");
        QTest::newRow("an account deleted")
            << SavedChange::AccountDeleted << QStringLiteral("All Accounts,-,Checking,Euro,-,Scheduled")
            << QStringLiteral("March");
        QTest::newRow("a budget added")
            << SavedChange::BudgetAdded << before << QStringLiteral("April,March");
        QTest::newRow("a deletion undone")
            << SavedChange::DeletionUndone << before << QStringLiteral("March");
    }
    void aSaveIsInTheSidebarWhenItReturns() {
        QFETCH(SavedChange, change);
        Window window;
        QCOMPARE(window.list()->selectedSourceListItem().kind, SidebarItem::Kind::AllAccounts);
        ObjectContext& context = *window.app().managedObjectContext();
        // Filled in only by the changes that add a row. For the others its kind stays None and the
        // test ends after comparing the two groups.
        SidebarItem made;
        switch (change) {
        case SavedChange::AccountAdded:
            // The ID is taken before the save and used after it to select the row, so a new record
            // has to keep its ID when it is saved.
            made = {SidebarItem::Kind::Account, window.account("Savings", "savings", "USD", "5")->objectID()};
            window.app().save();
            break;
        case SavedChange::AccountRenamed:
            window.wallet->setName(QStringLiteral("Purse"));
            window.app().save();
            break;
        case SavedChange::AccountDeleted:
            window.wallet->destroy();
            window.app().save();
            break;
        // The braces give `april` its own scope; C++ does not let the switch jump past an
        // initialised variable to a later case.
        case SavedChange::BudgetAdded: {
            Budget* april = Budget::insertInContext(context);
            april->setName(QStringLiteral("April"));
            april->setStartDate(Date::dateWithYear_DL(2024, 4, 1));
            april->setMonths(1);
            made = {SidebarItem::Kind::Budget, april->objectID()};
            window.app().save();
            break;
        }
        case SavedChange::DeletionUndone:
            // The deletion is saved before it is undone, so the undo has to restore a record that
            // is already gone from the store.
            window.wallet->destroy();
            window.app().save();
            window.app().undo();
            break;
        }
        // The undo case calls no save after undo(), so this also checks that the application
        // leaves nothing pending once it has undone a change.
        QVERIFY(!context.hasChanges());
        // Deliberately a plain comparison with the data row's column: a QTRY one would let the
        // event loop run and accept an update that came late.
        QTEST(groupOf(*window.model(), Kind::AccountsGroup), "accounts");
        QTEST(groupOf(*window.model(), Kind::BudgetsGroup), "budgets");
        if (made.kind == SidebarItem::Kind::None)
            return;
        // The new row is offered at once and shows its screen.
        QVERIFY(window.list()->selectItem(made));
        // Selecting by an item returns true only if the row exists; this adds that the selection
        // really is the new record and not a neighbour.
        QCOMPARE(window.list()->selectedSourceListItem().objectID, made.objectID);
        if (made.kind == SidebarItem::Kind::Account)
            QCOMPARE(window.screen().shown, Account::findByID(made.objectID, context));
        else
            QVERIFY(window.app().budgetController() && window.app().budgetController()->isVisible());
    }

    void enabledStates_data() {
        QTest::addColumn<Row>("row");
        // Write the commands in the order of `checked` in the test. The test collects the enabled
        // ones in that order and compares whole lists, so the right commands in another order
        // would fail.
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QString>("newTransactionTitle");
        QTest::newRow("an account") << Row::Checking
                                    << QStringList{"newTransaction", "transfer",       "editAccount",
                                                   "deleteAccount",  "importFromBank", "printActiveView",
                                                   "export",         "exportCSV",      "toggleRunningBalance"}
                                    << "New Transaction";
        QTest::newRow("a cash account imports no bank file")
            << Row::Wallet
            << QStringList{"newTransaction",  "transfer", "editAccount", "deleteAccount",
                           "printActiveView", "export",   "exportCSV",   "toggleRunningBalance"}
            << "New Transaction";
        QTest::newRow("All Accounts")
            << Row::AllAccounts << QStringList{"newTransaction", "printActiveView"} << "New Transaction";
        // The only row that changes the title: here the same newTransaction command makes a
        // scheduled item.
        QTest::newRow("Scheduled") << Row::Scheduled << QStringList{"newTransaction"}
                                   << "New Scheduled Transaction";
        QTest::newRow("a budget") << Row::March << QStringList{"editBudget", "deleteBudget"}
                                  << "New Transaction";
        // Nothing is enabled, yet the title is still compared, so the one set for Scheduled must
        // not linger on other rows.
        QTest::newRow("Trends") << Row::Trends << QStringList{} << "New Transaction";
        QTest::newRow("Breakdown") << Row::Breakdown << QStringList{"printActiveView", "exportCSV"}
                                   << "New Transaction";
    }
    void enabledStates() {
        QFETCH(Row, row);
        QFETCH(QStringList, enabled);
        QFETCH(QString, newTransactionTitle);
        Window window;
        QTRY_VERIFY(window.model()->indexOf(Kind::Budget, window.march->objectID()).isValid());
        selectRow(window, row);
        // Holds more than any row expects. `delete` and `newScheduledFromTransaction` appear in
        // none of the lists, and the test's account screen reports no selected transactions, so
        // finding either one enabled fails the row.
        const QStringList checked{"newTransaction",
                                  "transfer",
                                  "editAccount",
                                  "deleteAccount",
                                  "editBudget",
                                  "deleteBudget",
                                  "importFromBank",
                                  "printActiveView",
                                  "export",
                                  "exportCSV",
                                  "toggleRunningBalance",
                                  "delete",
                                  "newScheduledFromTransaction"};
        QStringList found;
        for (const QString& command : checked)
            if (window.enabled(command))
                found.append(command);
        QCOMPARE(found, enabled);
        // Checked for every row, as showing or hiding inactive accounts does not depend on what is
        // selected.
        QVERIFY(window.enabled("toggleInactiveAccounts"));
        QCOMPARE(window.router().action("newTransaction")->text(), newTransactionTitle);
        QCOMPARE(window.router().action("toggleRunningBalance")->text(),
                 QStringLiteral("Show Running Balance"));
        // The toolbar's items follow the same answers.
        if (QAction* transfer = window.profile.window()->toolbar()->item(MainToolbar::kTransactionTransfer))
            QCOMPARE(transfer->isEnabled(), enabled.contains("transfer"));
    }

    void commandsWithoutTheirScreenStayDisabled() {
        Window window;
        // The Window's destructor unregisters transfer a second time, so removing a name that is
        // no longer registered has to be harmless.
        MenuCommands::unregisterPerformer("transfer");
        // On Checking transfer is enabled as long as it has a performer, which leaves the missing
        // performer as the only reason for the answer below.
        selectRow(window, Row::Checking);
        QVERIFY(!window.enabled("transfer"));
        QVERIFY(window.router().action("transfer"));     // still in its menu
        QVERIFY(!window.enabled("showPreferencePanel")); // no pane yet
        QVERIFY(!window.enabled("showSupport"));         // no address set
        // Only the default is written. enabled() validates again, so the command has to notice the
        // address without a restart or a new selection.
        UserDefaults::standard().setObject(QStringLiteral("https://example.test"), WebAddresses::kServerKey);
        QVERIFY(window.enabled("showSupport"));
        window.router().action("showSupport")->trigger();
        // The profile records what would be opened, so no browser starts. The address is the
        // server's with the support path added.
        QCOMPARE(window.profile.opened.last(), QUrl(QStringLiteral("https://example.test/support")));
        // The performer is what the command reaches.
        window.router().action("editAccount")->trigger();
        // One entry and no more: opening the support page before it went through none of the
        // recorders.
        QCOMPARE(window.performed, QStringList{"editAccount"});
    }

    void whileTheFirstRunWindowIsUpOnlyHelpAndPreferencesAnswer() {
        Window window;
        // Without an address showSupport would be disabled for that reason alone, and the expected
        // list would be empty.
        UserDefaults::standard().setObject(QStringLiteral("https://example.test"), WebAddresses::kServerKey);
        // An account row enables many commands, transfer and export among them, so the short list
        // found below is due to the first-run window.
        selectRow(window, Row::Checking);
        MenuCommands::setFirstRunWindowQueryForTesting([] { return true; });
        QStringList enabled;
        // Goes through the whole menu instead of a chosen list, so a command added later is
        // covered too. The window's own commands are left out here and checked apart.
        for (const auto& [action, command] : window.router().menuItems())
            if (window.enabled(command) && !WindowCommands::commands().contains(command))
                enabled.append(command);
        // The window's own commands stay, as they do for any window in front.
        const bool quitAndAbout = window.enabled("quit") && window.enabled("about");
        // Put back before the first check. A failing check returns from the test at once and would
        // leave the query answering true for the tests after it.
        MenuCommands::setFirstRunWindowQueryForTesting({});
        QCOMPARE(enabled, QStringList{"showSupport"}); // Preferences too, once a pane exists
        QVERIFY(quitAndAbout);
    }

    void standardShortcuts() {
        Window window;
        // Gives all the keys of a command, and the checks ask only whether the standard one is
        // among them, so further shortcuts may be added.
        auto keysOf = [&](const QString& command) { return window.router().action(command)->shortcuts(); };
        QVERIFY(keysOf("newTransaction").contains(QKeySequence(Qt::CTRL | Qt::Key_N)));
        QVERIFY(keysOf("delete").contains(QKeySequence(Qt::Key_Delete)));
        QVERIFY(keysOf("printActiveView").contains(QKeySequence(Qt::CTRL | Qt::Key_P)));
        QVERIFY(keysOf("showPreferencePanel").contains(QKeySequence(Qt::CTRL | Qt::Key_Comma)));
        // find and redo are looked up in the window's own menus and not in the router like the
        // four above.
        QVERIFY(window.profile.window()->menuAction("find")->shortcuts().contains(
            QKeySequence(Qt::CTRL | Qt::Key_F)));
        QVERIFY(window.profile.window()->menuAction("redo")->shortcuts().contains(
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    }

    void deletingAnAccountAsksWithItsScheduledItems() {
        Window window;
        // A second item beside the Window's Rent. Phone is due on 2 April and Rent was due on 1
        // March, so the question has to name items whether or not they are due yet.
        auto* phone = ScheduledItem::insertInContext(*window.app().managedObjectContext());
        phone->setTitle(QStringLiteral("Phone"));
        phone->setAmount(test::dec("-30"));
        phone->setNextDueDate(Date::dateWithYear_DL(2024, 4, 2));
        phone->setAccount(window.checking);
        window.app().save();
        QTRY_VERIFY(window.model()->indexOf(Kind::Account, window.checking->objectID()).isValid());
        selectRow(window, Row::Checking);
        // Kept for the checks after the deletion, when the account's pointer can no longer be
        // asked.
        const ObjectID id = window.checking->objectID();

        // An answer is the index of a button. Looking Cancel up gives 1 here, since the buttons
        // are Delete and Cancel, and stays right if their order changes.
        window.profile.answer = [](const AlertRequest& request) {
            return request.buttons.indexOf(Alerts::kCancel);
        };
        window.router().action("deleteAccount")->trigger();
        QCOMPARE(window.profile.alerts.size(), 1);
        const AlertRequest asked = window.profile.alerts.last();
        QCOMPARE(asked.messageText,
                 QStringLiteral("Are you sure you want to delete the account \"Checking\"?"));
        QVERIFY(asked.informativeText.startsWith(QStringLiteral(
            "All transactions within the account will be deleted as well.\n\nDeleting this account")));
        QVERIFY(asked.informativeText.contains(QStringLiteral("Rent")));
        QVERIFY(asked.informativeText.contains(QStringLiteral("Phone")));
        QCOMPARE(asked.buttons, (QStringList{"Delete", "Cancel"}));
        // Cancelling must leave the record in place.
        QVERIFY(Account::findByID(id, *window.app().managedObjectContext()));

        // With no answer function the fixture confirms the question, as the deletion that follows
        // shows.
        window.profile.answer = {};
        window.router().action("deleteAccount")->trigger();
        QVERIFY(!Account::findByID(id, *window.app().managedObjectContext()));
        // Rent and Phone both went with their account.
        QCOMPARE(ScheduledItem::countInContext(*window.app().managedObjectContext()), 0);
        QCOMPARE(window.list()->selectedSourceListItem().kind, SidebarItem::Kind::AllAccounts);
        QVERIFY(window.app().isShowningAllAccountsView());
        // The deletion is saved as part of the command; the test itself saves nothing.
        QVERIFY(!window.app().managedObjectContext()->hasChanges());
    }

    void deletingTheLastBudgetRemovesItsGroup() {
        Window window;
        QTRY_VERIFY(window.model()->indexOf(Kind::BudgetsGroup).isValid());
        selectRow(window, Row::March);
        // No answer is set, so the question is confirmed and the budget is gone by the time
        // trigger() returns.
        window.router().action("deleteBudget")->trigger();
        const AlertRequest asked = window.profile.alerts.last();
        QCOMPARE(asked.messageText, QStringLiteral("Are you sure you want to delete this budget?"));
        QCOMPARE(asked.informativeText, QStringLiteral("You can bring it back with Undo in the Edit menu."));
        QCOMPARE(asked.buttons, (QStringList{"Delete", "Cancel"}));
        QCOMPARE(Budget::countInContext(*window.app().managedObjectContext()), 0);
        QVERIFY(!window.model()->indexOf(Kind::BudgetsGroup).isValid());
        QCOMPARE(window.list()->selectedSourceListItem().kind, SidebarItem::Kind::AllAccounts);
        // What the alert says holds: the Edit menu's Undo brings the budget back.
        QAction* undo = window.profile.window()->menuAction(QStringLiteral("undo"));
        // Undo's enabled state is brought up to date by validation, so it is asked for before the
        // action is read.
        window.router().validator().validateAll();
        QVERIFY(undo->isEnabled());
        undo->trigger();
        QCOMPARE(Budget::countInContext(*window.app().managedObjectContext()), 1);
        QTRY_VERIFY(window.model()->indexOf(Kind::BudgetsGroup).isValid());
    }

    // Long names and balances show whole: the sidebar takes the width of its widest row, up to a bound;
    // a width the person drags to is kept over the rows' width and across launches.
    void theSidebarFitsItsRowsAndKeepsAChosenWidth() {
        Window window;
        MainWindow* main = window.profile.window();
        // A window of this width leaves room for the sidebar to grow, so that its rows and not the
        // window decide the widths compared below.
        main->resize(1400, 800);
        const int before = main->sidebarWidth();
        Account* mainChecking = window.account("Main Checking Account", "checking", "USD", "1234567.89");
        window.app().save();
        QTRY_VERIFY(main->sidebarWidth() > before);
        // The row as painted: its title's rectangle holds the whole title beside the balance.
        const auto shownWhole = [&] {
            // Everything is looked up anew on each call, because QTRY_VERIFY calls this repeatedly
            // while rows and widths may still be changing.
            auto* delegate = qobject_cast<SidebarDelegate*>(window.list()->itemDelegate());
            const QModelIndex row = window.model()->indexOf(Kind::Account, mainChecking->objectID());
            // Built by hand as the view would for painting: font from the viewport, rectangle from
            // the row. The delegate then gives the same layout that is painted.
            QStyleOptionViewItem option;
            option.initFrom(window.list()->viewport());
            option.rect = window.list()->visualRect(row);
            const SidebarCellLayout layout = delegate->layoutFor(option, row);
            // A blank balance would leave the title more room and let the check pass too early, so
            // the balance must be there first. elidedText() returns its input unchanged exactly
            // when the text fits the width.
            return !row.data(SidebarModel::BalanceTextRole).toString().isEmpty() &&
                   option.fontMetrics.elidedText(row.data().toString(), Qt::ElideRight,
                                                 layout.titleRect.width()) == row.data().toString();
        };
        QTRY_VERIFY(shownWhole());
        // The width the list asks for has to fit in the width the window gave it; this covers
        // every row, not just the long one.
        QVERIFY(window.list()->widthToShowAll() <= main->sidebarWidth());
        screenshot(main, QStringLiteral("sidebar-fitted-width"));

        // 120 wide letters ask for more than the bound allows, so the width must stop exactly at
        // it. The temporary bytes live until the end of this statement, which is long enough for
        // account() to set the name.
        window.account(QString(120, u'W').toUtf8().constData(), "checking", "USD", "1");
        window.app().save();
        QTRY_COMPARE(main->sidebarWidth(), MainWindow::kMaximumFittedSidebarWidth);

        // The person drags the divider to 300 points.
        QSplitter* split = main->splitView();
        // QSplitter numbers its handles after the widgets they precede: handle 1 lies between the
        // sidebar and the screen, while handle 0 is always hidden.
        QSplitterHandle* handle = split->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // Positions are relative to the handle. From a sidebar of 420 points, for example, the
        // pointer goes 120 to the left, which leaves 300.
        QTest::mouseMove(handle, grip - QPoint(main->sidebarWidth() - 300, 0));
        // The width is read afresh here. If the splitter already followed the move, the width is
        // 300, the offset is 0 and the handle itself has moved; if not, the offset is the same as
        // before. Either way the release is at the same spot on the screen.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(main->sidebarWidth() - 300, 0));
        QTRY_COMPARE(main->sidebarWidth(), 300);
        // This name would widen a sidebar that still fitted itself to its rows.
        window.account("Another long account name to show", "checking", "USD", "1");
        window.app().save();
        // Gives a late refit its chance to happen. A QTRY comparison would pass at once on the old
        // width and prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(main->sidebarWidth(), 300);

        // Ends the application and launches it again on the same profile, so the width can only
        // come from what was stored. `main`, `split` and `handle` belong to the window that closes
        // here, hence the window is asked for anew below.
        window.profile.end();
        window.profile.launch();
        QTRY_VERIFY(window.profile.mainWindowShown());
        QCOMPARE(window.profile.window()->sidebarWidth(), 300);
    }

    void resetAsksTwiceWithCancelFirst_data() {
        // The button pressed on each question in turn: 0 is Cancel, 1 is the reset.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("alerts");
        QTest::addColumn<bool>("reset");
        // Cancelling the first question must end the matter, so no second one is asked.
        QTest::newRow("Return on the first") << QList<int>{0} << 1 << false;
        QTest::newRow("reset, then Return") << QList<int>{1, 0} << 2 << false;
        QTest::newRow("reset twice") << QList<int>{1, 1} << 2 << true;
    }
    void resetAsksTwiceWithCancelFirst() {
        QFETCH(QList<int>, answers);
        QFETCH(int, alerts);
        QFETCH(bool, reset);
        Window window;
        // Takes one answer for each question that has Cancel first, and presses the first button
        // on any other alert. The data row must hold an entry for every such question, since
        // takeFirst() needs a list that is not empty. The list is declared before the Window and
        // so outlives this reference to it.
        window.profile.answer = [&answers](const AlertRequest& request) {
            return request.buttons.first() == Alerts::kCancel ? answers.takeFirst() : 0;
        };
        window.router().action("resetDucatel")->trigger();
        QCOMPARE(window.profile.alerts.size(), alerts);
        const AlertRequest first = window.profile.alerts.first();
        QCOMPARE(first.messageText, QStringLiteral("Reset Tovalinder data"));
        QCOMPARE(first.buttons, (QStringList{"Cancel", "Reset Tovalinder data"}));
        // Return presses the default button, so pressing it without reading cancels.
        QCOMPARE(first.defaultButton, 0);
        if (alerts == 2) {
            QCOMPARE(window.profile.alerts[1].messageText, QStringLiteral("Again, are you sure?"));
            QCOMPARE(window.profile.alerts[1].buttons, (QStringList{"Cancel", "Reset Tovalinder data"}));
        }
        // A confirmed reset ends in the application's exit, which the profile records and which
        // may come a little later, hence the wait. Without a reset nothing may have been recorded.
        if (reset)
            QTRY_VERIFY(!window.profile.exits.isEmpty());
        else
            QVERIFY(window.profile.exits.isEmpty());
    }

    void transactionsDroppedOnAnotherAccountMoveAfterTheConfirmation() {
        Window window;
        // The drop needs a row, and a closed account has none while inactive accounts are hidden.
        window.euro->setIsClosed(false);
        QList<Transaction*> dragged{window.pay(window.checking, "-12.00"),
                                    window.pay(window.checking, "-3.40"),
                                    window.pay(window.checking, "-1.00")};
        window.app().save();
        QTRY_VERIFY(window.model()->indexOf(Kind::Account, window.euro->objectID()).isValid());
        const Decimal before = window.checking->balance();
        QMimeData data;
        // The type only marks the drag as one of transactions and its data stay empty. The
        // transactions themselves are passed through setDraggedTransactions().
        data.setData(SidebarModel::kTransactionDragType, QByteArray());
        const QModelIndex euro = window.model()->indexOf(Kind::Account, window.euro->objectID());

        window.profile.answer = [](const AlertRequest& request) {
            return request.buttons.indexOf(Alerts::kCancel);
        };
        window.app().setDraggedTransactions(dragged);
        // Row -1 with a valid parent is how Qt reports a drop on the row itself and not between
        // two rows.
        QVERIFY(window.model()->dropMimeData(&data, Qt::MoveAction, -1, 0, euro));
        window.app().setDraggedTransactions({}); // the drag ends before the answer
        // The question comes after dropMimeData() has returned, hence the wait. By then the
        // application's dragged list is empty, so the drop has to keep its own list for the move
        // to reach all three.
        QTRY_COMPARE(window.profile.alerts.size(), 1);
        const AlertRequest asked = window.profile.alerts.last();
        QCOMPARE(asked.messageText, QStringLiteral("Are you sure you want to move 3 transactions to Euro?"));
        QVERIFY(asked.informativeText.startsWith(
            QStringLiteral("Moving transactions will not change your accounts' starting balances.")));
        // Checking counts in USD and Euro in EUR, so the question adds a warning about the
        // currency.
        QVERIFY(asked.informativeText.contains(QStringLiteral("counted in EUR")));
        QCOMPARE(asked.buttons, (QStringList{"Move", "Cancel"}));
        // Nothing has moved while the answer is Cancel.
        QCOMPARE(window.checking->balance(), before);

        window.profile.answer = {};
        // The list was emptied when the first drag ended, so a second drag has to set it again.
        window.app().setDraggedTransactions(dragged);
        QVERIFY(window.model()->dropMimeData(&data, Qt::MoveAction, -1, 0, euro));
        window.app().setDraggedTransactions({});
        QTRY_COMPARE(window.profile.alerts.size(), 2);
        for (const Transaction* transaction : dragged) {
            QCOMPARE(transaction->account(), window.euro);
        }
        QCOMPARE(dragged[1]->amount(), test::dec("-3.40")); // the number kept, not converted
        QVERIFY(!window.app().managedObjectContext()->hasChanges());
        // 10 less 12.00, 3.40 and 1.00 makes -6.40, each amount counted as it stands.
        QTRY_COMPARE(window.model()->nodeAt(euro)->balance, test::dec("-6.40"));

        // The same account in the same currency says nothing of currencies.
        QCOMPARE(
            SourceListController::moveConfirmation(1, QStringLiteral("A & B"), QString()).informativeText,
            asked.informativeText.section(QStringLiteral("\n\n"), 0, 0));
        // One transaction gets the singular, and the & in the name is shown as written.
        QCOMPARE(SourceListController::moveConfirmation(1, QStringLiteral("A & B"), QString()).messageText,
                 QStringLiteral("Are you sure you want to move 1 transaction to A & B?"));
    }

    void oneTransactionDroppedOnScheduledBecomesAMonthlyItem() {
        Window window;
        Transaction* paid = window.pay(window.checking, "-55.00"); // 3 December 2023
        window.app().save();
        QMimeData data;
        data.setData(SidebarModel::kTransactionDragType, QByteArray());
        window.app().setDraggedTransactions({paid});
        // A copy, unlike the move onto an account: the payment stays in Checking and a new item is
        // made from it.
        QVERIFY(window.model()->dropMimeData(&data, Qt::CopyAction, -1, 0,
                                             window.model()->indexOf(Kind::Scheduled)));
        window.app().setDraggedTransactions({});
        QTRY_COMPARE(window.list()->selectedSourceListItem().kind, SidebarItem::Kind::Scheduled);
        QVERIFY(window.profile.alerts.isEmpty()); // no question asked
        ScheduledItem* made = nullptr;
        // The store also holds Rent, so the new item is found by the title it took over from the
        // payment.
        for (ScheduledItem* item : ScheduledItem::allInContext(*window.app().managedObjectContext()))
            if (item->title() == QStringLiteral("Groceries"))
                made = item;
        QVERIFY(made);
        QCOMPARE(made->repeatType(), QStringLiteral("Month"));
        QCOMPARE(made->repeatInterval(), std::optional<qint64>(1));
        QCOMPARE(made->amount(), test::dec("-55.00"));
        QCOMPARE(made->account(), window.checking);
        // Monthly from 3 December 2023 gives the third of January, February and March, all before
        // the fixed 15 March, so 3 April is the next date.
        QCOMPARE(made->nextDueDate().toDayString(), QStringLiteral("2024-04-03")); // the first not yet due
        QVERIFY(!window.app().managedObjectContext()->hasChanges());
    }

    void theReviewRowOpensTheReviewPageAndGoes() {
        Window window;
        // The row needs an address to open and the flag that allows it. Both are written before
        // the refresh below, which makes the group appear.
        UserDefaults::standard().setObject(QStringLiteral("macappstore://apps.example.test/app/id42"),
                                           WebAddresses::kReviewKey);
        UserDefaults::standard().setObject(true, SidebarModel::kShouldShowReviewLinkKey);
        window.list()->controller()->refreshSupportUsGroup();
        const QModelIndex review = window.model()->indexOf(Kind::ReviewLink);
        QVERIFY(review.isValid());
        // The click goes to a position in the viewport, so the row has to be scrolled into view,
        // and the events handled, before its rectangle is read.
        window.list()->scrollTo(review);
        QApplication::processEvents();
        const QRect rect = window.list()->visualRect(review);
        // Aims about a quarter of the way in from the left: in a row 200 wide the middle is at
        // 100, and 50 less is 50.
        QTest::mouseClick(window.list()->viewport(), Qt::LeftButton, {},
                          rect.center() - QPoint(rect.width() / 4, 0));
        QCOMPARE(window.profile.opened.size(), 1);
        QCOMPARE(window.profile.opened.last().query(), QStringLiteral("action=write-review"));
        // One click opens the page, removes the group and clears the flag, so the next refresh has
        // no reason to bring the row back.
        QVERIFY(!window.model()->indexOf(Kind::SupportUsGroup).isValid());
        QVERIFY(!UserDefaults::standard().boolForKey(SidebarModel::kShouldShowReviewLinkKey));
        // The row acts like a button: clicking it leaves the selection where it was.
        QCOMPARE(window.list()->selectedSourceListItem().kind, SidebarItem::Kind::AllAccounts);
    }

    void theContextMenuOffersTheRowsCommands() {
        Window window;
        QTRY_VERIFY(window.model()->indexOf(Kind::Budget, window.march->objectID()).isValid());
        // The actions are made for the caller, who has to delete them; this does so once the
        // titles are read. A disabled action is marked in its text, so one list comparison covers
        // titles and states.
        auto titles = [&](const SidebarNode& node) {
            QStringList found;
            const QList<QAction*> actions = window.router().contextActions(node);
            for (QAction* action : actions)
                found.append(action->text() + (action->isEnabled() ? "" : " (disabled)"));
            qDeleteAll(actions);
            return found;
        };
        // Selected before the menu is asked for, because the edit and delete commands are enabled
        // according to the selected row.
        selectRow(window, Row::March);
        QCOMPARE(
            titles(*window.model()->nodeAt(window.model()->indexOf(Kind::Budget, window.march->objectID()))),
            (QStringList{"Edit Budget...", "Delete Budget..."}));
        selectRow(window, Row::Checking);
        QCOMPARE(titles(*window.model()->nodeAt(
                     window.model()->indexOf(Kind::Account, window.checking->objectID()))),
                 (QStringList{"Edit Account...", "Delete Account..."}));
        // A row without commands of its own gives an empty list.
        QVERIFY(titles(*window.model()->nodeAt(window.model()->indexOf(Kind::Scheduled))).isEmpty());
    }

    void screenshots() {
        Window window;
        window.euro->setIsClosed(true);
        // The & and the angle brackets show in the picture whether a name is drawn as plain text
        // or read as a mnemonic or markup.
        Account* card = window.account("Visa & Co <Card>", "credit_card", "USD", "-310.25");
        Q_UNUSED(card)
        window.app().save();
        window.list()->controller()->refresh();
        // Wait first, then handle events: the counts are worked out in the background and reach
        // the model through the event loop, so the other order could leave the picture without
        // badges.
        window.model()->budgetBadgeCounter().waitForDone();
        QCoreApplication::processEvents(); // the badges come in

        // Brings the closed Euro back into the list, so the picture also shows an inactive
        // account.
        window.model()->setShowsInactiveAccounts(true);
        selectRow(window, Row::Checking);
        window.profile.window()->resize(1000, 620);
        screenshot(window.profile.window(), QStringLiteral("sidebar-main-window"));
        QVERIFY(window.profile.window()->isVisible());
    }
};

// Makes main() with an application object that can show widgets. The .moc is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_SidebarWindow)
#include "tst_SidebarWindow.moc"
