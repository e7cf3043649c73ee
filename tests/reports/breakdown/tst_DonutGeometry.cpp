/*
 * Checks the layout arithmetic of the donut chart and of the two-colour split bar by calling
 * DonutGeometry and SplitBarGeometry with fixed inputs and comparing the numbers they return. Each
 * test slot runs once per row of the table built by its _data twin. The hover test chains the
 * functions as they depend on each other: amounts become spans, spans and a pointer give a slice
 * index, and that index selects the percentage title and the tooltip point. Spans are fractions of
 * a full turn, clockwise from 12 o'clock.
 */
#include "reports/breakdown/DonutGeometry.h"
#include "reports/breakdown/SplitBarGeometry.h"

#include <QtTest>

#include <cmath>

namespace {
// Every text has to parse, because the parse result is dereferenced directly. An empty list gives
// an empty list, which the "none" row of the span table relies on.
QList<Decimal> decimals(const QStringList& texts) {
    QList<Decimal> values;
    for (const QString& text : texts)
        values.append(*Decimal::fromString(text));
    return values;
}
} // namespace

class tst_DonutGeometry : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by the _data suffix, so the two names must change
    // together. Column names and types must likewise match the QFETCH lines.
    void ringStaysRoundAndWhole_data();
    void ringStaysRoundAndWhole();
    void spansRunClockwiseOnEitherSide_data();
    void spansRunClockwiseOnEitherSide();
    void hoverPicksTheSliceAtThePointersAngle_data();
    void hoverPicksTheSliceAtThePointersAngle();
    void percentageTitles_data();
    void percentageTitles();
    void splitBarWidths_data();
    void splitBarWidths();
};

void tst_DonutGeometry::ringStaysRoundAndWhole_data() {
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<qreal>("outer");
    QTest::addColumn<qreal>("inner");
    // The outer radius is half the shorter side and the hole a third of that: 240 / 2 = 120, 120 /
    // 3 = 40.
    QTest::newRow("square 240") << QSizeF(240, 240) << QPointF(120, 120) << 120.0 << 40.0;
    // Wider than tall: the ring is sized by the height, so it is never cut off at the top and bottom.
    QTest::newRow("300 wide, 200 high") << QSizeF(300, 200) << QPointF(150, 100) << 100.0 << 100.0 / 3;
    QTest::newRow("taller than wide") << QSizeF(200, 300) << QPointF(100, 150) << 100.0 << 100.0 / 3;
    QTest::newRow("empty") << QSizeF(0, 0) << QPointF(0, 0) << 0.0 << 0.0;
}

void tst_DonutGeometry::ringStaysRoundAndWhole() {
    QFETCH(QSizeF, size);
    QFETCH(QPointF, center);
    QFETCH(qreal, outer);
    QFETCH(qreal, inner);
    const DonutGeometry::Ring ring = DonutGeometry::ring(size);
    QCOMPARE(ring.center, center);
    QCOMPARE(ring.outerRadius, outer);
    // qFuzzyCompare works relative to the smaller operand and is of no use near zero; adding 1 to
    // both sides lets the empty row share this check with 100 / 3.
    QVERIFY(qFuzzyCompare(ring.innerRadius + 1, inner + 1));
    // Top and left are enough: the centre was just compared with the middle of the size, so bottom
    // and right follow by symmetry.
    QVERIFY(ring.center.y() - ring.outerRadius >= 0 && ring.center.x() - ring.outerRadius >= 0);
}

void tst_DonutGeometry::spansRunClockwiseOnEitherSide_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QList<qreal>>("ends");
    // Ends are running sums over the total: 50 / 100, 80 / 100, 100 / 100. With expenses the signs
    // cancel, -50 / -100 = 0.5, so both sides give the same spans.
    QTest::newRow("income 50 30 20") << QStringList{"50", "30", "20"} << QList<qreal>{0.5, 0.8, 1.0};
    QTest::newRow("expense -50 -30 -20") << QStringList{"-50", "-30", "-20"} << QList<qreal>{0.5, 0.8, 1.0};
    QTest::newRow("one slice") << QStringList{"-7.25"} << QList<qreal>{1.0};
    // A zero total must not divide: every span is empty.
    QTest::newRow("zero total") << QStringList{"0", "0"} << QList<qreal>{0.0, 0.0};
    QTest::newRow("none") << QStringList{} << QList<qreal>{};
}

void tst_DonutGeometry::spansRunClockwiseOnEitherSide() {
    QFETCH(QStringList, values);
    QFETCH(QList<qreal>, ends);
    const QList<DonutGeometry::Span> spans = DonutGeometry::spans(decimals(values));
    QCOMPARE(spans.size(), ends.size());
    // Carries the expected end of one span over as the start of the next, so a gap or an overlap
    // in the ring fails.
    qreal start = 0;
    for (int index = 0; index < spans.size(); ++index) {
        QCOMPARE(spans[index].start, start);
        QCOMPARE(spans[index].end, ends[index]);
        start = ends[index];
    }
}

