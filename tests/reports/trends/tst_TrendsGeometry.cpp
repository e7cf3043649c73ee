/*
 * Checks the arithmetic behind the trends chart and its legend, without drawing anything.
 * Comma-separated values become monthly points, layoutOf() wraps them in an Input, and
 * TrendsChartLayout::compute() returns the scale, point positions, month marks, divider lines and
 * tick labels that the tests compare. The scale is also tested alone, because the vertical
 * positions follow from its step. The layout uses two vertical origins: points and dividers count
 * from the top of the content, tick labels from the top of the view, which includes the timeline
 * band.
 */
#include "reports/trends/LegendLayout.h"
#include "reports/trends/TrendsChartLayout.h"
#include "support/TestSupport.h"

using test::dec;

namespace {
// The text must be a valid day, since the parse result is dereferenced directly.
Date day(const char* text) {
    return *Date::fromDayString(QString::fromLatin1(text));
}

// Monthly points from "2024-01" on, one per value ("-30.5,0,12").
QList<TrendPoint> series(const char* values, const char* firstMonth = "2024-01-31") {
    QList<TrendPoint> points;
    Date month = day(firstMonth);
    // Skipping empty parts makes "" an empty series; otherwise the empty text would reach the
    // number parser, whose result is dereferenced.
    for (const QString& value : QString::fromLatin1(values).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        points.append({*Decimal::fromString(value), month});
        // Returning to the month's end each time gives 31 January, 29 February, 31 March; adding
        // months alone could stay on the 29th.
        month = month.monthsLater_DL(1).endOfMonth_dl();
    }
    return points;
}

TrendsChartLayout layoutOf(const QList<QList<TrendPoint>>& data, QSizeF size, qreal tickLabelHeight = 24) {
    TrendsChartLayout::Input input;
    input.series = data;
    input.viewSize = size;
    // The first series alone sets the first month, so data passed here should have its series
    // start together. June 2024 stands in when there is no point to take it from.
    input.firstMonth = data.isEmpty() || data.first().isEmpty()
                           ? day("2024-06-01")
                           : data.first().first().date.beginningOfMonth_dl();
    input.tickLabelHeight = tickLabelHeight;
    return TrendsChartLayout::compute(input);
}

// Reuses the parsing of series() and drops the dates, as the scale depends on values alone.
QList<Decimal> decimals(const char* values) {
    QList<Decimal> list;
    for (const TrendPoint& point : series(values))
        list.append(point.value);
    return list;
}
} // namespace

class tst_TrendsGeometry : public QObject {
    Q_OBJECT
private slots:
    void scaleStep_data();
    void scaleStep();
    void roundStep_data();
    void roundStep();
    void tickLabelsReadMinusTwoToPlusTwoSteps();
    void widthAndMonthPositions_data();
    void widthAndMonthPositions();
    void januaryMarksAndMonthsFillTheWidth();
    void noValueIsDrawnUnderTheTimelineBand_data();
    void noValueIsDrawnUnderTheTimelineBand();
    void gridMatchesTheScale();
    void tickLabelsNeverOverlapEachOtherOrTheBand_data();
    void tickLabelsNeverOverlapEachOtherOrTheBand();
    void nearestPoint();
    void legendSegments();
};

void tst_TrendsGeometry::scaleStep_data() {
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("step");
    // Without values, or with zeros alone, there is no magnitude to scale by, and the step falls
    // back to 120.
    QTest::newRow("no values") << ""
                               << "120";
    QTest::newRow("flat zero series") << "0,0,0"
                                      << "120";
    // The step is the largest magnitude divided by 2.5, then rounded up: 5000 / 2.5 = 2000 is
    // already round.
    QTest::newRow("between -1,200 and 5,000") << "-1200,300,5000"
                                              << "2000";
    // 41 / 2.5 = 16.4, which rounds up to 20.
    QTest::newRow("41 and 0") << "0,41"
                              << "20";
    // 7 / 2.5 = 2.8, but a step is never below 10 in this table; the one-cent row meets the same
    // floor.
    QTest::newRow("7 and 0") << "0,7"
                             << "10";
    // 1234.50 / 2.5 = 493.8, which rounds up to 500.
    QTest::newRow("1,234.50 and 0") << "0,1234.50"
                                    << "500";
    QTest::newRow("flat 1,000 stays round") << "1000,1000"
                                            << "400";
    // The magnitude comes from the value furthest below zero: 300 / 2.5 = 120. Taking the maximum,
    // -100, would leave -300 off the scale.
    QTest::newRow("only negatives take the smallest's magnitude") << "-100,-300"
                                                                  << "120";
    QTest::newRow("only negatives, large") << "-5000,-1000"
                                           << "2000";
    QTest::newRow("a cent") << "0.01"
                            << "10";
    // 123456789.12 / 2.5 is about 49.4 million; two significant digits, rounded up, make 50
    // million.
    QTest::newRow("ten years of savings") << "123456789.12,-5"
                                          << "50000000";
}

