// Every toolbar item and every menu item of every screen, triggered once as a person triggers it (the button
// clicked where it is drawn, the menu opened with the mouse and the item picked), on a small store, with
// its visible effect checked. A toolbar item or a menu item without a row here fails `everyItemHasARow`.
//
// One row per (screen, item); the item is named by its visible text: "File > Export as CSV..." for a menu
// item (without its mnemonic marks), "Toolbar > Transfer" for a toolbar button (its label), and for the
// toolbar's controls "Toolbar > Period" (the period pull-down), "Toolbar > Sides" (the two-segment
// control), "Toolbar > Legend" and "Toolbar > Search Field". Rows named "Keys > Ctrl+K" press a menu item's
// keys instead, with the focus where the steps left it.

#include "ScreenFixture.h"

#include "model/Budget.h"
#include "model/CategoryLimit.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "planning/scheduled/ScheduledScreen.h"
#include "planning/scheduled/ScheduledTable.h"
#include "platform/foundation/UserDefaults.h"
#include "reports/breakdown/BreakdownScreen.h"
#include "reports/trends/LegendButton.h"
#include "shell/CommandRouter.h"
#include "shell/GoToMenu.h"
#include "shell/MenuValidator.h"
#include "shell/Screens.h"
#include "shell/WebAddresses.h"
#include "transactions/AccountViewController.h"
#include "transactions/CategoryField.h"
#include "transactions/EditViewController.h"
#include "transactions/TransactionsTable.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/TransactionsTableView.h"
#include "widgets/SegmentedControl.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolTip>

using namespace shelltest;

namespace {

// The visible result a row promises. eachItemDoesWhatItSays runs the command and then switches
// over this value, comparing the state afterwards with what it noted before. What `detail` means
// depends on the value: a class name for OpensWindow, part of a message for Alert, a sidebar title
// for ScreenShown. A new value needs its own case in that switch, or its rows would pass with
// nothing checked.
enum class Effect {
    OpensWindow, // a window of the class named in `detail` opens (it is closed again)
    Alert,       // an alert whose message holds `detail` is asked (answered "Cancel")
    OpensAddress,
    Disabled, // shown disabled on this screen (`detail` says why)
    EditorOpens,
    RowGone,     // the confirmation is answered "Delete": the selected row leaves the list
    Retitled,    // the item's own title changes
    Checked,     // the item's check mark changes
    ScreenShown, // the sidebar's row titled `detail` is selected and its screen shown
    PeriodMoves,
    SideSwitches,
    SearchShown,
    SearchEnds,
    WindowState, // "hidden", "minimized", "maximized" or "fullScreen"
    ToolbarHidden,
    FocusToSearch,
    Text,   // the search field after the command reads `detail`; the clipboard holds what was cut
    FlagIs, // the selected transaction is pending ("pending") or not ("cleared")
    Quits,
    BackupMade,
    LegendChanges,
    Runs, // no visible effect to check (`detail` says why); it runs without an error
};

// Gives the form in which rows spell a title, so "&File" is compared as "File". Every ampersand
// goes, wherever it stands in the text. Both the lookup of an item and the search for items
// without a row go through here, so the two agree on names.
QString plain(QString text) {
    return text.remove(QLatin1Char('&')).remove(QStringLiteral("\t"));
}

// Names a toolbar item as the rows do. The controls are recognized by object name first, because
// the segmented controls and the search field are not tool buttons and would otherwise fall to the
// empty name below. An empty result means that no row is needed.
QString toolbarName(QAction* item, QWidget* widget) {
    const QString id = item->objectName();
    if (id == MainToolbar::kBreakdownDatePicker)
        return QStringLiteral("Period");
    // Both two-segment controls share one name, so "Toolbar > Sides" can be written for the
    // Breakdown screen and for a budget alike; clickOtherSide finds out which of them is there.
    if (id == MainToolbar::kBreakdownSegmentedControl || id == MainToolbar::kBudgetSegmentedControl)
        return QStringLiteral("Sides");
    if (id == MainToolbar::kTrendsChooser)
        return QStringLiteral("Legend");
    if (id == MainToolbar::kSearch)
        return QStringLiteral("Search Field");
    // Spaces and the search results' title carry no command.
    if (id == MainToolbar::kTransactionSpace || id == MainToolbar::kFlexibleSpace ||
        id == MainToolbar::kSearchTitle || !qobject_cast<QToolButton*>(widget))
        return {};
    return plain(item->text());
}

// Windows that open while a command runs are noted and closed, also from inside a modal loop.
class WindowWatcher : public QObject {
public:
    // Windows already visible now are remembered and never reported. The watcher therefore has to
    // be made after the screen is shown and prepared, and before the command runs.
    explicit WindowWatcher(QWidget* mainWindow) : main_(mainWindow) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                before_.insert(window);
        connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        // The timer also fires inside the event loop of a modal dialog. Without it a command that
        // runs such a dialog would not return to the test, which could then never reach its
        // checks.
        timer_.start(40);
    }
    // Runs from the timer, and is also called directly by the tests after their last wait, to
    // catch a window opened since the latest tick. Menus and tooltips are passed over: closing a
    // menu here would pull it away from the code that is picking an item in it.
    void look() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window == main_ || before_.contains(window) ||
                qobject_cast<QMenu*>(window) || window->inherits("QTipLabel"))
                continue;
            // The name is that of the window's own meta-object, not of a base class, so a row has
            // to name the exact class, such as "QFileDialog".
            seen.append(QString::fromLatin1(window->metaObject()->className()));
            // Remembered before it is closed, so a window that is slow to go, or that runs events
            // while closing, is listed once and not again at the next tick.
            before_.insert(window);
            // Rejecting a dialog ends its modal loop with the answer of a cancelled dialog, so the
            // command behind it goes no further. Other windows have no such answer and are simply
            // closed.
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->reject();
            else
                window->close();
        }
    }
    // Class names in the order the windows were found. Nothing empties the list, so a test that
    // needs a fresh one makes a new watcher.
    QStringList seen;

private:
    QWidget* main_;
    // The pointers are only compared and never followed, so a window may be destroyed while it is
    // still in the set.
    QSet<QWidget*> before_;
    QTimer timer_;
};

// The application on a profile of its own (today 15 March 2024): Checking (US dollars) with two
// transactions from earlier payees, one pending, Savings, a monthly scheduled rent, a March budget and a
// January budget that has ended.
class Screens_ : public ScreenFixture {
public:
    // Builds the data first, then saves it, reloads the sidebar so that the new accounts and
    // budgets have rows there, forgets the undo steps of the setup, and shows the window last.
    // Each test makes an object of its own, so no row sees what another one changed.
    Screens_() {
        Screens::installAll();
        profile.launchAndGetStarted();
        useDollarsAndEuros();
        checking = newAccount(QStringLiteral("Checking"), QStringLiteral("USD"), "500", "a");
        newAccount(QStringLiteral("Savings"), QStringLiteral("USD"), "100", "b");
        transaction(QStringLiteral("Grocer"), 4, "-40", "Food", true);
        // Dated 11 March, four days before the fixed today, and pending; Employer below is dated
        // 13 March and is not. The rows need one of each: "Mark as Not Pending" is looked up with
        // Grocer selected and "Mark as Pending" with Employer.
        transaction(QStringLiteral("Employer"), 2, "2500", "Salary", false);
        monthlyItem(QStringLiteral("Rent"), "-900", checking, 10);
        // The March budget is running on the fixed day, while the January one is over. That is why
        // only January has a row for "Budget for Next Period".
        foodBudget(QStringLiteral("March"), Date::dateWithYear_DL(2024, 3, 1));
        foodBudget(QStringLiteral("January"), Date::dateWithYear_DL(2024, 1, 1));
        // The maker's pages have addresses (the shipped default has none, and hides the commands).
        UserDefaults::standard().setObject(QStringLiteral("https://tovalinder.invalid"),
                                           WebAddresses::kServerKey);
        UserDefaults::standard().setObject(QStringLiteral("https://tovalinder.invalid/news"),
                                           WebAddresses::kNewsletterKey);
        UserDefaults::standard().setObject(QStringLiteral("https://tovalinder.invalid/review"),
                                           WebAddresses::kReviewKey);
        save();
        window()->sourceList()->reloadData();
        // With the setup's own steps gone, the first undo in a test takes back what the test did.
        // The row for "Edit > Undo" counts on this: it must undo the click on the flag and not the
        // insertion of the data.
        app().clearUndoStack();
        showWindow();
    }
    Account* checking = nullptr;

