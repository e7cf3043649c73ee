/*
 * Computes a tooltip's placement from plain numbers, with no widget involved. The text sizes give
 * the body's size, then the first matching test picks a side, and each branch sets the frame in
 * the holder's coordinates and the parts relative to that frame. The title and subtitle are put on
 * the text row last, the same way for all placements.
 */
#include "widgets/TooltipLayout.h"

#include <QtMath>

namespace {
constexpr int sidePadding = 8;
constexpr int topPadding = 3;
constexpr int bottomPadding = 4;
constexpr int textGap = 5;
} // namespace

TooltipLayout TooltipLayout::compute(const Input& input) {
    const int tw = input.titleSize.width();
    const int th = input.titleSize.height();
    const int sw = input.hasSubtitle ? input.subtitleWidth : 0;
    const int gap = input.hasSubtitle ? textGap : 0;
    // A title 60 wide with a subtitle of 40 gives 8 + 60 + 8 + 5 + 40 = 121; without the subtitle
    // it is 76.
    const int bw = sidePadding + tw + sidePadding + (input.hasSubtitle ? textGap + sw : 0);
    const int bh = th + topPadding + bottomPadding;
    const int px = qCeil(input.point.x());
    const int py = qCeil(input.point.y());
    const int d = input.offset;
    const QRect& visible = input.visibleRect;
    const int visibleLeft = visible.x();
    // One past the last visible column, unlike QRect::right(), which would be one less.
    const int visibleRight = visible.x() + visible.width();
    const int visibleTop = visible.y();

    // Halves are taken the same way for the frame and the arrow, so the arrow's centre line meets the point.
    TooltipLayout layout;
    QPoint textRow;
    // Half the body against a distance, without rounding: bw / 2 > distance.
    if (bw > 2 * (px - visibleLeft)) {
        // A quarter turn swaps the arrow's width and height. With a body of 121 and the left edge
        // at 0, a point at x = 50 comes here (121 > 100) and one at 61 does not (121 > 122 fails).
        // This test runs first, so the right side wins when both sides are too narrow.
        const QSize arrow = input.arrowSize.transposed();
        layout.placement = Placement::RightOfPoint;
        layout.arrowTurn = 270;
        layout.frame = QRect(px + d, py - bh / 2, arrow.width() + bw, bh);
        layout.body = QRect(arrow.width(), 0, bw, bh);
        // With a body height of 23 and a turned arrow 10 high, the arrow starts at 11 - 5 = 6 and
        // its middle is at 11, the same 11 by which the frame starts above the point.
        layout.arrowOrigin = QPoint(0, bh / 2 - arrow.height() / 2);
        textRow = QPoint(arrow.width() + sidePadding, topPadding);
    } else if (bw > 2 * (visibleRight - px)) {
        const QSize arrow = input.arrowSize.transposed();
        layout.placement = Placement::LeftOfPoint;
        layout.arrowTurn = 90;
        // Subtracts the full width and the offset, so the frame's right edge, where the arrow's
        // tip is, lies d before the point.
        layout.frame = QRect(px - (arrow.width() + bw) - d, py - bh / 2, arrow.width() + bw, bh);
        layout.body = QRect(0, 0, bw, bh);
        layout.arrowOrigin = QPoint(bw, bh / 2 - arrow.height() / 2);
        textRow = QPoint(sidePadding, topPadding);
    } else if (py - (bh + input.arrowSize.height() + d) < visibleTop) {
        const QSize arrow = input.arrowSize;
        layout.placement = Placement::Below;
        layout.arrowTurn = 180;
        layout.frame = QRect(px - bw / 2, py + d, bw, arrow.height() + bh);
        layout.body = QRect(0, arrow.height(), bw, bh);
        layout.arrowOrigin = QPoint(bw / 2 - arrow.width() / 2, 0);
        // The arrow takes the top of the frame here, so the text row moves down by its height.
        textRow = QPoint(sidePadding, arrow.height() + topPadding);
    } else {
        const QSize arrow = input.arrowSize;
        layout.placement = Placement::Above;
        layout.arrowTurn = 0;
        // For py = 100, d = 4, a body of 23 and an arrow of 6, the top is 100 - 4 - 29 = 67 and
        // the tip ends at 96, 4 above the point.
        layout.frame = QRect(px - bw / 2, py - d - (bh + arrow.height()), bw, bh + arrow.height());
        layout.body = QRect(0, 0, bw, bh);
        layout.arrowOrigin = QPoint(bw / 2 - arrow.width() / 2, bh);
        textRow = QPoint(sidePadding, topPadding);
    }

    // Without a subtitle the title takes the start of the row whatever titleLeft says.
    if (!input.hasSubtitle || input.titleLeft) {
        layout.titleOrigin = textRow;
        layout.subtitleOrigin = textRow + QPoint(tw + gap, 0);
    } else {
        layout.subtitleOrigin = textRow;
        layout.titleOrigin = textRow + QPoint(sw + gap, 0);
    }
    return layout;
}
