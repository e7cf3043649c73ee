// The scheduled-items screen through the real main window: the four groups with their rows, the status
// bar's summary and count, skip and delete with their alerts, the empty state, the refusal to add without
// an account, and screenshots of the screen in light and dark.

#include "ScheduledFixture.h"

#include "bench/support/LargeDatabase.h"
#include "planning/scheduled/DueDateDescription.h"
#include "planning/scheduled/ScheduledSheetController.h"
#include "planning/scheduled/UpcomingTransactionsModel.h"
#include "planning/scheduled/UpcomingTransactionsWindow.h"
#include "platform/data/PersistentStore.h"
#include "support/MergedSave.h"
#include "widgets/SecondLevelWelcomeView.h"
#include "widgets/StatusBar.h"
#include "widgets/StatusField.h"

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace scheduledtest;

using ItemChange = std::function<void(ScheduledItem*)>;
// A QTest data column stores its cells through Qt's meta-type system, so the function type has to
// be declared to it before addColumn<ItemChange> can hold the lambdas.
Q_DECLARE_METATYPE(ItemChange)

class TestScheduledScreen : public QObject {
    Q_OBJECT

private slots:
    // The slots share no fixture: each one builds the data it needs as locals, so a slot can be
    // changed, or run alone from the command line, without regard to the others.
    void groupsAndRows();
    // QTest pairs a slot with the one of the same name ending in _data and runs the test once for
    // each row that one adds; renaming one of a pair without the other breaks the link.
    void dueDateDescriptions_data();
    void dueDateDescriptions();
    void statusBarSummaryInTheHomeCurrency();
    void skipMovesARepeatingItemBetweenGroups();
    void skipEndsAOneOffItem();
    void deleteAsksAndCancelKeepsTheItems();
    void emptyStateAndItsButton();
    void addingWithoutAnAccountIsRefused();
    void selectionEnablesCommands();
    void commandsFollowTheNumberOfSelectedRows_data();
    void commandsFollowTheNumberOfSelectedRows();
    void aContextMenuItemChosenActsOnTheRow_data();
    void aContextMenuItemChosenActsOnTheRow();
    void aChangeMadeElsewhereShowsAsTheStoreHasIt_data();
    void aChangeMadeElsewhereShowsAsTheStoreHasIt();
    void tenYearsOfData();
};

namespace {
// Items in each due state, overdue ones among them, of every kind.
void addEveryState(ScheduledFixture& f) {
    // The expected texts fix today as Mar 15, 2024. The items are added out of date order, Rent
    // (today) before Water (yesterday), so that the tests see the list sort them. The offsets 1, 3
    // and 7 fall in the 7-day group, 8 in the 30-day group, 40 and 45 in Later, so 7 and 8 try the
    // edge between two groups.
    ScheduledItem* rent =
        f.item(QStringLiteral("Rent"), "-1200", today(), f.checking, QStringLiteral("Month"));
    rent->setCategory(f.category(QStringLiteral("Housing")));
    f.item(QStringLiteral("Water"), "-20", today().daysAgo_DL(1), f.checking);
    f.item(QStringLiteral("Phone"), "-45", inDays(1), f.checking, QStringLiteral("Month"));
    ScheduledItem* transfer =
        f.item(QStringLiteral("To Savings"), "-200", inDays(3), f.checking, QStringLiteral("Month"));
    // The target account is what makes this a transfer: its row offers "Transfer" instead of
    // "Pay", and its 200 stays out of the monthly figures.
    transfer->setToAccount(f.savings);
    f.item(QStringLiteral("Gym"), "-30", inDays(7), f.checking);
    f.item(QStringLiteral("Salary"), "2500", inDays(8), f.checking, QStringLiteral("Month"));
    ScheduledItem* insurance = f.item(QStringLiteral("Insurance"), "-300", inDays(40), f.checking);
    // The notes carry markup characters so that a view which took them for rich text would show
    // something else; they also give this item a second line although it does not repeat.
    insurance->setNotes(QStringLiteral("Policy <12> & co"));
    // The one item in the Savings account, whose currency is the euro, so that the amount column
    // has a second currency to show and the summary has something to convert.
    f.item(QStringLiteral("Streaming"), "-10", inDays(45), f.savings, QStringLiteral("Month"));
    f.save();
}

// Opens the context menu over a row, as a right-click does, and hands the open menu to `inMenu`.
void withContextMenu(ScheduledFixture& f, int row, const std::function<void(QMenu&)>& inMenu) {
    // Queued before the event is sent because the callback has to run inside the sendEvent call
    // below, while the menu is open; the callers read what it gathered as soon as this function
    // returns. The callback must leave the menu closed, by close() or by a click on an item, or
    // the call does not come back.
    QTimer::singleShot(0, [&inMenu] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            inMenu(*menu);
    });
    const QPoint point = f.cellRect(row, ScheduledTableModel::TitleColumn).center();
    // The event takes the point twice, in the viewport's coordinates to find the row and in screen
    // coordinates to place the menu. It goes to the viewport, not the table, because cell
    // rectangles are relative to the viewport.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, f.table()->viewport()->mapToGlobal(point));
    QApplication::sendEvent(f.table()->viewport(), &event);
}

