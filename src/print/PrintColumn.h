#pragma once

#include <QRectF>
#include <Qt>

// One column of a printed table: where it starts and how wide it is, as fractions of the row's width, and
// how its text sits in it.
struct PrintColumn {
    qreal left = 0;
    qreal width = 1;
    Qt::Alignment alignment = Qt::AlignLeft;

    QRectF boxIn(const QRectF& row) const {
        return {row.left() + left * row.width(), row.top(), width * row.width(), row.height()};
    }
};
