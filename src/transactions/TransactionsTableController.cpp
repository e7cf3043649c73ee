/*
 * Drives one transactions list: chooses what the model shows, keeps the selection across resets,
 * composes the status text and runs the row commands and the inline editor. Commands change
 * records in the object context, save through the shared services and hand the changed IDs to the
 * model. Opening the editor registers this list as the one with an edit pending; closing it writes
 * or drops the typed fields, and a selection that moves elsewhere closes it too. The closing_ flag
 * marks the controller's own selection and row changes, so that they do not close the editor a
 * second time.
 */
#include "transactions/TransactionsTableController.h"

#include "model/Account.h"
#include "model/General.h"
#include "model/HomeCurrency.h"
#include "model/Transaction.h"
#include "model/helpers/TextHelper.h"
#include "platform/analytics/Analytics.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/UserDefaults.h"
#include "store/CoreDataController.h"
#include "transactions/TransactionEditorPanel.h"
#include "transactions/TransactionListServices.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <utility>

// The names the settings are stored under: with another text a choice already saved would no
// longer be found.
const QString TransactionsTableController::kShowBalanceColumnKey = QStringLiteral("DLShowBalanceColumn");
const QString TransactionsTableController::kLastUsedAccountKey = QStringLiteral("DLLastUsedAccount");

namespace {
TransactionListServices& services() {
    return TransactionListServices::shared();
}
} // namespace

TransactionsTableController::TransactionsTableController(ObjectContext& context, QObject* parent)
    : QObject(parent), context_(context), model_(context), selection_(&model_) {
    // Row numbers mean nothing after a reset, so the selection is noted as row IDs before it and
    // looked up again after it.
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { rememberSelection(); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        restoreSelection();
        // The edited transaction is no longer listed, so its editor has no row to stand on and
        // closes without writing.
        if (editPanelIsOpen_ && indexOfEditedRow() < 0)
            closeEditPanelWriteChanges(false);
    });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        // A row that goes while a close is under way is left to that close.
        if (editPanelIsOpen_ && !closing_ && indexOfEditedRow() < 0)
            closeEditPanelWriteChanges(false);
    });
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, [this] { onSelectionChanged(); });
    refreshToken_ = NotificationCenter::defaultCenter().addObserver(
        CoreDataController::kRefreshAllViewsNotification,
        [this](const NotificationCenter::Notification&) { updateStatusMessage(); });
}

TransactionsTableController::~TransactionsTableController() {
    // The observer's lambda holds this object's address, so it has to go before the object does.
    NotificationCenter::defaultCenter().removeObserver(refreshToken_);
    // Another list may be the registered one by now; only this list's own registration is
    // withdrawn.
    if (services().controllerWithEditPending && services().controllerWithEditPending() == this)
        services().setControllerWithEditPending(nullptr);
}

// ---- Sources ----

void TransactionsTableController::showTransactionsForAccount(Account* account) {
    // Read again for each account shown, since the other kinds of list turn the column off without
    // changing the setting.
    balanceColumnShowing_ = UserDefaults::standard().boolForKey(kShowBalanceColumnKey);
    emit balanceColumnVisibilityChanged(balanceColumnShowing_);
    // Clears account_, so the new account can be set only after it.
    resetControllers();
    account_ = account ? account->objectID() : ObjectID();
    model_.clear(); // so that the balances' setting reads nothing: the account's list is read next
    model_.setRunningBalancesWanted(balanceColumnShowing_);
    model_.showAccount(account);
    afterShowing();
}

void TransactionsTableController::showAllTransactions() {
    hideBalanceColumn();
    resetControllers();
    model_.showAll();
    afterShowing();
}

void TransactionsTableController::showTransactions(const QList<Transaction*>& transactions) {
    hideBalanceColumn();
    resetControllers();
    // Set after resetControllers, which clears it; reloadTransactions is allowed only while it is
    // set.
    hasGivenSet_ = true;
    model_.showSet(transactions);
    afterShowing();
}

void TransactionsTableController::showTransactionsWithIDs(const QList<ObjectID>& transactions) {
    hideBalanceColumn();
    resetControllers();
    hasGivenSet_ = true;
    model_.showSetOfIDs(transactions);
    afterShowing();
}

void TransactionsTableController::reloadTransactions(const QList<Transaction*>& transactions) {
    DL_ASSERT(hasGivenSet_, "reloadTransactions should only be called after showTransactions");
    model_.showSet(transactions); // the selection is kept by transaction
    updateStatusMessage();
}

