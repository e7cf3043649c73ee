#pragma once

#include "reports/trends/TrendsChartEntry.h"
#include "reports/trends/TrendsChartLayout.h"

#include <QWidget>

class LineChartContent;
class LineChartTimeline;
class TrendsView;

// The scrolled document of the trends chart: the timeline band on top and the content (grid and series)
// below it, laid out from one TrendsChartLayout. The content is a widget of its own below the band, so
// nothing it draws can reach under the band.
class LineChart : public QWidget {
    Q_OBJECT
public:
    explicit LineChart(TrendsView* trendsView, QWidget* parent = nullptr);

    // Takes the entries and their layout, resizes to the layout's chart size and repaints.
    void render(const QList<TrendsChartEntry>& entries, const TrendsChartLayout& layout);

    const QList<TrendsChartEntry>& data() const { return data_; }
    const TrendsChartLayout& chartLayout() const { return layout_; }
    TrendsView* parentTrendsView() const { return trendsView_; }
    LineChartContent* content() const { return content_; }

private:
    TrendsView* trendsView_;
    LineChartContent* content_;
    LineChartTimeline* timeline_;
    QList<TrendsChartEntry> data_;
    TrendsChartLayout layout_;
};