// The context menu's items opened over a row of the table, each as "Title" or "Title (off)".
QStringList contextMenuItems(ScheduledFixture& f, int row) {
    QStringList items;
    withContextMenu(f, row, [&items](QMenu& menu) {
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                items.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
        // The titles are copied into the list while the menu is still open; closing it then ends
        // the wait in withContextMenu without choosing anything.
        menu.close();
    });
    return items;
}

// Chooses the item titled so from the context menu over a row, with a click on it; false when there is
// none.
bool chooseFromContextMenu(ScheduledFixture& f, int row, const QString& title) {
    bool chosen = false;
    withContextMenu(f, row, [&](QMenu& menu) {
        for (QAction* action : menu.actions())
            if (action->text() == title) {
                // A real click at the item's place in the menu, not a trigger() on the action, so
                // the path a person takes is tested. The click closes the menu, hence the return
                // at once: the loop must not go on through the menu's actions after the command
                // has run.
                QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
                chosen = true;
                return;
            }
        // Reached when no item has the title; the menu must still be closed, and `chosen` stays
        // false for the caller to fail on.
        menu.close();
    });
    return chosen;
}

// Every row the model shows, one line each, with every figure and text it gives a view.
QStringList shownRows(const ScheduledTableModel& model) {
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        const ScheduledTableModel::Row& shown = model.rowAt(row);
        // The rows become plain text so that two models fed from different contexts can be
        // compared: the objects behind them differ, but the id's URI is the same for the same
        // stored item. A field added to Row needs adding here too, or a stale value in it would go
        // unnoticed.
        lines.append(QStringList{shown.isGroup ? QStringLiteral("group") : QStringLiteral("item"),
                                 shown.stateKey, shown.id.uriRepresentation(), shown.dueText,
                                 shown.repeatText, shown.isRed ? QStringLiteral("red") : QString(),
                                 shown.title, shown.notes, shown.category, shown.amountText,
                                 QString::number(int(shown.kind)), shown.flag, QString::number(shown.height)}
                         .join(QLatin1Char('|')));
    }
    return lines;
}
} // namespace

