/*
 * Routes the drawing, size and mouse events of a table cell to the delegate registered for its
 * column, and to the base class where there is none. Group rows are caught earlier: paint() draws
 * their heading itself and editorEvent() turns their events away. The separator is drawn after the
 * cell, since the cell's background would otherwise cover it.
 */
#include "planning/scheduled/ScheduledGroupRowView.h"

#include "planning/scheduled/ScheduledTableModel.h"
#include "widgets/TrendsDefines.h"

#include <QPainter>

ScheduledGroupRowView::ScheduledGroupRowView(QObject* parent) : QStyledItemDelegate(parent) {}

// This object owns the delegate from here on. A second call for the same column replaces the entry
// in cells_, but the earlier delegate lives on as a child until this object goes.
void ScheduledGroupRowView::setCellDelegate(int column, QStyledItemDelegate* delegate) {
    delegate->setParent(this);
    cells_.insert(column, delegate);
}

// Looks one row ahead: with a heading at row 5, row 4 answers true and row 3 false.
bool ScheduledGroupRowView::skipSeparatorDraw(const QModelIndex& index) {
    const QAbstractItemModel* model = index.model();
    const int next = index.row() + 1;
    // The last row looks at itself, so it draws its separator.
    if (next >= model->rowCount())
        return false;
    return model->index(next, 0).data(ScheduledTableModel::IsGroupRowRole).toBool();
}

void ScheduledGroupRowView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (index.data(ScheduledTableModel::IsGroupRowRole).toBool()) {
        painter->save();
        // The named colour may be missing, in which case the palette's alternate base is used.
        painter->fillRect(option.rect,
                          TrendsDefines::colorWithName(QStringLiteral("ColorScheduledSectionBackground"))
                              .value_or(option.palette.color(QPalette::AlternateBase)));
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        painter->drawText(option.rect.adjusted(kHeadingPadding, 0, -kHeadingPadding, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
        return;
    }
    if (QStyledItemDelegate* cell = cells_.value(index.column()))
        cell->paint(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
    if (skipSeparatorDraw(index) || index.column() == ScheduledTableModel::FlagColumn)
        return;
    const int left =
        option.rect.left() + (index.column() == ScheduledTableModel::DueDateColumn ? kSeparatorInset : 0);
    const QColor line = TrendsDefines::colorWithName(QStringLiteral("ColorGridLine"))
                            .value_or(option.palette.color(QPalette::Mid));
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: a cell with left 100
    // and width 150 has right 249, and a separator starting at 104 is 146 wide.
    painter->fillRect(QRect(left, option.rect.bottom(), option.rect.right() - left + 1, 1), line);
}

QSize ScheduledGroupRowView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (QStyledItemDelegate* cell = cells_.value(index.column()))
        return cell->sizeHint(option, index);
    return QStyledItemDelegate::sizeHint(option, index);
}

bool ScheduledGroupRowView::editorEvent(QEvent* event, QAbstractItemModel* model,
                                        const QStyleOptionViewItem& option, const QModelIndex& index) {
    // A heading spans the row from the first column, so without this check its clicks would go to
    // that column's delegate.
    if (index.data(ScheduledTableModel::IsGroupRowRole).toBool())
        return false;
    if (QAbstractItemDelegate* cell = cells_.value(index.column()))
        return cell->editorEvent(event, model, option, index);
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
