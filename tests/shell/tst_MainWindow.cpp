// The main window with an account screen of the test's own: screens and their toolbar sets, the search field
// across switches, the empty view, the add button under the sidebar, the split view's limits and what the
// window remembers; then the application's own screens on a small store, as a person sees them.

#include "ShellFixture.h"
#include "transactions/WindowFixture.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "planning/scheduled/ScheduledScreen.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "reports/trends/TrendsPane.h"
#include "shell/CommandRouter.h"
#include "shell/EmptyView.h"
#include "shell/MainToolbar.h"
#include "shell/MenuCommands.h"
#include "shell/MenuValidator.h"
#include "shell/Screens.h"
#include "shell/ValidatedButton.h"
#include "shell/preferences/PreferencesWindow.h"
#include "shell/sidebar/SidebarModel.h"
#include "shell/sidebar/SourceList.h"
#include "transactions/AccountViewController.h"
#include "transactions/sheets/AccountFields.h"
#include "transactions/sheets/NewAccountSheet.h"
#include "widgets/FlatButton.h"
#include "widgets/SecondLevelWelcomeView.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QtTest>

using namespace shelltest;

namespace {

// The account screen as the main window sees it: it remembers what it was asked to show.
class TestAccountScreen : public AccountScreen {
public:
    // The label is made without a parent and view_ is a plain pointer, so this class never deletes
    // it; the widget tree it is placed in decides how long it lives.
    TestAccountScreen() : view_(new QLabel(QStringLiteral("Transactions"))) {
        view_->setObjectName("transactionsView");
        view_->setAlignment(Qt::AlignCenter);
    }
    QWidget* transactionsView() override { return view_; }
    // A null account stands for all accounts. isAccountSpecific() is worked out from this pointer
    // alone, so the two show methods have no second flag to keep in step.
    void showAllAccounts() override { shown = nullptr; }
    void showAccount(Account* account) override { shown = account; }
    // Empty text means the person cleared the field, and goes the same way as cancelSearch(), so
    // the account toolbar comes back. For other text the flag is set before the toolbar changes,
    // so that a call to isShowingSearchView() made during the change already answers true.
    void search(const QString& text) override {
        if (text.isEmpty()) {
            cancelSearch();
            return;
        }
        searchedFor = text;
        searching = true;
        AppController::shared()->showSearchToolbar();
    }
    // The flag falls before the account toolbar is asked for, the mirror of search(). searchedFor
    // keeps the last text, so a test can still read it after the search has ended.
    void cancelSearch() override {
        searching = false;
        AppController::shared()->showAccountToolbar();
    }
    bool isShowingSearchView() const override { return searching; }
    bool isAccountSpecific() const override { return shown != nullptr; }
    bool editPanelIsOpen() const override { return false; }
    QList<Transaction*> selectedTransactions() const override { return {}; }

    // Not owned: the account belongs to its object context, and the pointer is good only as long
    // as that context keeps the object.
    Account* shown = nullptr;
    bool searching = false;
    QString searchedFor;

private:
    QLabel* view_;
};

// The factory is set on the class, not on one controller, so it must be in place before a profile
// launches. Each call makes a new screen, and no record of what was shown passes from one profile
// to the next.
void registerAccountScreen() {
    AppController::setAccountScreenFactory(
        [](AppController&) { return std::make_unique<TestAccountScreen>(); });
}

// The cast is unchecked, so this holds only where the factory of registerAccountScreen() made the
// screen. A test that installs a different account screen must not call it.
TestAccountScreen& screenOf(Profile& profile) {
    return static_cast<TestAccountScreen&>(*profile.app().accountViewController());
}

// Adds a checking account in dollars through the main context. The save comes before the
// notification, so that views which read again find the account, and its sidebar row can then be
// looked up by selectRow(). The context owns the account returned.
Account* addAccount(Profile& profile, const QString& name) {
    Account* account = Account::insertInContext(*profile.app().managedObjectContext());
    account->setName(name);
    account->setType("checking");
    account->setCurrencyCode("USD");
    profile.app().save();
    CoreDataController::postRefreshViewsNotification(&profile);
    return account;
}

// Chooses a row by its title, as a click would, and gives false if no row has it, so callers wrap
// it in QVERIFY to stop at the missing row.
bool selectRow(Profile& profile, const QString& title) {
    SourceList* list = profile.window()->sourceList();
    // The search starts at the first row and goes down into the groups; without MatchRecursive
    // only top-level rows would be compared. It stops after one hit, so of two rows with the same
    // title the first is taken.
    const QModelIndexList rows = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, title, 1,
                                                      Qt::MatchExactly | Qt::MatchRecursive);
    if (rows.isEmpty())
        return false;
    // Choosing the row already chosen chooses it again.
    return list->selectItem(SourceList::itemFor(*list->sidebarModel()->nodeAt(rows.first())));
}

