#pragma once

#include "import/banksync/LinkedBankEntry.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>

class ObjectContext;

// The outline of the Direct Connect settings: the linked banks in the server's order, each with its
// accounts in the server's order; only banks have children. Columns: the bank's or account's name, the
// account number's last digits, the balance, and the local account the bank account feeds (empty when
// none does). The local names are read when the banks are set.
class LinkedBanksModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { PlaidAccountColumn, LastFourColumn, BalanceColumn, DucatelAccountColumn, ColumnCount };
    enum Role {
        NeedsSignInRole = Qt::UserRole + 1, // bool: a bank row whose sign-in has expired
        IsBankRole,                         // bool
    };

    explicit LinkedBanksModel(ObjectContext& context, QObject* parent = nullptr);

    void setBanks(const QList<LinkedBankEntry>& banks);
    const QList<LinkedBankEntry>& banks() const { return banks_; }

    bool isBank(const QModelIndex& index) const;
    // The bank of a bank row or of an account row; none for an invalid index.
    const LinkedBankEntry* bankAt(const QModelIndex& index) const;
    // The account of an account row; none for a bank row.
    const AccountHash* accountAt(const QModelIndex& index) const;
    QModelIndex indexOfBank(int bank, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ObjectContext& context_;
    QList<LinkedBankEntry> banks_;
    QHash<QString, QString> localNames_; // aggregator account ID -> local account name
};
