/*
 * Places segments of varying width side by side in one pass and finds the segment under a point
 * from the same edges.
 */
#include "reports/trends/LegendLayout.h"

LegendLayout LegendLayout::compute(const QList<qreal>& titleWidths, qreal overflowImageWidth) {
    LegendLayout layout;
    qreal x = kStart;
    for (const qreal titleWidth : titleWidths) {
        layout.positions.append(x);
        x += kTitleLeft + titleWidth + kTitleToNext;
    }
    // Titles 40 and 60 wide with an image 12 wide give the edges 1, 73, 165 and 193.
    layout.positions.append(x);
    layout.positions.append(x + kOverflowPadding + overflowImageWidth + kOverflowPadding);
    return layout;
}

std::optional<int> LegendLayout::segmentAt(qreal x) const {
    // A shared edge belongs to the segment on its right; an empty list matches nothing.
    for (int i = 0; i + 1 < positions.size(); ++i)
        if (x >= positions[i] && x < positions[i + 1])
            return i;
    return std::nullopt;
}