void TestScheduledScreen::groupsAndRows() {
    ScheduledFixture f;
    addEveryState(f);
    f.showScheduled();
    // Checks the model's consistency now and on its later signals, and reports a breach as a
    // failure of this test.
    QAbstractItemModelTester tester(f.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Group rows appear in brackets. Inside a group the order is by due date, so Water (yesterday)
    // comes before Rent (today), and a group holds its title row even with a single item, as with
    // Salary.
    QCOMPARE(f.rowTitles(),
             (QStringList{"[Due Now]", "Water", "Rent", "[Within 7 Days]", "Phone", "To Savings", "Gym",
                          "[Within 30 Days]", "Salary", "[Later]", "Insurance", "Streaming"}));
    // What a row should show. `secondLine` is the line below the due date, that is, the repeat
    // text; the notes below the title are not part of it, which is why Insurance has an empty one
    // here and is still 52 high.
    struct Expected {
        const char* title;
        const char* due;
        const char* secondLine;
        bool red;
        const char* flag;
        const char* action;
        int height;
    };
    // One row for each case: red and FlagDue go with an item due today or earlier, even a
    // repeating one such as Rent; a later repeating item has FlagRecurring and a later one-off has
    // no flag. The action follows the kind: Pay for money out, Deposit for money in, Transfer
    // between accounts. A row is 37 high with one line of text and 52 with two.
    const QList<Expected> expected{
        {"Water", "Yesterday", "", true, "FlagDue", "Pay", 37},
        {"Rent", "Today", "Monthly", true, "FlagDue", "Pay", 52},
        {"Phone", "Tomorrow", "Monthly", false, "FlagRecurring", "Pay", 52},
        {"To Savings", "In 3 days", "Monthly", false, "FlagRecurring", "Transfer", 52},
        {"Gym", "In 7 days", "", false, "", "Pay", 37},
        {"Salary", "Mar 23", "Monthly", false, "FlagRecurring", "Deposit", 52},
        {"Insurance", "Apr 24", "", false, "", "Pay", 52},
    };
    for (const Expected& row : expected) {
        const int index = f.rowTitled(QString::fromUtf8(row.title));
        // Stops here with the item's name when the title is not found; with an index of -1 the
        // cells below would all read as empty and the failures would say nothing useful.
        QVERIFY2(index >= 0, row.title);
        const auto cell = [&](int column, int role = Qt::DisplayRole) {
            return f.model()->index(index, column).data(role);
        };
        QCOMPARE(cell(ScheduledTableModel::DueDateColumn).toString(), QString::fromUtf8(row.due));
        QCOMPARE(cell(ScheduledTableModel::DueDateColumn, ScheduledTableModel::SecondaryTextRole).toString(),
                 QString::fromUtf8(row.secondLine));
        QCOMPARE(cell(ScheduledTableModel::DueDateColumn, ScheduledTableModel::IsRedRole).toBool(), row.red);
        QCOMPARE(cell(ScheduledTableModel::FlagColumn, ScheduledTableModel::FlagRole).toString(),
                 QString::fromUtf8(row.flag));
        QCOMPARE(cell(ScheduledTableModel::ActionColumn).toString(), QString::fromUtf8(row.action));
        QCOMPARE(f.table()->rowHeight(index), row.height);
    }
    const int rent = f.rowTitled(QStringLiteral("Rent"));
    QCOMPARE(f.model()->index(rent, ScheduledTableModel::CategoryColumn).data().toString(),
             QStringLiteral("Housing"));
    QCOMPARE(f.model()->index(rent, ScheduledTableModel::AmountColumn).data().toString(),
             QStringLiteral("-$1,200.00"));
    // The amount is shown in the item's own currency, not converted to the home currency as the
    // status bar does.
    QCOMPARE(f.model()
                 ->index(f.rowTitled(QStringLiteral("Streaming")), ScheduledTableModel::AmountColumn)
                 .data()
                 .toString(),
             QStringLiteral("-€10.00"));
    QCOMPARE(f.model()
                 ->index(f.rowTitled(QStringLiteral("Insurance")), ScheduledTableModel::TitleColumn)
                 .data(ScheduledTableModel::SecondaryTextRole)
                 .toString(),
             QStringLiteral("Policy <12> & co"));
    // Group rows span the table, are not selectable and are 25 high.
    QCOMPARE(f.table()->columnSpan(0, 0), int(ScheduledTableModel::ColumnCount));
    QCOMPARE(f.table()->rowHeight(0), 25);
    // Row 0 is the "[Due Now]" title; a click on it must leave the selection empty, since the
    // commands act on the selected items.
    f.clickRow(0);
    QVERIFY(f.screen()->selectedRows().isEmpty());

    // Selects an item again after the click on the group, so the screenshot shows a selected row
    // and the commands that go with it.
    f.clickRow(f.rowTitled(QStringLiteral("Rent")));
    shelltest::screenshot(f.window(), QStringLiteral("scheduled-screen"));
}

void TestScheduledScreen::dueDateDescriptions_data() {
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    // The enum is passed as an int, a type QTest can already store in a column and print when a
    // comparison fails.
    QTest::newRow("three days ago") << -3 << "3 days ago" << int(DueDateDescription::Kind::DaysAgo);
    QTest::newRow("yesterday") << -1 << "Yesterday" << int(DueDateDescription::Kind::Yesterday);
    QTest::newRow("today") << 0 << "Today" << int(DueDateDescription::Kind::Today);
    QTest::newRow("tomorrow") << 1 << "Tomorrow" << int(DueDateDescription::Kind::Tomorrow);
    QTest::newRow("in two days") << 2 << "In 2 days" << int(DueDateDescription::Kind::InDays);
    QTest::newRow("in a week") << 7 << "In 7 days" << int(DueDateDescription::Kind::InDays);
    // Eight days is the first distance written as a date: Mar 15 plus 7 is still "In 7 days", plus
    // 8 is "Mar 23".
    QTest::newRow("in eight days") << 8 << "Mar 23" << int(DueDateDescription::Kind::Date);
    // 300 days after Mar 15, 2024 is Jan 9, 2025; the text leaves out the year even though it is
    // another one.
    QTest::newRow("next year") << 300 << "Jan 9" << int(DueDateDescription::Kind::Date);
}

void TestScheduledScreen::dueDateDescriptions() {
    QFETCH(int, days);
    QFETCH(QString, text);
    QFETCH(int, kind);
    test::SeamGuard seams;
    // This test runs without the fixture, so it sets the locale itself; the month names and the
    // order of day and month in "Mar 23" depend on it.
    seams.setLocale(QStringLiteral("en_US"));
    const Date due = today().daysLater_DL(days);
    const DueDateDescription description = DueDateDescription::of(due, today());
    QCOMPARE(int(description.kind), kind);
    QCOMPARE(description.text(due), text);
    // The map form stays beside the typed value, as the data model gives it.
    QCOMPARE(description.map, ScheduledItem::descriptionOfDueDate(due, today()));
    // When the map has no "count" entry, value() gives an invalid QVariant that reads as 0, so the
    // typed count has to be 0 for those descriptions.
    QCOMPARE(description.count, description.map.value(QStringLiteral("count")).toLongLong());
}

void TestScheduledScreen::statusBarSummaryInTheHomeCurrency() {
    ScheduledFixture f;
    addEveryState(f);
    f.showScheduled();
    StatusField* field = f.screen()->statusBar()->statusField();
    // Rent -1200 and Phone -45 in dollars, Streaming -10 euros (20 dollars); transfers and one-off items
    // never count, the deposit only in the net.
    QVERIFY2(field->text().startsWith(QStringLiteral("Monthly Expense: ")), qPrintable(field->text()));
    QVERIFY2(field->text().contains(QStringLiteral("-$1,265.00")), qPrintable(field->text()));
    QVERIFY(field->text().contains(TrendsDefines::red().name()));
    QCOMPARE(f.screen()->statusBar()->secondaryLabel()->text(), QStringLiteral("8 scheduled transactions"));

    // A click on the field switches between expense and net, and a second click switches back. The
    // net is the salary less the expenses: 2500 - 1200 - 45 - 20 = 1235.
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY2(field->text().startsWith(QStringLiteral("Monthly Net: ")), qPrintable(field->text()));
    QVERIFY2(field->text().contains(QStringLiteral("$1,235.00")), qPrintable(field->text()));
    QVERIFY(field->text().contains(TrendsDefines::amountGreen().name()));
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->text().startsWith(QStringLiteral("Monthly Expense: ")));
}

