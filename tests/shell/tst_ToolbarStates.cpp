// Whether each toolbar item a screen shows can be used, as a person sees it: every item of every screen,
// on each kind of account, on All Accounts, on Scheduled with none, one and two rows selected, on a running
// and an ended budget, on Breakdown and on Trends. The screens are reached through the sidebar of the real
// main window; every item shown on a screen must have its row here, and every row its item.

#include "shell/ScreenFixture.h"

#include "model/Budget.h"
#include "model/ScheduledItem.h"
#include "planning/scheduled/ScheduledController.h"
#include "planning/scheduled/ScheduledScreen.h"
#include "planning/scheduled/ScheduledTable.h"
#include "planning/scheduled/ScheduledTableModel.h"
#include "shell/CommandResponder.h"
#include "shell/CommandRouter.h"
#include "shell/Screens.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace shelltest;

namespace {

using Toolbar = MainToolbar;

// One screen as the sidebar reaches it, with the scheduled rows to select or the search to type once it
// shows.
struct ScreenCase {
    QString name;
    QString sidebarRow;
    QStringList scheduledRowsToSelect;
    QList<std::pair<QString, bool>> items; // identifier, usable
    QString searchText = {};               // typed into the search field once the screen shows
};

QList<std::pair<QString, bool>> accountItems(bool oneAccount, bool importable) {
    return {
        {Toolbar::kTransactionAdd, true},           {Toolbar::kTransactionTransfer, oneAccount},
        {Toolbar::kTransactionBankSync, true},      {Toolbar::kTransactionImport, oneAccount && importable},
        {Toolbar::kTransactionSetting, oneAccount}, {Toolbar::kSearch, true}};
}

// Transfers need one account shown; a bank file goes into one account that is not cash; the settings
// are an account's.
const QList<ScreenCase>& screenCases() {
    static const QList<ScreenCase> cases{
        {"checking account", "Checking", {}, accountItems(true, true)},
        {"savings account", "Savings", {}, accountItems(true, true)},
        {"credit card account", "Credit Card", {}, accountItems(true, true)},
        {"cash account", "Cash", {}, accountItems(true, false)},
        {"other account", "Other", {}, accountItems(true, true)},
        {"All Accounts", "All Accounts", {}, accountItems(false, false)},
        {"search results",
         "All Accounts",
         {},
         {{Toolbar::kSearchTitle, true}, {Toolbar::kSearch, true}},
         "Rent"},
        {"Scheduled, no row selected",
         "Scheduled",
         {},
         {{Toolbar::kScheduledAdd, true}, {Toolbar::kScheduledSkip, false}}},
        {"Scheduled, one row selected",
         "Scheduled",
         {"Rent"},
         {{Toolbar::kScheduledAdd, true}, {Toolbar::kScheduledSkip, true}}},
        {"Scheduled, two rows selected",
         "Scheduled",
         {"Rent", "Gym"},
         {{Toolbar::kScheduledAdd, true}, {Toolbar::kScheduledSkip, false}}},
        {"running budget",
         "March",
         {},
         {{Toolbar::kBudgetAddCategory, true},
          {Toolbar::kBudgetSegmentedControl, true},
          {Toolbar::kBudgetSetting, true}}},
        {"ended budget",
         "January",
         {},
         {{Toolbar::kBudgetAddCategory, true},
          {Toolbar::kBudgetSegmentedControl, true},
          {Toolbar::kBudgetSetting, true},
          {Toolbar::kBudgetNextBudget, true}}},
        {"Breakdown",
         "Breakdown",
         {},
         {{Toolbar::kBreakdownDatePicker, true},
          {Toolbar::kBreakdownSegmentedControl, true},
          {Toolbar::kBreakdownStepperLeft, true},
          {Toolbar::kBreakdownStepperRight, true}}},
        {"Trends", "Trends", {}, {{Toolbar::kTrendsChooser, true}}},
    };
    return cases;
}

const ScreenCase* screenCase(const QString& name) {
    for (const ScreenCase& screen : screenCases())
        if (screen.name == name)
            return &screen;
    return nullptr;
}

// One launch for every row: an account of each kind, two scheduled items, a budget of this month and one
// of January, which has ended.
class ToolbarWindow : public ScreenFixture {
public:
    ToolbarWindow() {
        Screens::installAll();
        profile.launchAndGetStarted();
        useDollarsAndEuros();
        const QList<std::pair<QString, QString>> kinds{{"Checking", "checking"},
                                                       {"Savings", "savings"},
                                                       {"Credit Card", "credit_card"},
                                                       {"Cash", "cash"},
                                                       {"Other", "other"}};
        Account* first = nullptr;
        for (const auto& [name, type] : kinds) {
            Account* account = newAccount(name, QStringLiteral("USD"), "100", name);
            account->setType(type);
            if (!first)
                first = account;
        }
        for (const auto& [title, days] : {std::pair{"Rent", 3}, std::pair{"Gym", 10}}) {
            ScheduledItem* item = ScheduledItem::insertInContext(context());
            item->setTitle(QString::fromLatin1(title));
            item->setAmount(test::dec("-50"));
            item->setNextDueDate(today().daysLater_DL(days));
            item->setAccount(first);
        }
        for (const auto& [name, month] : {std::pair{"March", 3}, std::pair{"January", 1}}) {
            Budget* budget = Budget::insertInContext(context());
            budget->setName(QString::fromLatin1(name));
            budget->setStartDate(Date::dateWithYear_DL(2024, month, 1));
            budget->setMonths(1);
        }
        save();
        window()->sourceList()->reloadData();
        showWindow();
    }

