#pragma once

#include "model/BudgetTrackResult.h"

#include <QAbstractItemModel>
#include <QColor>

class ObjectContext;

// The budget outline of one side: "Total" first, then the rows of "progress" (groups with their
// categories as children, categories, "Uncategorized", "Not Budgeted"). Columns: the notes flag, the
// name, the limit in whole units and the progress of the actual amount (painted from LimitRole and
// ActualRole). It holds its own copy of the rows, replaced as a whole.
class BudgetOutlineModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { FlagColumn, CategoryColumn, LimitColumn, ActualColumn, ColumnCount };
    enum Role {
        LimitRole = Qt::UserRole + 1, // Decimal
        ActualRole,                   // Decimal
        TypeRole,                     // int of BudgetTrackRow::Type
        IsNotBudgetedRole,            // bool
        HasNotesRole,                 // bool: a category whose limit carries a note
        RowKeyRole,                   // text that finds the row again in fresh results
        LimitIDRole,                  // ObjectID of a category row's limit
    };

    explicit BudgetOutlineModel(ObjectContext& context, QObject* parent = nullptr);

    void setResult(const BudgetTrackResult& result);
    void setActualTitle(const QString& title);
    // The row behind an index (the Total row for row 0 of the top level); null for an invalid one.
    const BudgetTrackRow* rowAt(const QModelIndex& index) const;
    // The limit's text colour: grey for zero and "Not Budgeted", green for income, red for spending.
    static QColor limitColor(const BudgetTrackRow& row);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ObjectContext& context_;
    BudgetTrackResult result_;
    QString actualTitle_ = QStringLiteral("Actual");
};
