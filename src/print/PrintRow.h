#pragma once

#include <QRectF>

#include <functional>

class QPainter;

// One row of a printout: its height in points and how it paints itself into its box. A spacer is a gap
// between sections that is never printed at the top of a page.
struct PrintRow {
    qreal height = 0;
    bool isSpacer = false;
    std::function<void(QPainter& painter, const QRectF& box)> paint;
};
