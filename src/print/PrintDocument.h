#pragma once

#include "print/PrintPaginator.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>

class QPagedPaintDevice;
class QPainter;

// A paginated printout: a title at the top left and a summary at the top right of every page, the rows
// of the content area, and "Page %ld of %ld" at the foot. All sizes are points; every page has the same
// margins (36 points unless set).
class PrintDocument {
public:
    static constexpr qreal kDefaultMargin = 36;
    static constexpr qreal kHeaderHeight = 40;
    static constexpr qreal kFooterHeight = 13;

    PrintDocument(QList<PrintRow> rows, QString title, QString summary);

    // The printable page less the margins; the content area is that less the header and the footer.
    static QSizeF pageSize(const QSizeF& paperSize, const QMarginsF& margins);
    static qreal contentHeight(const QSizeF& pageSize) {
        return pageSize.height() - kHeaderHeight - kFooterHeight;
    }
    QList<PrintPaginator::Page> pages(const QSizeF& pageSize) const;
    static QString pageNumberText(int page, int pageCount);

    // Sets the device's margins and paints every page; false when the device cannot be painted on.
    bool print(QPagedPaintDevice& device,
               const QMarginsF& margins = QMarginsF(kDefaultMargin, kDefaultMargin, kDefaultMargin,
                                                    kDefaultMargin)) const;
    // One page, with (0, 0) at the page's top left corner inside the margins.
    void paintPage(QPainter& painter, const QSizeF& pageSize, const PrintPaginator::Page& page,
                   int pageNumber, int pageCount) const;

private:
    QList<PrintRow> rows_;
    QString title_;
    QString summary_;
};
