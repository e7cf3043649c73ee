/*
 * Keeps one row of plain values per listed transaction and answers the view from those rows. Each
 * call that picks a source ends in resetTo(), which stores the choice and calls reload(); that
 * fills the rows, computes the balances and rebuilds the index inside one model reset. data() then
 * reads the stored row, while transactionAt() finds the Transaction itself through the context.
 * Reading of older rows and freeing of large lists can go on after a reload, so both are tracked
 * apart from the current rows.
 */
#include "transactions/TransactionListModel.h"

#include "model/Account.h"
#include "model/Transaction.h"
#include "model/helpers/StringExtensions.h"
#include "platform/data/ObjectContext.h"
#include "transactions/TransactionListModelInternals.h"

#include <QMimeData>
#include <QTimer>

using namespace transaction_list;

TransactionListModel::TransactionListModel(ObjectContext& context, QObject* parent)
    : QAbstractTableModel(parent), context_(context) {
    // A read replaced while it runs goes on to its end: the next one does not wait for it.
    olderRowReaders_.setMaxThreadCount(2);
}

TransactionListModel::~TransactionListModel() {
    forgetOlderRows();
    // No reader may still run when the members are destroyed, so this blocks until the running
    // reads have ended.
    olderRowReaders_.waitForDone();
}

void TransactionListModel::setRowsReadAtOnceForTesting(std::optional<int> rows) {
    rowsReadAtOnceForTesting = rows;
}

void TransactionListModel::setRowsSortedOnOneThreadForTesting(std::optional<size_t> rows) {
    rowsSortedOnOneThreadForTesting = rows;
}

void TransactionListModel::setBeforeReadingOlderRowsForTesting(std::function<void()> hook) {
    beforeReadingOlderRowsForTesting = std::move(hook);
}

// ---- Sources ----

void TransactionListModel::showAccount(const Account* account) {
    // A null account gives an empty list, just as clear() does.
    resetTo(account ? Source::Account : Source::None, account ? account->rowID() : 0, {});
}

void TransactionListModel::showAll() {
    resetTo(Source::All, 0, {});
}

// Null and deleted transactions are skipped and duplicates fall together: five entries with one
// null and one repeated leave three IDs. No pointer is kept, only row IDs.
void TransactionListModel::showSet(const QList<Transaction*>& transactions) {
    QSet<qint64> given;
    given.reserve(transactions.size());
    for (const Transaction* transaction : transactions)
        if (transaction && !transaction->isDeleted())
            given.insert(transaction->rowID());
    resetTo(Source::Given, 0, std::move(given));
}

// Only the row number of each ID is kept and its entity is not checked, so the caller must pass
// IDs of transactions.
void TransactionListModel::showSetOfIDs(const QList<ObjectID>& transactions) {
    QSet<qint64> given;
    given.reserve(transactions.size());
    for (const ObjectID& transaction : transactions)
        given.insert(transaction.rowID());
    resetTo(Source::Given, 0, std::move(given));
}

void TransactionListModel::clear() {
    resetTo(Source::None, 0, {});
}

// The fields must be set before reload(), which works from them.
void TransactionListModel::resetTo(Source source, qint64 account, QSet<qint64> given) {
    source_ = source;
    account_ = account;
    given_ = std::move(given);
    reload();
}

void TransactionListModel::setRunningBalancesWanted(bool wanted) {
    if (wanted == runningBalancesWanted_)
        return;
    runningBalancesWanted_ = wanted;
    // Only switching on for an account's list needs a reload at once; otherwise the new setting
    // waits for the next one.
    if (wanted && source_ == Source::Account)
        reload();
}

void TransactionListModel::reload() {
    // The reset must begin before the rows are touched and end after the index is rebuilt, since
    // views ask for data again as soon as it ends.
    beginResetModel();
    forgetOlderRows();
    // While another list is still being freed, the second limit applies as well, so a list within
    // the first one may also be left behind.
    if (rows_.size() > kLargestListFreedAtOnce || (freesRunning_ > 0 && rows_.size() > kRowsFreedAtOnce)) {
        // A million rows and their index take a quarter of a second to free: the list left behind is
        // freed on a thread of its own while no older rows are being read.
        auto& left = leftBehind_.emplace_back();
        left.rows.swap(rows_);
        left.indexOfRow.swap(indexOfRow_);
    }
    rows_.clear();
    if (source_ != Source::None) {
        // The order matters: balances are computed over rows already read, and the index below
        // records their final positions.
        loadLookups();
        readSource();
        computeRunningBalances();
    }
    rebuildIndex();
    endResetModel();
    // After the events at hand: a list cleared is often shown again at once (another account).
    if (!leftBehind_.empty() && !loading_)
        QTimer::singleShot(0, this, [this] {
            // Asked again because a read may have begun since the timer was set. With the model as
            // its context, the call is dropped if the model is destroyed first.
            if (!loading_)
                freeLeftBehind();
        });
}

