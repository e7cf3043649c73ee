#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/NotificationCenter.h"
#include "shell/AccountScreen.h"
#include "shell/CommandResponder.h"
#include "transactions/SearchController.h"
#include "widgets/StatusBarDelegate.h"

#include <QObject>
#include <QPointer>

#include <memory>

class Account;
class AppController;
class EditAccountSheet;
class NewAccountSheet;
class TransferSheet;
class QStackedWidget;
class SecondLevelWelcomeView;
class SidebarModel;
class StatusBar;
class TransactionsTableController;
class TransactionsTableView;

// The account screen: the transactions list of one account or of all accounts, the search results, or,
// while the database holds no transaction at all, a placeholder inviting the first one; under them the
// status bar with the list's status message (a click in an account list switches between the balance and
// the cleared balance; the balance is the sidebar's figure, and neither it nor the switch shows while the
// sidebar still sums it) and the number of search results.
//
// Searching comes from the toolbar's search field: the results show the searched account's transactions
// (all accounts' in All Accounts) whose keywords contain the text; another account chosen in the sidebar
// while searching runs the same text on it, and an empty text or another kind of screen ends the search.
// The lists follow the change feed: each change set updates exactly the rows it names, and a refresh of all
// views from elsewhere (undo, redo, a merge, a rolled-back save) reads them again. Main thread only.
class AccountViewController : public QObject,
                              public AccountScreen,
                              public CommandResponder,
                              public StatusBarDelegate,
                              public SearchController::Parent {
    Q_OBJECT
public:
    static inline const QString kClearedBalanceTooltip =
        QStringLiteral("Cleared balance is the balance of this account excluding pending transactions. After "
                       "reconciliation, "
                       "the cleared balance should match the bank's balance.");

    // Registers the screen and its menu commands with the shell; the executable and the tests call it
    // before start-up.
    static void install();
    // The screen of the running application, or none.
    static AccountViewController* shared();

    // Points the list's services at the application (its save, alerts and shared state) until destroyed.
    explicit AccountViewController(AppController& appController);
    ~AccountViewController() override;

    // AccountScreen
    QWidget* transactionsView() override;
    void showAllAccounts() override;
    void showAccount(Account* account) override;
    void search(const QString& text) override;
    void cancelSearch() override;
    bool isShowingSearchView() const override;
    bool isAccountSpecific() const override;
    bool editPanelIsOpen() const override;
    QList<Transaction*> selectedTransactions() const override;

    // StatusBarDelegate
    void statusFieldClicked() override;

    // CommandResponder: "newTransaction" (the toolbar's item, the menu's) is the screen's own; the list's
    // commands go to the list shown (the search results while they show), wherever the keyboard focus is.
    bool validateCommand(const QString& command, CommandState& state) override;
    void performCommand(const QString& command) override;

    // SearchController::Parent
    Account* searchedAccount() const override { return account(); }
    void updateStatusMessage(const QString& message) override;
    void updateSearchTitlesWithCount(qsizetype count) override;

    // The account shown; none for all accounts.
    Account* account() const;
    TransactionsTableController& transactionsTableController() const { return *list_; }
    // Null before the first search.
    SearchController* searchController() const { return searchController_.get(); }
    StatusBar* statusBar() const { return statusBar_; }
    QStackedWidget* transactionsTablePlaceholder() const { return transactionsTablePlaceholder_; }
    SecondLevelWelcomeView* secondLevelWelcome() const { return secondLevelWelcome_; }

    // New Transaction (the toolbar, the menu, the placeholder's button): adds a transaction to the list
    // shown after the search ends, and opens the editor on it.
    void newTransaction();
    void toggleBalanceColumn();

    // The sheets of the account commands, each made on first use and kept.
    void addAccount();
    // The account selected in the sidebar.
    void editAccount();
    // From the account shown to another.
    void transfer();

    // The empty state.
    void updateWelcome();
    void showWelcome();
    void hideWelcome();
    bool isWelcome() const;
    // Whether any account holds a transaction.
    bool anyTransaction() const;

private:
    void connectServices();
    void connectChanges(TransactionsTableController& list);
    void updateAccountView();
    // Shows the overall balance again whenever the sidebar's balances change.
    void followSidebarBalances();
    void updateSearchResult();
    void transitionToolbarToSearch(bool toSearch);
    void switchTo(QWidget* view);
    void makeSearchController();

    AppController& ac_;
    std::unique_ptr<TransactionsTableController> list_;
    std::unique_ptr<SearchController> searchController_;
    ObjectID account_;
    QPointer<QWidget> view_; // the main window holds it once shown
    QStackedWidget* transactionsTablePlaceholder_ = nullptr;
    TransactionsTableView* listView_ = nullptr;
    TransactionsTableView* searchView_ = nullptr;
    SecondLevelWelcomeView* secondLevelWelcome_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    QPointer<NewAccountSheet> newAccountSheet_;
    QPointer<EditAccountSheet> editAccountSheet_;
    QPointer<TransferSheet> transferSheet_;
    QPointer<SidebarModel> followedSidebar_;
    NotificationCenter::Token refreshObserver_ = 0;
    // The refresh of all views that a list here asks for after its own change: the change came as a change
    // set already, and the lists are not read again for it.
    bool ownRefresh_ = false;
};
