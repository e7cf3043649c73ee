#pragma once

#include <QStyledItemDelegate>

// Paints the budget outline's progress cells (the track, the month dots and the filled bar from the
// row's exact limit and actual amount) and the lines between rows; the other columns as usual (the notes
// flags are the shared FlagCell's).
class BudgetProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BudgetProgressDelegate(QObject* parent = nullptr);

    void setMonths(qint64 months) { months_ = months; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kRowHeight = 30;

private:
    void paintBar(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintSeparator(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const;

    qint64 months_ = 0;
};
