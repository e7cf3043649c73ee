#pragma once

#include "platform/data/ObjectID.h"
#include "platform/data/UndoManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "transactions/TransactionListModel.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QPointer>
#include <QString>

class Account;
class ObjectContext;
class Transaction;
class TransactionEditorPanel;

// The one list of transactions that the account screen, the search results, the budget screen and the
// breakdown report each embed: it holds the list's state and talks to the store; the table view only
// shows it. Three sources: one account's transactions (an account list), every transaction (the list
// of all accounts), or a set the host computed (a given-set list). The selection lives in selectionModel()
// and is kept by transaction across reloads.
//
// It also hosts the inline editor (a TransactionEditorPanel the view provides): opening it on the one
// selected row, writing it back and saving, or discarding it. No change waits unsaved while the user
// types: the editor keeps what is typed in its fields until the edit ends, and every action saves at once.
// Main thread only.
class TransactionsTableController : public QObject {
    Q_OBJECT
public:
    explicit TransactionsTableController(ObjectContext& context, QObject* parent = nullptr);
    ~TransactionsTableController() override;

    TransactionListModel* model() { return &model_; }
    QItemSelectionModel* selectionModel() { return &selection_; }
    ObjectContext& context() { return context_; }

    // ---- Sources ----
    void showTransactionsForAccount(Account* account);
    void showAllTransactions();
    void showTransactions(const QList<Transaction*>& transactions);
    // The same by identifiers: a set found without making records (a search's results).
    void showTransactionsWithIDs(const QList<ObjectID>& transactions);
    // Replaces the given set; only after showTransactions (asserted). Neither scrolls nor deselects.
    void reloadTransactions(const QList<Transaction*>& transactions);
    void resetControllers();
    // Recomputes the status message and reads the rows again, keeping the selection.
    void refreshTransactionsView();
    bool isAccountSpecific() const { return model_.source() == TransactionListModel::Source::Account; }
    bool showingAllTransactions() const { return model_.source() == TransactionListModel::Source::All; }
    Account* selectedAccount() const;
    bool showReconciledBalance() const { return showReconciledBalance_; }
    void setShowReconciledBalance(bool value);

    // ---- Selection and status ----
    QList<int> selectedRows() const;
    QList<Transaction*> selectedTransactions() const;
    void selectRow(int row);
    // Selects again the transactions selected before the last reset of the rows. The list does it itself;
    // a table over it calls it once more after its own reset, which (with its headers) clears the selection.
    void restoreSelection();
    // "Balance: %@", "Cleared Balance: %@", "Overall Balance: %@", or "%ld Selected, %@ Total"; empty while
    // the balance or overall balance is still being summed (see TransactionListServices).
    QString statusMessage() const;
    // Invokable: the central save calls it once after the save that follows an edit.
    Q_INVOKABLE void updateStatusMessage();
    // Sum of the selected amounts; an account list only (asserted).
    Decimal totalOfSelectedTransactions() const;
    Decimal totalOfSelectedTransactionsInHomeCurrency() const;

    // ---- The balance column (an account list shows it when the user asked for it) ----
    bool balanceColumnIsShowing() const { return balanceColumnShowing_; }
    void toggleBalanceColumn();
    void hideBalanceColumn();

    // ---- New transactions ----
    static Account* defaultAccountForNewTransaction(ObjectContext& context);
    static void rememberAccountSelection(const Account* account);
    // Adds a transaction to the listed account (the remembered one in the list of all accounts), saves it,
    // selects it and opens the editor on it for adding. None when there is no account to add to.
    Transaction* addTransaction();

    // ---- Row actions ----
    void matchTransactions();
    void toggleTransactionFlag();
    void clickedFlagAtRow(int row);
    struct CommandState {
        QString title;
        bool enabled = false;
    };
    CommandState validateToggleTransactionFlagItem() const;
    void deleteSelectedTransactions();
    // A drag of these rows out of the table begins, or the drag ended (dropped or not).
    void writeRowsForDrag(const QList<int>& rows);
    void draggingEnded();
    // Undoes the match of the transaction after a confirmation (from the editor's bank row).
    void undoMatch(Transaction* transaction);

    // ---- The inline editor ----
    void setEditorPanel(TransactionEditorPanel* panel) { editor_ = panel; }
    bool editPanelIsOpen() const { return editPanelIsOpen_; }
    // The row under the editor now (it follows the transaction through re-sorts); -1 when closed.
    int indexOfEditedRow() const;
    // One selected row: the editor; several: the batch edit sheet (batchEditRequested); none: nothing.
    void showEditPanel();
    void renderEditPanelForAdd(bool isAdd);
    void showEditPanelForTransaction(Transaction* transaction);
    // Ends the edit writing the fields back (the caller saves next), or without writing.
    Q_INVOKABLE void closeEditPanelWriteChanges(bool write);
    // Escape: a transaction the add command made is deleted; any other is left as it was.
    void closeEditPanelDiscardingChanges();
    void focus() { emit focusRequested(); }

    static const QString kShowBalanceColumnKey; // "DLShowBalanceColumn"
    static const QString kLastUsedAccountKey;   // "DLLastUsedAccount"

signals:
    void statusMessageUpdated(const QString& message);
    void didCloseEditPanel();
    // Two or more rows are to be edited at once: the view opens its batch edit sheet.
    void batchEditRequested();
    void editPanelOpened();
    void balanceColumnVisibilityChanged(bool showing);
    // The view should scroll this row into view.
    void scrollToRowRequested(int row);
    // The table should take the keyboard focus back (after the editor saved or discarded).
    void focusRequested();

private:
    // The transaction's row, once the older rows are in if it is among them.
    int rowTakingInOlderRows(const Transaction* transaction);

    void afterShowing();
    void rememberSelection();
    void onSelectionChanged();
    void applyToModel(const QSet<ObjectID>& inserted, const QList<ObjectID>& updated,
                      const QSet<ObjectID>& deleted);
    void endEditing();

    ObjectContext& context_;
    TransactionListModel model_;
    QItemSelectionModel selection_;
    ObjectID account_;
    bool showReconciledBalance_ = false;
    bool balanceColumnShowing_ = false;
    bool hasGivenSet_ = false;
    QList<qint64> keptSelection_;
    qint64 keptCurrent_ = 0;
    TransactionEditorPanel* editor_ = nullptr;
    bool editPanelIsOpen_ = false;
    Transaction* edited_ = nullptr;
    bool preserveSelectionWhenEditPanelIsClosed_ = false;
    bool closing_ = false;
    // The undo group of the insertion the add command made: the entry typed into the new transaction
    // joins it, so that one undo takes back the whole new transaction.
    UndoManager::GroupMark addedGroup_ = 0;
    NotificationCenter::Token refreshToken_ = 0;
};
