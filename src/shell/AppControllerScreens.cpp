/*
 * Turns the sidebar's selection into what the main window shows. sourceListSelectionChanged
 * installs the toolbar set of the chosen row, then puts its screen into the right pane through
 * switchView; the breakdown installs its own set. The scheduled, budget, breakdown and trends
 * screens are made on first use, kept in members and reused on later visits. With no account to
 * list, or no account controller, the empty view takes the pane and waits for the change feed to
 * bring a first account. A screen that reads an item from the toolbar needs its set installed
 * first.
 */
#include "shell/AppController.h"

// What fills the main window: the screens of the right pane, the sidebar's selection and the toolbar sets.

#include "import/banksync/ui/BankLink.h"
#include "model/Account.h"
#include "model/Budget.h"
#include "planning/budget/BudgetScreen.h"
#include "planning/scheduled/ScheduledScreen.h"
#include "platform/data/ChangeFeed.h"
#include "platform/data/ObjectContext.h"
#include "reports/breakdown/BreakdownScreen.h"
#include "reports/trends/TrendsController.h"
#include "reports/trends/TrendsPane.h"
#include "shell/EmptyView.h"
#include "shell/MainToolbar.h"
#include "shell/MainWindow.h"
#include "shell/sidebar/SourceList.h"

#include <QLabel>

// ---- The bank link

void AppController::showLinkSheet() {
    BankLink::showLinkSheet();
}

void AppController::showLinkWindow(const QString& countryCode) {
    BankLink::showLinkWindow(countryCode);
}

// ---- The right pane

void AppController::switchView(QWidget* view) {
    if (window_)
        window_->switchView(view);
}

void AppController::showEmptyView() {
    EmptyView* empty = window_->emptyView();
    empty->setControlBackgroundColor();
    empty->connectBanksTitle()->setText(QStringLiteral("Import from Quicken or other apps"));
    empty->connectBanksSubtitle()->setText(QStringLiteral("Select File > Import > From App from the menu."));
    switchView(empty);
    // Clears the set of the screen before, or the one sourceListSelectionChanged installed just
    // before showAllAccounts found no account.
    switchToToolbarItems({});
    // The first account can come without anyone choosing it (a merge from another computer, an
    // import): the window then shows it as soon as it is there.
    connect(&ChangeFeed::shared(), &ChangeFeed::changes, this, &AppController::followFirstAccount,
            Qt::UniqueConnection);
    // The empty view can be shown many times, and Qt::UniqueConnection refuses a second identical
    // connection; without it followFirstAccount would run once per earlier visit on each signal.
    // Nothing here disconnects when another screen comes, so the slot itself checks that the empty
    // view is still up.
    connect(&ChangeFeed::shared(), &ChangeFeed::refreshAll, this, &AppController::followFirstAccount,
            Qt::UniqueConnection);
}

void AppController::followFirstAccount() {
    // The feed also reports changes that have nothing to do with accounts, so the slot leaves
    // unless the empty view is up and the store now holds at least one account.
    if (!isShowingEmptyView() || !accountViewController_ ||
        Account::countInContext(*managedObjectContext()) == 0)
        return;
    // Only where the empty view stands for the accounts; a screen this build lacks keeps it.
    SourceList* sidebar = window_->sourceList();
    // With no row selected, All Accounts is chosen. When an account row or All Accounts is already
    // selected there is no new row to choose, so the selection is announced again instead. For
    // other rows, such as a budget, the empty view stays.
    const SidebarItem::Kind selected = sidebar->selectedSourceListItem().kind;
    if (selected == SidebarItem::Kind::None)
        sidebar->selectItem({SidebarItem::Kind::AllAccounts, {}});
    else if (selected == SidebarItem::Kind::AllAccounts || selected == SidebarItem::Kind::Account)
        sidebar->triggerSelectionDidChange();
}

bool AppController::isShowingEmptyView() const {
    return window_ && window_->isShowingEmptyView();
}

// Brings back the account toolbar as well as the list, because showEmptyView had emptied the set.
void AppController::hideEmptyView() {
    showAllAccounts();
    showAccountToolbar();
}

