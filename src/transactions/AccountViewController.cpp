/*
 * Runs the transactions screen: a stack that shows the main list, the search results or a welcome
 * page, above a status bar that speaks for the list in view. The current page of the stack is
 * itself the mode, with no separate flag to keep in step. The chosen account is held as an ID,
 * where a null ID stands for all accounts. A change of source goes to updateAccountView, or to
 * updateSearchResult during a search. The change feed keeps both lists current even while hidden,
 * which lets cancelSearch return to the main list without reading it again.
 */
#include "transactions/AccountViewController.h"

#include "model/Account.h"
#include "model/Transaction.h"
#include "platform/data/ChangeFeed.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"
#include "shell/AppController.h"
#include "shell/MainToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MenuCommands.h"
#include "shell/sidebar/SidebarModel.h"
#include "shell/sidebar/SourceList.h"
#include "store/CoreDataController.h"
#include "transactions/SearchTitleView.h"
#include "transactions/TransactionListServices.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/TransactionsTableView.h"
#include "transactions/sheets/EditAccountSheet.h"
#include "transactions/sheets/NewAccountSheet.h"
#include "transactions/sheets/TransferSheet.h"
#include "widgets/Alerts.h"
#include "widgets/NamedImages.h"
#include "widgets/SecondLevelWelcomeView.h"
#include "widgets/StatusBar.h"
#include "widgets/StatusField.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace {
// The sidebar of the window, once it lists the records; none before.
SidebarModel* sidebarOf(const AppController& app) {
    MainWindow* window = app.window();
    return window && window->sourceList() ? window->sourceList()->sidebarModel() : nullptr;
}

const QString kWelcomeImage = QStringLiteral("WelcomeTransactionIcon");
constexpr int kWelcomeButtonWidth = 227;

QString imageOfAccountType(const QString& type) {
    static const QHash<QString, QString> images{
        {QStringLiteral("cash"), QStringLiteral("SidebarIconCash")},
        {QStringLiteral("checking"), QStringLiteral("SidebarIconChecking")},
        {QStringLiteral("savings"), QStringLiteral("SidebarIconSavings")},
        {QStringLiteral("credit_card"), QStringLiteral("SidebarIconCreditCard")},
        {QStringLiteral("other"), QStringLiteral("SidebarIconOther")},
    };
    // A type outside the list is refused by the account's validation before it is ever saved.
    return images.value(type, QStringLiteral("SidebarIconOther"));
}
} // namespace

void AccountViewController::install() {
    AppController::setAccountScreenFactory([](AppController& app) -> std::unique_ptr<AccountScreen> {
        return std::make_unique<AccountViewController>(app);
    });
    // Wraps a method as a command that looks the screen up each time it is performed. Registering
    // therefore needs no screen yet, and a command performed without one does nothing.
    const auto onScreen = [](void (AccountViewController::*command)()) {
        return [command] {
            if (AccountViewController* screen = shared())
                (screen->*command)();
        };
    };
    MenuCommands::registerPerformer(QStringLiteral("addAccount"),
                                    {onScreen(&AccountViewController::addAccount), {}});
    MenuCommands::registerPerformer(QStringLiteral("editAccount"),
                                    {onScreen(&AccountViewController::editAccount), {}});
    MenuCommands::registerPerformer(QStringLiteral("transfer"),
                                    {onScreen(&AccountViewController::transfer), {}});
    MenuCommands::registerPerformer(QStringLiteral("toggleRunningBalance"),
                                    {onScreen(&AccountViewController::toggleBalanceColumn), [] {
                                         // Answers whether the balance column is showing, and
                                         // false while there is no screen.
                                         AccountViewController* screen = shared();
                                         return screen && screen->list_->balanceColumnIsShowing();
                                     }});
}

AccountViewController* AccountViewController::shared() {
    AppController* app = AppController::shared();
    // The cast gives null when the account screen in use is another class behind the same
    // interface, so callers have to check the result.
    return app ? dynamic_cast<AccountViewController*>(app->accountViewController()) : nullptr;
}