// The toolbar's items without the leading space, which the sets listed by AppController do not
// contain. The space is dropped only if it is there, so a toolbar without it gives the same list;
// everyToolbarSetIsBuiltInItsOrder checks for the space itself.
QStringList shownItems(Profile& profile) {
    QStringList items = profile.window()->toolbar()->itemIdentifiers();
    if (!items.isEmpty() && items.first() == MainToolbar::kTransactionSpace)
        items.removeFirst();
    return items;
}

const QString flexible = MainToolbar::kFlexibleSpace;

// Performers standing in for the sheets of the add commands: each records its command, and goes when
// the test ends.
class RecordedCommands {
public:
    // Each performer captures this, so the object must stay alive and in place while the commands
    // are registered. The names are kept for the destructor, which takes out exactly the
    // performers put in here.
    explicit RecordedCommands(const QStringList& commands) : commands_(commands) {
        for (const QString& command : commands_)
            MenuCommands::registerPerformer(command, {[this, command] { performed.append(command); }, {}});
    }
    ~RecordedCommands() {
        for (const QString& command : commands_)
            MenuCommands::unregisterPerformer(command);
    }
    // In the order performed, with repeats kept: a command that ran twice for one key press would
    // show up as two entries.
    QStringList performed;

private:
    QStringList commands_;
};

// One pass of a blocking event loop, as the application's own loop makes between events.
void passEventLoop() {
    // exec() waits when no events are left, so the loop really goes idle here, which a plain
    // processEvents() call would not do. The timer ends it after about 5 ms.
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
}

// Separators become "-" so that their places are compared too, and the mnemonic marks are dropped.
// text() returns a copy, so the menu's own items keep their marks.
QStringList titlesOf(const QMenu* menu) {
    QStringList titles;
    for (const QAction* item : menu->actions())
        titles.append(item->isSeparator() ? QStringLiteral("-") : item->text().remove('&'));
    return titles;
}

} // namespace

