/*
 * Builds the main window's menus and carries each command, known by its name, to the object that
 * performs it. A triggered action calls perform, which asks responderFor for the first link that
 * takes the command and runs it there if that link reports it enabled. validate uses the same
 * search, so what an item shows and what it does are decided by the same link. The maps from names
 * to actions and titles, and the order of the names, are filled by buildMenus before the validator
 * is made.
 */
#include "shell/CommandRouter.h"

#include "shell/AppController.h"
#include "shell/GoToMenu.h"
#include "shell/MainToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MenuValidator.h"
#include "shell/WindowCommands.h"
#include "shell/sidebar/SidebarNode.h"
#include "shell/sidebar/SourceList.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace {
// Matches the text with its mnemonic mark, so "&File" finds the menu and "File" does not. Gives
// null when no menu has that title.
QMenu* menuTitled(MainWindow& window, const QString& title) {
    for (QAction* item : window.menuBar()->actions())
        if (item->menu() && item->text() == title)
            return item->menu();
    return nullptr;
}

QList<QKeySequence> keys(QKeySequence::StandardKey standard, const QKeySequence& usual) {
    // Keeps the platform's own bindings and adds the usual key only if it is absent. Where the
    // platform already binds Ctrl+N to New the list stays as it is; where it has no binding, the
    // usual key is the whole list.
    QList<QKeySequence> bindings = QKeySequence::keyBindings(standard);
    if (!bindings.contains(usual))
        bindings.append(usual);
    return bindings;
}
} // namespace

CommandRouter::CommandRouter(AppController& app, MainWindow& window)
    : QObject(&window), app_(app), window_(window), commands_(std::make_unique<MenuCommands>(app)),
      windowCommands_(std::make_unique<WindowCommands>(app, window)) {
    // The name by which of() finds the router among the window's children; the two strings must
    // stay the same.
    setObjectName(QStringLiteral("commandRouter"));
    buildMenus();
    window.sourceList()->setContextActions([this](const SidebarNode& node) { return contextActions(node); });
    // Made after buildMenus, so the router it receives already has its actions. perform uses it
    // without a test, which holds because no action can be triggered before the constructor ends.
    validator_ = std::make_unique<MenuValidator>(*this, window);
    // The add menu shares its actions with the menu bar, so they are brought up to date just
    // before it opens.
    connect(window.addMenu(), &QMenu::aboutToShow, validator_.get(), &MenuValidator::validateAll);
}

CommandRouter::~CommandRouter() = default;

CommandRouter* CommandRouter::of(const QWidget* window) {
    // Looks at direct children only, so it needs the main window itself: a widget inside that
    // window gives null, as does a null argument.
    return window ? window->findChild<CommandRouter*>(QStringLiteral("commandRouter"),
                                                      Qt::FindDirectChildrenOnly)
                  : nullptr;
}

QAction* CommandRouter::makeAction(QMenu* menu, const QString& command, const QString& title,
                                   const QList<QKeySequence>& shortcuts) {
    // An action without a menu belongs to the router; it is for toolbar items, yet is recorded and
    // triggered like the rest.
    auto* action = new QAction(title, menu ? static_cast<QObject*>(menu) : this);
    action->setObjectName(command);
    action->setShortcuts(shortcuts);
    // Stays off until a validation has found a link that takes the command.
    action->setEnabled(false);
    if (menu)
        menu->addAction(action);
    connect(action, &QAction::triggered, this, [this, command] { perform(command); });
    // Each command may be made only once. A second call with the same name would replace the
    // action here but add the name to order_ again, so menuItems would list the newer action twice
    // and lose the older one.
    actions_.insert(command, action);
    defaultTitles_.insert(command, title);
    order_.append(command);
    return action;
}

