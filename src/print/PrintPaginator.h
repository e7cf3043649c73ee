#pragma once

#include "print/PrintRow.h"

#include <QList>

// Lays rows out on pages of a fixed content height, in order: rows go onto the page while they fit; a
// spacer that would open a page is dropped; a row taller than an empty page is placed alone on its own
// page, clipped to it, so that laying out always ends.
class PrintPaginator {
public:
    struct Placement {
        int row = 0;   // index into the rows
        qreal top = 0; // within the page's content area
        bool clipped = false;
    };
    using Page = QList<Placement>;

    static QList<Page> paginate(const QList<PrintRow>& rows, qreal contentHeight);
};
