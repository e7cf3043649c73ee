#pragma once

#include "print/PrintColumn.h"
#include "print/PrintRow.h"

#include <QColor>
#include <QList>
#include <QStringList>

// A row of a printed table: one text per column, each on one line and elided to its column, and a line
// along the row's bottom edge (none when its width is zero). Painting reads only the values held here, so
// a laid-out printout can be painted anywhere.
struct PrintTableRow {
    QStringList texts;
    QList<PrintColumn> columns;
    bool bold = false;
    qreal fontSize = 9;
    qreal lineWidth = 0;
    QColor lineColor = Qt::black;

    PrintRow toPrintRow(qreal height) const;
};
