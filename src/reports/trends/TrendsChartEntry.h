#pragma once

#include "model/TrendSeries.h"
#include "reports/trends/TrendsSeriesKey.h"

#include <QList>
#include <QString>

// One series as the chart draws it: its palette colour's name and its monthly points.
struct TrendsChartEntry {
    TrendsSeriesKey key;
    QString colorName;
    QList<TrendPoint> points;
    bool operator==(const TrendsChartEntry& other) const = default;
};

// One label of the legend button: the series' palette colour's name and its title (plain text).
struct LegendLabel {
    QString colorName;
    QString title;
    bool operator==(const LegendLabel& other) const = default;
};