    // Adds one transaction to Checking, so `checking` must be set before the first call. The date
    // counts back from the fixture's today. Pending is stored as the transaction's flag, which is
    // the value that Effect::FlagIs reads later.
    void transaction(const QString& title, int daysAgo, const char* amount, const char* categoryName,
                     bool pending) {
        Transaction* t = Transaction::insertInContext(context());
        t->setAccount(checking);
        t->setDate(today().daysAgo_DL(daysAgo));
        t->setAmount(test::dec(amount));
        t->setTitle(title);
        t->setSingleCategory(category(QString::fromLatin1(categoryName)));
        t->setIsFlagged(pending);
    }

    CommandRouter* router() const { return CommandRouter::of(window()); }
    AccountViewController* accounts() const {
        // The cast is unchecked: it relies on the application holding an AccountViewController
        // here, which has to be so before any helper for the transaction list is used.
        return static_cast<AccountViewController*>(app().accountViewController());
    }
    QLineEdit* searchField() const { return window()->toolbar()->searchField(); }

    // The screen of a row: a sidebar title, or "Search" for the search results of "Grocer".
    void show(const QString& screen) {
        // The search results have no sidebar row, so they are reached by typing a query, starting
        // from All Accounts. Only the change of view is awaited here; the results themselves may
        // come later, and selectListRow waits for them.
        if (screen == QLatin1String("Search")) {
            show(QStringLiteral("All Accounts"));
            QTest::mouseClick(searchField(), Qt::LeftButton);
            QTest::keyClicks(searchField(), QStringLiteral("Grocer"));
            QTest::keyClick(searchField(), Qt::Key_Return);
            QTRY_VERIFY(app().isShowingSearchView());
            return;
        }
        selectInSidebar(screen);
        // A failed check in this function returns from this function only and not from the test.
        // The callers that go on with more steps have to ask QTest::currentTestFailed()
        // themselves.
        QTRY_VERIFY(window()->currentView() && window()->currentView()->isVisible());
    }