// ---- Look-up ----

int TransactionListModel::rowOfTransaction(qint64 transactionRow) const {
    return indexOfRow_.positionOf(transactionRow);
}

int TransactionListModel::rowOf(const Transaction* transaction) const {
    return transaction ? rowOfTransaction(transaction->rowID()) : -1;
}

ObjectID TransactionListModel::objectIDAt(int row) const {
    // The row must exist; transactionAt() checks that before it calls this.
    return transactionID(rows_[size_t(row)].rowID);
}

Transaction* TransactionListModel::transactionAt(int row) const {
    if (row < 0 || size_t(row) >= rows_.size())
        return nullptr;
    return Transaction::findByID(objectIDAt(row), context_);
}

// Rows for which no transaction is found are left out, so the result can be shorter than `rows`
// and positions need not match.
QList<Transaction*> TransactionListModel::transactionsAt(const QList<int>& rows) const {
    QList<Transaction*> result;
    for (const int row : rows)
        if (Transaction* transaction = transactionAt(row))
            result.append(transaction);
    return result;
}

// ---- The table ----

int TransactionListModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TransactionListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// The drag carries a type without content: a drop target learns that rows are being dragged, but
// not which. The caller owns the returned object.
QMimeData* TransactionListModel::mimeData(const QModelIndexList&) const {
    auto* data = new QMimeData;
    data->setData(kDraggedType, QByteArray());
    return data;
}

Qt::ItemFlags TransactionListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QVariant TransactionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateColumn:
        return tr("Date");
    case DescriptionColumn:
        return tr("Description");
    case CategoryColumn:
        return tr("Category");
    case AmountColumn:
        return tr("Amount");
    case BalanceColumn:
        return tr("Balance");
    default:
        return QString();
    }
}

QVariant TransactionListModel::data(const QModelIndex& index, int role) const {
    // Turns away indexes that are invalid, out of range or of another model before a row is looked
    // up by them.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TransactionListRow& row = rowAt(index.row());
    switch (role) {
    case TransactionRowRole:
        return row.rowID;
    case AmountRole:
        return QVariant::fromValue(row.amount);
    case FlagRole:
        // A row that is both pending and new counts as pending. TransactionCellDelegate compares
        // with the text "new", so the two must change together.
        return row.isPending() ? QStringLiteral("pending") : row.isNew() ? QStringLiteral("new") : QString();
    case HasBankAmountRole:
        return row.hasBankAmount;
    case TitleRole:
        return titleOf(row);
    case TitleIsCategoryBasedRole:
        return !isPresent_dl(row.title());
    case NotesRole:
        return isPresent_dl(row.notes()) ? row.notes() : QString();
    case CheckNumberRole:
        // An invalid value means no check number; the delegate draws its badge whenever the value
        // is valid, so a number of 0 would show too.
        return row.checkNumber() ? QVariant(*row.checkNumber()) : QVariant();
    case CategoryLabelsRole:
        // The delegate pairs labels and amounts by position, so both lists must keep the parts in
        // the same order.
        return partLabels(row);
    case CategoryAmountsRole:
        return partAmounts(row);
    case PartCountRole:
        return int(row.parts().size());
    case Qt::TextAlignmentRole:
        if (index.column() == AmountColumn || index.column() == BalanceColumn)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DisplayRole:
        switch (index.column()) {
        case DateColumn:
            return friendlyDate(row.date);
        case DescriptionColumn:
            return titleOf(row);
        case CategoryColumn:
            return categoryText(row);
        case AmountColumn:
            return amountText(row);
        case BalanceColumn:
            return balanceText(row);
        default:
            // The flag column has no text; the delegate paints it from FlagRole.
            return QString();
        }
    default:
        return {};
    }
}
