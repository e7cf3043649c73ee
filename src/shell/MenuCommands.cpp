/*
 * Answers for a fixed set of menu commands: whether each is known, enabled, ticked or retitled,
 * and what happens when it is chosen. Commands are either carried out here or handed to performers
 * that other code registers by name in a registry shared by the whole process. Validation reads
 * the sidebar's selection and the screen shown, and performCommand repeats it before acting.
 * Deletions ask first, then delete, move the selection to all accounts and save. The reset asks
 * twice before it erases the data.
 */
#include "shell/MenuCommands.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "planning/scheduled/ScheduledScreen.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/WebAddresses.h"
#include "shell/WelcomeController.h"
#include "shell/WelcomeWindow.h"
#include "shell/preferences/PreferencesWindow.h"
#include "shell/prompts/OnboardWindowController.h"
#include "shell/prompts/ReferralProgramController.h"
#include "shell/sidebar/BudgetBadgeCounter.h"
#include "shell/sidebar/SidebarModel.h"
#include "shell/sidebar/SourceList.h"
#include "shell/sidebar/SourceListController.h"
#include "store/CoreDataController.h"
#include "widgets/Alerts.h"
#include "widgets/Workspace.h"

#include <QDir>
#include <QUrl>

namespace {
// A static inside the function is made on first use, so a performer can be registered even while
// other static objects are still being initialized.
QHash<QString, MenuCommands::Performer>& performers() {
    static QHash<QString, MenuCommands::Performer> registry;
    return registry;
}
// Empty unless setFirstRunWindowQueryForTesting fills it; shared by the whole process, so it stays
// in force until it is replaced.
std::function<bool()> firstRunQuery;

// The commands this link performs itself; every other command it knows needs a performer.
const QStringList& ownCommands() {
    // Being listed makes a command known, not enabled: "delete" and "newScheduledFromTransaction"
    // are answered here but stay disabled in enabledNow.
    static const QStringList commands{"delete",
                                      "newScheduledFromTransaction",
                                      "deleteAccount",
                                      "deleteBudget",
                                      "toggleInactiveAccounts",
                                      "forceBackup",
                                      "sync",
                                      "resetDucatel",
                                      "openApplicationSupport",
                                      "showSupport",
                                      "joinNewsletter",
                                      "rateDucatel",
                                      "showOnboardWindow",
                                      "showReferralProgram",
                                      "showPreferencePanel",
                                      "showCategoriesPreferencePanel",
                                      "toggleStickyDate"};
    return commands;
}
// These are the names menu items use. The narrower names from performerFor, such as "printBudget",
// are absent on purpose: they are registry keys, and validateCommand does not know them as
// commands.
const QStringList& servedCommands() {
    static const QStringList commands{"transfer",      "addAccount",          "addBudget",
                                      "editAccount",   "editBudget",          "showUpcomingTransactins",
                                      "importFromApp", "importFromBank",      "reconcileAccount",
                                      "export",        "exportCSV",           "printActiveView",
                                      "showLinkSheet", "toggleRunningBalance"};
    return commands;
}
// The performer that serves the command for this selection: the budget and the breakdown print (and the
// breakdown exports) what their own screens show.
QString performerFor(const QString& command, SidebarItem::Kind selected) {
    using Kind = SidebarItem::Kind;
    // For example, "printActiveView" becomes "printBudget" with a budget selected and
    // "printBreakdown" with the breakdown, but stays as it is with an account. "exportCSV" changes
    // only for the breakdown.
    if (command == QLatin1String("printActiveView") && selected == Kind::Budget)
        return QStringLiteral("printBudget");
    if (command == QLatin1String("printActiveView") && selected == Kind::Breakdown)
        return QStringLiteral("printBreakdown");
    if (command == QLatin1String("exportCSV") && selected == Kind::Breakdown)
        return QStringLiteral("exportBreakdownCSV");
    return command;
}
} // namespace

// One performer per name: registering again replaces the earlier one.
void MenuCommands::registerPerformer(const QString& command, Performer performer) {
    performers().insert(command, std::move(performer));
}

// Removes whatever is registered under the name, whoever put it there. A screen taking a name over
// must therefore register after the former owner has unregistered, or its own performer is
// removed. An unknown name is ignored.
void MenuCommands::unregisterPerformer(const QString& command) {
    performers().remove(command);
}

// An entry whose perform is empty counts as none, so performCommand does not call an empty
// function.
bool MenuCommands::hasPerformer(const QString& command) {
    return performers().contains(command) && performers().value(command).perform;
}

// Passing an empty function brings back the check of the real welcome window.
void MenuCommands::setFirstRunWindowQueryForTesting(std::function<bool()> query) {
    firstRunQuery = std::move(query);
}

