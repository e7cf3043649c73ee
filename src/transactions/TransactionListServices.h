#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Transaction;
class TransactionsTableController;

// An alert or confirmation the list asks: buttons in order, the first the default (the action); a button
// titled "Cancel" is the escape button. The texts are plain text, shown as typed.
struct ListAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;
};

// What the transactions list needs of the application around it: the central save, alerts, the sticky
// date and the one list whose editor is open. The application fills these in at start; tests replace them.
// Until then the save saves the main context, every alert is answered with its default button and the
// balances are summed in the main context.
struct TransactionListServices {
    std::function<void()> save;
    std::function<int(const ListAlert&)> runAlert; // the index of the chosen button
    std::function<bool()> stickyDateIsOn;
    std::function<std::optional<Date>()> lastEnteredDate;
    std::function<void(const Date&)> setLastEnteredDate;
    // The one list whose inline editor is open, or none.
    std::function<TransactionsTableController*()> controllerWithEditPending;
    std::function<void(TransactionsTableController*)> setControllerWithEditPending;
    // Registers a list for one status update after the next successful save.
    std::function<void(TransactionsTableController*)> updateStatusMessageAfterSave;
    // The main window shows the list of all accounts (adding there picks the remembered account).
    std::function<bool()> isShowingAllAccountsView;
    // The transactions being dragged out of a list (for a drop on the sidebar); empty when the drag ends.
    std::function<void(const QList<Transaction*>&)> setDraggedTransactions;
    // The overall balance of the saved state as the sidebar's "All Accounts" row shows it, kept up to date
    // there from the change feed, so that showing it sums nothing; none while it is still being summed.
    std::function<std::optional<Decimal>()> overallBalance;
    // The same for one account, in its own currency (its sidebar row's balance); none while it is still
    // being summed. The list shows no figure then rather than sum the account itself, which on a large
    // store takes longer than a frame: the status is shown again when the sidebar's balances arrive.
    std::function<std::optional<Decimal>(const ObjectID& account)> accountBalance;

    static TransactionListServices& shared();
    // Back to the stand-ins described above.
    static void reset();
};
