#pragma once

#include "platform/foundation/Decimal.h"

#include <QList>
#include <QRectF>

// The shapes of a budget row's progress bar and of the today needle, from the row's amounts and the
// bar's size. The share is computed from the exact amounts; only the resulting lengths are floating
// point. Nothing here paints.
class BudgetBarGeometry {
public:
    static constexpr qreal kCornerRadius = 4;
    static constexpr qreal kNeedleWidth = 10;
    static constexpr qreal kBarHeight = 10;
    static constexpr qreal kCellInset = 8;
    static constexpr qreal kAmountGap = 8;

    // The bar inside a row's progress cell: the cell less an inset on both sides and the room of the
    // amounts' column at its left (every row's the same, so that the bars line up), centred vertically.
    static QRectF barRect(const QRectF& cell, qreal amountWidth = 0);
    // The row's actual amount, right-aligned in this room before the bar.
    static QRectF amountRect(const QRectF& cell, qreal amountWidth);

    // The filled share, 0 to 1. Spending counts upward against a limit of zero or less: more than the
    // limit fills the bar, a net credit fills nothing; a zero limit and no money is 0, never a division.
    static qreal percentageToFill(const Decimal& actual, const Decimal& limit);
    // The filled width: the share of the bar, raised to at least the bar's height when anything shows,
    // so that a bar that shows at all is never narrower than it is high.
    static qreal fillWidth(qreal share, qreal width, qreal height);
    // Spending past its limit is red; every other bar (income included) is blue.
    static bool isOverspent(const Decimal& actual, const Decimal& limit);
    // The month dots: none for two months or fewer, else n - 2 dots spaced (W - 2) / (n - 1) apart.
    static QList<qreal> dotPositions(qint64 months, qreal width);
    // The needle's left edge: the day's place along a bar at barX of that width, the product rounded
    // up to a whole point, less half the needle.
    static qreal needleX(qreal barX, qreal barWidth, float elapsedShare);
    // The needle from the top of the outline down to the bottom of its last row.
    static QRectF needleRect(qreal barX, qreal barWidth, float elapsedShare, qreal bottom);
};