void tst_TrendsGeometry::scaleStep() {
    QFETCH(QString, values);
    QFETCH(QString, step);
    const TrendsScale scale = TrendsScale::forValues(decimals(values.toLatin1().constData()));
    QCOMPARE(scale.step, *Decimal::fromString(step));
    // The scale runs from -3 to +3 steps, so zero is in its middle even when the values all lie on
    // one side.
    QCOMPARE(scale.start, *Decimal::fromString(step) * Decimal(-3));
    // Every value lies within ±2.5 steps, so a fifth of each half stays free.
    for (const Decimal& value : decimals(values.toLatin1().constData())) {
        // fraction() maps the six steps to 0..1, so -2.5 steps is 0.5 / 6 and +2.5 steps is 5.5 /
        // 6. The 1e-9 allows for floating-point error in values right on the limit, such as 5000
        // with a step of 2000.
        QVERIFY(scale.fraction(value) >= 0.5 / 6 - 1e-9);
        QVERIFY(scale.fraction(value) <= 5.5 / 6 + 1e-9);
    }
}

void tst_TrendsGeometry::roundStep_data() {
    QTest::addColumn<QString>("precise");
    QTest::addColumn<QString>("rounded");
    // Up to 100 the result is the next multiple of ten, at least 10. Above that it keeps two
    // significant digits. Rounding goes up, never to the nearest, since a smaller step would push
    // the largest value past 2.5 steps.
    QTest::newRow("tiny") << "0.4"
                          << "10";
    QTest::newRow("ten") << "10"
                         << "10";
    QTest::newRow("just above ten") << "10.01"
                                    << "20";
    QTest::newRow("tens") << "16.4"
                          << "20";
    QTest::newRow("just below a hundred") << "99.5"
                                          << "100";
    QTest::newRow("a hundred") << "100"
                               << "100";
    // The second digit counts tens here, so the smallest excess over 100 leads to 110.
    QTest::newRow("above a hundred") << "100.1"
                                     << "110";
    // Rounding up carries into a new digit: 990 is too small, and the next value is 1000.
    QTest::newRow("rounds to four digits") << "999.6"
                                           << "1000";
    // With four digits the second one counts hundreds, hence 1100 and not 1010.
    QTest::newRow("two significant digits") << "1001"
                                            << "1100";
    QTest::newRow("exact") << "2000"
                           << "2000";
}

void tst_TrendsGeometry::roundStep() {
    QFETCH(QString, precise);
    QFETCH(QString, rounded);
    QCOMPARE(TrendsScale::roundStep(*Decimal::fromString(precise)), *Decimal::fromString(rounded));
}

void tst_TrendsGeometry::tickLabelsReadMinusTwoToPlusTwoSteps() {
    const TrendsChartLayout layout = layoutOf({series("-1200,5000")}, QSizeF(600, 400));
    QStringList values;
    for (const TrendsChartLayout::TickLabel& label : layout.tickLabels)
        values.append(label.value.toString());
    QCOMPARE(values, QStringList({"-4000", "-2000", "0", "2000", "4000"}));
    // The labels are exact: a step of 0.1 would not be, in binary floating point.
    const TrendsScale noData = TrendsScale::forValues({});
    // Divider k is k steps above the start: -360 + 1 * 120 = -240, and -360 + 5 * 120 = 240.
    QCOMPARE(noData.valueAtDivider(1), dec("-240"));
    QCOMPARE(noData.valueAtDivider(5), dec("240"));
}

void tst_TrendsGeometry::widthAndMonthPositions_data() {
    QTest::addColumn<int>("months");
    QTest::addColumn<qreal>("viewWidth");
    QTest::addColumn<qreal>("width");
    // Months are 50 apart with a margin of 58 at both ends: 2 * 58 + 23 * 50 = 1266.
    QTest::newRow("24 months scroll") << 24 << 600.0 << 1266.0;
    // The data needs 2 * 58 = 116, less than the view, so the view's width wins.
    QTest::newRow("one month is as wide as the view") << 1 << 600.0 << 600.0;
    QTest::newRow("a wide view is kept") << 3 << 900.0 << 900.0;
    QTest::newRow("120 months") << 120 << 800.0 << 6066.0;
}

