#include "print/PrintPaginator.h"

QList<PrintPaginator::Page> PrintPaginator::paginate(const QList<PrintRow>& rows, qreal contentHeight) {
    QList<Page> pages;
    int next = 0;
    while (next < rows.size()) {
        Page page;
        qreal used = 0;
        while (next < rows.size() && page.isEmpty() && rows[next].isSpacer)
            ++next; // no gap at the top of a page
        while (next < rows.size()) {
            const PrintRow& row = rows[next];
            if (used + row.height <= contentHeight) {
                page.append({next, used, false});
                used += row.height;
                ++next;
            } else {
                if (page.isEmpty()) {
                    // Taller than a whole page: it can never fit, so it stands alone, cut at the bottom.
                    page.append({next, 0, true});
                    ++next;
                }
                break;
            }
        }
        if (!page.isEmpty())
            pages.append(page);
    }
    return pages;
}