void AppController::showAllAccounts() {
    if (!accountViewController_) {
        showMissingScreen();
        return;
    }
    accountViewController_->showAllAccounts();
    switchView(accountViewController_->transactionsView());
    // Checked after the switch, so with 0 accounts the empty view replaces the list just shown and
    // also clears the toolbar set. A caller that wants the account items only beside a real list
    // must install them before this call, as sourceListSelectionChanged does.
    if (Account::countInContext(*managedObjectContext()) == 0)
        showEmptyView();
}

void AppController::showAccount(Account* account) {
    if (!accountViewController_) {
        showMissingScreen();
        return;
    }
    // Only from the empty view: otherwise the list of all accounts would be read just to be replaced.
    if (isShowingEmptyView())
        hideEmptyView();
    // Comes after hideEmptyView, whose showAllAccounts would otherwise replace the single account
    // with the full list.
    accountViewController_->showAccount(account);
    switchView(accountViewController_->transactionsView());
}

void AppController::cancelSearch() {
    if (accountViewController_)
        accountViewController_->cancelSearch();
}

void AppController::search(const QString& text) {
    if (accountViewController_)
        accountViewController_->search(text);
}

// The screens of later work are not part of this build: their place shows the empty view.
void AppController::showMissingScreen() {
    showEmptyView();
}

ScheduledScreen* AppController::scheduledController() const {
    // The cast is unchecked and relies on showScheduled storing a ScheduledScreen here. The result
    // is null until the first visit, so callers test it.
    return static_cast<ScheduledScreen*>(scheduledView_.data());
}

void AppController::showScheduled() {
    if (!window_)
        return;
    ScheduledScreen* screen = scheduledController();
    if (!screen) {
        screen = new ScheduledScreen(*managedObjectContext());
        scheduledView_ = screen;
        // The handler captures this controller, so the screen must not call it once the controller
        // is gone. The budget and breakdown screens are tied to it in the same way.
        screen->setSaveHandler([this] { save(); });
    }
    switchView(screen);
    // Runs on each visit, not just the first, because the kept screen may have been out of sight
    // while the data changed.
    screen->setup();
}

void AppController::revealScheduledItem(ScheduledItem* item) {
    // Goes through the sidebar so that the selected row, the toolbar and the screen change
    // together. The item can be selected only if that has made the screen by the time the call
    // returns; otherwise the request is dropped.
    switchToScheduled();
    if (ScheduledScreen* screen = scheduledController())
        screen->selectItem(item);
}

BudgetScreen* AppController::budgetController() const {
    return static_cast<BudgetScreen*>(budgetView_.data());
}

void AppController::showBudget(Budget* budget) {
    // A null budget is expected: sourceListSelectionChanged passes one when the row's object is no
    // longer in the store.
    if (!budget || !window_) {
        showMissingScreen();
        return;
    }
    BudgetScreen* screen = budgetController();
    if (!screen) {
        screen = new BudgetScreen(*managedObjectContext());
        budgetView_ = screen;
        screen->setSaveHandler([this] { save(); });
    }
    // The toolbar and the budget are handed over before the switch, so the screen is already
    // filled when it appears; didSwitchToBudget follows once it is the current view.
    screen->setToolbar(window_->toolbar());
    screen->showBudget(budget);
    switchView(screen);
    screen->didSwitchToBudget();
    // Only 1 and 12 months have an event of their own: a budget of 3 months and one of 24 are both
    // counted as Other Duration.
    const qint64 months = budget->months();
    mixpanelTrack(months == 1    ? QStringLiteral("Viewed Budget: One Month")
                  : months == 12 ? QStringLiteral("Viewed Budget: Annual")
                                 : QStringLiteral("Viewed Budget: Other Duration"));
}

BreakdownScreen* AppController::breakdownController() const {
    return static_cast<BreakdownScreen*>(breakdownView_.data());
}

