/*
 * Keeps the entries and layout where both child widgets can reach them through their chart
 * pointer, and places the children.
 */
#include "reports/trends/LineChart.h"

#include "reports/trends/LineChartContent.h"
#include "reports/trends/LineChartTimeline.h"

// The children are created before data_ and layout_, which are declared later, so their
// constructors must not read either.
LineChart::LineChart(TrendsView* trendsView, QWidget* parent)
    : QWidget(parent), trendsView_(trendsView), content_(new LineChartContent(this, this)),
      timeline_(new LineChartTimeline(this, this)) {}

void LineChart::render(const QList<TrendsChartEntry>& entries, const TrendsChartLayout& layout) {
    // Both are stored before the children are resized or told to redraw, so neither works from the
    // previous chart.
    data_ = entries;
    layout_ = layout;
    resize(layout.chartSize.toSize());
    timeline_->setGeometry(layout.bandRect.toRect());
    content_->setGeometry(layout.contentRect.toRect());
    content_->chartChanged();
    timeline_->update();
}