void CommandRouter::buildMenus() {
    QMenu* file = menuTitled(window_, QStringLiteral("&File"));
    QMenu* edit = menuTitled(window_, QStringLiteral("&Edit"));
    QMenu* view = menuTitled(window_, QStringLiteral("&View"));
    QMenu* help = menuTitled(window_, QStringLiteral("&Help"));
    // The fixed point for the File menu: new items go in before it, which keeps Close and what
    // follows at the end.
    QAction* close = window_.menuAction(QStringLiteral("close"));
    // The window's own items give their commands, named as the items are.
    for (const QString& command : WindowCommands::commands())
        if (QAction* item = window_.menuAction(command)) {
            // These items belong to the window, so they are only connected and recorded. They get
            // no entry in defaultTitles_, and defaultTitle gives an empty string for them.
            connect(item, &QAction::triggered, this, [this, command] { perform(command); });
            actions_.insert(command, item);
            order_.append(command);
        }

    // File: what makes, brings in, sends out and prints; then the window's own Close and Quit.
    QMenu* commandsOfFile = new QMenu(file);
    // Retitled on every check (the scheduled screen's own title), never shown with a mnemonic.
    makeAction(commandsOfFile, "newTransaction", "New Transaction",
               keys(QKeySequence::New, Qt::CTRL | Qt::Key_N));
    makeAction(commandsOfFile, "addAccount", "New &Account...");
    makeAction(commandsOfFile, "addBudget", "New &Budget...");
    makeAction(commandsOfFile, "transfer", "&Transfer...");
    commandsOfFile->addSeparator();
    // "File > Import > From App", as the empty view tells a person with no account yet.
    auto* import = new QMenu(QStringLiteral("&Import"), file);
    import->setObjectName(QStringLiteral("importMenu"));
    makeAction(import, "importFromApp", "From &App...");
    makeAction(import, "importFromBank", "From &Bank File...");
    commandsOfFile->addMenu(import);
    makeAction(commandsOfFile, "export", "&Export as QIF...");
    makeAction(commandsOfFile, "exportCSV", "Export as CS&V...");
    commandsOfFile->addSeparator();
    makeAction(commandsOfFile, "printActiveView", "&Print...",
               keys(QKeySequence::Print, Qt::CTRL | Qt::Key_P));
    commandsOfFile->addSeparator();
    // The holder menu is never shown itself; its actions, separators and the Import submenu are
    // also put into the real menu. They remain children of the holder, so deleting it would take
    // them out of the File menu. Inserting each before the same Close item keeps their order.
    for (QAction* item : commandsOfFile->actions())
        file->insertAction(close, item);

    // Edit: Delete beside the text commands; the Preferences item becomes this router's command.
    QMenu* commandsOfEdit = new QMenu(edit);
    makeAction(commandsOfEdit, "delete", "&Delete", keys(QKeySequence::Delete, Qt::Key_Delete));
    // Placed before Select All; if the window has no such item, Qt appends it at the end.
    edit->insertAction(window_.menuAction(QStringLiteral("selectAll")), actions_.value("delete"));
    if (QAction* preferences = window_.menuAction(QStringLiteral("preferences"))) {
        QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::Preferences);
        if (!bindings.contains(QKeySequence(Qt::CTRL | Qt::Key_Comma)))
            bindings.append(QKeySequence(Qt::CTRL | Qt::Key_Comma));
        preferences->setShortcuts(bindings);
        connect(preferences, &QAction::triggered, this,
                [this] { perform(QStringLiteral("showPreferencePanel")); });
        // The window calls this item "preferences" while the command is "showPreferencePanel", so
        // it is recorded under the command's name by hand.
        actions_.insert(QStringLiteral("showPreferencePanel"), preferences);
        order_.append(QStringLiteral("showPreferencePanel"));
        QMenu* categories = new QMenu(edit);
        makeAction(categories, "showCategoriesPreferencePanel", "Cate&gories...");
        // A null position appends, which puts Categories after everything already in the Edit
        // menu. Without a preferences item this command is not made at all, and action() gives
        // null for it.
        edit->insertAction(nullptr, actions_.value("showCategoriesPreferencePanel"));
    }

    // Transaction: the commands of the list's rows (and of the scheduled screen's), then the sticky date.
    auto* transaction = new QMenu(QStringLiteral("&Transaction"), &window_);
    transaction->setObjectName(QStringLiteral("transactionMenu"));
    makeAction(transaction, "editTransaction", "&Edit Transaction", {QKeySequence(Qt::CTRL | Qt::Key_E)});
    makeAction(transaction, "toggleTransactionFlag", "Mark as &Pending",
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
    makeAction(transaction, "matchTransactions", "&Match Transactions",
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)});
    makeAction(transaction, "newScheduledFromTransaction", "New &Scheduled Transaction from Transaction",
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)});
    transaction->addSeparator();
    makeAction(transaction, "payScheduled", "Pa&y Scheduled Transaction...",
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)});
    makeAction(transaction, "skipScheduled", "S&kip Scheduled Transaction",
               {QKeySequence(Qt::CTRL | Qt::Key_K)});
    transaction->addSeparator();
    // A checkable QAction flips its own mark on a click, before any link has run. The true state
    // is the one the responder reports in CommandState::checked, so a validation has to follow.
    makeAction(transaction, "toggleStickyDate", "Use &Last Entered Date for New Transactions",
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)})
        ->setCheckable(true);
    // Inserted before View, as Account is further down, so the bar reads Transaction, Account,
    // View.
    window_.menuBar()->insertMenu(view ? view->menuAction() : nullptr, transaction);

    // Account: the selected account's and budget's commands.
    auto* account = new QMenu(QStringLiteral("&Account"), &window_);
    account->setObjectName(QStringLiteral("accountMenu"));
    makeAction(account, "editAccount", "&Edit Account...");
    makeAction(account, "deleteAccount", "&Delete Account...");
    makeAction(account, "reconcileAccount", "&Reconcile Account...");
    makeAction(account, "showLinkSheet", "&Link a Bank...");
    account->addSeparator();
    makeAction(account, "editBudget", "Edit &Budget...");
    makeAction(account, "deleteBudget", "Delete B&udget...");
    window_.menuBar()->insertMenu(view ? view->menuAction() : nullptr, account);

    // View: the running balance and the inactive accounts, retitled as they are shown.
    QMenu* commandsOfView = new QMenu(view);
    makeAction(commandsOfView, "toggleRunningBalance", "Show Running Balance");
    makeAction(commandsOfView, "toggleInactiveAccounts", "Show Inactive Accounts");
    // Command names are plain strings compared letter by letter. A spelling changed here must be
    // changed in the responder as well, or no link takes the command and the item stays disabled.
    makeAction(commandsOfView, "showUpcomingTransactins", "&Upcoming Transactions...");
    commandsOfView->addSeparator();
    // The report's period and side, also with the toolbar hidden; the budget's side too.
    makeAction(commandsOfView, "breakdowShowPrevious", "P&revious Period",
               {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)});
    makeAction(commandsOfView, "breakdownShowNext", "Ne&xt Period",
               {QKeySequence(Qt::CTRL | Qt::Key_BracketRight)});
    makeAction(commandsOfView, "showExpenses", "Show &Expenses",
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)})
        ->setCheckable(true);
    makeAction(commandsOfView, "showIncome", "Show &Income", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)})
        ->setCheckable(true);
    commandsOfView->addSeparator();
    commandsOfView->addMenu(new GoToMenu(*window_.sourceList(), view));
    commandsOfView->addSeparator();
    // The list is taken before the loop so that the first old item stays the fixed point. Asking
    // for the first item anew on each pass would put A, B and C in as C, B, A. Help does the same
    // below.
    const QList<QAction*> viewItems = view->actions();
    for (QAction* item : commandsOfView->actions())
        view->insertAction(viewItems.value(0), item);

    // Help: the maker's pages, then the store's upkeep.
    QMenu* commandsOfHelp = new QMenu(help);
    makeAction(commandsOfHelp, "showSupport", "Tovalinder &Support");
    makeAction(commandsOfHelp, "joinNewsletter", "Join the &Newsletter");
    makeAction(commandsOfHelp, "rateDucatel", "&Rate Tovalinder");
    makeAction(commandsOfHelp, "showOnboardWindow", "&Getting Started...");
    makeAction(commandsOfHelp, "showReferralProgram", "Referral &Program...");
    commandsOfHelp->addSeparator();
    makeAction(commandsOfHelp, "forceBackup", "&Back Up Now");
    makeAction(commandsOfHelp, "sync", "S&ync Now");
    makeAction(commandsOfHelp, "openApplicationSupport", "Open the Application &Folder");
    commandsOfHelp->addSeparator();
    makeAction(commandsOfHelp, "resetDucatel", "R&eset Tovalinder Data...");
    commandsOfHelp->addSeparator();
    const QList<QAction*> helpItems = help->actions();
    for (QAction* item : commandsOfHelp->actions())
        help->insertAction(helpItems.value(0), item);

    // The commands only the screens' toolbar items give: the scheduled screen's Add, the side controls
    // (the screen reads the segment chosen) and the ended budget's next period.
    makeAction(nullptr, "addScheduled", "New Scheduled Transaction");
    makeAction(nullptr, "budgetSegmentedControlChanged", "Show the Budget's Side");
    makeAction(nullptr, "breakdownSegmentedControlChanged", "Show the Breakdown's Side");
    makeAction(nullptr, "createBudgetForNextPeriod", "Budget for Next Period");

    // The sidebar's add button: what can be added, with the same items as the menus.
    QMenu* add = window_.addMenu();
    // These are the same QAction objects as in the menus, so title, shortcut and enabled state are
    // shared. This part has to stay after the makeAction calls, because an unknown name yields
    // null.
    add->addAction(actions_.value("addAccount"));
    add->addAction(actions_.value("addBudget"));
    add->addSeparator();
    add->addAction(actions_.value("showLinkSheet"));
}