void TransactionsTableController::resetControllers() {
    // Done before the model changes its source. The typed fields are dropped, but a transaction
    // just added stays, as it was saved when made.
    if (editPanelIsOpen_)
        closeEditPanelWriteChanges(false);
    account_ = ObjectID();
    hasGivenSet_ = false;
    keptSelection_.clear();
    keptCurrent_ = 0;
}

void TransactionsTableController::afterShowing() {
    // A reset of the model selects again what the new list shares with the old one; a list newly
    // shown starts with nothing selected and no current row.
    selection_.clearSelection();
    selection_.setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    if (model_.rowCount() > 0)
        emit scrollToRowRequested(0);
    updateStatusMessage();
}

void TransactionsTableController::refreshTransactionsView() {
    updateStatusMessage();
    model_.reload();
}

// Looked up by ID on each call, so no pointer is kept that could outlive the account. Null when
// the list is not one account's or the account is not found.
Account* TransactionsTableController::selectedAccount() const {
    if (!isAccountSpecific())
        return nullptr;
    return Account::findByID(account_, context_);
}

void TransactionsTableController::setShowReconciledBalance(bool value) {
    showReconciledBalance_ = value;
    updateStatusMessage();
}

// ---- Selection ----

void TransactionsTableController::rememberSelection() {
    keptSelection_.clear();
    for (const int row : selectedRows())
        keptSelection_.append(model_.rowAt(row).rowID);
    // The current row is kept apart from the selection, as either can exist without the other; 0
    // stands for none.
    const QModelIndex current = selection_.currentIndex();
    keptCurrent_ = current.isValid() ? model_.rowAt(current.row()).rowID : 0;
}

// Selects the kept transactions wherever they now stand. With IDs 7 and 9 kept, 7 found at row 3
// and 9 not found, row 3 is selected at once; if older rows are still unread they are asked for,
// and the whole is tried again when they are in.
void TransactionsTableController::restoreSelection() {
    QItemSelection kept;
    bool notYetShown = false;
    for (const qint64 transaction : keptSelection_) {
        const int row = model_.rowOfTransaction(transaction);
        if (row >= 0)
            kept.select(model_.index(row, 0), model_.index(row, TransactionListModel::ColumnCount - 1));
        else
            notYetShown = true;
    }
    // In a whole list a missing transaction is really gone, and there is nothing to wait for.
    if (notYetShown && !model_.isWhole()) {
        // Kept rows among the older ones are selected with them once they arrive, unless the person chose
        // other rows meanwhile.
        model_.readOlderRows();
        connect(
            &model_, &TransactionListModel::loadingFinished, this,
            [this, kept] {
                // An unchanged selection means the person chose nothing else. keptSelection_ still
                // holds all the IDs, so the second pass finds those the first one missed.
                if (selection_.selection() == kept)
                    restoreSelection();
            },
            Qt::SingleShotConnection);
    }
    // Put back to its earlier value rather than to false, as a reset may come while a close has
    // the flag set.
    const bool wasClosing = closing_;
    closing_ = true; // the same rows: the editor stays where it is
    selection_.select(kept, QItemSelectionModel::ClearAndSelect);
    const int current = keptCurrent_ ? model_.rowOfTransaction(keptCurrent_) : -1;
    if (current >= 0)
        selection_.setCurrentIndex(model_.index(current, 0), QItemSelectionModel::NoUpdate);
    closing_ = wasClosing;
}

QList<int> TransactionsTableController::selectedRows() const {
    QList<int> rows;
    // Qt counts a row here only when all its columns are selected, which is why restoreSelection
    // selects from column 0 to the last one.
    for (const QModelIndex& index : selection_.selectedRows())
        rows.append(index.row());
    // The selection's own order follows how its ranges were made; callers get ascending row
    // numbers.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<Transaction*> TransactionsTableController::selectedTransactions() const {
    return model_.transactionsAt(selectedRows());
}

