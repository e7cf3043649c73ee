/*
 * Paints an outline cell in layers: background, content, then the separator line. The actual
 * column is drawn by hand from the row's Decimal roles, while other columns get their background
 * and text from the base class. BudgetBarGeometry supplies the rectangles, dots and fill width,
 * and the outline view supplies the common amount width, which lets the bars of different rows
 * start at the same place.
 */
#include "planning/budget/BudgetProgressDelegate.h"

#include "planning/budget/BudgetBarGeometry.h"
#include "planning/budget/BudgetOutlineModel.h"
#include "planning/budget/BudgetOutlineView.h"
#include "platform/foundation/Decimal.h"
#include "widgets/TrendsDefines.h"

#include <QApplication>
#include <QPainter>

BudgetProgressDelegate::BudgetProgressDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize BudgetProgressDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The constant is a floor, not a fixed height: a base height of 22 becomes 30, while 36 stays
    // 36.
    size.setHeight(std::max(size.height(), kRowHeight));
    return size;
}

void BudgetProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    if (index.column() == BudgetOutlineModel::ActualColumn) {
        // The row's own background (selection, hover) under the painted cell, as in the other columns.
        QStyleOptionViewItem background = option;
        // The option passed in is const and lacks the index's own data, so a copy is filled for
        // the style to draw from.
        initStyleOption(&background, index);
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, view);
    }
    if (index.column() == BudgetOutlineModel::ActualColumn)
        paintBar(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
    // The line goes last, since the background and content painted before it would cover it.
    paintSeparator(painter, option, index);
}

void BudgetProgressDelegate::paintSeparator(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    // A line along the bottom of each unselected row, starting a little into the name's column.
    if (option.state & QStyle::State_Selected || index.column() == BudgetOutlineModel::FlagColumn)
        return;
    // QRect::bottom() is the last pixel row inside the cell, so a cell at y 60 and 30 high gets
    // its line at y 89.
    QRect line(option.rect.left(), option.rect.bottom(), option.rect.width(), 1);
    if (index.column() == BudgetOutlineModel::CategoryColumn)
        line.setLeft(line.left() + 7);
    painter->fillRect(line, TrendsDefines::colorWithName(QStringLiteral("ColorGridLine"))
                                .value_or(option.palette.color(QPalette::Midlight)));
}

void BudgetProgressDelegate::paintBar(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const Decimal actual = index.data(BudgetOutlineModel::ActualRole).value<Decimal>();
    const Decimal limit = index.data(BudgetOutlineModel::LimitRole).value<Decimal>();
    const auto* outline = qobject_cast<const BudgetOutlineView*>(option.widget);
    // In a view of another class the width is 0, and the amount's text is then left out below.
    const qreal amountWidth = outline ? outline->amountWidth() : 0;
    const QRectF bar = BudgetBarGeometry::barRect(option.rect, amountWidth);
    const bool selected = option.state & QStyle::State_Selected;
    // On the selection the bar takes the selection's text colour: the palette's blue bar would all but
    // vanish on the selection's blue.
    const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    if (amountWidth > 0) {
        QColor amount = ink;
        if (!selected)
            amount.setAlphaF(0.65);
        painter->setPen(amount);
        painter->setFont(option.font);
        painter->drawText(BudgetBarGeometry::amountRect(option.rect, amountWidth),
                          Qt::AlignRight | Qt::AlignVCenter, index.data().toString());
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The track behind the bar, so that an empty bar still reads as one.
    QColor track = ink;
    track.setAlphaF(selected ? 0.25 : 0.08);
    painter->setBrush(track);
    painter->drawRoundedRect(bar, BudgetBarGeometry::kCornerRadius, BudgetBarGeometry::kCornerRadius);
    QColor dot = ink;
    dot.setAlphaF(selected ? 0.5 : 0.2);
    painter->setBrush(dot);
    // The positions are offsets from the bar's left edge; going up 1 centres the dot, 2 high, on
    // the bar's middle.
    for (const qreal x : BudgetBarGeometry::dotPositions(months_, bar.width()))
        painter->drawEllipse(QRectF(bar.left() + x, bar.center().y() - 1, 2, 2));
    const qreal width = BudgetBarGeometry::fillWidth(BudgetBarGeometry::percentageToFill(actual, limit),
                                                     bar.width(), bar.height());
    if (width > 0) {
        const bool overspent = BudgetBarGeometry::isOverspent(actual, limit);
        // Overspending stays red on a selected row too, so an outline in the selection's text
        // colour sets it off from the highlight. In the other cases the pen is still NoPen.
        if (selected && overspent)
            painter->setPen(QPen(ink, 1.5));
        painter->setBrush(overspent ? TrendsDefines::red() : selected ? ink : TrendsDefines::blue());
        painter->drawRoundedRect(QRectF(bar.left(), bar.top(), width, bar.height()),
                                 BudgetBarGeometry::kCornerRadius, BudgetBarGeometry::kCornerRadius);
    }
    // Puts back the pen, brush, font and antialiasing, so the separator drawn next is not affected
    // by them.
    painter->restore();
}