void TestScheduledScreen::skipMovesARepeatingItemBetweenGroups() {
    ScheduledFixture f;
    f.item(QStringLiteral("Phone"), "-45", inDays(1), f.checking, QStringLiteral("Month"));
    ScheduledItem* limited =
        f.item(QStringLiteral("Lessons"), "-60", inDays(2), f.checking, QStringLiteral("Week"));
    // The item has two occurrences left, so the first skip moves it on and the second one ends it.
    limited->setEndsAfter(2);
    f.save();
    f.showScheduled();
    QCOMPARE(f.rowTitles(), (QStringList{"[Within 7 Days]", "Phone", "Lessons"}));

    f.clickRow(f.rowTitled(QStringLiteral("Phone")));
    QVERIFY(f.toolbarButton(MainToolbar::kScheduledSkip)->isEnabled());
    // Drops whatever was recorded so far, so that the count and first() below refer to this one
    // click.
    f.profile.alerts.clear();
    f.clickToolbar(MainToolbar::kScheduledSkip);
    // With no answer set, the fixture's alert takes its first button, here "Skip", so the command
    // goes through without a dialog to operate.
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("Are you sure you want to skip the scheduled transaction \"Phone\"?"));
    QCOMPARE(f.profile.alerts.first().buttons, (QStringList{"Skip", "Cancel"}));
    // A monthly skip keeps the day of the month: Mar 16 becomes Apr 16. That is 32 days from
    // today, just outside the 30-day group, so Phone moves to Later.
    QCOMPARE(f.itemTitled(QStringLiteral("Phone"))->nextDueDate(), Date::dateWithYear_DL(2024, 4, 16));
    QCOMPARE(f.rowTitles(), (QStringList{"[Within 7 Days]", "Lessons", "[Later]", "Phone"}));
    QVERIFY(!f.context().hasChanges()); // saved

    // A limited item counts down, then ends.
    f.clickRow(f.rowTitled(QStringLiteral("Lessons")));
    f.clickToolbar(MainToolbar::kScheduledSkip);
    QCOMPARE(f.itemTitled(QStringLiteral("Lessons"))->endsAfter(), std::optional<qint64>(1));
    // Two days from now plus one week is nine days, which takes the item from the 7-day group to
    // the 30-day group; the 7-day group's title disappears with its last item.
    QCOMPARE(f.itemTitled(QStringLiteral("Lessons"))->nextDueDate(), inDays(9));
    QCOMPARE(f.rowTitles(), (QStringList{"[Within 30 Days]", "Lessons", "[Later]", "Phone"}));
    f.clickRow(f.rowTitled(QStringLiteral("Lessons")));
    f.clickToolbar(MainToolbar::kScheduledSkip);
    // The last occurrence has been skipped, so the item itself is deleted, not kept with a count
    // of zero.
    QCOMPARE(f.itemTitled(QStringLiteral("Lessons")), nullptr);
    QCOMPARE(f.rowTitles(), (QStringList{"[Later]", "Phone"}));

    // "Cancel" changes nothing.
    f.clickRow(f.rowTitled(QStringLiteral("Phone")));
    // The answer is the index of the button in the alert: 1 is the second one, "Cancel".
    f.profile.answer = [](const AlertRequest&) { return 1; };
    f.clickToolbar(MainToolbar::kScheduledSkip);
    QCOMPARE(f.itemTitled(QStringLiteral("Phone"))->nextDueDate(), Date::dateWithYear_DL(2024, 4, 16));
}

