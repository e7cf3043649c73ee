/*
 * Draws monthly series in a sideways-scrolling chart with amount labels pinned over it. Data
 * stored by setData reaches the screen only through renderChart, which computes one layout, hands
 * it to the chart, then places the labels from that same layout. The tooltip reads the stored
 * entries directly, by series and point index.
 */
#include "reports/trends/TrendsView.h"

#include "model/General.h"
#include "reports/trends/LineChart.h"
#include "reports/trends/LineChartTickView.h"
#include "widgets/Tooltip.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

TrendsView::TrendsView(QWidget* parent) : QWidget(parent), scrollView_(new QScrollArea(this)) {
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The chart keeps its own width instead of being squeezed to the viewport, which is what makes
    // scrolling possible.
    scrollView_->setWidgetResizable(false);
    chart_ = new LineChart(this);
    scrollView_->setWidget(chart_);
    for (int k = 0; k < kTickCount; ++k) {
        // Parented to this view, not to the chart, so scrolling leaves the labels in place.
        auto* label = new LineChartTickView(this);
        label->hide();
        yTickLabelViews_.append(label);
    }
    tooltip_ = new Tooltip(this, this);
    tooltip_->hide();
}

void TrendsView::setData(const QList<TrendsChartEntry>& entries) {
    data_ = entries;
}

void TrendsView::renderChart() {
    scrollView_->setGeometry(rect());
    // A horizontal scroll bar, when the months need one, takes its height from the chart's.
    const qsizetype months = data_.isEmpty() ? 0 : data_.first().points.size();
    const bool scrolls = TrendsChartLayout::chartWidth(months, width()) > width();
    const int barHeight = scrolls ? scrollView_->horizontalScrollBar()->sizeHint().height() : 0;

    TrendsChartLayout::Input input;
    for (const TrendsChartEntry& entry : data_)
        input.series.append(entry.points);
    // With a height of 300 and a 15-pixel bar the chart gets 285; a view shorter than the bar gets
    // 0, not a negative height.
    input.viewSize = QSizeF(width(), std::max(0, height() - barHeight));
    const Date first = months > 0 ? data_.first().points.first().date : Date::today_DL();
    input.firstMonth = first.beginningOfMonth_dl();
    input.tickLabelHeight = yTickLabelViews_.first()->labelHeight();
    chart_->render(data_, TrendsChartLayout::compute(input));
    // Must follow render, because the labels are read back from the chart's layout.
    renderYTicks();
    scrollToEnd();
    // Before the view is laid out in a window the scroll range is not final yet: once more when the event
    // loop turns.
    if (!isVisible())
        QTimer::singleShot(0, this, &TrendsView::scrollToEnd);
}

void TrendsView::renderYTicks() {
    CurrencyFormatter formatter = General::formatterForHomeCurrency();
    formatter.setMinimumFractionDigits(0);
    formatter.setMaximumFractionDigits(0);
    const QList<TrendsChartLayout::TickLabel>& labels = chart_->chartLayout().tickLabels;
    for (int k = 0; k < kTickCount && k < labels.size(); ++k) {
        LineChartTickView* view = yTickLabelViews_[k];
        const TrendsChartLayout::TickLabel& label = labels[k];
        view->setStringValue(formatter.stringFromNumber(label.value));
        // Centres the label on its tick: centerY 100 and height 20 put the top at 90.
        view->move(int(TrendsChartLayout::kTickLabelLeft), qRound(label.centerY - view->height() / 2.0));
        view->setVisible(label.visible);
        view->raise();
    }
    // Each label was just raised above its siblings, so the tooltip goes last to stay on top.
    tooltip_->raise();
}

void TrendsView::scrollToEnd() {
    QScrollBar* bar = scrollView_->horizontalScrollBar();
    bar->setValue(bar->maximum());
}

void TrendsView::showTooltip(int series, int point, const QPointF& where) {
    // Indexes outside the stored data, such as -1, hide the tooltip instead of reading past a
    // list.
    if (series < 0 || series >= data_.size() || point < 0 || point >= data_[series].points.size())
        return hideTooltip();
    const TrendPoint& trendPoint = data_[series].points[point];
    DLDateFormatter month = Date::defaultDateFormatter_DL();
    month.setDateFormat(QStringLiteral("MMM yyyy"));
    tooltip_->showTitle(General::formatterForHomeCurrency().stringFromNumber(trendPoint.value),
                        month.stringFromDate(trendPoint.date), where, kTooltipOffset);
}

void TrendsView::hideTooltip() {
    tooltip_->hide();
}

void TrendsView::resizeEvent(QResizeEvent*) {
    renderChart();
}

void TrendsView::showEvent(QShowEvent*) {
    // Queued so that pending layout can settle the scroll range first; the timer is dropped if the
    // view is destroyed.
    QTimer::singleShot(0, this, &TrendsView::scrollToEnd);
}
