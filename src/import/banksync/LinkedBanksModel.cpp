/*
 * The banks and their accounts form a two-level tree without node objects: an index's internal
 * identifier tells its level and, for an account, which bank it belongs to. bankAt() and
 * accountAt() turn an index back into an entry with bounds checks, and rowCount() and data() rely
 * on them. setBanks() replaces everything inside one model reset, so indexes and entry pointers
 * taken before it must not be used after it.
 */
#include "import/banksync/LinkedBanksModel.h"

#include "import/banksync/AccountLinks.h"
#include "model/Account.h"

#include <QFont>

namespace {
// Bank rows carry 0 as their internal identifier; account rows their bank's row plus one.
constexpr quintptr kBankRow = 0;
} // namespace

LinkedBanksModel::LinkedBanksModel(ObjectContext& context, QObject* parent)
    : QAbstractItemModel(parent), context_(context) {}

void LinkedBanksModel::setBanks(const QList<LinkedBankEntry>& banks) {
    beginResetModel();
    banks_ = banks;
    // The names are gathered inside the reset, so a view does not see new banks with old names. A
    // link made later shows only after the next setBanks().
    localNames_.clear();
    for (const LinkedBankEntry& bank : banks_)
        for (const AccountHash& hash : bank.accounts)
            if (const Account* account = AccountLinks::linkedAccount(hash.accountID, context_))
                localNames_.insert(hash.accountID, account->name());
    endResetModel();
}

bool LinkedBanksModel::isBank(const QModelIndex& index) const {
    return index.isValid() && index.internalId() == kBankRow;
}

const LinkedBankEntry* LinkedBanksModel::bankAt(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    // An account row with identifier 3 belongs to the bank in row 2.
    const qsizetype bank = isBank(index) ? index.row() : qsizetype(index.internalId() - 1);
    return bank >= 0 && bank < banks_.size() ? &banks_[bank] : nullptr;
}

const AccountHash* LinkedBanksModel::accountAt(const QModelIndex& index) const {
    if (!index.isValid() || isBank(index))
        return nullptr;
    const LinkedBankEntry* bank = bankAt(index);
    return bank && index.row() < bank->accounts.size() ? &bank->accounts[index.row()] : nullptr;
}

QModelIndex LinkedBanksModel::indexOfBank(int bank, int column) const {
    return index(bank, column);
}

QModelIndex LinkedBanksModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex() asks rowCount() and columnCount(), so an account row, which has no children,
    // yields no index below it.
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kBankRow);
    // The second account of the third bank gets row 1 and identifier 3. Without the plus one,
    // accounts of the first bank would carry 0 and pass for bank rows.
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex LinkedBanksModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || isBank(child))
        return {};
    // The parent is given in column 0, the one column under which rowCount() reports children.
    return createIndex(int(child.internalId() - 1), 0, kBankRow);
}

int LinkedBanksModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(banks_.size());
    if (parent.column() != 0 || !isBank(parent))
        return 0;
    const LinkedBankEntry* bank = bankAt(parent);
    return bank ? int(bank->accounts.size()) : 0;
}

int LinkedBanksModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant LinkedBanksModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == IsBankRole)
        return isBank(index);
    if (isBank(index)) {
        const LinkedBankEntry* bank = bankAt(index);
        if (!bank)
            return {};
        // Answered before the column is looked at, so each cell of a bank row gives the same
        // answer.
        if (role == NeedsSignInRole)
            return bank->needsSignIn();
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && index.column() == PlaidAccountColumn)
            return bank->name;
        return {};
    }
    const AccountHash* account = accountAt(index);
    if (!account)
        return {};
    if (role == NeedsSignInRole)
        return false;
    if (role == Qt::TextAlignmentRole && index.column() == BalanceColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case PlaidAccountColumn:
        return account->name;
    case LastFourColumn:
        return account->maskText();
    case BalanceColumn:
        return account->balanceText();
    case DucatelAccountColumn:
        // An account that feeds no local account is not in the hash and shows as empty text.
        return localNames_.value(account->accountID);
    default:
        return {};
    }
}

QVariant LinkedBanksModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles stand in the order of the Column enum and must move with it; a section out of
    // range gets an empty title.
    static const QStringList titles{QStringLiteral("Bank Account"), QStringLiteral("Number"),
                                    QStringLiteral("Balance"), QStringLiteral("Tovalinder Account")};
    return titles.value(section);
}