// Each test builds its own profile and so begins with a fresh application. What outlives a profile
// is registered on classes, such as the screen factory and the menu performers; init() sets it up
// again before each test function and before each row of test data.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // The screens, panes and commands the application registers as it starts (a test may have put its
    // own performers in place), with the account screen of the test.
    void init() {
        // The application's own screens go in first and the test's account screen after them, so
        // that the factory left standing is the test's. In the other order installAll() could put
        // its own account screen over it.
        Screens::installAll();
        registerAccountScreen();
    }

    void theRowsOfTheSidebarOpenTheirScreens_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("screen"); // "empty": the empty view, in place of a screen to come
        QTest::addColumn<bool>("accountSpecific");
        QTest::newRow("All Accounts") << "All Accounts"
                                      << "account" << false;
        QTest::newRow("an account") << "Checking"
                                    << "account" << true;
        QTest::newRow("Scheduled") << "Scheduled"
                                   << "scheduled" << false;
        QTest::newRow("Trends") << "Trends"
                                << "trends" << false;
        // Breakdown opens its own screen, tested with it (tests/reports/breakdown).
    }
    void theRowsOfTheSidebarOpenTheirScreens() {
        QFETCH(QString, row);
        QFETCH(QString, screen);
        QFETCH(bool, accountSpecific);
        // The flags expected below all come from this and accountSpecific. For "Checking" both are
        // true, so the all-accounts answer must be true && !true, that is false; for "All
        // Accounts" it is true && !false, that is true.
        const bool accountScreen = screen == "account";
        Profile profile;
        profile.launchAndGetStarted();
        addAccount(profile, "Checking");
        QVERIFY(selectRow(profile, "Trends")); // from another screen
        // For the Trends row this chooses the row already chosen, so that case also checks that
        // choosing a screen twice leaves it and its toolbar as they were.
        QVERIFY(selectRow(profile, row));
        AppController& app = profile.app();
        QCOMPARE(app.isShowingAccountView(), accountScreen);
        QCOMPARE(app.isShowingEmptyView(), screen == "empty");
        QCOMPARE(app.isShowingAccountViewForAccount(), accountSpecific);
        QCOMPARE(app.isShowningAllAccountsView(), accountScreen && !accountSpecific);
        QCOMPARE(qobject_cast<TrendsPane*>(profile.window()->currentView()) != nullptr, screen == "trends");
        // Without the null check, a missing view and a controller not yet made would both be null,
        // compare equal and pass for the Scheduled screen.
        QCOMPARE(profile.window()->currentView() != nullptr &&
                     profile.window()->currentView() == static_cast<QWidget*>(app.scheduledController()),
                 screen == "scheduled");
        const QStringList items = accountScreen           ? AppController::itemsForAccountView()
                                  : screen == "trends"    ? AppController::itemsForTrendsView()
                                  : screen == "scheduled" ? AppController::itemsForScheduledView()
                                                          : QStringList();
        QCOMPARE(shownItems(profile), items);
        // Hidden children are counted as well, so the screen left behind must have been taken out
        // of the placeholder, not merely hidden under the new one.
        QCOMPARE(
            profile.window()->placeholderView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
            1);
        // Asked only for a single account, as shown is null on every other row and reading its
        // name would crash.
        if (accountSpecific)
            QCOMPARE(screenOf(profile).shown->name(), QStringLiteral("Checking"));
        if (row == "All Accounts")
            screenshot(profile.window(), "main-window-all-accounts");
    }

    // The account row takes its expected list from AppController, so it checks that the toolbar
    // builds what that list says, not what the list holds. The other sets are spelled out, and a
    // change to one of them has to be made here too.
    void everyToolbarSetIsBuiltInItsOrder_data() {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("account") << "account" << AppController::itemsForAccountView();
        QTest::newRow("scheduled") << "scheduled"
                                   << QStringList{"ToolbarItemScheduledAdd", "ToolbarItemScheduledSkip"};
        QTest::newRow("breakdown") << "breakdown" << QStringList{"ToolbarItemBreakdownDatePicker",
                                                                 flexible,
                                                                 "ToolbarItemBreakdownSegmentedControl",
                                                                 flexible,
                                                                 "ToolbarItemBreakdownStepperLeft",
                                                                 "ToolbarItemBreakdownStepperRight"};
        QTest::newRow("trends") << "trends" << QStringList{flexible, "ToolbarItemTrendsChooser"};
        QTest::newRow("a running budget")
            << "running budget"
            << QStringList{"ToolbarItemBudgetAddCategory", flexible, "ToolbarItemBudgetSegmentedControl",
                           flexible, "ToolbarItemBudgetSetting"};
        // The set of a running budget with one item more at its end, the step to the next budget.
        QTest::newRow("an ended budget")
            << "ended budget"
            << QStringList{"ToolbarItemBudgetAddCategory",      flexible,
                           "ToolbarItemBudgetSegmentedControl", flexible,
                           "ToolbarItemBudgetSetting",          "ToolbarItemBudgetNextBudget"};
        QTest::newRow("empty view") << "empty" << QStringList{};
    }
    void everyToolbarSetIsBuiltInItsOrder() {
        QFETCH(QString, set);
        QFETCH(QStringList, items);
        Profile profile;
        profile.launchAndGetStarted();
        addAccount(profile, "Checking");
        AppController& app = profile.app();
        app.showTrendsToolbar(); // another set first: every item after the first goes
        // On the trends row the same set is asked for twice running, which must not leave its
        // items in the toolbar twice.
        if (set == "account")
            app.showAccountToolbar();
        else if (set == "scheduled")
            app.showScheduledToolbar();
        else if (set == "breakdown")
            app.showBreakdownToolbar();
        else if (set == "trends")
            app.showTrendsToolbar();
        else if (set == "empty")
            app.showEmptyView();
        else {
            // The budget exists only to choose the toolbar. It is never saved, and the rollback
            // below takes it out of the context again, so the pointer must not be used after that.
            Budget* budget = Budget::insertInContext(*app.managedObjectContext());
            const Date today = Date::today_DL();
            // With a length of one month, a start three months ago puts the end about two months
            // back, so the budget is over; a start today leaves it running. The dates follow
            // today's, so the case does not go stale.
            budget->setStartDate(set == "ended budget" ? today.monthsAgo_DL(3) : today);
            budget->setMonths(1);
            app.showBudgetToolbar(budget);
            app.managedObjectContext()->rollback();
        }
        QCOMPARE(shownItems(profile), items);
        QCOMPARE(profile.window()->toolbar()->itemIdentifiers().value(0), MainToolbar::kTransactionSpace);
        // The factory's references point at the items shown.
        MainToolbar* toolbar = profile.window()->toolbar();
        // Each reference must be set when its item is in the set and null when it is not. With the
        // scheduled set the skip button is there and the other two must be null; a pointer left
        // over from an earlier set would fail here.
        QCOMPARE(toolbar->bankSyncButton() != nullptr, items.contains("ToolbarItemTransactionBankSync"));
        QCOMPARE(toolbar->skipButton() != nullptr, items.contains("ToolbarItemScheduledSkip"));
        QCOMPARE(toolbar->breakdownDatePicker() != nullptr, items.contains("ToolbarItemBreakdownDatePicker"));
    }

    void theSearchFieldStaysWhileTheSearchResultsGiveWayToTheList() {
        Profile profile;
        profile.launchAndGetStarted();
        addAccount(profile, "Checking");
        QVERIFY(selectRow(profile, "All Accounts"));
        MainToolbar* toolbar = profile.window()->toolbar();
        // The action itself is kept, not just its identifier, so that the comparisons below can
        // tell a field that stayed from a new one built in its place.
        QAction* field = toolbar->item(MainToolbar::kSearch);
        QVERIFY(field);
        // Typed key by key into the real field, so the whole path from the field to the screen's
        // search() is run. The wait allows for a search that starts only after the typing.
        QTest::keyClicks(toolbar->searchField(), "rent");
        QTRY_VERIFY(screenOf(profile).searching);
        QCOMPARE(screenOf(profile).searchedFor, QStringLiteral("rent"));
        QCOMPARE(shownItems(profile),
                 (QStringList{flexible, MainToolbar::kSearchTitle, flexible, MainToolbar::kSearch}));
        QCOMPARE(toolbar->item(MainToolbar::kSearch), field);
        screenshot(profile.window(), "main-window-search");

        // Back to the list: the field was never taken out, so it keeps what was typed.
        profile.app().cancelSearch();
        // The toolbar is back to the account set through the screen's cancelSearch(), while the
        // field's action must still be the one found at the start.
        QCOMPARE(shownItems(profile), AppController::itemsForAccountView());
        QCOMPARE(toolbar->item(MainToolbar::kSearch), field);
        QCOMPARE(toolbar->searchField()->text(), QStringLiteral("rent"));

        // Another screen's set has no search field; the account set brings an empty one back.
        profile.app().search("rent");
        QVERIFY(selectRow(profile, "Scheduled"));
        QCOMPARE(toolbar->item(MainToolbar::kSearch), nullptr);
        // The flag is cleared by hand because cancelSearch() would also ask for the account
        // toolbar, while Scheduled is still the screen shown. With the flag down, All Accounts
        // then opens on its list and not on search results.
        screenOf(profile).searching = false;
        QVERIFY(selectRow(profile, "All Accounts"));
        QVERIFY(toolbar->item(MainToolbar::kSearch) != nullptr);
        QCOMPARE(toolbar->searchField()->text(), QString());

        // The Find command goes to the field.
        QTRY_VERIFY(toolbar->searchField()->isVisible());
        profile.window()->activateWindow();
        // Shortcuts and focus need an active window. The keys are read from the menu action, so
        // the test follows whatever shortcut the command has on this platform.
        QVERIFY(QTest::qWaitForWindowActive(profile.window()));
        QTest::keySequence(profile.window(), profile.window()->menuAction("find")->shortcut());
        QVERIFY(toolbar->searchField()->hasFocus());
    }

    void theEmptyViewStaysUntilTheFirstAccount() {
        Profile profile;
        profile.launchAndGetStarted();
        AppController& app = profile.app();
        QVERIFY(app.isShowingEmptyView());
        // The sidebar has All Accounts chosen even while the empty view is up: the empty view
        // replaces what that row shows, not the choice of row.
        QCOMPARE(app.selectedSourceListItem().kind, SidebarItem::Kind::AllAccounts);
        // Going away and coming back must reach the same decision as the launch did, since there
        // is still no account.
        QVERIFY(selectRow(profile, "Trends"));
        QVERIFY(selectRow(profile, "All Accounts"));
        QVERIFY(app.isShowingEmptyView()); // All Accounts without an account

        Account* account = addAccount(profile, "Savings");
        app.hideEmptyView(); // what creating the first account does
        QVERIFY(app.isShowingAccountView());
        QCOMPARE(shownItems(profile), AppController::itemsForAccountView());
        // The empty view is put back by hand although an account now exists, which sets up the
        // case where showAccount() has to remove it.
        app.showEmptyView();
        app.showAccount(account); // an account's screen hides the empty view first
        QVERIFY(app.isShowingAccountViewForAccount());
        QCOMPARE(screenOf(profile).shown, account);
    }

    // An import saves the first account, a merge from another computer writes it past the main context
    // and asks every view to read again: either way nobody chose it, and the window shows it all the same.
    void theFirstAccountThatComesUnchosenReplacesTheEmptyView_data() {
        QTest::addColumn<bool>("byMerge");
        QTest::newRow("import") << false;
        QTest::newRow("merge") << true;
    }
    // Both ways end in the same checks. The import saves in the main context and posts no
    // notification of its own; the merge saves elsewhere, so the window learns of it only through
    // the notification.
    void theFirstAccountThatComesUnchosenReplacesTheEmptyView() {
        QFETCH(bool, byMerge);
        Profile profile;
        profile.launchAndGetStarted();
        AppController& app = profile.app();
        QVERIFY(app.isShowingEmptyView());
        if (byMerge) {
            Error error;
            // A second context on the same store. It lives to the end of this block and owns the
            // account made in it, so neither may be used in the checks after the block.
            std::unique_ptr<ObjectContext> other = app.managedObjectContext()->store().newContext(&error);
            QVERIFY(other);
            Account* account = Account::insertInContext(*other);
            account->setName("From the laptop");
            account->setType("checking");
            account->setCurrencyCode("USD");
            QVERIFY(other->save(&error));
            QVERIFY(app.isShowingEmptyView()); // nothing told the window yet
            CoreDataController::postRefreshViewsNotification(&profile);
        } else {
            Account* account = Account::insertInContext(*app.managedObjectContext());
            account->setName("Imported");
            account->setType("checking");
            account->setCurrencyCode("USD");
            app.save();
        }
        QTRY_VERIFY(!app.isShowingEmptyView());
        QVERIFY(app.isShowingAccountView());
        // The window changes what it shows but not what is chosen: the new account's row is not
        // selected for the person.
        QCOMPARE(app.selectedSourceListItem().kind, SidebarItem::Kind::AllAccounts);
        QCOMPARE(shownItems(profile), AppController::itemsForAccountView());
    }

    void theSplitViewKeepsItsLimitsAndTheWindowRemembersItsLayout() {
        Profile profile;
        profile.launchAndGetStarted();
        MainWindow* window = profile.window();
        QSplitter* split = window->splitView();
        window->resize(900, 600);
        split->setSizes({300, 600});
        QTRY_COMPARE(window->sidebarWidth(), 300);
        const QWidget* leftSpace = window->toolbar()->findChild<QWidget*>(QStringLiteral("leftSpace"));
        // Measured while the sidebar is 300 wide, to compare once the divider has moved: the
        // toolbar's left space must shrink by exactly as much as the sidebar does.
        const int space = leftSpace->width();

        // Resizing the window changes the right pane only.
        window->resize(1000, 600);
        QTRY_COMPARE(window->width(), 1000);
        QCOMPARE(window->sidebarWidth(), 300);

        // The divider stops short of either edge.
        QSplitterHandle* handle = split->handle(1);
        const int middle = handle->height() / 2;
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, middle));
        // Mouse events take positions relative to the handle, so the point is mapped from the
        // splitter. The mapping is done again for the release, because the move has already
        // shifted the handle. A press 2 pixels into the handle, dragged to 10, asks for a sidebar
        // of 8, and the limit holds it at the minimum width.
        QTest::mouseMove(handle, handle->mapFrom(split, QPoint(10, middle)));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(split, QPoint(10, middle)));
        QCOMPARE(window->sidebarWidth(), MainWindow::kMinimumPaneWidth);
        QCOMPARE(space - leftSpace->width(), 300 - MainWindow::kMinimumPaneWidth);
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, middle));
        QTest::mouseMove(handle, handle->mapFrom(split, QPoint(split->width() - 10, middle)));
        QTest::mouseRelease(handle, Qt::LeftButton, {},
                            handle->mapFrom(split, QPoint(split->width() - 10, middle)));
        // The same limit at the other edge: the right pane stops at the minimum width although the
        // pointer goes on to 10 pixels from the end.
        QCOMPARE(split->sizes().value(1), MainWindow::kMinimumPaneWidth);

        // The width the person drags to is the one the next launch shows.
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, middle));
        // The handle keeps the 2 pixels between its left edge and the press, so a pointer at 262
        // puts the sidebar at 262 - 2 = 260.
        QTest::mouseMove(handle, handle->mapFrom(split, QPoint(262, middle)));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(split, QPoint(262, middle)));
        QCOMPARE(window->sidebarWidth(), 260);
        window->close(); // the window keeps its size when it closes
        // Ending and launching the same profile again keeps its stored settings, so the second
        // window can get the layout only from what the first one wrote. All window pointers taken
        // before this are stale; hence profile.window() below.
        profile.end();
        profile.launch();
        QTRY_VERIFY(profile.mainWindowShown());
        // The size at closing, not the 900 by 600 the test began with.
        QCOMPARE(profile.window()->size(), QSize(1000, 600));
        QTRY_COMPARE(profile.window()->sidebarWidth(), 260);
    }

    void theMenuBarOffersTheStandardCommands() {
        Profile profile;
        profile.launchAndGetStarted();
        QStringList menus;
        for (QAction* menu : profile.window()->menuBar()->actions())
            menus.append(menu->text().remove('&'));
        QCOMPARE(menus, (QStringList{"File", "Edit", "Transaction", "Account", "View", "Window", "Help"}));
        // Within the File menu no two items answer the same key ("Export as QIF" beside "Quit").
        std::function<void(const QMenu*)> distinctKeys = [&](const QMenu* menu) {
            // Made anew for each menu: a submenu opens on its own, so its keys may repeat those of
            // the menu above it.
            QHash<QChar, QString> taken;
            for (const QAction* item : menu->actions()) {
                const QString text = item->text();
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                // An item without a mark, or with the mark as its last character, has no key to
                // compare, and a hidden item cannot be chosen. The key is lowered first, so
                // "&Quit" and "E&quip" would clash on q.
                if (at >= 0 && at + 1 < text.size() && item->isVisible()) {
                    const QChar key = text[at + 1].toLower();
                    QVERIFY2(!taken.contains(key),
                             qPrintable(QStringLiteral("%1 and %2").arg(taken.value(key), text)));
                    taken.insert(key, text);
                }
                if (item->menu())
                    distinctKeys(item->menu());
            }
        };
        // The first menu is File, as the order checked above shows.
        distinctKeys(profile.window()->menuBar()->actions().first()->menu());
        for (const char* name :
             {"close", "quit", "undo", "redo", "cut", "copy", "paste", "selectAll", "find"})
            QVERIFY2(!profile.window()->menuAction(name)->shortcut().isEmpty(), name);
        // The box is not shown on screen but recorded in the profile's alerts, so the test can
        // read its text and has nothing to dismiss.
        profile.window()->menuAction("about")->trigger();
        QCOMPARE(profile.alerts.size(), 1);
        QCOMPARE(profile.alerts[0].messageText, QStringLiteral("Tovalinder"));
    }

    void theEmptyViewIsAPlaceholderOnTheControlBackgroundThatAddsTheFirstAccount() {
        Profile profile;
        profile.launchAndGetStarted();
        AppController& app = profile.app();
        QVERIFY(app.isShowingEmptyView());
        EmptyView* empty = profile.window()->emptyView();
        QVERIFY(qobject_cast<PlaceholderView*>(profile.window()->currentView()) == empty);
        QCOMPARE(empty->connectBanksTitle()->text(), QStringLiteral("Import from Quicken or other apps"));
        QCOMPARE(empty->connectBanksSubtitle()->text(),
                 QStringLiteral("Select File > Import > From App from the menu."));
        // The colour of large controls in either appearance, never the red of an uncoloured placeholder.
        QCOMPARE(empty->color().color(), empty->palette().color(QPalette::Base));
        // The desktop's change of appearance reaches the widgets from the event loop.
        QApplication::setPalette(appearance::darkPalette());
        // Waits because the new palette arrives through the event loop. The light palette is put
        // back last, as the palette belongs to the whole application and would carry over into the
        // tests that follow.
        QTRY_COMPARE(empty->color().color(), appearance::darkPalette().color(QPalette::Base));
        QApplication::setPalette(appearance::lightPalette());
        QTRY_COMPARE(empty->color().color(), appearance::lightPalette().color(QPalette::Base));
        screenshot(profile.window(), "main-window-empty");
    }

    void theFirstAccountMadeFromTheEmptyViewTakesItsPlace() {
        // Installed before the launch, so that the profile is built with the application's own
        // account screen, whose sheet this test needs. init() sets the test's screen again before
        // the next test.
        AccountViewController::install();
        Profile profile;
        profile.launchAndGetStarted();
        AppController& app = profile.app();
        QVERIFY(app.isShowingEmptyView());
        profile.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(profile.window()));
        ValidatedButton* add = profile.window()->emptyView()->addFirstAccountButton();
        // The button's enabled state is read only after the loop has had a chance to bring it up
        // to date.
        passEventLoop();
        QVERIFY(add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        // Looked up once, straight after the click, so the sheet must exist by then; the wait that
        // follows covers only its becoming visible and would not find a sheet made later.
        NewAccountSheet* sheet = profile.window()->findChild<NewAccountSheet*>();
        QTRY_VERIFY(sheet && sheet->isVisible());
        QLineEdit* name = sheet->findChild<AccountFields*>()->nameField();
        // Typing starts only when the field has the focus, which shows that a person can type the
        // name without clicking first.
        QTRY_COMPARE(QApplication::focusWidget(), name);
        QTest::keyClicks(name, "Wallet");
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!sheet->isVisible());
        QVERIFY(!app.isShowingEmptyView());
        QVERIFY(app.isShowingAccountViewForAccount());
        QCOMPARE(app.selectedSourceListItem().kind, SidebarItem::Kind::Account);
        // The account is read back by the identifier the sidebar has chosen, so this checks both
        // that it was made with the typed name and that it is the one selected.
        QCOMPARE(
            Account::findByID(app.selectedSourceListItem().objectID, *app.managedObjectContext())->name(),
            QStringLiteral("Wallet"));
    }

    void theAddButtonUnderTheSidebarOffersWhatCanBeAdded() {
        Profile profile;
        profile.launchAndGetStarted();
        addAccount(profile, "Checking");
        MainWindow* window = profile.window();
        FlatButton* button = window->sidebarAddButton();
        QVERIFY(button->isVisible());
        // Under the sidebar, as wide as it.
        QCOMPARE(button->mapTo(window, QPoint(0, button->height())).y(),
                 window->sidebarView()->mapTo(window, QPoint(0, window->sidebarView()->height())).y());
        QCOMPARE(button->width(), window->sidebarWidth());
        QVERIFY(button->focusPolicy() & Qt::TabFocus);

        // With these performers in place the two commands are recorded and no sheet opens over the
        // menu. Declared after the profile, the object is destroyed first and unregisters them
        // while the application is still there.
        RecordedCommands recorded({"addAccount", "addBudget"});
        QMenu* menu = window->addMenu();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(titlesOf(menu), (QStringList{"New Account...", "New Budget...", "-", "Link a Bank..."}));
        // Each item is enabled as its menu command: the bank link is served by its own work.
        for (QAction* item : menu->actions())
            if (!item->isSeparator())
                QVERIFY2(item->isEnabled(), qPrintable(item->text()));
        screenshot(menu, "add-menu");
        // The first Down highlights "New Account..." and the second "New Budget...", so Return
        // must perform addBudget and nothing else.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(recorded.performed, QStringList{"addBudget"});

        // From the keyboard: the button takes focus and opens the same menu.
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY(menu->isVisible());
        // One Down this time, so the first item is chosen. The record still holds the earlier
        // command, hence the two entries expected below.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(recorded.performed, (QStringList{"addBudget", "addAccount"}));
    }

    void aPersonSeesTheApplicationsOwnScreens_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("greets"); // a report greets its first visit until the greeting is dismissed
        QTest::newRow("All Accounts") << "All Accounts"
                                      << "all-accounts" << false;
        QTest::newRow("an account") << "Checking"
                                    << "account" << false;
        QTest::newRow("Scheduled") << "Scheduled"
                                   << "scheduled" << false;
        QTest::newRow("Trends") << "Trends"
                                << "trends" << true;
        QTest::newRow("Breakdown") << "Breakdown"
                                   << "breakdown" << true;
    }
    void aPersonSeesTheApplicationsOwnScreens() {
        QFETCH(QString, row);
        QFETCH(QString, name);
        QFETCH(bool, greets);
        transactionstest::WindowFixture fixture;
        fixture.selectInSidebar(row);
        AppController& app = fixture.profile.app();
        // Two yes-or-no answers are compared, so the wait works both ways: the All Accounts row
        // must be chosen for its own case, and must no longer be chosen for the others.
        QTRY_COMPARE(app.selectedSourceListItem().kind == SidebarItem::Kind::AllAccounts,
                     row == "All Accounts");
        QVERIFY(!app.isShowingEmptyView());
        QWidget* screen = fixture.window()->currentView();
        QVERIFY(screen && screen->isVisible());
        screenshot(fixture.window(), "application-" + name);
        if (greets) {
            // Looked for inside the current screen only, so a greeting belonging to another report
            // cannot be taken for this one.
            auto* welcome = screen->findChild<SecondLevelWelcomeView*>();
            QVERIFY(welcome && welcome->isVisible());
            QTest::mouseClick(welcome->actionButton(), Qt::LeftButton);
            // Waited for because the greeting may take a moment to go; the second picture is then
            // of the report itself.
            QTRY_VERIFY(!welcome->isVisible());
            screenshot(fixture.window(), "application-" + name + "-report");
        }
    }

    void thePreferencesOpenFromTheMainWindow() {
        transactionstest::WindowFixture fixture;
        QAction* preferences = fixture.window()->menuAction("preferences");
        // Validation is asked for directly, so the enabled state is current without waiting for
        // the event loop to go idle. A disabled action would not answer its shortcut.
        CommandRouter::of(fixture.window())->validator().validateAll();
        QVERIFY(preferences->isEnabled());
        QTest::keySequence(fixture.window(), preferences->shortcut());
        PreferencesWindow& window = PreferencesWindow::shared(fixture.window());
        QTRY_VERIFY(window.isVisible());
        QVERIFY(window.pane(PreferencesWindow::kCategoriesPane)->view()->isVisible());
        screenshot(&window, "application-preferences");
        // The preferences window is shared and was obtained for this fixture's main window. It is
        // closed and let go while that window still exists, so that a later use starts with a new
        // one.
        window.close();
        PreferencesWindow::resetShared();
    }
};

// Supplies main() with a QApplication and runs the test slots. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