MenuCommands::MenuCommands(AppController& app) : app_(app) {}

bool MenuCommands::firstRunWindowIsVisible() const {
    if (firstRunQuery)
        return firstRunQuery();
    WelcomeController* welcome = app_.welcomeController();
    return welcome && welcome->window() && welcome->window()->isVisible();
}

// False means that the command is not known here, and leaves the state untouched. True means that
// it was answered, even if the answer is disabled, so callers must read state.enabled as well.
bool MenuCommands::validateCommand(const QString& command, CommandState& state) {
    if (!ownCommands().contains(command) && !servedCommands().contains(command))
        return false;
    state.enabled = enabledNow(command, state);
    return true;
}

// The order matters: titles and ticks first, then the conditions that can disable whole groups,
// then the rules of single commands. A command without a rule of its own falls through to enabled.
// Although const, the method writes to the caller's state.
bool MenuCommands::enabledNow(const QString& command, CommandState& state) const {
    using Kind = SidebarItem::Kind;
    const SidebarItem selected = app_.selectedSourceListItem();
    const bool oneAccountShown = app_.isShowingAccountViewForAccount();
    const bool searching = app_.isShowingSearchView();

    // Retitled items are titled even while disabled.
    if (command == "toggleRunningBalance" && state.isMenuItem) {
        // Without a registered performer this is a default one with no isOn, which gives the
        // "Show" title. So does any selection that does not show a single account, whatever the
        // performer would report.
        const Performer toggle = performers().value(command);
        state.title = oneAccountShown && toggle.isOn && toggle.isOn()
                          ? QStringLiteral("Hide Running Balance")
                          : QStringLiteral("Show Running Balance");
    }
    if (command == "toggleInactiveAccounts" && state.isMenuItem) {
        // Each link of this chain may be missing, for example before there is a window; the title
        // then offers to show the accounts.
        const SourceList* list = app_.window() ? app_.window()->sourceList() : nullptr;
        const bool shown = list && list->controller() && list->controller()->showsInactiveAccounts();
        state.title =
            shown ? QStringLiteral("Hide Inactive Accounts") : QStringLiteral("Show Inactive Accounts");
    }
    if (command == "toggleStickyDate")
        state.checked = app_.stickyDateIsOn();

    // While the first-run window is up only help and the preferences answer.
    if (firstRunWindowIsVisible() && command != "showSupport" && command != "showPreferencePanel")
        return false;
    // The check uses the name the selection leads to. With a budget selected, "printActiveView"
    // needs "printBudget" to be registered, and a performer registered as "printActiveView" does
    // not help.
    if (servedCommands().contains(command) && !hasPerformer(performerFor(command, selected.kind)))
        return false;

    if (command == "delete" || command == "newScheduledFromTransaction")
        return false; // the transactions list takes its own commands when it is focused
    if (command == "editAccount" || command == "deleteAccount")
        return selected.kind == Kind::Account;
    if (command == "editBudget" || command == "deleteBudget")
        return selected.kind == Kind::Budget;
    // These depend on the screen shown, not on the sidebar's selection as editing and deleting an
    // account do.
    if (command == "transfer" || command == "toggleRunningBalance")
        return oneAccountShown;
    if (command == "importFromBank") {
        if (selected.kind != Kind::Account)
            return false;
        // The selection holds only an ID, so the account is looked up to learn its type. An ID
        // that finds nothing disables the command, as does an account of type "cash".
        const auto* account = Account::findByID(selected.objectID, *app_.managedObjectContext());
        return account && account->type() != QLatin1String("cash");
    }
    if (command == "reconcileAccount")
        return selected.kind == Kind::Account;
    if (command == "printActiveView")
        // A budget prints the transactions its screen shows; it registers "printBudget" while it does.
        return selected.kind == Kind::Account || selected.kind == Kind::AllAccounts ||
               selected.kind == Kind::Breakdown || selected.kind == Kind::Budget;
    if (command == "export")
        return selected.kind == Kind::Account && !searching;
    // The search view rules out an account's export, but not the breakdown's.
    if (command == "exportCSV")
        return (selected.kind == Kind::Account && !searching) || selected.kind == Kind::Breakdown;
    if (command == "showSupport")
        return !WebAddresses::supportPage().isEmpty();
    if (command == "joinNewsletter")
        return !WebAddresses::newsletterPage().isEmpty();
    if (command == "rateDucatel")
        return !WebAddresses::reviewPage().isEmpty();
    if (command == "showOnboardWindow")
        return OnboardWindowController::isAvailable();
    if (command == "showReferralProgram")
        return ReferralProgramController::isAvailable();
    if (command == "showPreferencePanel")
        return PreferencesWindow::hasPanes();
    if (command == "showCategoriesPreferencePanel")
        return PreferencesWindow::hasPane(PreferencesWindow::kCategoriesPane);
    // What arrives here has no condition of its own, such as "sync", "forceBackup" or
    // "addAccount". Commands from servedCommands have already passed the performer check above.
    return true;
}

