#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "shell/AccountScreen.h"
#include "shell/controls/StatusBarDelegate.h"

#include <QObject>
#include <QPointer>

#include <memory>

class Account;
class AppController;
class StatusBar;
class TransactionsTableController;
class TransactionsTableView;

// The account screen: the transactions list of one account or of all accounts, with the status bar under
// it showing the list's status message (a click in an account list switches between the balance and the
// cleared balance). It serves the toolbar's New Transaction. The list follows the change feed: each change
// set updates exactly the rows it names, and a refresh of all views from elsewhere (undo, redo, a merge, a
// rolled-back save) reads the list again. The search results are not part of this screen yet: searching
// leaves the list as it is. Main thread only.
class AccountViewController : public QObject, public AccountScreen, public StatusBarDelegate {
    Q_OBJECT
public:
    static inline const QString kClearedBalanceTooltip =
        QStringLiteral("Cleared balance is the balance of this account excluding pending transactions. After "
                       "reconciliation, "
                       "the cleared balance should match the bank's balance.");

    // Registers the screen with the shell; the executable and the tests call it before start-up.
    static void install();

    // Points the list's services at the application (its save, alerts and shared state) until destroyed.
    explicit AccountViewController(AppController& appController);
    ~AccountViewController() override;

    // AccountScreen
    QWidget* transactionsView() override;
    void showAllAccounts() override;
    void showAccount(Account* account) override;
    void search(const QString& text) override;
    void cancelSearch() override;
    bool isShowingSearchView() const override { return false; }
    bool isAccountSpecific() const override;
    bool editPanelIsOpen() const override;

    // StatusBarDelegate
    void statusFieldClicked() override;

    TransactionsTableController& transactionsTableController() const { return *list_; }
    TransactionsTableView* listView() const { return listView_; }
    StatusBar* statusBar() const { return statusBar_; }
    // The toolbar's New Transaction while this screen is shown: adds a transaction and opens the editor.
    void newTransaction();
    void toggleBalanceColumn();

private:
    void connectServices();

    AppController& ac_;
    std::unique_ptr<TransactionsTableController> list_;
    QPointer<QWidget> view_; // the main window holds it once shown
    TransactionsTableView* listView_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    NotificationCenter::Token refreshObserver_ = 0;
    // The refresh of all views that the list itself asks for after its own change: the change came as a
    // change set already, and the list is not read again for it.
    bool ownRefresh_ = false;
};
