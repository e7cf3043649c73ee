#pragma once

#include <QStyledItemDelegate>

// A legend row: a rounded colour swatch, the name (plain text, groups semibold) and the amount at the
// right in green or red; a hairline separator under every row but the last, the selected one and the one
// above it; the selection as a rounded highlight.
class BreakdownLegendDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 28;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
