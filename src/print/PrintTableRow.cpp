/*
 * Turns a row of texts into a PrintRow whose paint function draws the cells and the bottom line in
 * points.
 */
#include "print/PrintTableRow.h"

#include "print/PrintDocument.h"

#include <QFontMetricsF>
#include <QPainter>

PrintRow PrintTableRow::toPrintRow(qreal height) const {
    PrintRow row;
    row.height = height;
    // The closure holds its own copy of the row, so it can run after this object is gone.
    row.paint = [cells = *this](QPainter& painter, const QRectF& box) {
        const QFont font = PrintDocument::font(painter, cells.fontSize, cells.bold);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // Measuring for the painter's device gives widths in the same units as the cell, which
        // eliding relies on.
        const QFontMetricsF metrics(font, painter.device());
        const QRectF textBox = box.adjusted(0, 0, 0, -cells.lineWidth);
        // The shorter list ends the loop, so surplus texts or columns are not drawn.
        for (int index = 0; index < cells.columns.size() && index < cells.texts.size(); ++index) {
            const PrintColumn& column = cells.columns[index];
            const QRectF cell = column.boxIn(textBox).adjusted(2, 0, -2, 0);
            const QString text = metrics.elidedText(cells.texts[index], Qt::ElideRight, cell.width());
            painter.drawText(cell, column.alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
        if (cells.lineWidth > 0) {
            painter.setPen(QPen(cells.lineColor, cells.lineWidth));
            // A pen is centred on its path: with width 1 and bottom 20, y is 19.5 and the line
            // fills 19 to 20.
            const qreal y = box.bottom() - cells.lineWidth / 2;
            painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
        }
    };
    return row;
}
