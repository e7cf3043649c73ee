/*
 * Paints a thin rounded bar from two totals. setTotals only stores the amounts and schedules a
 * repaint; the split is worked out while painting from the current width, so a resize needs no
 * further step.
 */
#include "reports/breakdown/SplitBarView.h"

#include "reports/breakdown/SplitBarGeometry.h"
#include "widgets/TrendsDefines.h"

#include <QPainter>
#include <QPainterPath>

SplitBarView::SplitBarView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(8);
}

void SplitBarView::setTotals(const Decimal& expense, const Decimal& income) {
    expense_ = expense;
    income_ = income;
    update();
}

void SplitBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), 4, 4);
    // The clip rounds the bar's outer ends and leaves the join between the colours straight.
    painter.setClipPath(rounded);
    const std::optional<int> red = SplitBarGeometry::redWidth(expense_, income_, width());
    if (!red) {
        painter.fillRect(
            rect(), TrendsDefines::colorWithName(QStringLiteral("ColorGridLine")).value_or(Qt::lightGray));
        return;
    }
    painter.fillRect(QRect(0, 0, *red, height()), TrendsDefines::red());
    // Green starts where red ends and takes what is left, so rounding leaves no gap.
    painter.fillRect(QRect(*red, 0, width() - *red, height()), TrendsDefines::green());
}