    // ---- What a row does first
    TransactionsTableView* listShown() const {
        // The account screen keeps two lists, told apart by object name: one for an account and
        // one for search results. Asking again at each use lets the same helpers serve both, so
        // the result should not be kept across a change of screen.
        return accounts()->transactionsView()->findChild<TransactionsTableView*>(
            app().isShowingSearchView() ? QStringLiteral("searchView") : QStringLiteral("listView"));
    }
    // Selects the first row with this title by a real click and fails the test when there is none.
    // It works on the account list and on the search results, whichever listShown returns.
    void selectListRow(const QString& title) {
        TransactionsTableView* view = listShown();
        const TransactionListModel* model = view->controller().model();
        QTRY_VERIFY(model->rowCount() > 0); // search results come in a moment after the search starts
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->rowAt(row).title() == title) {
                // The click goes to the date cell because a click in the flag column would change
                // the transaction, as clickFlag does on purpose.
                const QRect cell = view->findChild<TransactionsTable*>()->visualRect(
                    model->index(row, TransactionListModel::DateColumn));
                QTest::mouseClick(view->findChild<TransactionsTable*>()->viewport(), Qt::LeftButton, {},
                                  cell.center());
                // The menu commands work from the controller's selection, so the step ends only
                // when exactly this row is selected there, not merely when the click has been
                // sent.
                QTRY_COMPARE(view->controller().selectedRows(), QList<int>{row});
                return;
            }
        QFAIL(qPrintable(title));
    }
    // Selects a scheduled item by the text it shows. Exactly one row must be selected afterwards,
    // since the rows for Skip, Pay and Edit act on that selection.
    void selectScheduledRow(const QString& title) {
        ScheduledScreen* screen = app().scheduledController();
        QAbstractItemModel* model = screen->tableView()->model();
        QModelIndexList found;
        // The title's column is not assumed: each column is searched from its first row until one
        // holds exactly this text. For "Rent" the loop ends at the first column that shows "Rent",
        // and a title found nowhere fails the check below.
        for (int column = 0; column < model->columnCount() && found.isEmpty(); ++column)
            found = model->match(model->index(0, column), Qt::DisplayRole, title, 1, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(title));
        QTest::mouseClick(screen->tableView()->viewport(), Qt::LeftButton, {},
                          screen->tableView()->visualRect(found.first()).center());
        QTRY_COMPARE(screen->selectedRows().size(), 1);
    }
    // Clicks in the flag column, which switches a transaction between pending and not pending. No
    // selection is awaited here, so a row that needs the transaction selected adds a "row:" step
    // after this one.
    void clickFlag(const QString& title) {
        TransactionsTableView* view = listShown();
        const TransactionListModel* model = view->controller().model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->rowAt(row).title() == title)
                QTest::mouseClick(view->findChild<TransactionsTable*>()->viewport(), Qt::LeftButton, {},
                                  view->findChild<TransactionsTable*>()
                                      ->visualRect(model->index(row, TransactionListModel::FlagColumn))
                                      .center());
    }
    // Runs the steps of a row from left to right, separated by semicolons.
    // "flag:Grocer;undo;row:Grocer" clicks Grocer's flag, presses the undo keys and then selects
    // Grocer. An empty text does nothing, and an unknown step fails the test.
    void prepare(const QString& steps) {
        for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Everything after the first colon is the argument, so it may hold further colons but
            // no semicolon: "row:Grocer" gives "Grocer". A step without a colon, such as "undo",
            // gives an empty argument.
            const QString argument = step.section(QLatin1Char(':'), 1);
            if (step.startsWith(QLatin1String("row:")))
                selectListRow(argument);
            else if (step.startsWith(QLatin1String("scheduled:")))
                selectScheduledRow(argument);
            else if (step.startsWith(QLatin1String("flag:")))
                clickFlag(argument);
            else if (step == QLatin1String("undo"))
                QTest::keySequence(window(), QKeySequence::Undo);
            else if (step.startsWith(QLatin1String("field:"))) {
                // The search field focused, its text selected whole.
                QTest::mouseClick(searchField(), Qt::LeftButton);
                searchField()->selectAll();
                // The argument is not typed but expected: "field:Grocer" needs the text that
                // show("Search") has already put in the field. The check makes sure that Cut, Copy
                // and Paste start from that whole text being selected.
                QCOMPARE(searchField()->selectedText(), argument);
            } else if (step.startsWith(QLatin1String("clipboard:")))
                QGuiApplication::clipboard()->setText(argument);
            else if (step == QLatin1String("income"))
                clickOtherSide();
            else
                QFAIL(qPrintable(step));
        }
    }

    // Every alert is answered with the button of that title, or its default button when it has none.
    void answerAlertsWith(const QString& title) {
        // The title is captured by value because the function object is kept in the profile and
        // called long after this call has returned. It replaces any answer set earlier, so it has
        // to be set before the command that asks.
        profile.answer = [title](const AlertRequest& request) {
            const qsizetype index = request.buttons.indexOf(title);
            return index >= 0 ? int(index) : request.defaultButton;
        };
    }

    // Right-clicks the view's viewport at the point as the window system delivers a right click (the press,
    // then the context menu's event) and clicks the item of that title in the menu that opens; the titles
    // the menu offered.
    static QStringList pickFromContextMenu(QWidget* viewport, const QPoint& where, const QString& title) {
        // Declared before the timer whose handler fills it, so it outlives that timer. The handler
        // may refer to the locals of this function because the timer is itself one of them and
        // ends with it.
        QStringList offered;
        // The menu runs until an item is picked: the item is clicked from inside it.
        QTimer pick;
        QObject::connect(&pick, &QTimer::timeout, &pick, [&pick, &offered, &title] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopped before the click, because the picked command may run a modal loop in which
            // the timer would fire again. A stopped timer is also the sign, used at the end, that
            // a menu did open.
            pick.stop();
            // The titles are collected before anything is clicked, while the menu is sure to be
            // there. Disabled entries are listed as well, so finding a title in the result does
            // not by itself prove that it was picked.
            for (QAction* entry : menu->actions())
                offered.append(entry->text());
            for (QAction* entry : menu->actions())
                if (entry->text() == title && entry->isEnabled()) {
                    QTest::mouseMove(menu, menu->actionGeometry(entry).center());
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
                    return;
                }
            // Reached when the title is missing or its entry is disabled. The menu has to be
            // closed all the same, or the event that opened it would not return.
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        // Started before the right click, since sending the context menu event does not return
        // until the menu is closed; a timer started after it would come too late to pick anything.
        pick.start(50);
        QTest::mouseMove(viewport, where);
        QTest::mousePress(viewport, Qt::RightButton, {}, where);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, where, viewport->mapToGlobal(where));
        QApplication::sendEvent(viewport, &rightClick);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, where);
        // When no menu was seen, the timer is still running after the wait and the list is
        // returned empty. The callers look for their title in it and so fail with a clear message
        // instead of going on.
        if (!QTest::qWaitFor([&pick] { return !pick.isActive(); }))
            offered.clear();
        return offered;
    }

    // ---- The toolbar
    QAction* toolbarItem(const QString& name) const {
        // Finds an item through toolbarName, the same naming that everyItemHasARow uses, so a name
        // that satisfies one is found by the other. Gives null when this screen's toolbar has no
        // such item.
        MainToolbar* toolbar = window()->toolbar();
        for (QAction* item : toolbar->actions())
            if (toolbarName(item, toolbar->widgetForAction(item)) == name)
                return item;
        return nullptr;
    }
    // The side control of the screen shown: that of Breakdown when there is one, else that of a
    // budget, which is null on the other screens. Callers must be ready for null.
    SegmentedControl* sides() const {
        return window()->toolbar()->breakdownSegmentedControl()
                   ? window()->toolbar()->breakdownSegmentedControl()
                   : window()->toolbar()->budgetSegmentedControl();
    }
    void clickOtherSide() {
        SegmentedControl* control = sides();
        QVERIFY(control);
        // With two segments numbered 0 and 1, one minus the selected one is the other: 0 gives 1
        // and 1 gives 0. The button is then found by its label and clicked, so the control handles
        // it as a person's click.
        const QString other = control->label(1 - control->selectedSegment());
        for (QAbstractButton* button : control->findChildren<QAbstractButton*>())
            if (button->text() == other) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        QFAIL("no button for the other side");
    }
    // Operates an item in the way its kind needs: the four named controls each have a branch of
    // their own, and any other item is a button clicked in its middle. An item that is absent or
    // not drawn fails at once, before any click is sent.
    void clickToolbarItem(const QString& name) {
        QAction* item = toolbarItem(name);
        QVERIFY2(item, qPrintable(name));
        QWidget* widget = window()->toolbar()->widgetForAction(item);
        QVERIFY2(widget && widget->isVisible(), qPrintable(name));
        if (name == QLatin1String("Sides")) {
            clickOtherSide();
        } else if (name == QLatin1String("Legend")) {
            auto* legend = static_cast<LegendButton*>(widget);
            QVERIFY(!legend->labels().isEmpty());
            // The positions are the edges between the legend's segments, so the first label lies
            // between positions 0 and 1. With edges at 10 and 70 the click lands at 40. It removes
            // that series, which changes the number of labels that Effect::LegendChanges compares.
            const LegendLayout layout = legend->contentLayout();
            QTest::mouseClick(
                legend, Qt::LeftButton, {},
                QPoint(int((layout.positions[0] + layout.positions[1]) / 2), legend->height() / 2));
        } else if (name == QLatin1String("Period")) {
            auto* picker = static_cast<QToolButton*>(widget);
            // The pull-down runs until an item is picked: the whole year (the first item of the year's
            // menu) is chosen from inside it, by the keys.
            QTimer pick;
            QObject::connect(&pick, &QTimer::timeout, picker, [picker, &pick] {
                QMenu* menu = picker->menu();
                // Until the pull-down is on screen the handler just returns, and the timer tries
                // again at its next tick.
                if (!menu || !menu->isVisible())
                    return;
                // The wait further down runs the event loop, where a timer still running would
                // enter this handler a second time and send the keys twice.
                pick.stop();
                // Down makes the first entry current and Right opens its submenu. Return has to go
                // to that submenu and not to the menu that opened it, so the step waits until
                // another popup is on top before pressing it.
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Right);
                QTRY_VERIFY(QApplication::activePopupWidget() != menu);
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
            });
            pick.start(100);
            QTest::mouseClick(picker, Qt::LeftButton);
            QTRY_VERIFY(!picker->menu()->isVisible());
        } else if (name == QLatin1String("Search Field")) {
            auto* field = static_cast<QLineEdit*>(widget);
            QTest::mouseClick(field, Qt::LeftButton);
            // One item name serves two rows. On Checking the field is empty, so a search is typed
            // and started; on the search results it holds "Grocer", so the whole text is selected
            // and removed with one key, which is expected to end the search.
            if (field->text().isEmpty()) {
                QTest::keyClicks(field, QStringLiteral("Grocer"));
                QTest::keyClick(field, Qt::Key_Return);
            } else {
                field->selectAll();
                QTest::keyClick(field, Qt::Key_Backspace);
            }
        } else {
            QTest::mouseClick(widget, Qt::LeftButton);
        }
    }

    // ---- The menus
    QAction* menuItem(const QString& path) const {
        // Follows the path by title without opening anything, one level for each part: "View > Go
        // To > Savings" looks in the bar, then in View, then in Go To. It gives null as soon as a
        // part is not there, and a disabled item is found like any other. Titles that change with
        // the selection match only as they read at this moment.
        const QStringList parts = path.split(QStringLiteral(" > "));
        QList<QAction*> level = window()->menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& part : parts) {
            found = nullptr;
            for (QAction* item : level)
                if (!item->isSeparator() && plain(item->text()) == part)
                    found = item;
            if (!found)
                return nullptr;
            level = found->menu() ? found->menu()->actions() : QList<QAction*>();
        }
        return found;
    }
    // Opens the menus along the path with the mouse and clicks the item; false when it is disabled.
    bool pickMenuItem(const QString& path) {
        // Picks an item as a person does, one open menu at a time. False also covers an item that
        // is not there, or a menu that does not open, so a caller that expects a disabled item
        // should first make sure with menuItem that it exists.
        const QStringList parts = path.split(QStringLiteral(" > "));
        QMenuBar* bar = window()->menuBar();
        QAction* top = menuItem(parts.first());
        if (!top)
            return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu* menu = top->menu();
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
            return false;
        for (int depth = 1; depth < parts.size(); ++depth) {
            // Looked up again at each depth, after the menu above it has opened, so entries are
            // taken as they stand in the open menu. For "File > Import > From App..." the first
            // round finds and opens "File > Import" and the second clicks "From App...".
            QAction* item = menuItem(QStringList(parts.mid(0, depth + 1)).join(QStringLiteral(" > ")));
            if (!item)
                return false;
            if (!item->isEnabled()) {
                // The menu is closed and the bar left without an active entry, so that an open
                // popup does not take the next click or key of the test.
                QTest::keyClick(menu, Qt::Key_Escape);
                bar->setActiveAction(nullptr);
                QTest::qWait(50);
                return false;
            }
            const QPoint where = menu->actionGeometry(item).center();
            QTest::mouseMove(menu, where);
            QTest::mouseClick(menu, Qt::LeftButton, {}, where);
            // A submenu has to be visible before the next round can click in it. For the last item
            // the click may come back late: a command that runs a modal window returns only when a
            // WindowWatcher has closed that window.
            if (item->menu()) {
                menu = item->menu();
                if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
                    return false;
            }
        }
        return true;
    }
};

// One line of the table. The last two fields have defaults so that simple rows can leave them out;
// a row that needs steps but no detail still has to give an empty detail before them.
struct Row {
    const char* screen;
    const char* item;
    Effect effect;
    const char* detail = "";
    const char* prepare = "";
};