// Validating again means that a call made while the command is disabled, or after the selection
// has changed, does nothing. It also lets the branches below rely on the conditions in enabledNow.
void MenuCommands::performCommand(const QString& command) {
    CommandState state;
    if (!validateCommand(command, state) || !state.enabled)
        return;
    MainWindow* window = app_.window();
    if (command == "deleteAccount") {
        deleteAccount();
    } else if (command == "deleteBudget") {
        deleteBudget();
    } else if (command == "resetDucatel") {
        resetDucatel();
    } else if (command == "toggleStickyDate") {
        app_.setStickyDateIsOn(!app_.stickyDateIsOn());
    } else if (command == "toggleInactiveAccounts") {
        if (window && window->sourceList()->controller())
            window->sourceList()->controller()->toggleInactiveAccounts();
    } else if (command == "forceBackup") {
        app_.coreDataController().backup();
    } else if (command == "sync") {
        app_.coreDataController().syncWithCompletion([](std::optional<Error>) {});
    } else if (command == "openApplicationSupport") {
        QString folder = CoreDataController::applicationSupportFolderPath();
        // An empty path would give an empty URL with nothing to open, so the temporary folder
        // stands in.
        if (folder.isEmpty())
            folder = QDir::tempPath();
        Workspace::openURL(QUrl::fromLocalFile(folder));
    } else if (command == "showSupport") {
        Workspace::openURL(WebAddresses::supportPage());
    } else if (command == "joinNewsletter") {
        Workspace::openURL(WebAddresses::newsletterPage());
    } else if (command == "rateDucatel") {
        Workspace::openURL(WebAddresses::reviewPage());
        AppController::mixpanelTrack(QStringLiteral("Rate: Menu: Clicked Review"));
    } else if (command == "showOnboardWindow") {
        OnboardWindowController::showWindow();
    } else if (command == "showReferralProgram") {
        ReferralProgramController::showForm();
    } else if (command == "showPreferencePanel") {
        PreferencesWindow::shared(window).showPreferences();
    } else if (command == "showCategoriesPreferencePanel") {
        PreferencesWindow::shared(window).showPreferences(PreferencesWindow::kCategoriesPane);
    } else if (const QString served = performerFor(command, app_.selectedSourceListItem().kind);
               hasPerformer(served)) {
        // The lookup returns a copy that lives until the call ends, so a performer may unregister
        // itself, or replace its own entry, while it runs.
        performers().value(served).perform();
    }
}

// True only if the action button was chosen: Alerts::run returns the button's index, here 0 for
// the action and 1 for Cancel. Without a shared controller the alert gets no parent window.
bool MenuCommands::alert(const QString& message, const QString& detail, const QString& action) {
    AppController* app = AppController::shared();
    return Alerts::run({message, detail, {action, Alerts::kCancel}, 0, false},
                       app ? app->window() : nullptr) == 0;
}

void MenuCommands::alert(const QString& message, const QString& detail) {
    AppController* app = AppController::shared();
    Alerts::run({message, detail, {QStringLiteral("OK")}, 0, false}, app ? app->window() : nullptr);
}

// Pending changes are saved before the selection is read. The account is looked up once for the
// wording of the question and again after the answer, because the alert lets other events run and
// the first pointer may no longer be valid by then.
void MenuCommands::deleteAccount() {
    app_.save();
    const SidebarItem selected = app_.selectedSourceListItem();
    Account* account = selected.kind == SidebarItem::Kind::Account
                           ? Account::findByID(selected.objectID, *app_.managedObjectContext())
                           : nullptr;
    if (account == nullptr)
        return;
    const QString deleted = QStringLiteral("All transactions within the account will be deleted as well.");
    // The three-argument form of arg fills the places in one pass, so a "%1" or "%2" inside the
    // schedule list is left as text. Chained calls would replace it.
    const QString detail =
        account->hasScheduledItems()
            ? QStringLiteral("%1\n\n%2\n\n%3")
                  .arg(deleted,
                       QStringLiteral(
                           "Deleting this account will also delete the following scheduled transactions "
                           "which are associated with it, are you sure you want to continue?"),
                       account->displayableScheduleList())
            : deleted;
    const AlertRequest request{
        QStringLiteral("Are you sure you want to delete the account \"%1\"?").arg(account->name()),
        detail,
        {QStringLiteral("Delete"), Alerts::kCancel},
        0,
        false};
    if (Alerts::run(request, app_.window()) != 0)
        return;
    // The account may have gone while the question was open.
    account = Account::findByID(selected.objectID, *app_.managedObjectContext());
    if (account == nullptr)
        return;
    account->destroy();
    afterDelete();
    app_.save();
}

