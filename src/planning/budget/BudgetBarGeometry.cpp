/*
 * Computes rectangles, lengths and positions for a budget row's bar from plain numbers, without
 * any state. Expense amounts are negative, which decides the signs and comparisons used here.
 */
#include "planning/budget/BudgetBarGeometry.h"

#include <cmath>

QRectF BudgetBarGeometry::barRect(const QRectF& cell, qreal amountWidth) {
    // In a cell 200 wide with amounts of 60, the amounts take 68 with their gap. The bar starts 76
    // from the left edge and is 200 - 16 - 68 = 116 wide.
    const qreal amounts = amountWidth > 0 ? amountWidth + kAmountGap : 0;
    const qreal width = std::max<qreal>(cell.width() - 2 * kCellInset - amounts, 0);
    return {cell.left() + kCellInset + amounts, cell.center().y() - kBarHeight / 2, width, kBarHeight};
}

QRectF BudgetBarGeometry::amountRect(const QRectF& cell, qreal amountWidth) {
    return {cell.left() + kCellInset, cell.top(), std::max<qreal>(amountWidth, 0), cell.height()};
}

qreal BudgetBarGeometry::percentageToFill(const Decimal& actual, const Decimal& limit) {
    const bool isExpense = limit.sign() <= 0;
    // Both signs are turned for an expense: -30 spent against -120 becomes 30 of 120, a share of
    // 0.25.
    const Decimal l = isExpense ? limit.negate_dl() : limit;
    const Decimal a = isExpense ? actual.negate_dl() : actual;
    // This has to precede the test for a zero limit: any spending against a limit of zero fills
    // the bar.
    if (a > l)
        return 1;
    if (a.isNegative() || l.isZero())
        return 0;
    const std::optional<Decimal> share = a.dividedBy(l);
    return share ? share->toString().toDouble() : 0;
}

qreal BudgetBarGeometry::fillWidth(qreal share, qreal width, qreal height) {
    const qreal filled = std::max<qreal>(share * width, 0);
    return filled > 0 ? std::max(filled, height) : 0;
}

bool BudgetBarGeometry::isOverspent(const Decimal& actual, const Decimal& limit) {
    // The comparison is on signed amounts: -100 > -120 means overspent, while spending exactly the
    // limit does not.
    return limit.sign() <= 0 && limit > actual;
}

QList<qreal> BudgetBarGeometry::dotPositions(qint64 months, qreal width) {
    QList<qreal> dots;
    if (months <= 2)
        return dots;
    // Twelve months on a width of 112 give a step of 10 and ten dots, from 10 to 100.
    const qreal step = (width - 2) / qreal(months - 1);
    for (qint64 k = 1; k <= months - 2; ++k)
        dots.append(qreal(k) * step);
    return dots;
}

qreal BudgetBarGeometry::needleX(qreal barX, qreal barWidth, float elapsedShare) {
    // Half of a bar 101 wide is 50.5, rounded up to 51; less half the needle, its left edge is 46
    // past the bar's.
    return barX + std::ceil(float(barWidth) * elapsedShare) - kNeedleWidth / 2;
}

QRectF BudgetBarGeometry::needleRect(qreal barX, qreal barWidth, float elapsedShare, qreal bottom) {
    return {needleX(barX, barWidth, elapsedShare), 0, kNeedleWidth, bottom};
}
