#pragma once

#include <QStyledItemDelegate>

// The amount of a scheduled item, right-aligned and coloured by the item's kind: grey for a transfer,
// green for a deposit, red for a payment; white on a selected row.
class ScheduledAmountCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ScheduledAmountCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    static QColor colorForKind(int kind);
};
