/*
 * Shows a list of bank accounts as a read-only table of three columns. The whole list is replaced
 * at once inside a model reset, and a view then asks cell by cell for the text, which the account
 * itself formats, and for the balance's alignment.
 */
#include "import/banksync/AccountsFoundModel.h"

void AccountsFoundModel::setAccounts(const QList<AccountHash>& accounts) {
    beginResetModel();
    accounts_ = accounts;
    endResetModel();
}

int AccountsFoundModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(accounts_.size());
}

int AccountsFoundModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AccountsFoundModel::data(const QModelIndex& index, int role) const {
    // An index past the current rows or columns, or one with a parent, gets an empty value, so the
    // list access below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AccountHash& account = accounts_[index.row()];
    if (role == Qt::TextAlignmentRole && index.column() == BalanceColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        return account.name;
    case LastFourColumn:
        return account.maskText();
    case BalanceColumn:
        return account.balanceText();
    default:
        return {};
    }
}

QVariant AccountsFoundModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList titles{QStringLiteral("Account"), QStringLiteral("Number"),
                                    QStringLiteral("Balance")};
    // Unlike an index, value() gives an empty text for a section past the last title.
    return titles.value(section);
}
