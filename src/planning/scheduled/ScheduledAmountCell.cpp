/*
 * Paints an amount cell in two layers: the background shared with the title cell first, then the
 * index's text inside the same horizontal padding, in a pen colour looked up from the row's kind.
 */
#include "planning/scheduled/ScheduledAmountCell.h"

#include "planning/scheduled/ScheduledTableModel.h"
#include "planning/scheduled/ScheduledTitleCell.h"
#include "widgets/TrendsDefines.h"

#include <QPainter>

ScheduledAmountCell::ScheduledAmountCell(QObject* parent) : QStyledItemDelegate(parent) {}

// Payment leaves the switch by its break, so it shares the final red with a number that matches no
// kind.
QColor ScheduledAmountCell::colorForKind(int kind) {
    switch (ScheduledTableModel::Kind(kind)) {
    case ScheduledTableModel::Kind::Transfer:
        return TrendsDefines::gray();
    case ScheduledTableModel::Kind::Deposit:
        return TrendsDefines::amountGreen();
    case ScheduledTableModel::Kind::Payment:
        break;
    }
    return TrendsDefines::red();
}

void ScheduledAmountCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    ScheduledTitleCell::paintBackground(painter, option, index);
    const bool selected = option.state & QStyle::State_Selected;
    const QRect area = option.rect.adjusted(ScheduledTitleCell::kHorizontalPadding, 0,
                                            -ScheduledTitleCell::kHorizontalPadding, 0);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(selected ? QColor(Qt::white)
                             : colorForKind(index.data(ScheduledTableModel::KindRole).toInt()));
    // An amount too long for the cell is cut at its left end, so its last digits stay visible at
    // the right edge.
    const QFontMetrics metrics(option.font);
    painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter,
                      metrics.elidedText(index.data().toString(), Qt::ElideLeft, area.width()));
    painter->restore();
}