// clang-format off
const QList<Row>& rows() {
    // Built at the first call and shared by the test's data and by everyItemHasARow. A toolbar row
    // counts only for its own screen, which is why March and January both list "Manage
    // Categories". A menu row counts on every screen where the item has that title, so once is
    // enough.
    static const QList<Row> table{
        // ---- The toolbar of each screen
        {"Checking", "Toolbar > New Transaction", Effect::EditorOpens},
        {"Checking", "Toolbar > Transfer", Effect::OpensWindow, "TransferSheet"},
        {"Checking", "Toolbar > Bank Sync", Effect::Alert, "cannot be linked"},
        {"Checking", "Toolbar > Import", Effect::OpensWindow, "ImportSheet"},
        {"Checking", "Toolbar > Edit Account", Effect::OpensWindow, "EditAccountSheet"},
        {"Checking", "Toolbar > Search Field", Effect::SearchShown},
        {"All Accounts", "Toolbar > New Transaction", Effect::EditorOpens},
        {"All Accounts", "Toolbar > Transfer", Effect::Disabled, "a transfer starts from one account"},
        {"All Accounts", "Toolbar > Bank Sync", Effect::Alert, "cannot be linked"},
        {"All Accounts", "Toolbar > Import", Effect::Disabled, "an import goes into one account"},
        {"All Accounts", "Toolbar > Edit Account", Effect::Disabled, "no account is selected"},
        {"All Accounts", "Toolbar > Search Field", Effect::SearchShown},
        {"Search", "Toolbar > Search Field", Effect::SearchEnds},
        {"Scheduled", "Toolbar > New Scheduled Transaction", Effect::OpensWindow, "ScheduledSheetController"},
        {"Scheduled", "Toolbar > Skip", Effect::Alert, "skip", "scheduled:Rent"},
        {"Breakdown", "Toolbar > Period", Effect::PeriodMoves},
        {"Breakdown", "Toolbar > Sides", Effect::SideSwitches},
        {"Breakdown", "Toolbar > Previous", Effect::PeriodMoves},
        {"Breakdown", "Toolbar > Next", Effect::PeriodMoves},
        {"Trends", "Toolbar > Legend", Effect::LegendChanges},
        {"March", "Toolbar > Manage Categories", Effect::OpensWindow, "PreferencesWindow"},
        {"March", "Toolbar > Sides", Effect::SideSwitches},
        {"March", "Toolbar > Budget Settings", Effect::OpensWindow, "EditBudgetSheet"},
        {"January", "Toolbar > Manage Categories", Effect::OpensWindow, "PreferencesWindow"},
        {"January", "Toolbar > Sides", Effect::SideSwitches},
        {"January", "Toolbar > Budget Settings", Effect::OpensWindow, "EditBudgetSheet"},
        {"January", "Toolbar > Budget for Next Period", Effect::OpensWindow, "NextBudgetSheet"},

        // ---- File
        {"Checking", "File > New Transaction", Effect::EditorOpens},
        {"Scheduled", "File > New Scheduled Transaction", Effect::OpensWindow, "ScheduledSheetController"},
        {"Checking", "File > New Account...", Effect::OpensWindow, "NewAccountSheet"},
        {"Checking", "File > New Budget...", Effect::OpensWindow, "NewBudgetSheet"},
        {"Checking", "File > Transfer...", Effect::OpensWindow, "TransferSheet"},
        {"Checking", "File > Import > From App...", Effect::OpensWindow, "ImportFromAppSheet"},
        {"Checking", "File > Import > From Bank File...", Effect::OpensWindow, "ImportSheet"},
        {"Checking", "File > Export as QIF...", Effect::OpensWindow, "QFileDialog"},
        {"Checking", "File > Export as CSV...", Effect::OpensWindow, "QFileDialog"},
        {"Checking", "File > Print...", Effect::OpensWindow, "TransactionPrintSheet"},
        {"Checking", "File > Close Window", Effect::WindowState, "hidden"},
        {"Checking", "File > Quit Tovalinder", Effect::Quits},

        // ---- Edit
        {"Checking", "Edit > Undo", Effect::FlagIs, "pending", "flag:Grocer;row:Grocer"},
        {"Checking", "Edit > Redo", Effect::FlagIs, "cleared", "flag:Grocer;undo;row:Grocer"},
        {"Search", "Edit > Cut", Effect::Text, "", "field:Grocer"},
        {"Search", "Edit > Copy", Effect::Text, "Grocer", "field:Grocer"},
        {"Search", "Edit > Paste", Effect::Text, "Rent", "field:Grocer;clipboard:Rent"},
        {"Checking", "Edit > Delete", Effect::RowGone, "", "row:Grocer"},
        {"Scheduled", "Edit > Delete", Effect::Alert, "delete", "scheduled:Rent"},
        {"Search", "Edit > Select All", Effect::Text, "Grocer", "field:Grocer"},
        {"Checking", "Edit > Find", Effect::FocusToSearch},
        {"Checking", "Edit > Preferences…", Effect::OpensWindow, "PreferencesWindow"},
        {"Checking", "Edit > Categories...", Effect::OpensWindow, "PreferencesWindow"},

        // ---- Transaction
        {"Checking", "Transaction > Edit Transaction", Effect::EditorOpens, "", "row:Grocer"},
        {"Search", "Transaction > Edit Transaction", Effect::EditorOpens, "", "row:Grocer"},
        {"Scheduled", "Transaction > Edit Scheduled Transaction...", Effect::OpensWindow, "ScheduledSheetController",
         "scheduled:Rent"},
        {"Checking", "Transaction > Mark as Not Pending", Effect::Retitled, "", "row:Grocer"},
        {"Checking", "Transaction > Mark as Pending", Effect::Retitled, "", "row:Employer"},
        {"Checking", "Transaction > Match Transactions", Effect::Alert, "two transactions", "row:Grocer"},
        {"Checking", "Transaction > New Scheduled Transaction from Transaction", Effect::OpensWindow,
         "ScheduledSheetController", "row:Grocer"},
        {"Scheduled", "Transaction > Pay Scheduled Transaction...", Effect::OpensWindow, "PaySheet",
         "scheduled:Rent"},
        {"Scheduled", "Transaction > Skip Scheduled Transaction", Effect::Alert, "skip", "scheduled:Rent"},
        {"Checking", "Transaction > Use Last Entered Date for New Transactions", Effect::Checked},

        // ---- Account
        {"Checking", "Account > Edit Account...", Effect::OpensWindow, "EditAccountSheet"},
        {"Checking", "Account > Delete Account...", Effect::Alert, "delete the account"},
        {"Checking", "Account > Reconcile Account...", Effect::OpensWindow, "ReconcileSheet"},
        {"Checking", "Account > Link a Bank...", Effect::Alert, "cannot be linked"},
        {"March", "Account > Edit Budget...", Effect::OpensWindow, "EditBudgetSheet"},
        {"March", "Account > Delete Budget...", Effect::Alert, "delete this budget"},

        // ---- View
        {"Checking", "View > Show Running Balance", Effect::Retitled},
        {"Checking", "View > Show Inactive Accounts", Effect::Retitled},
        {"Checking", "View > Upcoming Transactions...", Effect::OpensWindow, "UpcomingTransactionsWindow"},
        {"Breakdown", "View > Previous Period", Effect::PeriodMoves},
        {"Breakdown", "View > Next Period", Effect::PeriodMoves},
        {"Breakdown", "View > Show Income", Effect::SideSwitches},
        {"Breakdown", "View > Show Expenses", Effect::SideSwitches, "", "income"},
        {"March", "View > Show Income", Effect::SideSwitches},
        {"March", "View > Show Expenses", Effect::SideSwitches, "", "income"},
        {"Checking", "View > Go To > All Accounts", Effect::ScreenShown, "All Accounts"},
        {"All Accounts", "View > Go To > Checking", Effect::ScreenShown, "Checking"},
        {"Checking", "View > Go To > Savings", Effect::ScreenShown, "Savings"},
        {"Checking", "View > Go To > Scheduled", Effect::ScreenShown, "Scheduled"},
        {"Checking", "View > Go To > Breakdown", Effect::ScreenShown, "Breakdown"},
        {"Checking", "View > Go To > Trends", Effect::ScreenShown, "Trends"},
        {"Checking", "View > Go To > March", Effect::ScreenShown, "March"},
        {"Checking", "View > Go To > January", Effect::ScreenShown, "January"},
        {"Checking", "View > Show Toolbar", Effect::ToolbarHidden},
        {"Checking", "View > Full Screen", Effect::WindowState, "fullScreen"},

        // ---- Window
        {"Checking", "Window > Minimize", Effect::WindowState, "minimized"},
        {"Checking", "Window > Zoom", Effect::WindowState, "maximized"},

        // ---- Help
        {"Checking", "Help > Tovalinder Support", Effect::OpensAddress},
        {"Checking", "Help > Join the Newsletter", Effect::OpensAddress},
        {"Checking", "Help > Rate Tovalinder", Effect::OpensAddress},
        {"Checking", "Help > Getting Started...", Effect::OpensWindow, "OnboardWindowController"},
        {"Checking", "Help > Referral Program...", Effect::Disabled, "the referral form needs the maker's server"},
        {"Checking", "Help > Back Up Now", Effect::BackupMade},
        {"Checking", "Help > Sync Now", Effect::Runs, "sync is off in the fixture: nothing to join"},
        {"Checking", "Help > Open the Application Folder", Effect::OpensAddress},
        {"Checking", "Help > Reset Tovalinder Data...", Effect::Alert, "Reset Tovalinder data"},
        {"Checking", "Help > About Tovalinder", Effect::Alert, "Tovalinder"},

        // ---- The keys of the commands that had none before, pressed where the focus is
        {"Checking", "Keys > Ctrl+E", Effect::EditorOpens, "", "row:Grocer"},
        {"Checking", "Keys > Ctrl+Shift+F", Effect::FlagIs, "cleared", "row:Grocer"},
        {"Checking", "Keys > Ctrl+Shift+M", Effect::Alert, "two transactions", "row:Grocer"},
        {"Checking", "Keys > Ctrl+Shift+N", Effect::OpensWindow, "ScheduledSheetController", "row:Grocer"},
        {"Scheduled", "Keys > Ctrl+K", Effect::Alert, "skip", "scheduled:Rent"},
        {"Scheduled", "Keys > Ctrl+Shift+P", Effect::OpensWindow, "PaySheet", "scheduled:Rent"},
        {"Breakdown", "Keys > Ctrl+[", Effect::PeriodMoves},
        {"Breakdown", "Keys > Ctrl+]", Effect::PeriodMoves},
        {"Breakdown", "Keys > Ctrl+Shift+I", Effect::SideSwitches},
        {"Checking", "Keys > Ctrl+1", Effect::ScreenShown, "All Accounts"},
        {"All Accounts", "Keys > Ctrl+2", Effect::ScreenShown, "Checking"},
        {"Checking", "Keys > Ctrl+4", Effect::ScreenShown, "Scheduled"},
    };
    return table;
}
// clang-format on