void tst_DonutGeometry::hoverPicksTheSliceAtThePointersAngle_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<int>("slice");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QPointF>("tooltip");
    // A 240-point square: centre (120, 120), middle radius 80.
    const QStringList three{"50", "30", "20"};
    // Straight right of the centre is a quarter turn, and 0.25 falls in the first span, 0 to 0.5.
    // That span's middle is 0.25 too, so the tooltip is at 120 + 80 = 200 across and 120 down.
    QTest::newRow("3 o'clock, first slice") << three << QPointF(230, 120) << 0 << "50%" << QPointF(200, 120);
    // Three quarters of a turn lies between 0.5 and 0.8. The tooltip belongs at that span's
    // middle, 0.65, with both coordinates rounded up: about (55.3, 167.02) becomes (56, 168).
    QTest::newRow("9 o'clock, second slice") << three << QPointF(10, 120) << 1 << "30%"
                                             << QPointF(std::ceil(120 + 80 * std::sin(0.65 * 2 * M_PI)),
                                                        std::ceil(120 - 80 * std::cos(0.65 * 2 * M_PI)));
    // One point from the centre, well within the inner radius of 40: the direction picks the
    // slice, not the distance.
    QTest::newRow("in the hole, same angle") << three << QPointF(121, 120) << 0 << "50%" << QPointF(200, 120);
    QTest::newRow("expense side") << QStringList{"-50", "-30", "-20"} << QPointF(10, 120) << 1 << "30%"
                                  << QPointF(std::ceil(120 + 80 * std::sin(0.65 * 2 * M_PI)),
                                             std::ceil(120 - 80 * std::cos(0.65 * 2 * M_PI)));
    // The middle of a span from 0 to 1 would be 0.5, at the bottom (120, 200). A lone slice has
    // its tooltip at the top instead: 120 - 80 = 40.
    QTest::newRow("single slice at 12 o'clock")
        << QStringList{"-5"} << QPointF(10, 200) << 0 << "100%" << QPointF(120, 40);
}

void tst_DonutGeometry::hoverPicksTheSliceAtThePointersAngle() {
    QFETCH(QStringList, values);
    QFETCH(QPointF, pointer);
    // Also indexes amounts below, so a row here can't expect -1; the case without spans is checked
    // at the end of the test.
    QFETCH(int, slice);
    QFETCH(QString, title);
    QFETCH(QPointF, tooltip);
    const QSizeF size(240, 240);
    const QList<Decimal> amounts = decimals(values);
    const QList<DonutGeometry::Span> spans = DonutGeometry::spans(amounts);
    QCOMPARE(DonutGeometry::sliceAt(pointer, size, spans), slice);
    Decimal total;
    for (const Decimal& amount : amounts)
        total += amount;
    QCOMPARE(DonutGeometry::percentageTitle(amounts[slice], total), title);
    QCOMPARE(DonutGeometry::tooltipPoint(DonutGeometry::ring(size), spans, slice), tooltip);
    QCOMPARE(DonutGeometry::sliceAt(pointer, size, {}), -1);
}

void tst_DonutGeometry::percentageTitles_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("title");
    QTest::newRow("a third") << "1"
                             << "3"
                             << "33%";
    // A tie that fixes the rounding rule: rounding half to even would give 2%.
    QTest::newRow("half away from zero") << "2.5"
                                         << "100"
                                         << "3%";
    QTest::newRow("negative half") << "-2.5"
                                   << "-100"
                                   << "3%";
    QTest::newRow("zero total") << "0"
                                << "0"
                                << "100%";
}

void tst_DonutGeometry::percentageTitles() {
    QFETCH(QString, value);
    QFETCH(QString, total);
    QFETCH(QString, title);
    QCOMPARE(DonutGeometry::percentageTitle(*Decimal::fromString(value), *Decimal::fromString(total)), title);
}

void tst_DonutGeometry::splitBarWidths_data() {
    QTest::addColumn<QString>("expense");
    QTest::addColumn<QString>("income");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("red"); // -1: neither colour
    // Red is the expense's share of the two magnitudes: 300 / (300 + 100) of 200 is 150.
    QTest::newRow("-300 and 100 on 200") << "-300"
                                         << "100" << 200 << 150;
    QTest::newRow("-1 and 2 on 100, floor") << "-1"
                                            << "2" << 100 << 33;
    QTest::newRow("expense only") << "-20"
                                  << "0" << 100 << 100;
    // A red width of 0 is a real result, a bar wholly in the other colour. Two zero amounts give
    // no width at all, which the test turns into -1.
    QTest::newRow("income only") << "0"
                                 << "20" << 100 << 0;
    QTest::newRow("both zero") << "0"
                               << "0" << 100 << -1;
}

void tst_DonutGeometry::splitBarWidths() {
    QFETCH(QString, expense);
    QFETCH(QString, income);
    QFETCH(int, width);
    QFETCH(int, red);
    const std::optional<int> redWidth =
        SplitBarGeometry::redWidth(*Decimal::fromString(expense), *Decimal::fromString(income), width);
    QCOMPARE(redWidth.value_or(-1), red);
}

QTEST_GUILESS_MAIN(tst_DonutGeometry)
#include "tst_DonutGeometry.moc"
