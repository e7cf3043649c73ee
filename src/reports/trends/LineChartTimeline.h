#pragma once

#include "platform/foundation/DLDateFormatter.h"

#include <QWidget>

class Date;
class LineChart;

// The band along the top of the trends chart: the first letter of each month's short name, and the year
// in place of January's, centred on the month's x. Month names follow the user's locale, on the UTC
// calendar.
class LineChartTimeline : public QWidget {
    Q_OBJECT
public:
    explicit LineChartTimeline(LineChart* chart, QWidget* parent = nullptr);

    // The text of a month's mark: the year for January, else the first letter of the short month name.
    QString labelForMonth(const Date& month) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LineChart* lineChart_;
    DLDateFormatter monthFormatter_;
    DLDateFormatter yearFormatter_;
};
