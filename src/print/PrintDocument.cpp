/*
 * Lays a table out in pages and paints them on a paged device, either one handed to it or the
 * printer chosen in the print panel. Margins are set first, because the printable size decides how
 * many rows a page takes; the rows are then paginated and painted page by page. Layout and
 * painting share one unit, the point, so row heights, header and footer mean the same at any
 * resolution. The paginator and the page painter must agree on the space taken by the header,
 * column header and footer.
 */
#include "print/PrintDocument.h"

#include "widgets/PrintDialogs.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

PrintDocument::PrintDocument(QList<PrintRow> rows, QString title, QString summary)
    : rows_(std::move(rows)), title_(std::move(title)), summary_(std::move(summary)) {}

QList<PrintPaginator::Page> PrintDocument::pages(const QSizeF& pageSize) const {
    return PrintPaginator::paginate(rows_, rowsHeight(pageSize));
}

QString PrintDocument::pageNumberText(int page, int pageCount) {
    return QStringLiteral("Page %1 of %2").arg(page).arg(pageCount);
}

// The margins have to be set before the size is read, since the paint rectangle excludes them. US
// Letter, 612 by 792 points, with margins of 36 gives 540 by 720.
bool PrintDocument::print(QPagedPaintDevice& device, const QMarginsF& margins) const {
    device.setPageMargins(margins, QPageLayout::Point);
    const QSizeF size = device.pageLayout().paintRect(QPageLayout::Point).size();
    const QList<PrintPaginator::Page> laidOut = pages(size);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Work in points whatever the device's resolution.
    const qreal scale = device.logicalDpiX() / 72.0;
    // Beginning the painter already opened the first page, so a new one is started only from the
    // second on.
    for (int index = 0; index < laidOut.size(); ++index) {
        if (index > 0)
            device.newPage();
        // Each page scales from a restored state; otherwise the factors would multiply. At 600 dpi
        // the factor is 8.33, and a second page would get its square.
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, size, laidOut[index], index + 1, int(laidOut.size()));
        painter.restore();
    }
    // An empty printout still prints its one page with title and summary.
    if (laidOut.isEmpty()) {
        painter.scale(scale, scale);
        paintPage(painter, size, {}, 1, 1);
    }
    return painter.end();
}

// The device turns points into its own pixels and the painter's scale then enlarges them again, so
// the first step is divided out. At 600 dpi, 14 points become 1.68, which the device renders as 14
// units, and the scale makes those 14 points on paper.
QFont PrintDocument::font(const QPainter& painter, qreal points, bool bold) {
    QFont font(QStringLiteral("Helvetica"));
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    font.setPointSizeF(points * 72.0 / (dpi > 0 ? dpi : 72));
    font.setBold(bold);
    return font;
}

bool PrintDocument::printWithPanel(QWidget* window) const {
    // The paper is the printer's or the region's own (A4 in most of the world), as the panel shows it.
    QPrinter printer(QPrinter::HighResolution);
    // Printing starts only after the panel answers true.
    return PrintDialogs::run(printer, window) && print(printer);
}

void PrintDocument::paintPage(QPainter& painter, const QSizeF& pageSize, const PrintPaginator::Page& page,
                              int pageNumber, int pageCount) const {
    const QFont titleFont = font(painter, 14, true);
    const QFont smallFont = font(painter, 10);
    painter.setPen(Qt::black);
    const QRectF header(0, 0, pageSize.width(), kHeaderHeight - 10);
    painter.setFont(titleFont);
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);
    painter.setFont(smallFont);
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, summary_);

    // On a page 720 points high this is 667 points, starting 40 below the top.
    QRectF content(0, kHeaderHeight, pageSize.width(), contentHeight(pageSize));
    if (columnHeader_) {
        const QRectF box(content.left(), content.top(), content.width(), columnHeader_->height);
        painter.save();
        painter.setClipRect(box.intersected(content));
        if (columnHeader_->paint)
            columnHeader_->paint(painter, box);
        painter.restore();
        // Moving the top keeps the bottom in place, so the space left equals rowsHeight(), for
        // which the rows were paginated.
        content.setTop(box.bottom());
    }
    // Placements index into this document's rows, so the page must come from its own pages() for
    // the same page size.
    for (const PrintPaginator::Placement& placement : page) {
        const PrintRow& row = rows_[placement.row];
        const QRectF box(content.left(), content.top() + placement.top, content.width(), row.height);
        painter.save();
        // The clip cuts a row taller than the page at the content's bottom edge, keeping it off
        // the footer.
        painter.setClipRect(box.intersected(content));
        if (row.paint)
            row.paint(painter, box);
        painter.restore();
    }
    painter.setFont(smallFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, pageSize.height() - kFooterHeight, pageSize.width(), kFooterHeight),
                     Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                     pageNumberText(pageNumber, pageCount));
}
