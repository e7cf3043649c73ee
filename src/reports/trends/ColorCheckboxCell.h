#pragma once

#include <QStyledItemDelegate>

// The rows of the series popover: the "Categories" header (30 high, no box), and a series row with a box
// filled with the series' colour and a white tick while the series is shown, an empty box otherwise, and
// the title beside it (plain text). A click anywhere on a series row, or Space on the current row, ticks
// or unticks it through the model (which may refuse a tick).
class ColorCheckboxCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 30;
    static constexpr int kRowHeight = 24;
    static constexpr int kBoxLeft = 10;
    static constexpr int kTitleGap = 8;
    static inline const QString kBoxImage = QStringLiteral("ButtonColoredCheckbox");
    static inline const QString kTickImage = QStringLiteral("ButtonColoredCheckboxTick");

    using QStyledItemDelegate::QStyledItemDelegate;

    // The box of a row drawn in `rowRect`: the empty box image's size, centred vertically.
    static QRect boxRect(const QRect& rowRect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};
