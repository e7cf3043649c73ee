#pragma once

#include "reports/trends/TrendsChartEntry.h"

#include <QList>
#include <QWidget>

class LineChart;
class LineChartTickView;
class QScrollArea;
class Tooltip;

// The trends chart as the screen holds it: a horizontally scrolling view of the LineChart, five amount
// labels that stay at the left edge while the chart scrolls beneath them, and the shared tooltip.
//
// setData stores the entries; renderChart lays the chart out for the view's size (TrendsChartLayout),
// fills the labels and scrolls to the newest month. Every resize renders again and so returns to the
// newest month. Amounts in labels and the tooltip are exact decimals in the home currency.
class TrendsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickCount = 5;
    static constexpr qreal kTooltipOffset = 8;

    explicit TrendsView(QWidget* parent = nullptr);

    void setData(const QList<TrendsChartEntry>& entries);
    const QList<TrendsChartEntry>& data() const { return data_; }
    void renderChart();
    void scrollToEnd();

    QScrollArea* scrollView() const { return scrollView_; }
    LineChart* chart() const { return chart_; }
    Tooltip* tooltip() const { return tooltip_; }
    const QList<LineChartTickView*>& yTickLabelViews() const { return yTickLabelViews_; }

    // The hover over point `point` of series `series`, at `where` in this view's coordinates.
    void showTooltip(int series, int point, const QPointF& where);
    void hideTooltip();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void renderYTicks();

    QScrollArea* scrollView_;
    LineChart* chart_;
    QList<LineChartTickView*> yTickLabelViews_;
    Tooltip* tooltip_;
    QList<TrendsChartEntry> data_;
};
