#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

// Where a tooltip goes and where its parts are drawn, in widget coordinates (y grows downwards).
//
// The body is a dark rounded box of the text row plus 8 on either side, 3 above and 4 below; with a
// subtitle, the subtitle and a gap of 5 join the row. The arrow's tip lies the offset away from the point.
// The tooltip stands above the point with its arrow pointing down, unless it would be cut off: it goes to
// the right of the point (arrow pointing left) when half the body would cross the left edge of the visible
// rectangle, else to the left (arrow pointing right) when half would cross the right edge, else below the
// point (arrow pointing up) when the whole would cross the top edge. The side tests are strict.
struct TooltipLayout {
    enum class Placement { Above, Below, RightOfPoint, LeftOfPoint };

    struct Input {
        QSize titleSize;       // whole pixels, rounded up
        int subtitleWidth = 0; // whole pixels, rounded up; 0 without a subtitle
        bool hasSubtitle = false;
        bool titleLeft = false; // the title before the subtitle on the text row
        QSize arrowSize;        // the arrow as drawn pointing down
        QPointF point;          // in the holder's coordinates
        int offset = 0;
        QRect visibleRect; // the visible part of the holder; empty when there is no holder
    };

    Placement placement = Placement::Above;
    // Anticlockwise turn of the downward arrow: 0, 90 (points right), 180 (points up) or 270 (points left).
    int arrowTurn = 0;
    QRect frame; // in the holder's coordinates
    // The rest in the tooltip's own coordinates.
    QRect body;
    QPoint arrowOrigin;    // top-left corner of the turned arrow
    QPoint titleOrigin;    // top-left corner of the title's text
    QPoint subtitleOrigin; // top-left corner of the subtitle's text (unused without one)

    static TooltipLayout compute(const Input& input);
};
