#pragma once

#include "model/CurrencyFormatter.h"
#include "model/UpcomingTransaction.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <optional>

// The rows of the projection window: date ("Today", "Tomorrow", ... or the date), payee, the amount in its
// currency and the running balance in the projection's currency. Amounts are right-aligned; money in is
// green and a transfer grey. Read-only.
class UpcomingTransactionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateColumn, PayeeColumn, AmountColumn, BalanceColumn, ColumnCount };
    enum Role { AmountRole = Qt::UserRole + 1, IsTransferRole };

    explicit UpcomingTransactionsModel(QObject* parent = nullptr);

    // Balances not yet known show as "…".
    void setRows(const QList<UpcomingTransaction>& rows, const QString& balanceCurrencyCode,
                 bool balancesKnown);
    // The same rows with their running balances now known.
    void updateBalances(const QList<UpcomingTransaction>& rows);
    const UpcomingTransaction& rowAt(int row) const { return rows_.at(row); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString formatted(const QString& code, const Decimal& amount) const;

    QList<UpcomingTransaction> rows_;
    QString balanceCurrencyCode_;
    bool balancesKnown_ = true;
    mutable QHash<QString, CurrencyFormatter> formatters_;
};