void TestScheduledScreen::skipEndsAOneOffItem() {
    ScheduledFixture f;
    f.item(QStringLiteral("Gym"), "-30", inDays(7), f.checking);
    // A second item stays behind, so that the list remains on screen after the skip instead of
    // giving way to the empty state.
    f.item(QStringLiteral("Water"), "-20", today(), f.checking);
    f.save();
    f.showScheduled();
    f.clickRow(f.rowTitled(QStringLiteral("Gym")));
    f.clickToolbar(MainToolbar::kScheduledSkip);
    // A one-off item has no next date to move to, so skipping it deletes it.
    QCOMPARE(f.itemTitled(QStringLiteral("Gym")), nullptr);
    QCOMPARE(f.rowTitles(), (QStringList{"[Due Now]", "Water"}));
    QCOMPARE(f.screen()->statusBar()->secondaryLabel()->text(), QStringLiteral("1 scheduled transaction"));
}

void TestScheduledScreen::deleteAsksAndCancelKeepsTheItems() {
    ScheduledFixture f;
    f.item(QStringLiteral("Gym"), "-30", inDays(7), f.checking);
    f.item(QStringLiteral("Water"), "-20", today(), f.checking);
    f.save();
    f.showScheduled();
    f.clickRow(f.rowTitled(QStringLiteral("Water")));
    // The Shift range runs from Water to Gym across the "[Within 7 Days]" title between them; that
    // row must not count, so two rows are selected, not three.
    f.clickRow(f.rowTitled(QStringLiteral("Gym")), Qt::ShiftModifier);
    QCOMPARE(f.screen()->selectedRows().size(), 2);

    f.profile.answer = [](const AlertRequest&) { return 1; };
    f.profile.alerts.clear();
    f.table()->setFocus();
    // The command is validated some time after the selection or the focus changes, so the key is
    // pressed only once the command is seen to be on. The same wait comes before each later Delete
    // key.
    QTRY_VERIFY(f.router()->action(QStringLiteral("delete"))->isEnabled());
    QTest::keyClick(f.table(), Qt::Key_Delete);
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("Are you sure you want to delete the selected 2 scheduled transactions?"));
    QCOMPARE(f.profile.alerts.first().informativeText,
             QStringLiteral("This will not affect transactions that have already been paid or deposited."));
    // The alert was cancelled, so both items are still there for the second half of the test.
    QCOMPARE(ScheduledItem::countInContext(f.context()), 2);

    // An empty answer function brings back the default, the first button, so from here on the
    // deletions go through.
    f.profile.answer = {};
    // A click without a modifier replaces the selection of two, and the question then names the
    // one item instead of giving a number.
    f.clickRow(f.rowTitled(QStringLiteral("Water")));
    f.profile.alerts.clear();
    QTRY_VERIFY(f.router()->action(QStringLiteral("delete"))->isEnabled());
    QTest::keyClick(f.table(), Qt::Key_Delete);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("Are you sure you want to delete the scheduled transaction \"Water\"?"));
    QCOMPARE(f.rowTitles(), (QStringList{"[Within 7 Days]", "Gym"}));
    f.clickRow(f.rowTitled(QStringLiteral("Gym")));
    QTRY_VERIFY(f.router()->action(QStringLiteral("delete"))->isEnabled());
    QTest::keyClick(f.table(), Qt::Key_Delete);
    QCOMPARE(ScheduledItem::countInContext(f.context()), 0);
    QVERIFY(!f.context().hasChanges());
    // Deleting the last item brings back the empty state.
    QVERIFY(f.screen()->isShowingWelcome());
}

void TestScheduledScreen::emptyStateAndItsButton() {
    ScheduledFixture f;
    f.showScheduled();
    QVERIFY(f.screen()->isShowingWelcome());
    // The panel is looked up by its class, so this relies on the screen having just one of them.
    SecondLevelWelcomeView* welcome = f.screen()->findChild<SecondLevelWelcomeView*>();
    QVERIFY(welcome->isVisible());
    QCOMPARE(welcome->titleLabel()->text(), QStringLiteral("Schedule a bill\nor payment"));
    QCOMPARE(f.screen()->statusBar()->secondaryLabel()->text(), QStringLiteral("0 scheduled transactions"));
    QVERIFY(f.screen()->statusBar()->statusField()->text().contains(QStringLiteral("$0.00")));
    QVERIFY(f.screen()->statusBar()->statusField()->text().contains(TrendsDefines::gray().name()));
    shelltest::screenshot(f.window(), QStringLiteral("scheduled-empty"));

    // The panel's button opens the editor for a new item.
    QTest::mouseClick(welcome->actionButton(), Qt::LeftButton);
    // There may be no sheet object until the first one is opened, so the pointer is tested before
    // its visibility.
    QTRY_VERIFY(f.itemSheet() && f.itemSheet()->isVisible());
    QTest::mouseClick(f.itemSheet()->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    // Closing hides the sheet but does not delete it at once, so it can still be asked here
    // whether it is visible.
    QTRY_VERIFY(!f.itemSheet()->isVisible());
    QCOMPARE(ScheduledItem::countInContext(f.context()), 0);
}

void TestScheduledScreen::addingWithoutAnAccountIsRefused() {
    ScheduledFixture f;
    f.showScheduled();
    // The accounts go while the screen is shown: another computer deleted them, and the window has not
    // taken the merge in yet (a save of the window's own would take the Scheduled row away at once).
    Error error;
    // A second context on the same store plays the other computer: its save reaches the store,
    // while the window's own context still holds the accounts.
    std::unique_ptr<ObjectContext> other = f.context().store().newContext(&error);
    QVERIFY(other);
    for (Account* account : Account::allInContext(*other))
        other->deleteObject(account);
    QVERIFY2(other->save(&error), qPrintable(error.localizedDescription));
    // Shows that the screen has not yet reacted to the deletion; otherwise the click below would
    // not reach the toolbar button whose refusal is being tested.
    QVERIFY(f.screen()->isVisible());
    f.profile.alerts.clear();
    f.clickToolbar(MainToolbar::kScheduledAdd);
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("There is no account to schedule a transaction in."));
    // Either outcome will do: a sheet that was not created, or one that exists but is hidden.
    QVERIFY(!f.itemSheet() || !f.itemSheet()->isVisible());
    QCOMPARE(ScheduledItem::countInContext(f.context()), 0);
}

