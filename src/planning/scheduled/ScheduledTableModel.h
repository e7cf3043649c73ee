#pragma once

#include "platform/data/ObjectID.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <optional>

class ObjectContext;
class ScheduledItem;

// The rows of the scheduled-items table: for each due state that has items, a group row ("Due Now",
// "Within 7 Days", "Within 30 Days", "Later") followed by its items by due date. Every shown value is read
// once per reload and kept with its row, so painting never reads the store. Group rows cannot be
// selected. A reload that keeps the same rows in the same order only tells of changed data; any other
// change of rows resets the model.
class ScheduledTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        FlagColumn,
        DueDateColumn,
        TitleColumn,
        CategoryColumn,
        AmountColumn,
        ActionColumn,
        ColumnCount
    };
    enum Role {
        SecondaryTextRole = Qt::UserRole + 1, // the second line of a title cell, or nothing
        IsRedRole,                            // the main line is drawn in red
        IsGroupRowRole,
        KindRole,     // Kind of the item: the amount's colour and the action button
        FlagRole,     // "FlagDue", "FlagRecurring" or the empty text
        ObjectIDRole, // the item's identifier
    };
    enum class Kind { Payment, Deposit, Transfer };

    static constexpr int kGroupRowHeight = 25;
    static constexpr int kTallRowHeight = 52;
    static constexpr int kShortRowHeight = 37;

    struct Row {
        bool isGroup = false;
        QString stateKey; // group rows
        ObjectID id;      // item rows
        QString dueText;
        QString repeatText; // empty for a one-off item
        bool isRed = false;
        QString title;
        QString notes;
        QString category;
        QString amountText;
        Kind kind = Kind::Payment;
        QString flag;
        int height = kShortRowHeight;
    };

    explicit ScheduledTableModel(QObject* parent = nullptr);

    // Reads the scheduled group list of the context again.
    void reload(ObjectContext& context);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const Row& rowAt(int row) const { return rows_.at(row); }
    bool isGroupRow(int row) const { return row >= 0 && row < rows_.size() && rows_.at(row).isGroup; }
    // The row of the item, or -1 when it is not listed.
    int rowOf(const ObjectID& id) const;

    // "Due Now", "Within 7 Days", "Within 30 Days", and "Later" for any other key.
    static QString groupTitle(const QString& stateKey);

private:
    static Row rowFor(const ScheduledItem& item);

    QList<Row> rows_;
};
