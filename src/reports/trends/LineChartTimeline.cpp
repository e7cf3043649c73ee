/*
 * Paints a translucent strip with one text for each month mark of the chart's layout. The marks
 * are read at paint time, while the two date formatters are set up once in the constructor and
 * reused for every label.
 */
#include "reports/trends/LineChartTimeline.h"

#include "platform/foundation/Date.h"
#include "reports/trends/LineChart.h"
#include "widgets/TrendsDefines.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QtMath>

namespace {
// Cuts at a grapheme boundary, so a letter with combining marks or a surrogate pair stays whole.
// An empty text has no next boundary and is returned as it is.
QString firstLetter(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text;
}
} // namespace

LineChartTimeline::LineChartTimeline(LineChart* chart, QWidget* parent)
    : QWidget(parent), lineChart_(chart), monthFormatter_(Date::defaultDateFormatter_DL()),
      yearFormatter_(Date::defaultDateFormatter_DL()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    monthFormatter_.setDateFormat(QStringLiteral("MMM"));
    yearFormatter_.setDateFormat(QStringLiteral("yyyy"));
}

QString LineChartTimeline::labelForMonth(const Date& month) const {
    if (month.month_DL() == 1)
        return yearFormatter_.stringFromDate(month);
    return firstLetter(monthFormatter_.stringFromDate(month));
}

void LineChartTimeline::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const bool dark = TrendsDefines::currentAppearance() == TrendsDefines::Appearance::Dark;
    painter.fillRect(event->rect(), dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 13));

    const QColor monthColor = QColor(0x9B, 0x9B, 0x9B);
    const QColor yearColor = palette().color(QPalette::WindowText);
    const QFontMetricsF metrics(font());
    // drawText places text by its baseline, not its top. In a band 24 high, a font 16 high with an
    // ascent of 12 gets the baseline 4 + 12 = 16.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    for (const TrendsChartLayout::MonthMark& mark : lineChart_->chartLayout().months) {
        const QString label = labelForMonth(mark.month);
        painter.setPen(mark.isJanuary ? yearColor : monthColor);
        // Rounding the half width down keeps the text's start on a whole pixel: at x 58, a label 9
        // wide starts at 58 - 4 = 54.
        painter.drawText(QPointF(mark.x - std::floor(metrics.horizontalAdvance(label) / 2), baseline), label);
    }
}