QAction* CommandRouter::action(const QString& command) const {
    return actions_.value(command);
}

QString CommandRouter::defaultTitle(const QString& command) const {
    return defaultTitles_.value(command);
}

QList<QPair<QAction*, QString>> CommandRouter::menuItems() const {
    QList<QPair<QAction*, QString>> items;
    // Follows the order of building and includes the toolbar-only commands, which have an action
    // but no menu.
    for (const QString& command : order_)
        items.append({actions_.value(command), command});
    return items;
}

QAction* CommandRouter::contextItem(const QString& title, const QString& command, QObject* parent,
                                    CommandResponder* first) const {
    // A separate action that is not recorded in actions_, so the menu bar's item for the same
    // command keeps its place and title.
    auto* action = new QAction(title, parent);
    // The link given as first is kept as a bare pointer and used again on the click, so it must
    // live as long as this action. The cast is needed because this method is const while perform
    // is not.
    connect(action, &QAction::triggered, this,
            [this, command, first] { const_cast<CommandRouter*>(this)->perform(command, first); });
    // Enabled only: the item keeps its own title.
    action->setEnabled(validate(command, false, first).enabled);
    return action;
}

QList<QAction*> CommandRouter::contextActions(const SidebarNode& node) const {
    // The context menu's own items with their fixed titles; the commands act on the selected row, which the
    // right-click selected first.
    auto item = [this](const QString& title, const QString& command) {
        return contextItem(title, command, window_.sourceList());
    };
    if (node.kind == SidebarNode::Kind::Account)
        return {item(QStringLiteral("Edit Account..."), QStringLiteral("editAccount")),
                item(QStringLiteral("Delete Account..."), QStringLiteral("deleteAccount"))};
    if (node.kind == SidebarNode::Kind::Budget)
        return {item(QStringLiteral("Edit Budget..."), QStringLiteral("editBudget")),
                item(QStringLiteral("Delete Budget..."), QStringLiteral("deleteBudget"))};
    // Other kinds of row, neither account nor budget, have no commands of their own.
    return {};
}