const QStringList& screens() {
    // The screens that everyItemHasARow visits, in this order, by the names that Screens_::show
    // takes. A screen left out here is not searched for items without a row, even if the table has
    // rows for it.
    static const QStringList all{"All Accounts", "Checking", "Search", "Scheduled",
                                 "Breakdown",    "Trends",   "March",  "January"};
    return all;
}

} // namespace

// Lets Effect be the type of a test data column and be fetched from it. It has to stand outside
// the unnamed namespace and before the first test that uses such a column.
Q_DECLARE_METATYPE(Effect)

class tst_CommandsOnEveryScreen_xcb : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a function ending in "_data" before the test of the same name and then runs
    // that test once for each row it added. The two names must therefore stay in step.
    void eachItemDoesWhatItSays_data();
    void eachItemDoesWhatItSays();
    void everyItemHasARow();
    void theTransactionMenuServesTheListWhereverTheFocusIs_data();
    void theTransactionMenuServesTheListWhereverTheFocusIs();
    void theCommandsFollowTheDeletionOfTheLastRow_data();
    void theCommandsFollowTheDeletionOfTheLastRow();
    void aCommandTurnedOffDoesNothingFromItsStaleItem_data();
    void aCommandTurnedOffDoesNothingFromItsStaleItem();
    void eachSidebarMenuItemOpensWhatItNames_data();
    void eachSidebarMenuItemOpensWhatItNames();
    void theTrendsLegendTellsWhatAClickDoes();
    void theCategoryFieldsEditCategoriesOpensTheCategoriesPane();
    void screenshotsOfTheNewMenus();
};

// Turns the table into test data. The texts are read as UTF-8 because a title may hold a character
// outside ASCII, such as the ellipsis in "Preferences…". The tag joins screen and item, as in
// "Checking: File > Print...", so a failure names its row and a row can be run alone.
void tst_CommandsOnEveryScreen_xcb::eachItemDoesWhatItSays_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("item");
    QTest::addColumn<Effect>("effect");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("prepare");
    for (const Row& row : rows())
        QTest::addRow("%s: %s", row.screen, row.item)
            << QString::fromUtf8(row.screen) << QString::fromUtf8(row.item) << row.effect
            << QString::fromUtf8(row.detail) << QString::fromUtf8(row.prepare);
}