void tst_TrendsGeometry::widthAndMonthPositions() {
    QFETCH(int, months);
    QFETCH(qreal, viewWidth);
    QFETCH(qreal, width);
    QStringList values;
    for (int i = 0; i < months; ++i)
        values.append(QString::number(i * 10));
    const TrendsChartLayout layout =
        layoutOf({series(values.join(',').toLatin1().constData())}, QSizeF(viewWidth, 300));
    QCOMPARE(layout.chartSize.width(), width);
    QCOMPARE(layout.points.first().size(), months);
    QCOMPARE(layout.points.first().first().x(), 58.0);
    // The spacing stays 50 in a wide view too: the spare width is left at the right and the points
    // are not spread out.
    QCOMPARE(layout.points.first().last().x(), 58.0 + 50.0 * (months - 1));
    if (width > viewWidth) // the newest month sits 58 from the right end
        QCOMPARE(width - layout.points.first().last().x(), 58.0);
}

void tst_TrendsGeometry::januaryMarksAndMonthsFillTheWidth() {
    // Three months from November: the marks go on past the data to the right end of a wide view.
    const TrendsChartLayout layout = layoutOf({series("1,2,3", "2023-11-30")}, QSizeF(500, 300));
    QCOMPARE(layout.months.size(), 8); // x = 58, 108, ..., 408 <= 500 - 58
    QCOMPARE(layout.months.first().month, day("2023-11-01"));
    // Eight marks for three points: the marks follow from the first month and the chart's width,
    // not from the amount of data.
    QCOMPARE(layout.months.last().x, 408.0);
    QList<int> januaries;
    for (int i = 0; i < layout.months.size(); ++i)
        if (layout.months[i].isJanuary)
            januaries.append(i);
    // November is mark 0 and December mark 1, so the year turns at mark 2. A later January would
    // be mark 14, far beyond this width.
    QCOMPARE(januaries, QList<int>({2}));
    QCOMPARE(layout.months[2].month, day("2024-01-01"));

    // No series: the grid and the marks fill the view from the given month on; no points.
    const TrendsChartLayout empty = layoutOf({}, QSizeF(200, 300));
    QCOMPARE(empty.chartSize.width(), 200.0);
    // Marks at 58 and 108 fit below the limit of 200 - 58 = 142; the next, at 158, does not.
    QCOMPARE(empty.months.size(), 2);
    QVERIFY(empty.points.isEmpty());
    QCOMPARE(empty.scale.step, dec("120"));
    // Narrower than two margins: no mark at all.
    QVERIFY(layoutOf({}, QSizeF(100, 300)).months.isEmpty());
}

void tst_TrendsGeometry::noValueIsDrawnUnderTheTimelineBand_data() {
    QTest::addColumn<QString>("values");
    QTest::addColumn<qreal>("height");
    // At 38 the band (24) and the plot's margins (14) use up the whole height, so the plot itself
    // is 0 high and the dots have just the margins to fit into.
    for (const qreal height : {38.0, 50.0, 100.0, 200.0, 287.0, 288.0, 300.0, 1000.0}) {
        QTest::addRow("positive, %g high", height) << "0,41,1234.5,5000" << height;
        QTest::addRow("only negatives, %g high", height) << "-100,-300" << height;
        QTest::addRow("flat, %g high", height) << "1000,1000,1000" << height;
        // One point has no neighbour to give a range: 7 still gets a scale reaching from -30 to
        // 30.
        QTest::addRow("one month, %g high", height) << "7" << height;
    }
}