void AppController::showBreakdown() {
    // Installed here and not by the sidebar's handler, so showBreakdownPeriod gets the right set
    // too. It comes before setToolbar, which hands the screen a toolbar already holding the
    // breakdown's controls.
    showBreakdownToolbar();
    if (!window_)
        return;
    BreakdownScreen* screen = breakdownController();
    if (!screen) {
        screen = new BreakdownScreen(*managedObjectContext());
        breakdownView_ = screen;
        screen->setSaveHandler([this] { save(); });
    }
    screen->setToolbar(window_->toolbar());
    switchView(screen);
    screen->reload();
}

void AppController::showBreakdownPeriod(const Date& date) {
    // Must come first, since it makes the screen on the first visit. The period is set on top of
    // whatever the screen has just loaded.
    showBreakdown();
    if (BreakdownScreen* screen = breakdownController())
        screen->controller().showPeriod(BreakdownPeriod::Kind::Month, date);
}

void AppController::showTrends() {
    if (!window_)
        return;
    if (!trendsController_) {
        // The pane is built on a reference to this controller, so the controller must outlive it.
        // Both are made together, and the later visits test the controller alone.
        trendsController_ = std::make_unique<TrendsController>(*managedObjectContext());
        trendsController_->setTracker([](const QString& event) { mixpanelTrack(event); });
        trendsPane_ = new TrendsPane(*trendsController_);
    }
    // Expects showTrendsToolbar to have run, as the sidebar's handler does just before: the legend
    // button fetched below belongs to that set.
    switchView(trendsPane_);
    // The trends toolbar set makes its legend button anew each time it is installed.
    trendsPane_->setLegendButton(toolbar()->legendButton());
    trendsPane_->updateLegendButton();
}

void AppController::switchToScheduled() {
    // Only selects the row; the toolbar and the screen follow from the selection change.
    if (window_)
        window_->sourceList()->selectItem({SidebarItem::Kind::Scheduled, {}});
}

// ---- The sidebar's selection

void AppController::sourceListSelectionChanged(const SidebarItem& item) {
    ObjectContext* context = managedObjectContext();
    // Installs the toolbar before the screen in each case that does both, because a screen may
    // read its items or, through showEmptyView, clear them again.
    switch (item.kind) {
    case SidebarItem::Kind::Account: {
        // While a search is shown the toolbar holds the search set; putting the account items in
        // would take it away with the search still on.
        if (!isShowingSearchView())
            showAccountToolbar();
        // A row of an account deleted meanwhile (by a merge) stands for all accounts.
        auto* account = static_cast<Account*>(context->existingObject(item.objectID));
        if (account)
            showAccount(account);
        else
            showAllAccounts();
        break;
    }
    case SidebarItem::Kind::AllAccounts:
        if (!isShowingSearchView())
            showAccountToolbar();
        showAllAccounts();
        break;
    case SidebarItem::Kind::Scheduled:
        showScheduledToolbar();
        showScheduled();
        break;
    case SidebarItem::Kind::Budget: {
        auto* budget = static_cast<Budget*>(context->existingObject(item.objectID));
        // Accepts null for a budget that no longer exists: the plain set goes in, then showBudget
        // falls back to the empty view, which clears it.
        showBudgetToolbar(budget);
        showBudget(budget);
        break;
    }
    case SidebarItem::Kind::Trends:
        showTrendsToolbar();
        showTrends();
        break;
    case SidebarItem::Kind::Breakdown:
        showBreakdown();
        break;
    // Losing the selection leaves the present screen and toolbar as they are.
    case SidebarItem::Kind::None:
        break;
    }
}

SidebarItem AppController::selectedSourceListItem() const {
    return window_ ? window_->sourceList()->selectedSourceListItem() : SidebarItem();
}

bool AppController::isShowingAccountView() const {
    // Compares the widget really in the pane, so this is false while the empty view covers the
    // accounts. The three checks below build on it and are therefore false on any other screen,
    // even if the account controller still holds a search or an account.
    return window_ && accountViewController_ &&
           window_->currentView() == accountViewController_->transactionsView();
}