    // Shows the screen as a person does and lets every update its showing started run to its end.
    // Another screen first, so that each row sees a fresh showing and no state an earlier row left.
    void show(const ScreenCase& screen) {
        selectInSidebar(screen.sidebarRow == QLatin1String("Trends") ? QStringLiteral("Breakdown")
                                                                     : QStringLiteral("Trends"));
        settle();
        selectInSidebar(screen.sidebarRow);
        settle();
        if (screen.sidebarRow == QLatin1String("Scheduled"))
            selectScheduledRows(screen.scheduledRowsToSelect);
        if (!screen.searchText.isEmpty()) {
            QLineEdit* field = window()->toolbar()->searchField();
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClicks(field, screen.searchText);
            QTest::keyClick(field, Qt::Key_Return);
            settle();
            QVERIFY(app().isShowingSearchView());
        }
    }

    void selectScheduledRows(const QStringList& titles) {
        ScheduledScreen* scheduled = app().scheduledController();
        QVERIFY(scheduled && scheduled->isVisible());
        ScheduledTable* table = scheduled->tableView();
        auto* model = qobject_cast<ScheduledTableModel*>(table->model());
        bool first = true;
        for (const QString& title : titles) {
            int found = -1;
            for (int row = 0; row < model->rowCount() && found < 0; ++row)
                if (!model->isGroupRow(row) && model->rowAt(row).title == title)
                    found = row;
            QVERIFY2(found >= 0, qPrintable(title));
            const QRect cell = table->visualRect(model->index(found, ScheduledTableModel::CategoryColumn));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              cell.center());
            first = false;
        }
        settle();
        QCOMPARE(scheduled->selectedRows().size(), titles.size());
    }

    // The validation of the toolbar and the menus runs queued after a change: read the state once it ran,
    // never by retrying (a new item starts enabled, so a retry could pass on the state before it).
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The identifiers of the items shown after the first, without the flexible spaces.
    QStringList shownItems() const {
        QStringList shown = window()->toolbar()->itemIdentifiers();
        shown.removeFirst();
        shown.removeAll(Toolbar::kFlexibleSpace);
        return shown;
    }
    // What a person sees of the item: the control drawn for it, shown and enabled.
    std::optional<bool> usable(const QString& identifier) const {
        QAction* item = window()->toolbar()->item(identifier);
        QWidget* control = item ? window()->toolbar()->widgetForAction(item) : nullptr;
        if (!control || !control->isVisible())
            return std::nullopt;
        return control->isEnabled();
    }
};

std::unique_ptr<ToolbarWindow> launched;

// A link that holds the keyboard focus and refuses one command, as a focused field refuses what it cannot
// do: the first link of the chain, so that the command it names is disabled whatever the screen says.
class RefusingLink : public QWidget, public CommandResponder {
public:
    RefusingLink(QWidget* parent, QString refused) : QWidget(parent), refused_(std::move(refused)) {
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(0, 0, 4, 4);
        show();
    }
    bool validateCommand(const QString& command, CommandState& state) override {
        if (command != refused_)
            return false;
        state.enabled = false;
        return true;
    }
    void performCommand(const QString&) override {}

private:
    QString refused_;
};

} // namespace