void TestScheduledScreen::selectionEnablesCommands() {
    ScheduledFixture f;
    f.item(QStringLiteral("Gym"), "-30", inDays(7), f.checking);
    f.item(QStringLiteral("Water"), "-20", today(), f.checking);
    f.save();
    f.showScheduled();
    QAction* deleteItem = f.router()->action(QStringLiteral("delete"));
    QVERIFY(deleteItem);
    QVERIFY(f.toolbarButton(MainToolbar::kScheduledSkip));
    QVERIFY(!f.toolbarButton(MainToolbar::kScheduledSkip)->isEnabled());
    f.clickRow(f.rowTitled(QStringLiteral("Water")));
    f.table()->setFocus();
    // The menu bar's command needs the focus in the table and is validated late, hence the wait;
    // the toolbar button follows the selection at once and is checked without one.
    QTRY_VERIFY(deleteItem->isEnabled());
    QVERIFY(f.toolbarButton(MainToolbar::kScheduledSkip)->isEnabled());
    f.clickRow(f.rowTitled(QStringLiteral("Gym")), Qt::ControlModifier);
    QVERIFY(!f.toolbarButton(MainToolbar::kScheduledSkip)->isEnabled());
    QVERIFY(deleteItem->isEnabled());
    // Return edits only one item.
    QTest::keyClick(f.table(), Qt::Key_Return);
    QVERIFY(!f.itemSheet() || !f.itemSheet()->isVisible());
    // Back to a single selected row, which shows that the Return above was ignored because of the
    // number of rows and not because the key did not arrive.
    f.clickRow(f.rowTitled(QStringLiteral("Gym")));
    QTest::keyClick(f.table(), Qt::Key_Return);
    QTRY_VERIFY(f.itemSheet() && f.itemSheet()->isVisible());
    QCOMPARE(f.itemSheet()->titleField()->text(), QStringLiteral("Gym"));
    QTest::keyClick(f.itemSheet(), Qt::Key_Escape);
    QTRY_VERIFY(!f.itemSheet()->isVisible());
}

void TestScheduledScreen::commandsFollowTheNumberOfSelectedRows_data() {
    QTest::addColumn<QStringList>("selected");
    // The row is either one of those selected or a group's title, because the test also checks
    // that opening the menu leaves the selection as it was.
    QTest::addColumn<QString>("menuRow"); // the row the context menu opens over
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<bool>("deleteItem");
    // The group's title row is used because nothing may be selected by the right-click; the menu
    // still opens there, with all its items off.
    QTest::newRow("none") << QStringList{} << "[Due Now]"
                          << QStringList{"Pay... (off)", "Edit... (off)", "Skip (off)", "Delete (off)"}
                          << false << false;
    QTest::newRow("one deposit") << QStringList{"Salary"} << "Salary"
                                 << QStringList{"Deposit...", "Edit...", "Skip", "Delete"} << true << true;
    QTest::newRow("one payment") << QStringList{"Water"} << "Water"
                                 << QStringList{"Pay...", "Edit...", "Skip", "Delete"} << true << true;
    QTest::newRow("two") << QStringList{"Water", "Gym"} << "Gym"
                         << QStringList{"Pay... (off)", "Edit... (off)", "Skip (off)", "Delete"} << false
                         << true;
    // With several rows selected the first item reads "Pay..." even when a deposit is among them;
    // "Deposit..." appears when the single selected item is one.
    QTest::newRow("three") << QStringList{"Water", "Gym", "Salary"} << "Water"
                           << QStringList{"Pay... (off)", "Edit... (off)", "Skip (off)", "Delete"} << false
                           << true;
}