void tst_TrendsGeometry::noValueIsDrawnUnderTheTimelineBand() {
    QFETCH(QString, values);
    QFETCH(qreal, height);
    const TrendsChartLayout layout = layoutOf({series(values.toLatin1().constData())}, QSizeF(400, height));
    QCOMPARE(layout.bandRect.top(), 0.0);
    QCOMPARE(layout.bandRect.height(), 24.0);
    // The content begins where the band ends, without overlap, so keeping a dot inside the content
    // also keeps it clear of the band.
    QCOMPARE(layout.contentRect.top(), layout.bandRect.bottom());
    QCOMPARE(layout.contentRect.bottom(), height);
    // Every dot, the largest value's included, lies wholly inside the content, below the band.
    for (const QPointF& point : layout.points.first()) {
        QVERIFY2(point.y() - TrendsChartLayout::kDotReach >= 0,
                 qPrintable(QStringLiteral("dot at %1 reaches the band").arg(point.y())));
        // Point positions count from the top of the content, so the lower limit is the content's
        // height and not the view's.
        QVERIFY(point.y() + TrendsChartLayout::kDotReach <= layout.contentRect.height());
    }
}

void tst_TrendsGeometry::gridMatchesTheScale() {
    const TrendsChartLayout layout = layoutOf({series("-1200,300,5000")}, QSizeF(400, 330));
    // Six steps have five inner dividers; the two ends of the scale get none. Divider k is stored
    // at index k - 1.
    QCOMPARE(layout.dividerYs.size(), 5);
    // Bottom up, each divider at the y of its value (to half a pixel: dividers sit on pixel centres).
    for (int k = 1; k <= 5; ++k) {
        QVERIFY(qAbs(layout.dividerYs[k - 1] - layout.yForValue(layout.scale.valueAtDivider(k))) <= 0.5);
        // y grows downwards, so a higher value has a smaller y. This catches a reversed list,
        // which has the same zero line.
        if (k > 1)
            QVERIFY(layout.dividerYs[k - 1] < layout.dividerYs[k - 2]);
    }
    // The zero line is the third divider, and a zero value lies on it.
    QVERIFY(qAbs(layout.dividerYs[2] - layout.yForValue(Decimal(0))) <= 0.5);
    // Label positions count from the top of the view and dividers from the top of the content,
    // hence the added offset of the band.
    QCOMPARE(layout.tickLabels[2].centerY, layout.contentRect.top() + layout.dividerYs[2]);
}

void tst_TrendsGeometry::tickLabelsNeverOverlapEachOtherOrTheBand_data() {
    QTest::addColumn<qreal>("height");
    QTest::addColumn<QList<int>>("visible");
    // Label 24 high, gap 2: all five need a sixth of the plot (height - 24 - 14) of at least 26.
    QTest::newRow("tall") << 400.0 << QList<int>({1, 2, 3, 4, 5});
    // (194 - 24 - 14) / 6 = 26, exactly the label's height plus the gap. One point less gives
    // 25.8, and labels start to drop out.
    QTest::newRow("just tall enough") << 194.0 << QList<int>({1, 2, 3, 4, 5});
    // Neighbours are 25.8 apart, but every second divider is 51.7 apart. Keeping 1, 3 and 5
    // retains the zero line.
    QTest::newRow("every second") << 193.0 << QList<int>({1, 3, 5});
    // (100 - 38) / 6 = 10.3, so even every second divider is just 20.7 apart, less than 26.
    QTest::newRow("zero line alone") << 100.0 << QList<int>({3});
    // The content is 16 high with the zero line near y = 32 of the view; a label 24 high would
    // begin at about 20, inside the band.
    QTest::newRow("no room") << 40.0 << QList<int>();
}

void tst_TrendsGeometry::tickLabelsNeverOverlapEachOtherOrTheBand() {
    QFETCH(qreal, height);
    QFETCH(QList<int>, visible);
    const qreal labelHeight = 24;
    const TrendsChartLayout layout = layoutOf({series("-50,100")}, QSizeF(400, height), labelHeight);
    QList<int> shown;
    // Starts just below the view, so the lowest visible label is checked against the bottom edge,
    // with one point to spare.
    qreal previousTop = height + 1;
    for (const TrendsChartLayout::TickLabel& label : layout.tickLabels) {
        if (!label.visible)
            continue;
        shown.append(label.divider);
        const qreal top = label.centerY - labelHeight / 2;
        QVERIFY(top >= layout.bandRect.bottom());
        QVERIFY(label.centerY + labelHeight / 2 <= previousTop); // bottom up, each above the one before
        previousTop = top;
    }
    QCOMPARE(shown, visible);
}

