#pragma once

#include <QList>

class Account;
class QString;
class QWidget;
class Transaction;

// What the main window asks of the account screen (one account, All Accounts, or search results). The
// screen is made once, when the main window is built, and lives for the run.
class AccountScreen {
public:
    virtual ~AccountScreen() = default;

    // The screen's root view; the main window puts it into its right pane and keeps it as its child.
    virtual QWidget* transactionsView() = 0;
    // Forgets the shown account and shows all accounts (or refreshes the search results when shown).
    virtual void showAllAccounts() = 0;
    virtual void showAccount(Account* account) = 0;
    // An empty text ends the search.
    virtual void search(const QString& text) = 0;
    virtual void cancelSearch() = 0;
    virtual bool isShowingSearchView() const = 0;
    // The list shows one account rather than all.
    virtual bool isAccountSpecific() const = 0;
    // The list's inline editor is open.
    virtual bool editPanelIsOpen() const = 0;
    // The transactions selected in the list shown (the search results while they show).
    virtual QList<Transaction*> selectedTransactions() const = 0;
};
