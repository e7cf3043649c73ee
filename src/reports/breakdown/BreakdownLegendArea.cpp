/*
 * Divides one rectangle between the drill-down header and the legend list. Showing or hiding the
 * header and resizing the widget both end in relayout, which applies the result of the pure
 * function geometry.
 */
#include "reports/breakdown/BreakdownLegendArea.h"

#include "reports/breakdown/BreakdownBreadcrumbView.h"

#include <QListView>

#include <algorithm>

BreakdownLegendArea::Geometry BreakdownLegendArea::geometry(const QSize& area, int headerHeight,
                                                            bool headerShown) {
    if (!headerShown)
        return {QRect(), QRect(QPoint(0, 0), area)};
    // The clamp keeps the legend's height from going negative. In an area 300 high, a header of 40
    // leaves the legend 260 starting at y 40; a header of 400 is cut to 300 and leaves it 0.
    const int height = std::clamp(headerHeight, 0, area.height());
    return {QRect(0, 0, area.width(), height), QRect(0, height, area.width(), area.height() - height)};
}

BreakdownLegendArea::BreakdownLegendArea(BreakdownBreadcrumbView* header, QListView* legend, QWidget* parent)
    : QWidget(parent), header_(header), legend_(legend) {
    header_->setParent(this);
    legend_->setParent(this);
    header_->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BreakdownLegendArea::setHeaderShown(bool shown) {
    headerShown_ = shown;
    header_->setVisible(shown);
    relayout();
}

QSize BreakdownLegendArea::sizeHint() const {
    return legend_->sizeHint();
}

void BreakdownLegendArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void BreakdownLegendArea::relayout() {
    const Geometry places = geometry(size(), header_->height(), headerShown_);
    if (headerShown_)
        header_->setGeometry(places.header);
    legend_->setGeometry(places.legend);
}