void tst_TrendsGeometry::nearestPoint() {
    // Two series over three months, equal in the first month, in a 400 wide view.
    const TrendsChartLayout layout =
        layoutOf({series("100,-200,300"), series("100,400,0")}, QSizeF(400, 300));
    // Turns a hit into a (series, point) pair, which can be compared, and keeps "no hit" as an
    // empty optional. The visible part is 400 wide, like the view.
    const auto hitAt = [&](const QPointF& pointer, qreal visibleLeft = 0) {
        const auto hit = layout.nearestPoint(pointer, visibleLeft, visibleLeft + 400);
        return hit ? std::optional<std::pair<int, int>>({hit->series, hit->point}) : std::nullopt;
    };
    using Hit = std::optional<std::pair<int, int>>;
    QCOMPARE(hitAt(layout.points[1][1]), Hit({1, 1}));
    QCOMPARE(hitAt(layout.points[0][2] + QPointF(3, -2)), Hit({0, 2}));
    // Equally near: the earlier series wins.
    QCOMPARE(hitAt(layout.points[1][0]), Hit({0, 0}));
    // 29 pixels at either side of the visible part show nothing.
    QCOMPARE(hitAt(QPointF(28.9, layout.points[0][0].y())), Hit());
    // The margin is exclusive: 29 itself still hits, 28.9 does not. On the right the limit is 400
    // - 29 = 371.
    QCOMPARE(hitAt(QPointF(29, layout.points[0][0].y())), Hit({0, 0}));
    QCOMPARE(hitAt(QPointF(371.1, layout.points[0][0].y())), Hit());

    // Scrolled to the right, a point out of view can still be the nearest.
    const TrendsChartLayout scrolled = layoutOf({series("0,1000")}, QSizeF(400, 300));
    // The point at x = 58 lies left of the visible edge at 100, yet wins: it is 72 away at the
    // same height, while the one at 108 is 22 across but about 109 higher. Comparing x alone would
    // pick the wrong one. The pointer at 130 is just past the margin, 100 + 29.
    const auto hit = scrolled.nearestPoint(QPointF(130, scrolled.points[0][0].y()), 100, 500);
    QVERIFY(hit);
    QCOMPARE(hit->point, 0);

    // No series, no tooltip.
    QVERIFY(!layoutOf({}, QSizeF(400, 300)).nearestPoint(QPointF(200, 100), 0, 400));
}

void tst_TrendsGeometry::legendSegments() {
    // One label: 1, then 33 + the title's width, then 49 + the title's and the image's widths.
    const LegendLayout one = LegendLayout::compute({51}, 12);
    // A label's segment is its title plus 32 wide, 51 + 32 = 83, and the overflow segment is the
    // image plus 16, 12 + 16 = 28.
    QCOMPARE(one.positions, QList<qreal>({1, 84, 112}));
    QCOMPARE(one.width(), 112.0);
    // The overflow segment comes after the labels, so its index equals their number.
    QCOMPARE(one.overflowSegment(), 1);
    QCOMPARE(one.segmentAt(0.5), std::nullopt);
    QCOMPARE(one.segmentAt(1), std::optional<int>(0));
    QCOMPARE(one.segmentAt(83.9), std::optional<int>(0));
    // Segments include their left edge and not their right, so a shared edge belongs to the
    // segment on its right, and the legend's own right end at 112 belongs to none.
    QCOMPARE(one.segmentAt(84), std::optional<int>(1));
    QCOMPARE(one.segmentAt(112), std::nullopt);
    // That is 83.5, half a unit before the next segment begins at 84.
    QCOMPARE(one.separatorX(0), 51 + 23 + 8.5 + 1);

    // Removing the first of two labels leaves a legend narrower by that segment.
    const LegendLayout two = LegendLayout::compute({40, 51}, 12);
    // Positions for two labels are 1, 73, 156 and 184: the difference 184 - 112 = 72 equals the
    // first segment, 40 + 32.
    QCOMPARE(two.width() - one.width(), two.positions[1] - two.positions[0]);
    QCOMPARE(two.segmentAt(two.positions[1] + 1), std::optional<int>(1));
    QCOMPARE(two.segmentAt(two.positions[2] + 1), std::optional<int>(2));

    // No labels: the overflow segment alone, from 1.
    const LegendLayout none = LegendLayout::compute({}, 12);
    // The overflow segment keeps its width of 28: 1 + 28 = 29.
    QCOMPARE(none.positions, QList<qreal>({1, 29}));
    QCOMPARE(none.segmentAt(10), std::optional<int>(0));
    QCOMPARE(none.overflowSegment(), 0);
}

QTEST_GUILESS_MAIN(tst_TrendsGeometry)
#include "tst_TrendsGeometry.moc"