bool AppController::isShowingAccountViewForAccount() const {
    return isShowingAccountView() && accountViewController_->isAccountSpecific();
}

bool AppController::isShowningAllAccountsView() const {
    return isShowingAccountView() && !accountViewController_->isAccountSpecific();
}

bool AppController::isShowingSearchView() const {
    return isShowingAccountView() && accountViewController_->isShowingSearchView();
}

bool AppController::editPanelIsOpen() const {
    return accountViewController_ && accountViewController_->editPanelIsOpen();
}

bool AppController::windowShouldZoom() {
    // The flag works once: after it is set, the first call answers false and clears it, and the
    // next answers true.
    if (disableWindowZoomOnce_) {
        disableWindowZoomOnce_ = false;
        return false;
    }
    return true;
}

// ---- Toolbar sets

QStringList AppController::toolbarDefaultItemIdentifiers() {
    return {MainToolbar::kTransactionSpace};
}

QStringList AppController::itemsForSearchView() {
    return {MainToolbar::kFlexibleSpace, MainToolbar::kSearchTitle, MainToolbar::kFlexibleSpace};
}

QStringList AppController::itemsForAccountView() {
    return {MainToolbar::kTransactionAdd,
            MainToolbar::kTransactionTransfer,
            MainToolbar::kFlexibleSpace,
            MainToolbar::kTransactionBankSync,
            MainToolbar::kTransactionImport,
            MainToolbar::kTransactionSetting,
            MainToolbar::kSearch};
}

QStringList AppController::itemsForScheduledView() {
    return {MainToolbar::kScheduledAdd, MainToolbar::kScheduledSkip};
}

QStringList AppController::itemsForBreakdown() {
    return {MainToolbar::kBreakdownDatePicker,       MainToolbar::kFlexibleSpace,
            MainToolbar::kBreakdownSegmentedControl, MainToolbar::kFlexibleSpace,
            MainToolbar::kBreakdownStepperLeft,      MainToolbar::kBreakdownStepperRight};
}

QStringList AppController::itemsForTrendsView() {
    return {MainToolbar::kFlexibleSpace, MainToolbar::kTrendsChooser};
}

QStringList AppController::itemsForBudget(const Budget* budget) {
    QStringList items{MainToolbar::kBudgetAddCategory, MainToolbar::kFlexibleSpace,
                      MainToolbar::kBudgetSegmentedControl, MainToolbar::kFlexibleSpace,
                      MainToolbar::kBudgetSetting};
    // A running or missing budget gets 5 identifiers; one that has ended gets a sixth for the next
    // period.
    if (budget && budget->hasEnded())
        items.append(MainToolbar::kBudgetNextBudget);
    return items;
}

void AppController::switchToToolbarItems(const QStringList& identifiers) {
    if (window_)
        window_->switchToToolbarItems(identifiers);
}

void AppController::showSearchToolbar() {
    // Goes through the toolbar's own search method instead of switchToToolbarItems, unlike the
    // other sets.
    if (window_)
        window_->toolbar()->showSearchToolbar(itemsForSearchView());
}

void AppController::showAccountToolbar() {
    switchToToolbarItems(itemsForAccountView());
}

void AppController::showScheduledToolbar() {
    switchToToolbarItems(itemsForScheduledView());
}

void AppController::showBreakdownToolbar() {
    switchToToolbarItems(itemsForBreakdown());
}

void AppController::showTrendsToolbar() {
    switchToToolbarItems(itemsForTrendsView());
}

void AppController::showBudgetToolbar(const Budget* budget) {
    switchToToolbarItems(itemsForBudget(budget));
}

void AppController::updateBudgetToolbar(const Budget* budget) {
    // Installs the set again only when it differs, so items in use are not replaced for nothing. A
    // running budget matches at 6 identifiers, the default one plus 5; once it has ended 7 are
    // expected, the lists differ and the set is renewed. The order counts in the comparison too.
    if (window_ &&
        window_->toolbar()->itemIdentifiers() != toolbarDefaultItemIdentifiers() + itemsForBudget(budget))
        showBudgetToolbar(budget);
}