// Only the ID is held while the alert is open, and the budget is looked up after the answer. If it
// has gone by then, nothing is deleted, but the sidebar is still reloaded and the selection moved.
void MenuCommands::deleteBudget() {
    const SidebarItem selected = app_.selectedSourceListItem();
    if (selected.kind != SidebarItem::Kind::Budget)
        return;
    // The deletion is one undo step, so the alert says how to take it back.
    const AlertRequest request{QStringLiteral("Are you sure you want to delete this budget?"),
                               QStringLiteral("You can bring it back with Undo in the Edit menu."),
                               {QStringLiteral("Delete"), Alerts::kCancel},
                               0,
                               false};
    if (Alerts::run(request, app_.window()) != 0)
        return;
    ObjectContext& context = *app_.managedObjectContext();
    if (Budget* budget = Budget::findByID(selected.objectID, context))
        context.deleteObject(budget);
    afterDelete();
    app_.save();
}

// Moves the sidebar off the deleted item. The list's signals are blocked during the reload and the
// new selection, so listeners do not see a state in between. Once the inner block ends and the
// changes are saved, the change is announced explicitly. Without a window it returns before
// saving, which is why both callers save again themselves.
void MenuCommands::afterDelete() {
    SourceList* list = app_.window() ? app_.window()->sourceList() : nullptr;
    if (list == nullptr)
        return;
    {
        const QSignalBlocker quiet(list);
        list->reloadData();
        list->selectItem({SidebarItem::Kind::AllAccounts, {}});
    }
    app_.save();
    list->triggerSelectionDidChange();
}

void MenuCommands::resetDucatel() {
    const AlertRequest first{
        QStringLiteral("Reset Tovalinder data"),
        QStringLiteral(
            "You are about to erase Tovalinder's local and iCloud data, and start with a blank database. "
            "This action cannot be undone. Are you sure you want to continue?"),
        {Alerts::kCancel, QStringLiteral("Reset Tovalinder data")},
        0,
        true};
    // Here Cancel comes first, so the reset button has index 1, the reverse of the delete alerts.
    // Comparing with 1 lets any other result stop the reset. The same holds for the second
    // question.
    if (Alerts::run(first, app_.window()) != 1)
        return;
    const AlertRequest second{
        QStringLiteral("Again, are you sure?"),
        QStringLiteral(
            "Tovalinder will quit after reset. Relaunch Tovalinder to see a fresh copy of Tovalinder."),
        {Alerts::kCancel, QStringLiteral("Reset Tovalinder data")},
        0,
        true};
    if (Alerts::run(second, app_.window()) != 1)
        return;
    // No count of the sidebar reads the store while it is erased.
    if (SourceList* list = app_.window() ? app_.window()->sourceList() : nullptr;
        list && list->sidebarModel())
        list->sidebarModel()->budgetBadgeCounter().stop();
    app_.coreDataController().deleteDucatelDataAndICloud();
}

// Uses the shared controller rather than app_, and does nothing without one or without a
// transaction.
void MenuCommands::cloneScheduledFrom(Transaction* transaction) {
    AppController* app = AppController::shared();
    if (transaction == nullptr || app == nullptr)
        return;
    ObjectContext& context = *app->managedObjectContext();
    auto* item = ScheduledItem::insertInContext(context);
    item->setTitle(transaction->title());
    item->setNotes(transaction->notes());
    item->setAmount(transaction->amount());
    item->setAccount(transaction->account());
    // The repeat and the date must be set before the loop below, since skip moves the item on by
    // them. A transaction of 15 January copied on 20 March starts at 15 January and passes 15
    // February and 15 March, ending at 15 April.
    item->setRepeatType(QStringLiteral("Month"));
    item->setRepeatInterval(1);
    item->setNextDueDate(transaction->date());
    item->setCategory(transaction->splitToSingle());
    // Skipping a monthly item always moves it on, so this ends at the first occurrence not yet due.
    while (item->isDue())
        item->skip();
    // Saved before it is revealed, so the item is stored even if the edit is then abandoned. The
    // screen is asked for only after the reveal, and may still be null; the item is then left
    // unopened.
    app->save();
    app->revealScheduledItem(item);
    if (ScheduledScreen* screen = app->scheduledController())
        screen->edit();
}