// Goes in four stages: shows the screen and runs the row's steps, notes the state that the command
// may change, runs the command by mouse or keys, and checks the one effect the row names. State
// noted too early would include the steps' own changes, and state noted too late would already
// hold the result.
void tst_CommandsOnEveryScreen_xcb::eachItemDoesWhatItSays() {
    QFETCH(QString, screen);
    QFETCH(QString, item);
    QFETCH(Effect, effect);
    QFETCH(QString, detail);
    QFETCH(QString, prepare);

    Screens_ s;
    // Only the rows that expect a row to go confirm with "Delete". The others cancel, so a command
    // that asks first, such as deleting the account, is tested up to its question and changes
    // nothing. An alert without that button gets its default one.
    s.profile.answer = [effect](const AlertRequest& request) {
        const QString answer =
            effect == Effect::RowGone ? QStringLiteral("Delete") : QStringLiteral("Cancel");
        const qsizetype index = request.buttons.indexOf(answer);
        return index >= 0 ? int(index) : request.defaultButton;
    };
    s.show(screen);
    s.prepare(prepare);
    // A failed check inside show or prepare leaves only that helper. Without this test the command
    // would run on the wrong screen or selection and report a second, misleading failure.
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::processEvents(); // the items checked again after the changes of the steps

    const bool toolbar = item.startsWith(QLatin1String("Toolbar > "));
    const bool keys = item.startsWith(QLatin1String("Keys > "));
    const QString name = item.section(QStringLiteral(" > "), 1);
    // A toolbar item is looked up by the name after the first " > ", a menu item by its whole
    // path. "Toolbar > Transfer" gives "Transfer", and "Keys > Ctrl+K" gives the keys to press. A
    // keys row has no action, so the title and check mark noted below are empty and false for it.
    QAction* action = keys ? nullptr : toolbar ? s.toolbarItem(name) : s.menuItem(item);
    QVERIFY2(action || keys, qPrintable(item));
    const QString titleBefore = action ? action->text() : QString();
    const bool checkedBefore = action && action->isChecked();
    const qsizetype alertsBefore = s.profile.alerts.size();
    const qsizetype addressesBefore = s.profile.opened.size();
    // Read only while an account's list is on screen and zero otherwise, so Effect::RowGone makes
    // sense only on such a screen. On Checking it is 2, and the row for "Edit > Delete" then
    // expects 1.
    const int rowsBefore =
        s.app().isShowingAccountView() ? s.listShown()->controller().model()->rowCount() : 0;
    BreakdownScreen* breakdown = s.app().breakdownController();
    const QString periodBefore = breakdown ? breakdown->controller().periodTitle() : QString();
    // The value -1 stands for a screen without the two-segment control. Where there is one, the
    // effect expects 1 - sideBefore, so 0 must become 1 and 1 must become 0.
    const int sideBefore = s.sides() ? s.sides()->selectedSegment() : -1;
    const qsizetype legendBefore =
        s.window()->toolbar()->legendButton() ? s.window()->toolbar()->legendButton()->labels().size() : 0;
    const QString backups = s.app().coreDataController().backupFolderPath();
    // Taken before the command, so that a backup written by it can be told from the one made at
    // launch by the time of the file.
    const QDateTime started = QDateTime::currentDateTime();

    // Made after the screen and the steps, so windows they left open are not counted, and before
    // the command, so that its timer can close a modal window while the command is still running.
    WindowWatcher watcher(s.window());
    // Nothing is clicked in the toolbar; its item only has to be off. A menu item is really tried
    // with the mouse, and since the lookup above has proved that it exists, a refusal is not due
    // to a missing item.
    if (effect == Effect::Disabled) {
        if (toolbar) {
            QVERIFY2(!action->isEnabled(), qPrintable(detail));
        } else {
            QVERIFY2(!s.pickMenuItem(item), qPrintable(detail));
        }
        return;
    }
    if (keys) {
        // Keys go to the widget that has the focus after the steps, as they would from a keyboard.
        // This also shows that a focused list or field does not keep the shortcut for itself. The
        // window takes them when nothing has the focus.
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(focus ? focus : s.window(), QKeySequence::fromString(name));
    } else if (toolbar) {
        QVERIFY2(action->isEnabled(), qPrintable(item));
        s.clickToolbarItem(name);
    } else {
        QVERIFY2(s.pickMenuItem(item), qPrintable(item + QStringLiteral(" is disabled or not found")));
    }
    // Gives work that the command put off a moment to run; the direct look then catches a window
    // that appeared since the watcher's last tick.
    QTest::qWait(100);
    watcher.look();

    switch (effect) {
    case Effect::OpensWindow:
        // The expected window has to be among those seen, so a command may open others beside it.
        // On failure the message lists the classes that did open.
        QTRY_VERIFY2(watcher.seen.contains(detail), qPrintable(watcher.seen.join(", ")));
        break;
    case Effect::Alert: {
        QTRY_VERIFY(s.profile.alerts.size() > alertsBefore);
        // The size before the command is the index of the first alert it asked: with one alert
        // noted before, the new one is at index 1. Later alerts are not looked at.
        const AlertRequest& asked = s.profile.alerts.at(alertsBefore);
        QVERIFY2(asked.messageText.contains(detail, Qt::CaseInsensitive), qPrintable(asked.messageText));
        break;
    }
    case Effect::OpensAddress:
        // Only the fact that one more address was opened is checked, not which one.
        QTRY_VERIFY(s.profile.opened.size() > addressesBefore);
        break;
    case Effect::EditorOpens:
        QTRY_VERIFY(s.listShown()->controller().editPanelIsOpen());
        break;
    case Effect::RowGone:
        QTRY_COMPARE(s.listShown()->controller().model()->rowCount(), rowsBefore - 1);
        break;
    case Effect::Retitled:
        // The title is brought up to date by the validator, which is called directly here so that
        // the check does not depend on a menu being opened first.
        s.router()->validator().validateAll();
        QVERIFY2(action->text() != titleBefore, qPrintable(action->text()));
        break;
    case Effect::Checked:
        s.router()->validator().validateAll();
        QCOMPARE(action->isChecked(), !checkedBefore);
        break;
    case Effect::ScreenShown:
        // The selection is awaited because the jump may end a little later. Title and visibility
        // together show that the sidebar and the screen moved as one.
        QTRY_VERIFY(s.window()->sourceList()->selectedNode());
        QCOMPARE(s.window()->sourceList()->selectedNode()->title, detail);
        QVERIFY(s.window()->currentView()->isVisible());
        break;
    case Effect::PeriodMoves:
        QVERIFY(breakdown);
        QTRY_VERIFY2(breakdown->controller().periodTitle() != periodBefore, qPrintable(periodBefore));
        break;
    case Effect::SideSwitches:
        QTRY_COMPARE(s.sides()->selectedSegment(), 1 - sideBefore);
        break;
    case Effect::SearchShown:
        QTRY_VERIFY(s.app().isShowingSearchView());
        break;
    case Effect::SearchEnds:
        QTRY_VERIFY(!s.app().isShowingSearchView());
        break;
    case Effect::WindowState:
        if (detail == QLatin1String("hidden"))
            QTRY_VERIFY(!s.window()->isVisible());
        else if (detail == QLatin1String("minimized"))
            QTRY_VERIFY(s.window()->isMinimized());
        else if (detail == QLatin1String("maximized"))
            QTRY_VERIFY(s.window()->isMaximized());
        else
            QTRY_VERIFY(s.window()->isFullScreen());
        break;
    case Effect::ToolbarHidden:
        QTRY_VERIFY(!s.window()->toolbar()->isVisible());
        break;
    case Effect::FocusToSearch:
        QTRY_COMPARE(QApplication::focusWidget(), s.searchField());
        break;
    case Effect::Text:
        // Selecting everything changes neither the text nor the clipboard, so only the selection
        // is compared and the checks below are left out.
        if (item.endsWith(QLatin1String("Select All"))) {
            QCOMPARE(s.searchField()->selectedText(), detail);
            break;
        }
        // Copy leaves "Grocer" in the field, while Cut leaves it empty and Paste leaves "Rent".
        // The clipboard then holds "Grocer" after Cut and Copy, and still "Rent" after Paste.
        QTRY_COMPARE(s.searchField()->text(),
                     item.endsWith(QLatin1String("Copy")) ? QStringLiteral("Grocer") : detail);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 item.endsWith(QLatin1String("Paste")) ? detail : QStringLiteral("Grocer"));
        break;
    case Effect::FlagIs: {
        // Grocer starts pending. For Undo, the click on its flag clears it and the command makes
        // it pending again. For Redo, the steps clear it and undo that, and the command clears it
        // once more. The selected transaction is read, so the steps must end with a "row:" step.
        const QList<Transaction*> chosen = s.listShown()->controller().selectedTransactions();
        QCOMPARE(chosen.size(), 1);
        QTRY_COMPARE(chosen.first()->isFlagged(), detail == QLatin1String("pending"));
        break;
    }
    case Effect::Quits:
        QTRY_VERIFY(!s.profile.exits.isEmpty() || s.app().isShuttingDown());
        break;
    // The files are sorted by time with the newest first, and that one must not be older than the
    // start of the command. Two milliseconds are allowed for file times that are a little coarser
    // than the clock.
    case Effect::BackupMade:
        // Written again now (the fixed "today" gives the launch's backup the same name).
        QTRY_VERIFY(!QDir(backups).entryInfoList(QDir::Files, QDir::Time).isEmpty() &&
                    QDir(backups).entryInfoList(QDir::Files, QDir::Time).first().lastModified() >=
                        started.addMSecs(-2));
        break;
    case Effect::LegendChanges:
        QTRY_VERIFY(s.window()->toolbar()->legendButton()->labels().size() != legendBefore);
        break;
    case Effect::Runs:
        // All that can be seen here is that the window is still there after the command.
        QVERIFY(s.window()->isVisible());
        break;
    // These rows have returned before the command stage; the case is here so that the switch names
    // every value.
    case Effect::Disabled:
        break;
    }
}

// Walks the toolbar and the menus of each screen without triggering anything and collects what no
// row names. All gaps are gathered before the check, so one run lists every missing row and not
// just the first.
void tst_CommandsOnEveryScreen_xcb::everyItemHasARow() {
    QSet<QString> covered;
    // Menu paths without their screen, so a row on one screen covers the same item on the others.
    // Toolbar items are not looked up here but by screen and name. Rows for keys are put in as
    // well but match no menu path, so they never stand in for the row of the item itself.
    QSet<QString> menuItemsCovered;
    for (const Row& row : rows()) {
        covered.insert(
            QStringLiteral("%1: %2").arg(QString::fromUtf8(row.screen), QString::fromUtf8(row.item)));
        menuItemsCovered.insert(QString::fromUtf8(row.item));
    }
    Screens_ s;
    QStringList missing;
    for (const QString& screen : screens()) {
        s.show(screen);
        MainToolbar* toolbar = s.window()->toolbar();
        for (QAction* item : toolbar->actions()) {
            const QString name = toolbarName(item, toolbar->widgetForAction(item));
            const QString key = QStringLiteral("%1: Toolbar > %2").arg(screen, name);
            // Spaces and the title of the search results have an empty name and are passed over;
            // any other name needs a row for exactly this screen, such as "March: Toolbar >
            // Sides".
            if (!name.isEmpty() && !covered.contains(key))
                missing.append(key);
        }
        // Menus as they read on this screen (retitled items under their title here).
        s.router()->validator().validateAll();
        // A std::function because the walk calls itself for submenus. It builds the same paths
        // that the rows use: from "View" to "View > Go To" to "View > Go To > Savings". Only items
        // without a submenu need a row.
        std::function<void(const QList<QAction*>&, const QString&)> walk = [&](const QList<QAction*>& items,
                                                                               const QString& path) {
            for (QAction* item : items) {
                if (item->isSeparator())
                    continue;
                const QString here =
                    path.isEmpty() ? plain(item->text()) : path + " > " + plain(item->text());
                if (item->menu()) {
                    // The menus are read here without being opened, so the entries of Go To are
                    // rebuilt by hand to match the sidebar before they are walked.
                    if (auto* goTo = qobject_cast<GoToMenu*>(item->menu()))
                        goTo->rebuild();
                    walk(item->menu()->actions(), here);
                } else if (!menuItemsCovered.contains(here) && !covered.contains(screen + ": " + here)) {
                    missing.append(screen + ": " + here);
                }
            }
        };
        walk(s.window()->menuBar()->actions(), QString());
    }
    missing.removeDuplicates();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("items without a row:\n") + missing.join('\n')));
}