// Asks the links in turn and returns the first that takes the command, even if it reports the
// command disabled: the search does not go on to find an enabled one. The same state passes from
// link to link without a reset, so a link that declines should leave it untouched.
CommandResponder* CommandRouter::responderFor(const QString& command, CommandState& state,
                                              CommandResponder* first) const {
    // While the first-run window is up, the main window's screens are not asked.
    const bool screensAsked = !commands_->firstRunWindowIsVisible();
    // A link named by the caller comes before the focus, so a context item can address its own
    // screen wherever the keyboard is.
    if (screensAsked && first && first->validateCommand(command, state))
        return first;
    // The focused widget and its ancestors, then the screen shown and its ancestors inside the window.
    QList<QObject*> chain;
    // Each object is asked once. With the focus in a field of the shown screen, this walk already
    // collects the screen and its parents, and the next adds nothing; with the focus in the
    // sidebar, the sidebar's chain comes first and the screen after it.
    for (QObject* link = screensAsked ? QApplication::focusWidget() : nullptr; link; link = link->parent())
        if (!chain.contains(link))
            chain.append(link);
    for (QObject* link = screensAsked ? window_.currentView() : nullptr; link && link != &window_;
         link = link->parent())
        if (!chain.contains(link))
            chain.append(link);
    // Plain widgets in the chain are no responders: the cast gives null for them and they are
    // passed over.
    for (QObject* link : chain)
        if (auto* responder = dynamic_cast<CommandResponder*>(link);
            responder && responder->validateCommand(command, state))
            return responder;
    // The account screen's list takes its commands wherever the focus is (the search field, the sidebar).
    if (screensAsked && app_.isShowingAccountView())
        if (auto* responder = dynamic_cast<CommandResponder*>(app_.accountViewController());
            responder && responder->validateCommand(command, state))
            return responder;
    // The window and then the application come last, so a screen can take over a command they also
    // know. While the first-run window is up they are the only ones asked.
    if (windowCommands_->validateCommand(command, state))
        return windowCommands_.get();
    if (commands_->validateCommand(command, state))
        return commands_.get();
    return nullptr;
}

CommandState CommandRouter::validate(const QString& command, bool isMenuItem, CommandResponder* first) const {
    CommandState state;
    state.isMenuItem = isMenuItem;
    // Sets disabled explicitly, since a link that declined may still have written to the state.
    if (!responderFor(command, state, first))
        state.enabled = false;
    return state;
}

void CommandRouter::perform(const QString& command, CommandResponder* first) {
    CommandState state;
    // Searches again instead of relying on how the item looked: focus, screen or selection may
    // have changed since the last validation, and a shortcut can arrive in between. If the link
    // now found reports the command disabled, nothing is performed.
    CommandResponder* responder = responderFor(command, state, first);
    if (responder && state.enabled)
        responder->performCommand(command);
    // Runs even when nothing was performed, because the click alone may have flipped a check mark.
    validator_->scheduleValidation();
}
