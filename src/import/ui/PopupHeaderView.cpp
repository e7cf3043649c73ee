/*
 * Turns a left press inside a header section into a request for that column's menu and paints an
 * arrow mark on every section it draws. Other presses go to QHeaderView, which handles resizing.
 */
#include "import/ui/PopupHeaderView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

PopupHeaderView::PopupHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QRect PopupHeaderView::sectionRect(int logicalIndex) const {
    return QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
}

// A handled press returns before the base class sees it, so it starts no resize or section click.
// A section from x 100 to 179 answers from 103 to 176; past the last section the index is -1.
void PopupHeaderView::mousePressEvent(QMouseEvent* event) {
    const int column = logicalIndexAt(event->position().toPoint());
    if (column >= 0 && event->button() == Qt::LeftButton) {
        const QRect rect = sectionRect(column);
        if (rect.adjusted(3, 0, -3, 0).contains(event->position().toPoint())) {
            emit menuRequested(column, rect);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void PopupHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // The up-and-down arrows say that the section pops up a menu.
    const int size = std::min(rect.height() / 3, 8);
    QStyleOption arrow;
    arrow.initFrom(this);
    // The arrows meet at the middle: in a section 24 high at y 0, size is 8, the upper covers 3 to
    // 10 and the lower 11 to 18.
    arrow.rect = QRect(rect.right() - 5 - size, rect.center().y() - size, size, size);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowUp, &arrow, painter, this);
    arrow.rect.moveTop(rect.center().y());
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, this);
}