// Pay, Edit and Skip act on one item and are off for none or several; Delete acts on any number but none.
void TestScheduledScreen::commandsFollowTheNumberOfSelectedRows() {
    QFETCH(QStringList, selected);
    QFETCH(QString, menuRow);
    QFETCH(QStringList, menu);
    QFETCH(bool, skip);
    QFETCH(bool, deleteItem);
    ScheduledFixture f;
    f.item(QStringLiteral("Water"), "-20", today(), f.checking);
    f.item(QStringLiteral("Gym"), "-30", inDays(7), f.checking);
    f.item(QStringLiteral("Salary"), "2500", inDays(8), f.checking, QStringLiteral("Month"));
    f.save();
    f.showScheduled();
    for (int index = 0; index < selected.size(); ++index)
        f.clickRow(f.rowTitled(selected.at(index)), index == 0 ? Qt::NoModifier : Qt::ControlModifier);
    f.table()->setFocus();
    QCOMPARE(f.screen()->selectedItems().size(), selected.size());

    // The menu bar's Delete is validated late; wait until it has settled on this selection.
    QAction* deleteAction = f.router()->action(QStringLiteral("delete"));
    QTRY_COMPARE(deleteAction->isEnabled(), deleteItem);
    // The wait above passes at once when the command already had the expected state before it was
    // validated, as with "none", where it is expected to be off. So the pending events are run and
    // the state is checked a second time.
    QCoreApplication::processEvents();
    QCOMPARE(deleteAction->isEnabled(), deleteItem);
    QCOMPARE(f.toolbarButton(MainToolbar::kScheduledSkip)->isEnabled(), skip);

    const int row =
        menuRow.startsWith(QLatin1Char('[')) ? f.rowTitles().indexOf(menuRow) : f.rowTitled(menuRow);
    QCOMPARE(contextMenuItems(f, row), menu);
    QCOMPARE(f.screen()->selectedItems().size(), selected.size()); // opening the menu kept the selection
}

// Each item of the menu a right-click opens over an item's row acts on that item, as its menu bar
// command does: the item it names opens its sheet or asks its question.
void TestScheduledScreen::aContextMenuItemChosenActsOnTheRow_data() {
    QTest::addColumn<QString>("item");
    // One column serves two kinds of result: a text that begins with "Are you sure" is the
    // expected question, and anything else is the class name of the sheet.
    QTest::addColumn<QString>("opens"); // the sheet's class, or the question asked
    QTest::newRow("Pay") << "Pay..."
                         << "PaySheet";
    QTest::newRow("Edit") << "Edit..."
                          << "ScheduledSheetController";
    QTest::newRow("Skip") << "Skip"
                          << "Are you sure you want to skip the scheduled transaction \"Water\"?";
    QTest::newRow("Delete") << "Delete"
                            << "Are you sure you want to delete the scheduled transaction \"Water\"?";
}

void TestScheduledScreen::aContextMenuItemChosenActsOnTheRow() {
    QFETCH(QString, item);
    QFETCH(QString, opens);
    ScheduledFixture f;
    // Gym is there so that a command acting on the wrong row would name the wrong item in its
    // question.
    f.item(QStringLiteral("Gym"), "-30", inDays(7), f.checking);
    f.item(QStringLiteral("Water"), "-20", today(), f.checking);
    f.save();
    f.showScheduled();
    // Cancel is the last button, so its index is the number of buttons less one: 1 for "Skip" and
    // "Cancel". Nothing is skipped or deleted, and both items can be counted afterwards.
    f.profile.answer = [](const AlertRequest& request) { return int(request.buttons.size()) - 1; }; // Cancel
    f.profile.alerts.clear();
    QVERIFY(chooseFromContextMenu(f, f.rowTitled(QStringLiteral("Water")), item));
    if (opens.startsWith(QLatin1String("Are you sure"))) {
        QCOMPARE(f.profile.alerts.size(), 1);
        QCOMPARE(f.profile.alerts.first().messageText, opens);
        QCOMPARE(ScheduledItem::countInContext(f.context()), 2);
        return;
    }
    QWidget* sheet = nullptr;
    // The sheet is found among the application's windows by its class name, which lets the same
    // code check either kind. It must already be visible when the menu's click returns, as there
    // is no wait here.
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (shown->isVisible() && opens == QLatin1String(shown->metaObject()->className()))
            sheet = shown;
    QVERIFY2(sheet, qPrintable(opens));
    QVERIFY(f.profile.alerts.isEmpty());
    sheet->close();
}

void TestScheduledScreen::aChangeMadeElsewhereShowsAsTheStoreHasIt_data() {
    QTest::addColumn<ItemChange>("change");
    // With Phone at -75.25 the monthly expense goes from 1265 to 1200 + 75.25 + 20 = 1295.25, so
    // this row checks the status bar as well as the list.
    QTest::newRow("amount") << ItemChange([](ScheduledItem* item) { item->setAmount(test::dec("-75.25")); });
    QTest::newRow("amount to a deposit")
        << ItemChange([](ScheduledItem* item) { item->setAmount(test::dec("45")); });
    QTest::newRow("next date into another group")
        << ItemChange([](ScheduledItem* item) { item->setNextDueDate(inDays(20)); });
    QTest::newRow("next date to the past")
        << ItemChange([](ScheduledItem* item) { item->setNextDueDate(today().daysAgo_DL(2)); });
    QTest::newRow("title") << ItemChange(
        [](ScheduledItem* item) { item->setTitle(QStringLiteral("Mobile")); });
}

