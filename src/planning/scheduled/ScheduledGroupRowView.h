#pragma once

#include <QHash>
#include <QStyledItemDelegate>

// The row drawing of the scheduled table, set as the table's delegate: a group row (spanning the whole
// width) is filled with "ColorScheduledSectionBackground" under its heading; an item row is drawn by the
// cell delegate of each column, then a one-pixel separator in "ColorGridLine" along its bottom edge, from
// a little right of the second column's start to the row's end. A row followed by a group row draws no
// separator (`skipSeparatorDraw`); the last row draws one.
class ScheduledGroupRowView : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kSeparatorInset = 4;
    static constexpr int kHeadingPadding = 10;

    explicit ScheduledGroupRowView(QObject* parent = nullptr);

    // The delegate that draws the cells of a column; the row view keeps it (as its child).
    void setCellDelegate(int column, QStyledItemDelegate* delegate);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static bool skipSeparatorDraw(const QModelIndex& index);

private:
    QHash<int, QStyledItemDelegate*> cells_;
};