// The application's managed object context must exist by now, because the list is built on it. No
// source is chosen here; that is left to showAllAccounts and showAccount.
AccountViewController::AccountViewController(AppController& appController)
    : ac_(appController),
      list_(std::make_unique<TransactionsTableController>(*appController.managedObjectContext())) {
    connectServices();
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("transactionsView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    transactionsTablePlaceholder_ = new QStackedWidget(view);
    transactionsTablePlaceholder_->setObjectName(QStringLiteral("transactionsTablePlaceholder"));
    listView_ = new TransactionsTableView(*list_, transactionsTablePlaceholder_);
    listView_->setObjectName(QStringLiteral("listView"));
    statusBar_ = new StatusBar(view);
    statusBar_->secondaryLabel()->clear();
    statusBar_->setDelegate(this);
    layout->addWidget(transactionsTablePlaceholder_, 1);
    layout->addWidget(statusBar_);
    view_ = view;
    // switchTo sets the focus proxy on view_, so view_ has to be assigned before this call.
    switchTo(listView_);

    // The status bar speaks for the list in view: the hidden one follows its changes silently.
    connect(list_.get(), &TransactionsTableController::statusMessageUpdated, this,
            [this](const QString& message) {
                if (isShowingSearchView())
                    return;
                statusBar_->statusField()->setText(message);
                // The mark tells that a click switches the balance: none while it is still being summed.
                statusBar_->balanceDisclosureIcon()->setVisible(list_->isAccountSpecific() &&
                                                                !message.isEmpty());
            });
    // newTransaction takes the welcome page away before anything is entered. If the panel then
    // closes without a transaction being kept, this brings the page back.
    connect(list_.get(), &TransactionsTableController::didCloseEditPanel, this,
            &AccountViewController::updateWelcome);
    connectChanges(*list_);
    connect(&ChangeFeed::shared(), &ChangeFeed::refreshAll, this, [this] {
        // Reading the flag also clears it, so exactly one refresh is skipped after one of this
        // screen's own lists asked for it, and the next one runs. This relies on the notification
        // observed below arriving before the signal.
        if (std::exchange(ownRefresh_, false))
            return;
        list_->refreshTransactionsView();
        if (TransactionsTableController* results =
                searchController_ ? searchController_->transactionsTableController() : nullptr)
            results->refreshTransactionsView();
    });
    refreshObserver_ = NotificationCenter::defaultCenter().addObserver(
        CoreDataController::kRefreshAllViewsNotification,
        [this](const NotificationCenter::Notification& notification) {
            // The sender travels as a bare pointer that is only compared with the two lists, never
            // used as an object.
            const void* sender = notification.userInfo.value(QStringLiteral("Sender")).value<void*>();
            ownRefresh_ = sender == list_.get() ||
                          (searchController_ && sender == searchController_->transactionsTableController());
            updateWelcome();
        });
}

AccountViewController::~AccountViewController() {
    // The observer's function captures this screen and, unlike the Qt connections, does not end
    // with it, so it is removed by hand before anything it uses goes away.
    NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
    // The pointer is null if a parent widget has already deleted the view, and deleting null does
    // nothing.
    delete view_.data(); // before the lists it shows
    TransactionListServices::reset();
}

// Fills the shared set of functions through which the transaction lists reach the application:
// saving, alerts, the sticky date, the pending edit and the balances. The destructor resets the
// set, so the functions last no longer than the screen.
void AccountViewController::connectServices() {
    TransactionListServices& services = TransactionListServices::shared();
    // Capturing this reference binds the functions to the application controller itself and not to
    // the screen. They stay valid after this method returns, for as long as the controller lives.
    AppController& app = ac_;
    services.save = [&app] { app.save(); };
    services.runAlert = [&app](const ListAlert& alert) {
        return Alerts::run({alert.messageText, alert.informativeText, alert.buttons, 0, false}, app.window());
    };
    services.stickyDateIsOn = [&app] { return app.stickyDateIsOn(); };
    services.lastEnteredDate = [&app] { return app.lastEnteredDate(); };
    services.setLastEnteredDate = [&app](const Date& day) { app.setLastEnteredDate(day); };
    services.controllerWithEditPending = [&app] {
        // The application holds the controller under a more general type; the cast gives null when
        // none is pending or it is of another class.
        return qobject_cast<TransactionsTableController*>(app.transactionsControllerWithEditPending());
    };
    services.setControllerWithEditPending = [&app](TransactionsTableController* list) {
        app.setTransactionsControllerWithEditPending(list);
    };
    services.updateStatusMessageAfterSave = [&app](TransactionsTableController* list) {
        app.setTransactionTableToUpdateStatusMessageAfterSave(list);
    };
    services.isShowingAllAccountsView = [&app] { return app.isShowningAllAccountsView(); };
    services.setDraggedTransactions = [&app](const QList<Transaction*>& transactions) {
        app.setDraggedTransactions(transactions);
    };
    services.overallBalance = [&app]() -> std::optional<Decimal> {
        // The sidebar's figure is preferred, so that the status bar and the sidebar agree. Until
        // there is a sidebar, the balance is asked of the records in the context.
        if (const SidebarModel* sidebar = sidebarOf(app))
            return sidebar->overallBalance();
        return Account::overallBalanceInContext(*app.managedObjectContext());
    };
    services.accountBalance = [&app](const ObjectID& id) -> std::optional<Decimal> {
        if (const SidebarModel* sidebar = sidebarOf(app))
            return sidebar->accountBalance(id);
        const Account* account = Account::findByID(id, *app.managedObjectContext());
        // An account that cannot be found gives no balance at all, which is kept apart from a
        // balance of zero.
        return account ? std::optional(account->balance()) : std::nullopt;
    };
}

void AccountViewController::connectChanges(TransactionsTableController& list) {
    // The list is the receiver of the connection, so the connection ends when that list is
    // destroyed. Whether the list is in view is not asked, because cancelSearch counts on a hidden
    // main list being up to date.
    connect(&ChangeFeed::shared(), &ChangeFeed::changes, &list, [&list](const ChangeSet& changes) {
        list.model()->applyChanges(changes.inserted, changes.updated, changes.deleted);
        list.updateStatusMessage();
    });
}

QWidget* AccountViewController::transactionsView() {
    return view_;
}

Account* AccountViewController::account() const {
    // The account is looked up by its ID on each call, so no pointer to a deleted record is kept.
    // Null means either that all accounts are chosen or that the account can no longer be found;
    // updateAccountView shows all transactions in both cases.
    return account_.isNull() ? nullptr : Account::findByID(account_, *ac_.managedObjectContext());
}

// ---- Sources

void AccountViewController::showAllAccounts() {
    // During a search only the search is run again for the new source. The main list behind it
    // keeps its old source until cancelSearch notices the difference.
    account_ = ObjectID();
    if (isShowingSearchView())
        updateSearchResult();
    else
        updateAccountView();
}

void AccountViewController::showAccount(Account* account) {
    // A null account is taken as all accounts.
    account_ = account ? account->objectID() : ObjectID();
    if (isShowingSearchView())
        updateSearchResult();
    else
        updateAccountView();
}

// Every change of source starts with the plain balance.
void AccountViewController::updateAccountView() {
    DL_ASSERT(!isShowingSearchView(), "updateAccountView is not for the search results");
    list_->hideBalanceColumn();
    list_->setShowReconciledBalance(false);
    statusBar_->statusField()->setToolTip(QString());
    if (Account* shown = account())
        list_->showTransactionsForAccount(shown);
    else
        list_->showAllTransactions();
    // The sidebar may not exist yet when the screen is built, so each change of source tries again
    // to follow it.
    followSidebarBalances();
    updateWelcome();
}

void AccountViewController::followSidebarBalances() {
    SidebarModel* sidebar = sidebarOf(ac_);
    // A sidebar that is already followed is left alone, since a second connection would update the
    // message twice for each reload.
    if (!sidebar || sidebar == followedSidebar_)
        return;
    followedSidebar_ = sidebar;
    // The balances of the status bar are the sidebar's figures: they are shown again whenever those change.
    connect(sidebar, &SidebarModel::reloaded, this, [this] {
        if (!isShowingSearchView())
            list_->updateStatusMessage();
    });
}

bool AccountViewController::isAccountSpecific() const {
    return list_->isAccountSpecific();
}

bool AccountViewController::editPanelIsOpen() const {
    TransactionsTableController* results =
        searchController_ ? searchController_->transactionsTableController() : nullptr;
    // Both lists are asked whichever is in view, so an edit left open in a hidden one still
    // counts.
    return list_->editPanelIsOpen() || (results && results->editPanelIsOpen());
}

QList<Transaction*> AccountViewController::selectedTransactions() const {
    TransactionsTableController* results =
        searchController_ ? searchController_->transactionsTableController() : nullptr;
    // The selection is that of the list in view; the welcome page falls back to the main list.
    return isShowingSearchView() && results ? results->selectedTransactions() : list_->selectedTransactions();
}

// ---- Status bar

void AccountViewController::updateStatusMessage(const QString& message) {
    // Takes messages only while the results are showing. Those of the main list come through the
    // signal connected in the constructor, which is silent at just those times.
    if (isShowingSearchView())
        statusBar_->statusField()->setText(message);
}

void AccountViewController::statusFieldClicked() {
    if (isShowingSearchView() || !list_->isAccountSpecific())
        return;
    // Each click flips the balance: from the plain one, showReconciledBalance is false, so cleared
    // becomes true and the tooltip is set; the next click turns it back and empties the tooltip.
    const bool cleared = !list_->showReconciledBalance();
    list_->setShowReconciledBalance(cleared);
    statusBar_->statusField()->setToolTip(cleared ? kClearedBalanceTooltip : QString());
    list_->refreshTransactionsView();
}

// ---- The empty state

bool AccountViewController::anyTransaction() const {
    // The first one found answers; a count would visit every transaction.
    FetchRequest request =
        FetchRequest::forEntity(QStringLiteral("Transaction"), Key(QStringLiteral("account")).isNotNull());
    // Only transactions that have an account count, so a store holding nothing but unattached ones
    // still gets the welcome page.
    request.fetchLimit = 1;
    return !ac_.managedObjectContext()->fetchValues(request, {}).isEmpty();
}

bool AccountViewController::isWelcome() const {
    // The page is null until it is first shown. Without the first test, null would equal the
    // current widget of an empty stack.
    return secondLevelWelcome_ && transactionsTablePlaceholder_->currentWidget() == secondLevelWelcome_;
}

void AccountViewController::updateWelcome() {
    if (isShowingSearchView())
        return; // the results stay; the list behind them decides when the search ends
    // Pages are switched only when the one in view disagrees with the records, so this can be
    // called after any refresh or closed panel at the cost of one small fetch.
    const bool any = anyTransaction();
    if (any && isWelcome())
        hideWelcome();
    else if (!any && !isWelcome())
        showWelcome();
}

void AccountViewController::showWelcome() {
    // Built the first time it is needed and kept for later. Its button calls newTransaction on
    // this screen.
    if (!secondLevelWelcome_) {
        secondLevelWelcome_ = SecondLevelWelcomeView::instantiate(transactionsTablePlaceholder_);
        secondLevelWelcome_->setObjectName(QStringLiteral("secondLevelWelcome"));
        secondLevelWelcome_->setImage(
            QIcon(NamedImages::path(kWelcomeImage)), QStringLiteral("Add your first\ntransaction"),
            QStringLiteral(
                "A transaction can be an expense, income or transfer.\nBe sure to enter a category "
                "so you can analyze your\nspending later."),
            this, &AccountViewController::newTransaction, QStringLiteral("Add a transaction"),
            kWelcomeButtonWidth);
    }
    switchTo(secondLevelWelcome_);
}

void AccountViewController::hideWelcome() {
    switchTo(listView_);
}

// ---- Adding

void AccountViewController::newTransaction() {
    // The editor opens in the list the user is about to see: the search ends first, and the placeholder
    // gives way to the list.
    if (isShowingSearchView())
        cancelSearch();
    // Has to follow the end of the search, because cancelSearch calls updateWelcome and may itself
    // have brought the welcome page up.
    if (isWelcome())
        hideWelcome();
    list_->addTransaction();
}

void AccountViewController::toggleBalanceColumn() {
    list_->toggleBalanceColumn();
}

// ---- Searching

void AccountViewController::makeSearchController() {
    // The controller and its view are made on the first search and reused by later ones, so the
    // feed is connected to the results only once.
    if (searchController_)
        return;
    // The search reads the saved store on a context of its own, so that ten years of transactions are
    // searched without the window waiting.
    searchController_ = std::make_unique<SearchController>(*ac_.managedObjectContext(),
                                                           ac_.coreDataController().persistentStore());
    searchController_->setParentController(this);
    searchController_->loadTransactionsTable();
    TransactionsTableController* results = searchController_->transactionsTableController();
    searchView_ = new TransactionsTableView(*results, transactionsTablePlaceholder_);
    searchView_->setObjectName(QStringLiteral("searchView"));
    connectChanges(*results);
}

bool AccountViewController::isShowingSearchView() const {
    // As in isWelcome, the view is null until the first search, and null must not pass for the
    // current page.
    return searchView_ && transactionsTablePlaceholder_->currentWidget() == searchView_;
}

void AccountViewController::search(const QString& text) {
    makeSearchController();
    // Emptying the text ends the search instead of looking for everything.
    if (text.isEmpty()) {
        cancelSearch();
        return;
    }
    // The search reads the saved store, so changes that are still only in the context would be
    // missing from the results.
    ac_.save();
    if (!isShowingSearchView()) {
        // An edit open in the list is written back before the list is hidden.
        if (list_->editPanelIsOpen()) {
            // Writing the edit back makes new changes in the context after the save above, so a
            // second save is needed before the search can find them.
            list_->closeEditPanelWriteChanges(true);
            ac_.save();
        }
        transitionToolbarToSearch(true);
        switchTo(searchView_);
    }
    searchController_->searchWithString(text);
}

void AccountViewController::cancelSearch() {
    if (MainToolbar* toolbar = ac_.toolbar())
        toolbar->searchField()->clear();
    statusBar_->secondaryLabel()->clear();
    if (searchController_) {
        searchController_->cancel();
        // An edit open in the results is written back and saved while their list is still in view,
        // so leaving the search does not lose it.
        if (TransactionsTableController* results = searchController_->transactionsTableController();
            results && results->editPanelIsOpen()) {
            results->closeEditPanelWriteChanges(true);
            ac_.save();
        }
    }
    // Must come before updateAccountView below, which asserts that the search results are not
    // showing.
    switchTo(listView_);
    transitionToolbarToSearch(false);
    // The list went on taking in every change while the results showed: unless another account was
    // chosen meanwhile it is shown as it is, without reading ten years of transactions again.
    const Account* chosen = account();
    // With an account chosen the list has to be showing that very account, and with none it has to
    // be showing all transactions. If the list holds Checking and Savings was picked during the
    // search, the two differ and the list is loaded again.
    const bool sameSource = chosen ? list_->isAccountSpecific() && list_->selectedAccount() == chosen
                                   : list_->showingAllTransactions();
    if (!sameSource) {
        updateAccountView();
        return;
    }
    // The status bar ignored this list's messages while the results were showing, so the message
    // is produced once more now that the list is back in view.
    list_->updateStatusMessage();
    updateWelcome();
}

void AccountViewController::updateSearchResult() {
    DL_ASSERT(isShowingSearchView(), "updateSearchResult should only be called when search view is shown");
    MainToolbar* toolbar = ac_.toolbar();
    // Without a toolbar there is no search field to read, so the last text searched for is used
    // again.
    searchController_->searchWithString(toolbar ? toolbar->searchField()->text()
                                                : searchController_->currentSearchString());
}

void AccountViewController::updateSearchTitlesWithCount(qsizetype count) {
    // Without a toolbar only the count in the status bar is updated.
    if (MainToolbar* toolbar = ac_.toolbar()) {
        SearchTitleView* title = toolbar->searchTitleView();
        const Account* shown = account();
        title->setImageNamed(shown ? imageOfAccountType(shown->type())
                                   : QStringLiteral("SidebarIconAllAccounts"));
        title->textField()->setText(
            QStringLiteral("Searching \"%1\"").arg(shown ? shown->name() : QStringLiteral("All Accounts")));
    }
    // A count of 1 reads "1 Transaction Found"; 0 and 2 both take the plural, as in "0
    // Transactions Found".
    statusBar_->secondaryLabel()->setText(QStringLiteral("%1 %2").arg(count).arg(
        count == 1 ? QStringLiteral("Transaction Found") : QStringLiteral("Transactions Found")));
}

void AccountViewController::transitionToolbarToSearch(bool toSearch) {
    if (toSearch)
        ac_.showSearchToolbar();
    else
        ac_.showAccountToolbar();
}

bool AccountViewController::validateCommand(const QString& command, CommandState& state) {
    // A new transaction can be added from any page, since newTransaction leaves the search or the
    // welcome page by itself. Other commands are judged by a list.
    if (command == QLatin1String("newTransaction")) {
        state.enabled = true;
        return true;
    }
    // On the welcome page this is the main list's view, although it is hidden at that moment.
    TransactionsTableView* shown = isShowingSearchView() ? searchView_ : listView_;
    return shown && shown->validateCommand(command, state);
}

void AccountViewController::performCommand(const QString& command) {
    // Picks its target just as validateCommand does. The two have to stay alike, or a command
    // enabled for one list would be carried out on the other.
    if (command == QLatin1String("newTransaction"))
        newTransaction();
    else if (TransactionsTableView* shown = isShowingSearchView() ? searchView_ : listView_)
        shown->performCommand(command);
}

void AccountViewController::switchTo(QWidget* view) {
    // indexOf gives -1 for a page that is not in the stack yet, so each page is added when it is
    // first shown and not again.
    if (transactionsTablePlaceholder_->indexOf(view) < 0)
        transactionsTablePlaceholder_->addWidget(view);
    transactionsTablePlaceholder_->setCurrentWidget(view);
    // Focusing the screen focuses the list it shows.
    view_->setFocusProxy(view);
}

// ---- The account sheets

void AccountViewController::addAccount() {
    // The sheet is made on first use, with the window as its parent, and reused after that; the
    // other two sheets below work the same way.
    if (!newAccountSheet_)
        newAccountSheet_ = new NewAccountSheet(ac_, ac_.window());
    newAccountSheet_->newAccountOnWindow(ac_.window());
}

void AccountViewController::editAccount() {
    // Goes by the item selected in the sidebar, not by the account this screen shows. A selection
    // that is not an account, or whose record is gone, does nothing.
    const SidebarItem selected = ac_.selectedSourceListItem();
    if (selected.kind != SidebarItem::Kind::Account)
        return;
    Account* edited = Account::findByID(selected.objectID, *ac_.managedObjectContext());
    if (!edited)
        return;
    if (!editAccountSheet_)
        editAccountSheet_ = new EditAccountSheet(ac_, ac_.window());
    editAccountSheet_->editAccount(edited, ac_.window());
}

void AccountViewController::transfer() {
    Account* source = account();
    // A transfer needs one account as its source, so nothing happens while all accounts are shown
    // or the application is not showing a single account's view.
    if (!source || !ac_.isShowingAccountViewForAccount())
        return;
    if (!transferSheet_)
        transferSheet_ = new TransferSheet(ac_, ac_.window());
    transferSheet_->showSheet(source);
}