void tst_CommandsOnEveryScreen_xcb::theTransactionMenuServesTheListWhereverTheFocusIs_data() {
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<QStringList>("items");
    // The whole menu in its order, each title with its state. Titles follow the selection: with
    // the pending Grocer selected the flag item reads "Mark as Not Pending", and with nothing
    // selected it reads "Mark as Pending" and is off. A new item in this menu has to be added to
    // both lists.
    const QStringList rowSelected{"Edit Transaction: on",
                                  "Mark as Not Pending: on",
                                  "Match Transactions: on",
                                  "New Scheduled Transaction from Transaction: on",
                                  "Pay Scheduled Transaction...: off",
                                  "Skip Scheduled Transaction: off",
                                  "Use Last Entered Date for New Transactions: on"};
    QTest::newRow("a row selected") << "row:Grocer" << rowSelected;
    QTest::newRow("no row selected") << ""
                                     << QStringList{"Edit Transaction: off",
                                                    "Mark as Pending: off",
                                                    "Match Transactions: on",
                                                    "New Scheduled Transaction from Transaction: off",
                                                    "Pay Scheduled Transaction...: off",
                                                    "Skip Scheduled Transaction: off",
                                                    "Use Last Entered Date for New Transactions: on"};
}

// The list's commands are the account screen's wherever the keyboard focus is in the window: with the
// focus in the search field (the sidebar never takes it), the Transaction menu still reads the list's
// selection.
void tst_CommandsOnEveryScreen_xcb::theTransactionMenuServesTheListWhereverTheFocusIs() {
    QFETCH(QString, prepare);
    QFETCH(QStringList, items);
    Screens_ s;
    s.show(QStringLiteral("Checking"));
    s.prepare(prepare);
    // The focus leaves the list only after the row has been selected, so the menu must find the
    // selection without the help of the focus.
    QTest::mouseClick(s.searchField(), Qt::LeftButton);
    QTRY_VERIFY(s.searchField()->hasFocus());
    QVERIFY(s.app().isShowingAccountViewForAccount());
    QAction* top = s.menuItem(QStringLiteral("Transaction"));
    QMenuBar* bar = s.window()->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    QTRY_VERIFY(menu->isVisible());
    // Read while the menu is open, with the states a person would see. The comparison comes after
    // the menu is closed, because a failed one leaves the test at once and would leave the popup
    // open.
    QStringList shown;
    for (QAction* item : menu->actions())
        if (!item->isSeparator())
            shown.append(plain(item->text()) + (item->isEnabled() ? ": on" : ": off"));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(shown, items);
}

// Each row names the steps that select what is to be deleted, one deletion for each, until the
// list is empty. `commandsOff` holds the router's names of the commands and not their titles, so a
// retitled item does not matter here.
void tst_CommandsOnEveryScreen_xcb::theCommandsFollowTheDeletionOfTheLastRow_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("toolbarItemsOff");
    QTest::addColumn<QStringList>("commandsOff");
    QTest::newRow("the last scheduled item")
        << "Scheduled" << QStringList{"scheduled:Rent"} << QStringList{"Skip"}
        << QStringList{"skipScheduled", "payScheduled", "editTransaction", "delete"};
    QTest::newRow("the last transaction of an account")
        << "Checking" << QStringList{"row:Grocer", "row:Employer"} << QStringList{}
        << QStringList{"editTransaction", "delete", "toggleTransactionFlag", "newScheduledFromTransaction"};
}

// Each row is selected and deleted by the list's own context menu, the confirmation answered "Delete".
// Once the last is gone, the toolbar's items and the menu items (whose keys work without the menu open)
// are off before any menu opens again.
void tst_CommandsOnEveryScreen_xcb::theCommandsFollowTheDeletionOfTheLastRow() {
    QFETCH(QString, screen);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, toolbarItemsOff);
    QFETCH(QStringList, commandsOff);
    Screens_ s;
    s.answerAlertsWith(QStringLiteral("Delete"));
    s.show(screen);
    for (const QString& row : rows) {
        s.prepare(row);
        // Each command has to be on while a row is selected. Without this, a command that is off
        // all the time would pass the check at the end.
        for (const QString& command : commandsOff)
            QTRY_VERIFY2(s.router()->action(command)->isEnabled(),
                         qPrintable(command + " with a row selected"));
        QAbstractItemView* list =
            screen == QLatin1String("Scheduled")
                ? static_cast<QAbstractItemView*>(s.app().scheduledController()->tableView())
                : s.listShown()->findChild<TransactionsTable*>();
        // Counted anew for each deletion, so every round must bring its own confirmation. An alert
        // left from the round before cannot satisfy the check.
        const qsizetype alertsBefore = s.profile.alerts.size();
        QVERIFY(s.pickFromContextMenu(list->viewport(), list->visualRect(list->currentIndex()).center(),
                                      QStringLiteral("Delete"))
                    .contains(QStringLiteral("Delete")));
        QTRY_VERIFY(s.profile.alerts.size() > alertsBefore);
    }
    // Leaves time for checks that were put off until after the deletion. No menu is opened here,
    // since opening one could bring the items up to date and hide that the deletion had not.
    QTest::qWait(100);
    for (const QString& name : toolbarItemsOff) {
        // The button's own state is read and not the action's, because the button is what a person
        // sees and clicks.
        QAction* item = s.toolbarItem(name);
        QVERIFY2(item && !s.window()->toolbar()->widgetForAction(item)->isEnabled(), qPrintable(name));
    }
    for (const QString& command : commandsOff)
        QVERIFY2(!s.router()->action(command)->isEnabled(), qPrintable(command));
}

// The rows are Savings and March, while the test shows Checking. A menu that acted on the screen
// shown instead of the row clicked would open something for the wrong one.
void tst_CommandsOnEveryScreen_xcb::eachSidebarMenuItemOpensWhatItNames_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("item");
    QTest::addColumn<Effect>("effect");
    QTest::addColumn<QString>("detail");
    QTest::newRow("Edit Account...") << "Savings"
                                     << "Edit Account..." << Effect::OpensWindow << "EditAccountSheet";
    QTest::newRow("Delete Account...") << "Savings"
                                       << "Delete Account..." << Effect::Alert << "delete the account";
    QTest::newRow("Edit Budget...") << "March"
                                    << "Edit Budget..." << Effect::OpensWindow << "EditBudgetSheet";
    QTest::newRow("Delete Budget...") << "March"
                                      << "Delete Budget..." << Effect::Alert << "delete this budget";
}

// Each command is paired with its keys. The row for editing a scheduled item uses
// "editTransaction", the same command that serves the transaction list, since the router has one
// name for both.
void tst_CommandsOnEveryScreen_xcb::aCommandTurnedOffDoesNothingFromItsStaleItem_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("keys");
    QTest::newRow("Skip") << "skipScheduled"
                          << "Ctrl+K";
    QTest::newRow("Pay") << "payScheduled"
                         << "Ctrl+Shift+P";
    QTest::newRow("Edit Scheduled Transaction") << "editTransaction"
                                                << "Ctrl+E";
}

// The selected scheduled item is unselected by a Ctrl-click and the command's keys are pressed at once,
// before its menu item is checked again: the item still takes its keys, and the command does nothing.
void tst_CommandsOnEveryScreen_xcb::aCommandTurnedOffDoesNothingFromItsStaleItem() {
    QFETCH(QString, command);
    QFETCH(QString, keys);
    Screens_ s;
    s.show(QStringLiteral("Scheduled"));
    s.prepare(QStringLiteral("scheduled:Rent"));
    QAction* item = s.router()->action(command);
    QTRY_VERIFY(item->isEnabled());
    ScheduledTable* table = s.app().scheduledController()->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualRect(table->currentIndex()).center());
    // Checked at once and not awaited: waiting would run the event loop, in which the menu item
    // could be checked again and turned off before the keys are pressed.
    QVERIFY(s.app().scheduledController()->selectedRows().isEmpty());
    QVERIFY2(item->isEnabled(), "the item was checked again before the keys: no race to test");
    WindowWatcher watcher(s.window());
    const qsizetype alertsBefore = s.profile.alerts.size();
    QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : s.window(),
                       QKeySequence::fromString(keys));
    QTest::qWait(100);
    watcher.look();
    // Something that must not happen cannot be awaited, so the test lets 100 ms pass and then
    // compares: no new alert, and below, no window.
    QCOMPARE(s.profile.alerts.size(), alertsBefore);
    QVERIFY2(watcher.seen.isEmpty(), qPrintable(watcher.seen.join(", ")));
    // The item does catch up in the end: it goes off without a menu being opened.
    QTRY_VERIFY(!item->isEnabled());
}

