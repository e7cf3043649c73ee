#pragma once

#include "print/PrintPaginator.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPagedPaintDevice;
class QFont;
class QPainter;
class QWidget;

// A paginated printout: a title at the top left and a summary at the top right of every page, an optional
// column header repeated at the top of every page's content area, the rows under it, and "Page %ld of %ld"
// at the foot. All sizes are points; every page has the same margins (36 points unless set). Any paper
// size lays out and prints in a finite number of pages (see PrintPaginator).
class PrintDocument {
public:
    static constexpr qreal kDefaultMargin = 36;
    static constexpr qreal kHeaderHeight = 40;
    static constexpr qreal kFooterHeight = 13;

    PrintDocument(QList<PrintRow> rows, QString title, QString summary);
    // The row painted at the top of every page, above the rows (the table's column titles).
    void setColumnHeader(PrintRow header) { columnHeader_ = std::move(header); }

    // The content area of a page (the printable page less the margins): that less the header and the
    // footer.
    static qreal contentHeight(const QSizeF& pageSize) {
        return pageSize.height() - kHeaderHeight - kFooterHeight;
    }
    // The height left to the rows: the content area less the column header.
    qreal rowsHeight(const QSizeF& pageSize) const {
        return contentHeight(pageSize) - (columnHeader_ ? columnHeader_->height : 0);
    }
    QList<PrintPaginator::Page> pages(const QSizeF& pageSize) const;
    static QString pageNumberText(int page, int pageCount);
    // A font of that many points on paper for a painter of print(), whose units are points: the device
    // would otherwise scale a point size by its resolution once more.
    static QFont font(const QPainter& painter, qreal points, bool bold = false);

    // Sets the device's margins and paints every page; false when the device cannot be painted on.
    bool print(QPagedPaintDevice& device,
               const QMarginsF& margins = QMarginsF(kDefaultMargin, kDefaultMargin, kDefaultMargin,
                                                    kDefaultMargin)) const;
    // The desktop's print panel on the window, then the pages on the printer chosen (US Letter unless the
    // person picks another paper); false when the person cancelled or printing failed.
    bool printWithPanel(QWidget* window) const;
    // One page, with (0, 0) at the page's top left corner inside the margins.
    void paintPage(QPainter& painter, const QSizeF& pageSize, const PrintPaginator::Page& page,
                   int pageNumber, int pageCount) const;

private:
    QList<PrintRow> rows_;
    QString title_;
    QString summary_;
    std::optional<PrintRow> columnHeader_;
};
