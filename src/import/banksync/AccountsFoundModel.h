#pragma once

#include "import/banksync/AccountHash.h"

#include <QAbstractTableModel>
#include <QList>

// The table of the accounts a newly connected bank has: name, last digits of the number, balance.
class AccountsFoundModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, LastFourColumn, BalanceColumn, ColumnCount };

    explicit AccountsFoundModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setAccounts(const QList<AccountHash>& accounts);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<AccountHash> accounts_;
};