class tst_ToolbarStates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { launched = std::make_unique<ToolbarWindow>(); }
    void cleanupTestCase() { launched.reset(); }

    void eachToolbarItemIsUsableWhereItCanAct_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("usable");
        for (const ScreenCase& screen : screenCases())
            for (const auto& [identifier, usable] : screen.items)
                QTest::addRow("%s: %s", qPrintable(screen.name), qPrintable(identifier))
                    << screen.name << identifier << usable;
    }
    void eachToolbarItemIsUsableWhereItCanAct() {
        QFETCH(QString, screen);
        QFETCH(QString, identifier);
        QFETCH(bool, usable);
        launched->show(*screenCase(screen));
        const std::optional<bool> shown = launched->usable(identifier);
        QVERIFY2(shown.has_value(), "the item is not shown");
        QCOMPARE(*shown, usable);
    }

    void everyItemAScreenShowsHasItsRow_data() {
        QTest::addColumn<QString>("screen");
        for (const ScreenCase& screen : screenCases())
            QTest::newRow(qPrintable(screen.name)) << screen.name;
    }
    void everyItemAScreenShowsHasItsRow() {
        QFETCH(QString, screen);
        const ScreenCase* expected = screenCase(screen);
        launched->show(*expected);
        QStringList rows;
        for (const auto& [identifier, usable] : expected->items)
            rows.append(identifier);
        QCOMPARE(launched->shownItems(), rows);
    }

    // Items that look alike or sit side by side send different commands; each is usable exactly when its
    // own command is, not when its neighbour's is. The screen shows the item usable; a focused link then
    // refuses first the neighbour's command (the item stays usable), then the item's own (it is not).
    void eachItemFollowsItsOwnCommand_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("neighbour");
        const QList<std::tuple<const char*, QString, const char*, const char*>> rows{
            {"Scheduled, one row selected", Toolbar::kScheduledSkip, "skipScheduled", "payScheduled"},
            {"Scheduled, one row selected", Toolbar::kScheduledAdd, "addScheduled", "newTransaction"},
            {"checking account", Toolbar::kTransactionAdd, "newTransaction", "transfer"},
            {"checking account", Toolbar::kTransactionTransfer, "transfer", "importFromBank"},
            {"checking account", Toolbar::kTransactionBankSync, "showLinkSheet", "editAccount"},
            {"checking account", Toolbar::kTransactionImport, "importFromBank", "transfer"},
            {"checking account", Toolbar::kTransactionSetting, "editAccount", "editBudget"},
            {"running budget", Toolbar::kBudgetSetting, "editBudget", "editAccount"},
            {"running budget", Toolbar::kBudgetAddCategory, "showCategoriesPreferencePanel",
             "showPreferencePanel"},
            {"running budget", Toolbar::kBudgetSegmentedControl, "budgetSegmentedControlChanged",
             "showExpenses"},
            {"ended budget", Toolbar::kBudgetNextBudget, "createBudgetForNextPeriod", "editBudget"},
            {"Breakdown", Toolbar::kBreakdownSegmentedControl, "breakdownSegmentedControlChanged",
             "showIncome"},
            {"Breakdown", Toolbar::kBreakdownStepperLeft, "breakdowShowPrevious", "breakdownShowNext"},
            {"Breakdown", Toolbar::kBreakdownStepperRight, "breakdownShowNext", "breakdowShowPrevious"},
        };
        for (const auto& [screen, identifier, command, neighbour] : rows)
            QTest::addRow("%s: %s", screen, qPrintable(identifier))
                << QString::fromLatin1(screen) << identifier << QString::fromLatin1(command)
                << QString::fromLatin1(neighbour);
    }
    void eachItemFollowsItsOwnCommand() {
        QFETCH(QString, screen);
        QFETCH(QString, identifier);
        QFETCH(QString, command);
        QFETCH(QString, neighbour);
        launched->show(*screenCase(screen));
        QCOMPARE(launched->usable(identifier), std::optional<bool>(true));
        for (const auto& [refused, usable] : {std::pair{neighbour, true}, std::pair{command, false}}) {
            auto link = std::make_unique<RefusingLink>(launched->window()->currentView(), refused);
            link->setFocus();
            ToolbarWindow::settle();
            QVERIFY(link->hasFocus());
            QVERIFY2(launched->usable(identifier) == usable,
                     qPrintable(QStringLiteral("refusing ") + refused));
        }
        ToolbarWindow::settle();
    }

    // A menu item a screen retitles has its own title again on the next screen.
    void aRetitledMenuItemTakesBackItsTitle_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("titleOnScheduled");
        QTest::addColumn<QString>("titleOnAccount");
        QTest::newRow("Edit Transaction") << "editTransaction"
                                          << "&Edit Scheduled Transaction..."
                                          << "&Edit Transaction";
        QTest::newRow("New Transaction") << "newTransaction"
                                         << "New Scheduled Transaction"
                                         << "New Transaction";
    }
    void aRetitledMenuItemTakesBackItsTitle() {
        QFETCH(QString, command);
        QFETCH(QString, titleOnScheduled);
        QFETCH(QString, titleOnAccount);
        QAction* item = CommandRouter::of(launched->window())->action(command);
        QVERIFY(item);
        launched->show(*screenCase("Scheduled, one row selected"));
        QCOMPARE(item->text(), titleOnScheduled);
        launched->show(*screenCase("checking account"));
        QCOMPARE(item->text(), titleOnAccount);
    }
};

QTEST_MAIN(tst_ToolbarStates)
#include "tst_ToolbarStates.moc"