void TransactionsTableController::selectRow(int row) {
    // A failed lookup may be passed straight in: with five rows, 0 to 4 are selected, while -1 or
    // 5 clears the selection.
    if (row < 0 || row >= model_.rowCount()) {
        selection_.clearSelection();
        return;
    }
    const QModelIndex index = model_.index(row, 0);
    selection_.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TransactionsTableController::onSelectionChanged() {
    if (editPanelIsOpen_ && !closing_) {
        const QList<int> rows = selectedRows();
        // With row 4 being edited, a selection of just row 4 changes nothing; rows 4 and 5, row 6
        // alone or no row at all ends the edit and writes what was typed.
        if (rows != QList<int>{indexOfEditedRow()}) {
            // The person's new choice has to stand: without this the close would select the edited
            // row again.
            preserveSelectionWhenEditPanelIsClosed_ = true;
            // Falls back to this list when the service is unset or names no list.
            TransactionsTableController* pending =
                services().controllerWithEditPending ? services().controllerWithEditPending() : this;
            (pending ? pending : this)->closeEditPanelWriteChanges(true);
            // Closing writes the fields into the record but leaves the save to its caller; the
            // status update it registers also waits for this.
            services().save();
        }
    }
    updateStatusMessage();
}

// ---- Status ----

QString TransactionsTableController::statusMessage() const {
    // With fewer than two rows selected the text is a balance, from two on a count and a total, as
    // in "3 Selected, ... Total". A list that is neither one account's nor the list of all gets an
    // empty text below two.
    const QList<int> rows = selectedRows();
    QStringList parts;
    if (rows.size() < 2) {
        if (isAccountSpecific()) {
            if (const Account* account = selectedAccount()) {
                if (showReconciledBalance_)
                    parts.append(
                        tr("Cleared Balance: %1").arg(account->reconciledBalanceStringWithCents(true)));
                else if (const std::optional<Decimal> balance =
                             services().accountBalance(account->objectID()))
                    parts.append(tr("Balance: %1")
                                     .arg(account->formatterWithCents(true).stringForObjectValue(
                                         QVariant::fromValue(*balance))));
            }
        } else if (showingAllTransactions()) {
            // While the balance is still being summed the part is left out, and a later update
            // shows it.
            if (const std::optional<Decimal> overall = services().overallBalance())
                parts.append(tr("Overall Balance: %1")
                                 .arg(General::formatterForHomeCurrency().stringForObjectValue(
                                     QVariant::fromValue(*overall))));
        }
    } else {
        parts.append(tr("%1 Selected").arg(rows.size()));
        const Account* account = selectedAccount();
        // The rows of a foreign account share its currency and are added as they are; in any other
        // case each amount is converted to the home currency first.
        if (account && account->isForeign())
            parts.append(tr("%1 Total")
                             .arg(General::formatterForCurrency(account->currencyCode())
                                      .stringFromNumber(totalOfSelectedTransactions())));
        else
            parts.append(tr("%1 Total")
                             .arg(General::formatterForHomeCurrency().stringFromNumber(
                                 totalOfSelectedTransactionsInHomeCurrency())));
    }
    return parts.join(QStringLiteral(", "));
}

void TransactionsTableController::updateStatusMessage() {
    emit statusMessageUpdated(statusMessage());
}

Decimal TransactionsTableController::totalOfSelectedTransactions() const {
    DL_ASSERT(isAccountSpecific(), "totalOfSelectedTransactions is only for the list of one account");
    const QList<int> rows = selectedRows();
    // A row may so far hold only its values up to the sort key. The amount comes after it, so it
    // has to be read in before the sum.
    model_.ensureDetails(rows);
    Decimal total;
    for (const int row : rows)
        total += model_.rowAt(row).amount;
    return total;
}

Decimal TransactionsTableController::totalOfSelectedTransactionsInHomeCurrency() const {
    HomeCurrency converter(context_);
    const QList<int> rows = selectedRows();
    model_.ensureDetails(rows);
    Decimal total;
    for (const int row : rows) {
        const TransactionListRow& values = model_.rowAt(row);
        // The currency is asked for row by row, since the selected rows can belong to different
        // accounts.
        total += converter.toHome(values.amount, model_.currencyCodeOf(values), "amount of a transaction");
    }
    return total;
}

// ---- Balance column ----

void TransactionsTableController::toggleBalanceColumn() {
    balanceColumnShowing_ = !balanceColumnShowing_;
    // The model is told before the column appears: a row's running balance means nothing until the
    // list computes it.
    model_.setRunningBalancesWanted(balanceColumnShowing_);
    UserDefaults::standard().setObject(balanceColumnShowing_, kShowBalanceColumnKey);
    UserDefaults::standard().synchronize();
    emit balanceColumnVisibilityChanged(balanceColumnShowing_);
}

void TransactionsTableController::hideBalanceColumn() {
    // The saved setting is left alone, so showing an account next brings the column back if the
    // person had it on.
    balanceColumnShowing_ = false;
    emit balanceColumnVisibilityChanged(false);
}

// ---- New transactions ----

Account* TransactionsTableController::defaultAccountForNewTransaction(ObjectContext& context) {
    // Takes the account used last. When none is stored, the text is no valid ID or the account is
    // not in this context, the first in sort order is taken. There has to be at least one account,
    // which addTransaction checks beforehand.
    const QString stored = UserDefaults::standard().stringForKey(kLastUsedAccountKey);
    if (!stored.isEmpty())
        if (const std::optional<ObjectID> id = ObjectID::fromURIRepresentation(stored))
            if (Account* account = Account::findByID(*id, context))
                return account;
    const QList<Account*> accounts = Account::sortedAccountsInContext(context);
    if (accounts.isEmpty()) {
        const QByteArray message =
            QStringLiteral(
                "default account not found, maybe called when there are no accounts. num accounts %1")
                .arg(Account::countInContext(context))
                .toUtf8();
        DL_ASSERT(!accounts.isEmpty(), message.constData());
    }
    return accounts.first();
}

void TransactionsTableController::rememberAccountSelection(const Account* account) {
    if (!account)
        return;
    // Stored as URI text, the form defaultAccountForNewTransaction turns back into an ID.
    UserDefaults::standard().setObject(account->objectID().uriRepresentation(), kLastUsedAccountKey);
    // Written once the edit that chose the account is saved and shown: the settings file is flushed to the
    // disk twice over, which the save the person waits for need not include.
    if (QCoreApplication* application = QCoreApplication::instance())
        QTimer::singleShot(0, application, [] { UserDefaults::standard().synchronize(); });
    else
        UserDefaults::standard().synchronize();
}

Transaction* TransactionsTableController::addTransaction() {
    Analytics::trackEvent(QStringLiteral("Added Transaction"));
    // The account whose list is shown, not that of a selected row; null in the list of all
    // accounts.
    Account* account = selectedAccount();
    if (!account) {
        DL_ASSERT(services().isShowingAllAccountsView(),
                  "adding needs an account or the list of all accounts");
        // Checked before asking for a default account, which needs one to exist. The null result
        // tells the caller that nothing was added.
        if (Account::countInContext(context_) == 0)
            return nullptr;
        account = defaultAccountForNewTransaction(context_);
    }
    if (editPanelIsOpen_) {
        closeEditPanelWriteChanges(true);
    }
    // Earlier changes, with those of an editor just closed, are saved by themselves before the new
    // record is made.
    services().save();
    Transaction* transaction = Transaction::insertInContext(context_);
    // Starts unflagged, so that it does not count as pending.
    if (account->type() == QLatin1String("cash"))
        transaction->setIsFlagged(false);
    // The day of the last written edit is taken over; when there is none yet, the new record keeps
    // the date it was made with.
    if (services().stickyDateIsOn())
        if (const std::optional<Date> last = services().lastEnteredDate())
            transaction->setDate(*last);
    transaction->setAccount(account);
    // Saved at once: nothing waits unsaved (holding the store's write lock) while the user types; Escape
    // deletes it again, as the editor knows it is adding.
    services().save();
    // Marks where the undo groups of this add end so far. Closing the editor joins those made
    // since the mark, discarding drops them.
    addedGroup_ = context_.undoManager().lastGroupMark();
    // The row has to be in the model before the editor can be placed on it.
    applyToModel({transaction->objectID()}, {}, {});
    showEditPanelForTransaction(transaction);
    return transaction;
}

// ---- Row actions ----

void TransactionsTableController::applyToModel(const QSet<ObjectID>& inserted, const QList<ObjectID>& updated,
                                               const QSet<ObjectID>& deleted) {
    // The callers do not say which fields changed, so each updated ID goes with an empty set of
    // names.
    QHash<ObjectID, QSet<QString>> changed;
    for (const ObjectID& id : updated)
        changed.insert(id, {});
    model_.applyChanges(inserted, changed, deleted);
}

// Every refusal returns before a record is changed. After the confirmation the amounts are settled
// if they differ, and the imported transaction is merged into the pending one and leaves the list.
void TransactionsTableController::matchTransactions() {
    const QList<Transaction*> chosen = selectedTransactions();
    const auto refuse = [](const QString& message, const QString& information) {
        services().runAlert({message, information, {QStringLiteral("OK")}});
    };
    if (chosen.size() != 2) {
        refuse(tr("You must select two transactions to match together."),
               tr("Select a pending and an imported transaction to merge them into one."));
        return;
    }
    if (chosen[0]->account() != chosen[1]->account()) {
        refuse(tr("You can only match two transactions within the same account"),
               tr("The two transactions you selected don't belong to the same account, so they cannot be "
                  "matched"));
        return;
    }
    // If the first is not pending, the second is taken to be. The test below then catches the
    // wrong pairs: of two transactions that are not pending, the supposed pending one fails, and
    // of two that are not imported, the other.
    Transaction* pending = chosen[0]->isPending() ? chosen[0] : chosen[1];
    Transaction* bank = pending == chosen[0] ? chosen[1] : chosen[0];
    if (!pending->isPending() || !bank->isBank()) {
        refuse(tr("You must select a pending and an imported transaction."),
               tr("Matching can only be done between a pending and an imported transaction."));
        return;
    }
    if (services().runAlert({tr("Are you sure you want to match these two transactions?"),
                             tr("Information from the imported transaction will be merged into the pending "
                                "transaction after the match."),
                             {tr("Match"), tr("Cancel")}}) != 0)
        return;
    if (pending->amount() != bank->amount()) {
        const int choice = services().runAlert(
            {tr("The amounts of the transactions being matched are different."),
             tr("Would you like to use the amount in the imported transaction, or the amount in the pending "
                "transaction?"),
             {tr("Use Imported Amount"), tr("Cancel"), tr("Use Pending Amount")}});
        // The numbers are button positions. With -40 pending and -42 imported, 0 passes -42 to the
        // pending one and 2 sets the imported one to -40; 1 (Cancel) or any other answer returns
        // with both unchanged.
        if (choice == 0)
            pending->safelyChangeAmountTo(bank->amount());
        else if (choice == 2)
            bank->setAmount(pending->amount());
        else
            return;
    }
    // Read before the match, so that nothing after it depends on the merged record.
    const ObjectID bankID = bank->objectID();
    pending->matchWith(bank);
    services().save();
    applyToModel({}, {pending->objectID()}, {bankID});
    updateStatusMessage();
}

void TransactionsTableController::toggleTransactionFlag() {
    const QList<Transaction*> chosen = selectedTransactions();
    // The menu item is enabled for one selected row only, by validateToggleTransactionFlagItem.
    DL_ASSERT(chosen.size() == 1, "toggling the flag needs exactly one selected transaction");
    chosen.first()->setIsFlagged(!chosen.first()->isFlagged());
    services().save();
    applyToModel({}, {chosen.first()->objectID()}, {});
}

void TransactionsTableController::clickedFlagAtRow(int row) {
    // Acts on the row clicked, selected or not, unlike toggleTransactionFlag, which goes by the
    // selection.
    Transaction* transaction = model_.transactionAt(row);
    if (!transaction)
        return;
    transaction->setIsFlagged(!transaction->isFlagged());
    applyToModel({}, {transaction->objectID()}, {});
    updateStatusMessage();
    // Saved even while the editor is open: the editor keeps its own fields, and an unsaved flag would hold
    // the store's write lock for as long as the user types.
    services().save();
}

TransactionsTableController::CommandState
TransactionsTableController::validateToggleTransactionFlagItem() const {
    const QList<int> rows = selectedRows();
    if (rows.size() != 1)
        return {tr("Mark as Pending"), false};
    const TransactionListRow& row = model_.rowAt(rows.first());
    // One flag has two meanings: on a row typed by hand and not matched it means pending, on an
    // imported or matched one new. The title follows that, so an unflagged manual row offers "Mark
    // as Pending".
    if (!row.isBank() && !row.isMatched())
        return {row.isPending() ? tr("Mark as Not Pending") : tr("Mark as Pending"), true};
    return {row.isNew() ? tr("Mark as Not New") : tr("Mark as New"), true};
}

void TransactionsTableController::deleteSelectedTransactions() {
    const QList<Transaction*> chosen = selectedTransactions();
    if (chosen.isEmpty())
        return;
    // An untitled transaction is named by the empty text.
    const QString message =
        chosen.size() == 1
            ? tr("Are you sure you want to delete the transaction \"%1\"?").arg(chosen.first()->title())
            : tr("Are you sure you want to delete the selected %1?")
                  .arg(TextHelper::pluralize(QStringLiteral("transaction"), chosen.size()));
    if (services().runAlert({message,
                             tr("A deleted transaction will be permanently removed from its account."),
                             {tr("Delete"), tr("Cancel")}}) != 0)
        return;
    // The editor lets go of its record before that is deleted, and nothing is written into it any
    // more.
    if (editPanelIsOpen_ && chosen.contains(edited_))
        closeEditPanelWriteChanges(false);
    // Each ID is taken before its record is deleted, and the model then drops all the rows in one
    // change.
    QSet<ObjectID> gone;
    for (Transaction* transaction : chosen) {
        gone.insert(transaction->objectID());
        context_.deleteObject(transaction);
    }
    applyToModel({}, {}, gone);
    services().save();
    CoreDataController::postRefreshViewsNotification(this);
}

void TransactionsTableController::writeRowsForDrag(const QList<int>& rows) {
    // The service holds these for the drop target until draggingEnded replaces them with an empty
    // list.
    services().setDraggedTransactions(model_.transactionsAt(rows));
}

void TransactionsTableController::draggingEnded() {
    services().setDraggedTransactions({});
}

void TransactionsTableController::undoMatch(Transaction* transaction) {
    if (!transaction || !transaction->isMatched())
        return;
    if (services().runAlert({tr("Are you sure you want to undo this match?"),
                             tr("You will end up with the original pending transaction and the imported "
                                "transaction, which will be marked as new."),
                             {tr("Undo Match"), tr("Cancel")}}) != 0)
        return;
    // Saves what was changed before, so that the next save holds only the undone match.
    services().save();
    Transaction* bank = transaction->undoMatch();
    services().save();
    // The imported transaction is a record of its own again: one row comes in and the formerly
    // matched one is updated.
    applyToModel({bank->objectID()}, {transaction->objectID()}, {});
    updateStatusMessage();
}

// ---- The inline editor ----

int TransactionsTableController::indexOfEditedRow() const {
    // Also negative when the edited transaction is not among the listed rows, which the
    // constructor's handlers take as the sign to close.
    return editPanelIsOpen_ ? model_.rowOf(edited_) : -1;
}

void TransactionsTableController::showEditPanel() {
    // One row opens the inline editor, several ask for the batch editor, and with none nothing
    // happens.
    const QList<int> rows = selectedRows();
    if (rows.size() == 1)
        renderEditPanelForAdd(false);
    else if (rows.size() >= 2)
        emit batchEditRequested();
}

void TransactionsTableController::renderEditPanelForAdd(bool isAdd) {
    const QList<int> rows = selectedRows();
    if (rows.size() != 1 || !editor_)
        return;
    // An edit still open is written and closed first, as the editor holds one transaction at a
    // time.
    if (editPanelIsOpen_)
        closeEditPanelWriteChanges(true);
    services().setControllerWithEditPending(this);
    edited_ = model_.transactionAt(rows.first()); // the one record this list makes for editing
    editor_->setTransaction(edited_);
    editor_->setup(isAdd);
    // Set before the panel shows and the signals go out, so that anyone asking for the edited row
    // meanwhile gets it.
    editPanelIsOpen_ = true;
    editor_->showPanel();
    emit editPanelOpened();
    emit scrollToRowRequested(rows.first());
}

int TransactionsTableController::rowTakingInOlderRows(const Transaction* transaction) {
    // Reads the rest of the list only when the transaction is not among the rows present. A result
    // still negative means that this list does not hold it.
    int row = model_.rowOf(transaction);
    if (row < 0 && !model_.isWhole()) {
        // Among the older rows, not yet listed (a transaction of an earlier day).
        model_.finishLoading();
        row = model_.rowOf(transaction);
    }
    return row;
}

void TransactionsTableController::showEditPanelForTransaction(Transaction* transaction) {
    const int row = rowTakingInOlderRows(transaction);
    if (row < 0)
        return;
    // With the flag set, onSelectionChanged only renews the status and does not take this for the
    // person leaving an edit.
    closing_ = true;
    selectRow(row);
    closing_ = false;
    // Opens as an add, so discarding the edit deletes the transaction; not for one that existed
    // before.
    renderEditPanelForAdd(true);
}

void TransactionsTableController::endEditing() {
    // Cleared before the panel is hidden, so that whatever hiding sets off finds no edit open.
    // Callers keep their own pointer to the transaction, as edited_ is null from here on.
    editPanelIsOpen_ = false;
    edited_ = nullptr;
    if (editor_)
        editor_->hidePanel();
    if (services().controllerWithEditPending() == this)
        services().setControllerWithEditPending(nullptr);
}

// Ends the edit, with or without writing the typed fields. Without writing, the record stays, even
// a newly added one; only closeEditPanelDiscardingChanges deletes that. Needs an open editor and
// leaves the save to the caller.
void TransactionsTableController::closeEditPanelWriteChanges(bool write) {
    if (!editPanelIsOpen_ || !edited_) {
        const QByteArray message =
            QStringLiteral(
                "Unexpected condition occurred while attempting to close edit pane. (editPanelIsOpen: "
                "%1, indexOfEditedRow: %2)")
                .arg(int(editPanelIsOpen_))
                .arg(indexOfEditedRow())
                .toUtf8();
        DL_ASSERT(editPanelIsOpen_ && edited_, message.constData());
    }
    Transaction* transaction = edited_;
    // A transaction deleted while it was being edited takes no more values.
    const bool writes = write && !transaction->isDeleted();
    closing_ = true;
    if (writes) {
        editor_->writeFieldsToTransaction();
        // Runs once the fields are in, so that it works on the new values.
        transaction->fixSplitsIfNecessary();
        // Writing an edit ends a transaction's being new; a pending one keeps its flag.
        if (transaction->isNew())
            transaction->setIsFlagged(false);
        // Read after the fields are written, so the day just typed is the one remembered.
        if (services().stickyDateIsOn())
            services().setLastEnteredDate(transaction->date());
    }
    // Asked before the editor gives up its transaction. The exchange leaves 0 behind, so the mark
    // is used once.
    if (editor_ && editor_->isAdd())
        context_.undoManager().joinGroupsSince(std::exchange(addedGroup_, 0));
    // Taken and cleared before any signal goes out, so that the request holds for this close
    // alone.
    const bool preserve = preserveSelectionWhenEditPanelIsClosed_;
    preserveSelectionWhenEditPanelIsClosed_ = false;
    // Ended before the model is changed: a new day may take the row out and put it elsewhere,
    // which must not look like the loss of a row being edited.
    endEditing();
    emit didCloseEditPanel();
    if (writes) {
        applyToModel({}, {transaction->objectID()}, {}); // placed again by its new day
        if (!preserve) {
            // The new day may lie among rows not yet read. If the transaction is no longer in this
            // list, the -1 clears the selection.
            const int row = rowTakingInOlderRows(transaction);
            selectRow(row);
            if (row >= 0)
                emit scrollToRowRequested(row);
        }
        rememberAccountSelection(transaction->account());
        CoreDataController::postRefreshViewsNotification(this);
        // The balances shown are those of the saved state, so the status waits for the caller's
        // save.
        services().updateStatusMessageAfterSave(this);
    }
    if (editor_)
        editor_->setTransaction(nullptr);
    closing_ = false;
}

void TransactionsTableController::closeEditPanelDiscardingChanges() {
    DL_ASSERT(editPanelIsOpen_ && edited_,
              "Unexpected condition occurred while attempting to close edit pane.");
    Transaction* transaction = edited_;
    // Decided by how the editor was opened, not by whether the record was ever saved: a new transaction is
    // saved as soon as it is made, and may have been saved again while the editor was open.
    const bool discardNew = editor_->isAdd() && !transaction->isDeleted();
    closing_ = true;
    // The edit is over and the editor emptied before the record is deleted, so neither still
    // refers to it. For a transaction that existed before, that is all: the typed fields are
    // simply not written.
    endEditing();
    if (editor_)
        editor_->setTransaction(nullptr);
    if (discardNew) {
        // Needed after the deletion, to take the row out of the model.
        const ObjectID id = transaction->objectID();
        context_.deleteObject(transaction);
        applyToModel({}, {}, {id});
        services().save();
        // Made and taken back again: nothing for an undo to do but bring back a blank transaction.
        context_.undoManager().dropGroupsSince(std::exchange(addedGroup_, 0));
    }
    closing_ = false;
    // Sent with closing_ already lowered, unlike in the other close, so a listener that changes
    // the selection is handled as usual.
    emit didCloseEditPanel();
}
