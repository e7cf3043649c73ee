/*
 * Serves the projection's occurrences to a table view from its own copy of the list. setRows()
 * replaces the copy and resets the view; updateBalances() later swaps in the same occurrences with
 * their final balances and announces one column. data() turns a row into text, colour, alignment
 * or raw amounts, formatting money through a cache of formatters kept by currency code.
 */
#include "planning/scheduled/UpcomingTransactionsModel.h"

#include "model/Currency.h"
#include "model/General.h"
#include "planning/scheduled/UpcomingTransactionsController.h"
#include "widgets/TrendsDefines.h"

UpcomingTransactionsModel::UpcomingTransactionsModel(QObject* parent) : QAbstractTableModel(parent) {}

void UpcomingTransactionsModel::setRows(const QList<UpcomingTransaction>& rows,
                                        const QString& balanceCurrencyCode, bool balancesKnown) {
    beginResetModel();
    rows_ = rows;
    balanceCurrencyCode_ = balanceCurrencyCode;
    balancesKnown_ = balancesKnown;
    formatters_.clear();
    endResetModel();
}

// Avoids a model reset, which would lose the view's selection. The rows must be the same
// occurrences in the same order, since just the balance column is announced; a differing count is
// the one mismatch noticed, and it leads to a full reset.
void UpcomingTransactionsModel::updateBalances(const QList<UpcomingTransaction>& rows) {
    if (rows.size() != rows_.size()) {
        setRows(rows, balanceCurrencyCode_, true);
        return;
    }
    rows_ = rows;
    balancesKnown_ = true;
    // An empty model has no last row: rowCount() - 1 would be -1.
    if (!rows_.isEmpty())
        emit dataChanged(index(0, BalanceColumn), index(rowCount() - 1, BalanceColumn));
}

int UpcomingTransactionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int UpcomingTransactionsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Fills the cache at the first amount of a currency, which is why formatters_ is mutable: data()
// is const.
QString UpcomingTransactionsModel::formatted(const QString& code, const Decimal& amount) const {
    auto found = formatters_.find(code);
    if (found == formatters_.end())
        found = formatters_.insert(code, General::formatterForCurrency(code));
    return found->stringFromNumber(amount);
}

QVariant UpcomingTransactionsModel::data(const QModelIndex& index, int role) const {
    // Turns away an index that is out of range or belongs to another model, so the row lookup
    // below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const UpcomingTransaction& row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case DateColumn:
            return UpcomingTransactionsController::friendlyDate(row.date());
        case PayeeColumn:
            return row.payee();
        case AmountColumn: {
            // An occurrence without a currency of its own is shown in the projection's.
            const QString code = row.amountCurrency() ? row.amountCurrency()->code() : balanceCurrencyCode_;
            return row.amount() ? formatted(code, *row.amount()) : QString();
        }
        case BalanceColumn:
            if (!balancesKnown_)
                return QStringLiteral("\u2026");
            return row.runningBalance() ? formatted(balanceCurrencyCode_, *row.runningBalance()) : QString();
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        if (index.column() == AmountColumn || index.column() == BalanceColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case AmountRole:
        if (index.column() == AmountColumn && row.amount())
            return QVariant::fromValue(*row.amount());
        // Until the overall balance is known the rows hold sums counted from zero, so the raw
        // value is withheld just as the text is.
        if (index.column() == BalanceColumn && balancesKnown_ && row.runningBalance())
            return QVariant::fromValue(*row.runningBalance());
        return {};
    case Qt::ForegroundRole:
        // Money in reads green and a transfer grey, as in the scheduled list; payments keep the text colour.
        if (index.column() == AmountColumn && row.isTransfer())
            return TrendsDefines::gray();
        // Tested after the transfer case, so a transfer that brings money in stays grey.
        if (index.column() == AmountColumn && row.amount() && row.amount()->isIncome_dl())
            return TrendsDefines::amountGreen();
        return {};
    case IsTransferRole:
        return row.isTransfer();
    default:
        return {};
    }
}

QVariant UpcomingTransactionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateColumn:
        return QStringLiteral("Date");
    case PayeeColumn:
        return QStringLiteral("Payee");
    case AmountColumn:
        return QStringLiteral("Amount");
    case BalanceColumn:
        return QStringLiteral("Balance");
    default:
        return {};
    }
}