// A right click on a sidebar row other than the one shown: the row's menu acts on that row, and each
// item opens what its title says.
void tst_CommandsOnEveryScreen_xcb::eachSidebarMenuItemOpensWhatItNames() {
    QFETCH(QString, row);
    QFETCH(QString, item);
    QFETCH(Effect, effect);
    QFETCH(QString, detail);
    Screens_ s;
    s.answerAlertsWith(QStringLiteral("Cancel"));
    s.show(QStringLiteral("Checking"));
    SourceList* sidebar = s.window()->sourceList();
    // Searched through all levels of the tree, as accounts and budgets may lie below other rows.
    // The text has to match exactly, and one hit is enough.
    const QModelIndexList found = sidebar->model()->match(sidebar->model()->index(0, 0), Qt::DisplayRole, row,
                                                          1, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!found.isEmpty());
    WindowWatcher watcher(s.window());
    const qsizetype alertsBefore = s.profile.alerts.size();
    const QStringList offered =
        s.pickFromContextMenu(sidebar->viewport(), sidebar->visualRect(found.first()).center(), item);
    QVERIFY2(offered.contains(item), qPrintable(offered.join(", ")));
    // The right click has moved the selection from Checking to the clicked row, so the command and
    // the sidebar speak of the same account or budget.
    QCOMPARE(sidebar->selectionModel()->selectedIndexes().value(0).data(Qt::DisplayRole).toString(), row);
    QTest::qWait(100);
    watcher.look();
    // Only two effects are told apart here; any other value in the data would be checked as an
    // alert.
    if (effect == Effect::OpensWindow) {
        QTRY_VERIFY2(watcher.seen.contains(detail), qPrintable(watcher.seen.join(", ")));
    } else {
        QTRY_VERIFY(s.profile.alerts.size() > alertsBefore);
        const AlertRequest& asked = s.profile.alerts.at(alertsBefore);
        QVERIFY2(asked.messageText.contains(detail, Qt::CaseInsensitive), qPrintable(asked.messageText));
    }
}

void tst_CommandsOnEveryScreen_xcb::theTrendsLegendTellsWhatAClickDoes() {
    Screens_ s;
    s.show(QStringLiteral("Trends"));
    LegendButton* legend = s.window()->toolbar()->legendButton();
    QVERIFY(legend && !legend->labels().isEmpty());
    // Segment number n lies between edges n and n + 1, so half of their sum is its middle. The
    // first segment is the first label, and the one given by overflowSegment() offers the choice
    // of series; both tooltips are asked for in the same way.
    const LegendLayout layout = legend->contentLayout();
    const int y = legend->height() / 2;
    QTest::mouseMove(legend, QPoint(int((layout.positions[0] + layout.positions[1]) / 2), y));
    QTRY_VERIFY(QToolTip::isVisible());
    // The tooltip is rich text, so quotation marks appear as entities and the series title is
    // escaped. A title with "&" or "<" would otherwise not compare equal.
    QCOMPARE(QToolTip::text(),
             QStringLiteral("<p style=\"white-space:pre\">Click to remove &quot;%1&quot; from the chart</p>")
                 .arg(legend->labels().first().title.toHtmlEscaped()));
    const int overflow = layout.overflowSegment();
    QTest::mouseMove(legend,
                     QPoint(int((layout.positions[overflow] + layout.positions[overflow + 1]) / 2), y));
    // The first tooltip may still be showing right after the move, so the new text is awaited and
    // not the mere presence of a tooltip.
    QTRY_VERIFY(QToolTip::text().contains(QStringLiteral("Choose the series shown")));
}

void tst_CommandsOnEveryScreen_xcb::theCategoryFieldsEditCategoriesOpensTheCategoriesPane() {
    Screens_ s;
    s.show(QStringLiteral("Checking"));
    s.prepare(QStringLiteral("row:Grocer"));
    // Return in the list opens the editor for the selected row, and the category field exists for
    // the clicks below only once the panel is open.
    QTest::keyClick(s.listShown()->findChild<TransactionsTable*>(), Qt::Key_Return);
    QTRY_VERIFY(s.listShown()->controller().editPanelIsOpen());
    QToolButton* chooser =
        s.listShown()->findChild<EditViewController*>()->singleCategoryField()->findChild<QToolButton*>();
    QVERIFY(chooser && chooser->isVisible());
    WindowWatcher watcher(s.window());
    // The field's menu runs until an item is picked: "Edit Categories..." is clicked from inside it.
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, &pick, [&pick] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* item : menu->actions())
            if (item->text() == QLatin1String("Edit Categories...")) {
                // Stopped only when the entry has been found, and before it is clicked, because
                // the window it opens may run events in which the timer would fire again. Until
                // then each tick looks anew for the menu.
                pick.stop();
                QTest::mouseMove(menu, menu->actionGeometry(item).center());
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            }
    });
    pick.start(100);
    QTest::mouseClick(chooser, Qt::LeftButton);
    // The timer is off only if the entry was found and clicked, so this separates a missing entry
    // from a window that failed to open, which is checked next.
    QTRY_VERIFY(!pick.isActive());
    watcher.look();
    QTRY_VERIFY2(watcher.seen.contains(QStringLiteral("PreferencesWindow")),
                 qPrintable(watcher.seen.join(", ")));
}

void tst_CommandsOnEveryScreen_xcb::screenshotsOfTheNewMenus() {
    // Makes pictures for people to look at and compares nothing, so it is skipped unless the
    // variable is set.
    if (qEnvironmentVariable("TOVALINDER_SCREENSHOTS").isEmpty())
        QSKIP("TOVALINDER_SCREENSHOTS names no folder");
    Screens_ s;
    // Opens a menu of the bar and leaves it open for the picture, unlike pickMenuItem, which goes
    // on to click an item. Gives null when the menu does not appear. The title must be one the bar
    // has.
    const auto open = [&s](const QString& title) -> QMenu* {
        QAction* top = s.menuItem(title);
        QMenuBar* bar = s.window()->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu* menu = top->menu();
        return QTest::qWaitFor([menu] { return menu->isVisible(); }) ? menu : nullptr;
    };
    s.show(QStringLiteral("Checking"));
    s.prepare(QStringLiteral("row:Grocer"));
    QMenu* transaction = open(QStringLiteral("Transaction"));
    QVERIFY(transaction);
    screenshot(transaction, QStringLiteral("menu-transaction-list"));
    // The menu has to be gone before the next screen is chosen, because an open popup would take
    // the click meant for the sidebar.
    QTest::keyClick(transaction, Qt::Key_Escape);
    QTRY_VERIFY(!transaction->isVisible());
    // The Transaction menu is pictured a second time because its titles and states differ with a
    // scheduled item selected.
    s.show(QStringLiteral("Scheduled"));
    s.prepare(QStringLiteral("scheduled:Rent"));
    transaction = open(QStringLiteral("Transaction"));
    QVERIFY(transaction);
    screenshot(transaction, QStringLiteral("menu-transaction-scheduled"));
    QTest::keyClick(transaction, Qt::Key_Escape);
    QTRY_VERIFY(!transaction->isVisible());
    s.show(QStringLiteral("Breakdown"));
    QMenu* view = open(QStringLiteral("View"));
    QVERIFY(view);
    screenshot(view, QStringLiteral("menu-view-breakdown"));
    // View stays open from the picture before, so a click on its entry is enough to open the
    // submenu. It is the last step, and no menu is closed after it.
    QAction* goTo = s.menuItem(QStringLiteral("View > Go To"));
    QTest::mouseMove(view, view->actionGeometry(goTo).center());
    QTest::mouseClick(view, Qt::LeftButton, {}, view->actionGeometry(goTo).center());
    QTRY_VERIFY(goTo->menu()->isVisible());
    screenshot(goTo->menu(), QStringLiteral("menu-view-go-to"));
}

QTEST_MAIN(tst_CommandsOnEveryScreen_xcb)
#include "tst_CommandsOnEveryScreen_xcb.moc"
