#pragma once

#include <QWidget>

class LineChart;

// The grid and the series of the trends chart: five dashed dividers (the middle one the zero line), a
// solid line through every January, and each series as a line with a dot per month, the segment into the
// newest month dashed and the newest dot a ring. Later series are drawn over earlier ones.
//
// Hovering shows the shared tooltip with the value (exact, in the home currency) and the month of the
// point nearest to the pointer, within the visible part of the chart less 29 pixels at either side.
class LineChartContent : public QWidget {
    Q_OBJECT
public:
    LineChartContent(LineChart* chart, QWidget* parent = nullptr);

    // The chart has new data or a new layout: the hover is forgotten.
    void chartChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void drawDividers(class QPainter& painter);
    void drawYearDividers(class QPainter& painter);
    void drawLineForPoints(class QPainter& painter, const QList<QPointF>& points, const QColor& color);
    void hideTooltip();

    LineChart* lineChart_;
};
