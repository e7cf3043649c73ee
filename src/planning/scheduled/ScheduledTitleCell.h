#pragma once

#include <QStyledItemDelegate>

// A cell of one or two lines: the index's text, and under it the secondary line (the model's
// SecondaryTextRole) when that is present; a blank second line is left out and the first one centred.
// On a selected row the main line is white and the second line half-transparent white; otherwise the main
// line is red when the model marks it so (IsRedRole), else the palette's text colour, and the second line
// grey.
class ScheduledTitleCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHorizontalPadding = 6;
    static constexpr int kLineGap = 2;

    explicit ScheduledTitleCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QColor secondaryCellTextColor();
    static QColor selectedSecondaryCellTextColor();
    // Paints the selection (or nothing) behind a cell of the scheduled table.
    static void paintBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index);
};