// Another context (a sync merge, a batch edit) saves a change of one key of one item; the list then
// shows what a fresh read of the store shows, and the status bar's figures follow.
void TestScheduledScreen::aChangeMadeElsewhereShowsAsTheStoreHasIt() {
    QFETCH(ItemChange, change);
    ScheduledFixture f;
    addEveryState(f);
    f.showScheduled();
    QAbstractItemModelTester tester(f.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Taken before the change, to prove later that the change alters at least one line.
    const QStringList before = shownRows(*f.model());

    std::unique_ptr<ObjectContext> other = f.context().store().newContext();
    QVERIFY(other);
    ScheduledItem* phone = nullptr;
    // The item has to be fetched from the other context: the fixture's own object belongs to the
    // window's context, and changing it there would not be a change made elsewhere.
    for (ScheduledItem* item : ScheduledItem::allInContext(*other))
        if (item->title() == QLatin1String("Phone"))
            phone = item;
    QVERIFY(phone);
    change(phone);
    QVERIFY(test::saveAndMergeInto(*other, f.context()));
    // Lets updates that the merge only queued reach the model and the status bar before they are
    // compared.
    QCoreApplication::processEvents();

    // A new context has nothing in memory, so what the second model reads comes from the store
    // alone; it serves as the reference for the list that was updated in place.
    std::unique_ptr<ObjectContext> fresh = f.context().store().newContext();
    ScheduledTableModel read;
    read.reload(*fresh);
    // Without this, a change that no row shows would let the comparison below pass while proving
    // nothing.
    QVERIFY(shownRows(read) != before); // the change shows at all
    QCOMPARE(shownRows(*f.model()), shownRows(read));
    const ScheduledController figures(*fresh);
    QVERIFY2(
        f.screen()->statusBar()->statusField()->text().contains(figures.summaryValueText().toHtmlEscaped()),
        qPrintable(f.screen()->statusBar()->statusField()->text()));
    QCOMPARE(f.screen()->statusBar()->secondaryLabel()->text(), figures.countText());
}

// This test does without ScheduledFixture because it needs a store filled before the application
// starts, and so sets up the profile, the clock and the screens itself.
void TestScheduledScreen::tenYearsOfData() {
    // Ten years of a household's data in four currencies, 30 scheduled payments and transfers.
    bench::LargeDatabaseShape shape;
    shape.transactions = 3000;
    const bench::LargeDatabase database(7, shape);
    shelltest::Profile profile;
    // Sets the clock to noon on the last day of the data (12 * 3600 = 43200 seconds after the
    // start of the day), so that the due dates are judged from the point where the data ends.
    profile.seams.setNow(database.lastDay().toDateTime().addSecs(12 * 3600));
    profile.seams.setTimeZone("UTC");
    profile.seams.setLocale(QStringLiteral("en_US"));
    AccountViewController::install();
    ScheduledScreen::install();
    // The store has to be in place before launch() opens it; written later, it would not be what
    // the window shows.
    QVERIFY(database.writeStoreAt(CoreDataController::storeURL()));
    profile.launch();
    QTRY_VERIFY(profile.mainWindowShown());
    // A fixed size keeps the screenshots comparable from run to run.
    profile.window()->resize(1100, 700);
    QVERIFY(profile.window()->sourceList()->selectItem({SidebarItem::Kind::Scheduled, {}}));
    ScheduledScreen* screen = profile.app().scheduledController();
    QVERIFY(screen && screen->isVisible());
    QAbstractItemModelTester tester(screen->tableView()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(screen->statusBar()->secondaryLabel()->text(), QStringLiteral("30 scheduled transactions"));
    shelltest::screenshot(profile.window(), QStringLiteral("scheduled-ten-years"));

    // The window is opened through the same router that serves the menu commands, so the command
    // is tested along with the window.
    CommandRouter::of(profile.window())->action(QStringLiteral("showUpcomingTransactins"))->trigger();
    UpcomingTransactionsWindow* projection = UpcomingTransactionsWindow::shared();
    QVERIFY(projection);
    QTRY_VERIFY(projection->isVisible());
    QVERIFY(projection->model()->rowCount() > 1000);
    // The balances are summed apart: until they are known, the column shows an ellipsis.
    QTRY_VERIFY(!projection->model()
                     ->index(0, UpcomingTransactionsModel::BalanceColumn)
                     .data()
                     .toString()
                     .contains(QChar(0x2026)));
    shelltest::screenshot(projection, QStringLiteral("scheduled-projection-ten-years"));
    // The projection is a shared window and not a local of this test, so it is closed by hand
    // before the profile whose data it shows goes out of scope.
    projection->close();
}

QTEST_MAIN(TestScheduledScreen)
#include "tst_ScheduledScreen.moc"
