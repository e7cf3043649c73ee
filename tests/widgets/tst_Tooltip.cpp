/*
 * Checks where a tooltip goes around a point and how the widget carries that out.
 * TooltipLayout::compute() is tested as arithmetic on sizes and a visible rectangle, without a
 * Tooltip; arrowTip() then derives the tip from each result, so that rules common to the
 * placements can be checked. The later tests use a real Tooltip, which must take its geometry from
 * the computed frame and draw its arrow to match. The frame is in the holder's coordinates, while
 * body, arrow and text positions count from the frame's corner.
 */
#include "support/Appearance.h"
#include "widgets/Tooltip.h"
#include "widgets/TooltipLayout.h"

#include <QFontMetricsF>
#include <QtTest>

using Placement = TooltipLayout::Placement;
Q_DECLARE_METATYPE(Placement)

namespace {
// A title of 40 by 16 and the 14 by 7 arrow make a body of 56 by 23 without a subtitle.
const QSize titleSize(40, 16);
const QSize arrowSize(14, 7);
const QRect holder(0, 0, 400, 300);
// Negative because 0 is a possible width; placement() turns it into hasSubtitle false and a width
// of 0.
constexpr int noSubtitle = -1;

// Where the arrow's tip lies in the holder's coordinates.
QPoint arrowTip(const TooltipLayout& layout, const QSize& downArrow) {
    const QPoint origin = layout.frame.topLeft() + layout.arrowOrigin;
    switch (layout.placement) {
    case Placement::Above:
        return origin + QPoint(downArrow.width() / 2, downArrow.height());
    case Placement::Below:
        return origin + QPoint(downArrow.width() / 2, 0);
    case Placement::RightOfPoint:
        // Turned sideways, the 14 by 7 arrow is 7 wide and 14 high, so the middle of its edge lies
        // downArrow.width() / 2 = 7 down. Here the tip is on the left edge; in the next case it is
        // downArrow.height() = 7 further right.
        return origin + QPoint(0, downArrow.width() / 2);
    case Placement::LeftOfPoint:
        return origin + QPoint(downArrow.height(), downArrow.width() / 2);
    }
    return QPoint();
}
} // namespace

class TestTooltip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { appearance::apply(TrendsDefines::Appearance::Light); }

    void placement_data() {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("subtitleWidth");
        QTest::addColumn<bool>("titleLeft");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<Placement>("placement");
        QTest::addColumn<int>("turn");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("body");
        QTest::addColumn<QPoint>("arrow");
        QTest::addColumn<QPoint>("title");
        QTest::addColumn<QPoint>("subtitle");

        // The tip stops 8 above the point, at y 142, so the 30 high frame starts at 112; half the
        // body, 28, to the left of 200 gives x 172. The last column is not compared in rows
        // without a subtitle.
        QTest::newRow("centre: above, arrow down")
            << QPointF(200, 150) << noSubtitle << false << 8 << holder << Placement::Above << 0
            << QRect(172, 112, 56, 30) << QRect(0, 0, 56, 23) << QPoint(21, 23) << QPoint(8, 3)
            << QPoint(48, 3);
        QTest::newRow("a fraction rounds the point up")
            << QPointF(199.2, 149.01) << noSubtitle << false << 8 << holder << Placement::Above << 0
            << QRect(172, 112, 56, 30) << QRect(0, 0, 56, 23) << QPoint(21, 23) << QPoint(8, 3)
            << QPoint(48, 3);
        QTest::newRow("half the body from the left edge is not near it")
            << QPointF(28, 150) << noSubtitle << false << 8 << holder << Placement::Above << 0
            << QRect(0, 112, 56, 30) << QRect(0, 0, 56, 23) << QPoint(21, 23) << QPoint(8, 3)
            << QPoint(48, 3);
        // With 27 to the edge, half the body no longer fits. The tip goes to 27 + 8 = 35, the
        // frame is 56 + 7 = 63 wide, and 23 / 2 = 11 above the point gives y 139.
        QTest::newRow("nearer the left edge: right of the point, arrow left")
            << QPointF(27, 150) << noSubtitle << false << 8 << holder << Placement::RightOfPoint << 270
            << QRect(35, 139, 63, 23) << QRect(7, 0, 56, 23) << QPoint(0, 4) << QPoint(15, 3)
            << QPoint(55, 3);
        // The nearness to the side wins over that to the top, so the frame may stick out above: 5
        // - 11 = -6.
        QTest::newRow("near the left and the top: still right of the point")
            << QPointF(10, 5) << noSubtitle << false << 8 << holder << Placement::RightOfPoint << 270
            << QRect(18, -6, 63, 23) << QRect(7, 0, 56, 23) << QPoint(0, 4) << QPoint(15, 3) << QPoint(55, 3);
        QTest::newRow("half the body from the right edge is not near it")
            << QPointF(372, 150) << noSubtitle << false << 8 << holder << Placement::Above << 0
            << QRect(344, 112, 56, 30) << QRect(0, 0, 56, 23) << QPoint(21, 23) << QPoint(8, 3)
            << QPoint(48, 3);
        QTest::newRow("nearer the right edge: left of the point, arrow right")
            << QPointF(373, 150) << noSubtitle << false << 8 << holder << Placement::LeftOfPoint << 90
            << QRect(302, 139, 63, 23) << QRect(0, 0, 56, 23) << QPoint(56, 4) << QPoint(8, 3)
            << QPoint(48, 3);
        // 38 - 8 - 30 = 0 is the last point with room above. At 37 the result would be -1, so the
        // next row goes below, starting at 37 + 8 = 45.
        QTest::newRow("room above to the pixel: above")
            << QPointF(200, 38) << noSubtitle << false << 8 << holder << Placement::Above << 0
            << QRect(172, 0, 56, 30) << QRect(0, 0, 56, 23) << QPoint(21, 23) << QPoint(8, 3)
            << QPoint(48, 3);
        QTest::newRow("near the top: below the point, arrow up")
            << QPointF(200, 37) << noSubtitle << false << 8 << holder << Placement::Below << 180
            << QRect(172, 45, 56, 30) << QRect(0, 7, 56, 23) << QPoint(21, 0) << QPoint(8, 10)
            << QPoint(48, 10);
        QTest::newRow("no offset touches the point")
            << QPointF(200, 150) << noSubtitle << false << 0 << holder << Placement::Above << 0
            << QRect(172, 120, 56, 30) << QRect(0, 0, 56, 23) << QPoint(21, 23) << QPoint(8, 3)
            << QPoint(48, 3);
        // A subtitle of 30 and a gap of 5 widen the body from 56 to 91, and the title moves to 8 +
        // 30 + 5 = 43. Halving 91 gives 45, hence x 155.
        QTest::newRow("subtitle first unless the title is left")
            << QPointF(200, 150) << 30 << false << 8 << holder << Placement::Above << 0
            << QRect(155, 112, 91, 30) << QRect(0, 0, 91, 23) << QPoint(38, 23) << QPoint(43, 3)
            << QPoint(8, 3);
        QTest::newRow("title left puts the subtitle after it")
            << QPointF(200, 150) << 30 << true << 8 << holder << Placement::Above << 0
            << QRect(155, 112, 91, 30) << QRect(0, 0, 91, 23) << QPoint(38, 23) << QPoint(8, 3)
            << QPoint(53, 3);
        // The point is 120 from the holder's left edge but just 20 from the visible one at 100,
        // less than the half body of 28.
        QTest::newRow("the visible part of a scrolled holder counts, not the holder")
            << QPointF(120, 100) << noSubtitle << false << 8 << QRect(100, 50, 200, 100)
            << Placement::RightOfPoint << 270 << QRect(128, 89, 63, 23) << QRect(7, 0, 56, 23) << QPoint(0, 4)
            << QPoint(15, 3) << QPoint(55, 3);
        // A default QRect is empty and lies at the origin, so 200 is beyond its right edge, and
        // the expected side is that of a point near the right.
        QTest::newRow("without a holder: beside the point")
            << QPointF(200, 150) << noSubtitle << false << 8 << QRect() << Placement::LeftOfPoint << 90
            << QRect(129, 139, 63, 23) << QRect(0, 0, 56, 23) << QPoint(56, 4) << QPoint(8, 3)
            << QPoint(48, 3);
    }
    void placement() {
        QFETCH(QPointF, point);
        QFETCH(int, subtitleWidth);
        QFETCH(bool, titleLeft);
        QFETCH(int, offset);
        QFETCH(QRect, visible);
        TooltipLayout::Input input;
        input.titleSize = titleSize;
        input.hasSubtitle = subtitleWidth != noSubtitle;
        input.subtitleWidth = qMax(0, subtitleWidth);
        input.titleLeft = titleLeft;
        input.arrowSize = arrowSize;
        input.point = point;
        input.offset = offset;
        input.visibleRect = visible;

        const TooltipLayout layout = TooltipLayout::compute(input);
        QTEST(layout.placement, "placement");
        QTEST(layout.arrowTurn, "turn");
        QTEST(layout.frame, "frame");
        QTEST(layout.body, "body");
        QTEST(layout.arrowOrigin, "arrow");
        QTEST(layout.titleOrigin, "title");
        if (input.hasSubtitle)
            QTEST(layout.subtitleOrigin, "subtitle");

        // Whatever the placement, the arrow's tip lies the offset away from the point, and body and arrow
        // fill the frame without overlapping.
        const QPoint p(qCeil(point.x()), qCeil(point.y()));
        const QPoint tip = arrowTip(layout, arrowSize);
        // The tip differs from the point along one axis, for example (200, 142) against (200,
        // 150), so the sum of both distances is the offset itself.
        QCOMPARE((tip - p).manhattanLength(), offset);
        const bool sideways =
            layout.placement == Placement::RightOfPoint || layout.placement == Placement::LeftOfPoint;
        const QSize turned = sideways ? arrowSize.transposed() : arrowSize;
        QVERIFY(!layout.body.intersects(QRect(layout.arrowOrigin, turned)));
        QCOMPARE(layout.body.united(QRect(layout.arrowOrigin, turned)).size(), layout.frame.size());
    }

    void visibleRectIsClippedByAncestors() {
        QWidget viewport;
        viewport.resize(300, 100);
        QWidget content(&viewport);
        content.setGeometry(-50, -200, 400, 500); // scrolled down by 200 and right by 50
        QCOMPARE(Tooltip::visibleRectOf(&content), QRect(50, 200, 300, 100));
        QCOMPARE(Tooltip::visibleRectOf(&viewport), QRect(0, 0, 300, 100));
        QCOMPARE(Tooltip::visibleRectOf(nullptr), QRect());
    }

    void showsItselfWhereTheLayoutSaysAndKeepsItsArrowPointingDown() {
        QWidget content;
        content.resize(400, 300);
        Tooltip tooltip(&content);
        content.show();
        // Showing a widget also shows those children that were not hidden explicitly, so the
        // tooltip must have hidden itself when it was made.
        QVERIFY(!tooltip.isVisible());
        QVERIFY(tooltip.testAttribute(Qt::WA_TransparentForMouseEvents));

        tooltip.showTitle(QStringLiteral("Groceries"), QStringLiteral("$1,204.50"), QPointF(5, 150), 8);
        QVERIFY(tooltip.isVisible());
        QCOMPARE(tooltip.currentLayout().placement, Placement::RightOfPoint);
        QCOMPARE(tooltip.geometry(), tooltip.currentLayout().frame);
        const QFontMetricsF metrics(tooltip.font());
        // Margins of 8 on both sides and a gap of 5 between the texts. Each text is rounded up by
        // itself; rounding their sum instead could be a pixel off.
        QCOMPARE(tooltip.currentLayout().body.width(), qCeil(metrics.horizontalAdvance("Groceries")) + 8 + 8 +
                                                           5 + qCeil(metrics.horizontalAdvance("$1,204.50")));

        // A later show in the middle places the arrow under the body again, pointing down: the turn of
        // the earlier show is not kept.
        tooltip.setTitleLeft(true);
        tooltip.showTitle(QStringLiteral("March"), std::nullopt, QPointF(200, 150), 8);
        const TooltipLayout& layout = tooltip.currentLayout();
        QCOMPARE(layout.placement, Placement::Above);
        QCOMPARE(layout.body.width(), qCeil(metrics.horizontalAdvance("March")) + 16);
        QCOMPARE(tooltip.geometry(), layout.frame);
        QImage image(tooltip.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without the flag for the window background, pixels that nothing paints stay transparent,
        // which lets the alpha value tell the arrow from its surroundings.
        tooltip.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // In the 14 by 7 arrow (7, 1) is the middle of the wide top, and (1, 5) is beside the
        // narrow end. An arrow still turned upwards would cover that lower corner.
        const QPoint arrowTop = layout.arrowOrigin + QPoint(7, 1);
        const QPoint arrowBottomCorner = layout.arrowOrigin + QPoint(1, 5);
        QVERIFY2(qAlpha(image.pixel(arrowTop)) > 100, "the arrow's wide end is next to the body");
        QVERIFY2(qAlpha(image.pixel(arrowBottomCorner)) < 50, "the arrow narrows downwards");

        tooltip.hide();
        QVERIFY(!tooltip.isVisible());
        QCOMPARE(tooltip.title(), QStringLiteral("March"));
    }

    void screenshots() {
        for (const auto mode : {TrendsDefines::Appearance::Light, TrendsDefines::Appearance::Dark}) {
            appearance::apply(mode);
            QWidget content;
            content.setAutoFillBackground(true);
            content.resize(420, 120);
            Tooltip above(&content), beside(&content), below(&content);
            above.showTitle(QStringLiteral("Groceries"), QStringLiteral("$1,204.50"), QPointF(210, 80), 8);
            // x 4 is nearer the left edge than half the body, and y 10 in the tooltip after it
            // leaves no room above, so three different placements are pictured.
            beside.showTitle(QStringLiteral("January"), QStringLiteral("Balance"), QPointF(4, 60), 8);
            below.setTitleLeft(true);
            below.showTitle(QStringLiteral("$250 left"), std::nullopt, QPointF(360, 10), 8);
            content.show();
            appearance::writeScreenshot(&content, QStringLiteral("tooltip"), mode);
        }
        // initTestCase() runs once for the whole class, so the light appearance has to be put back
        // here.
        appearance::apply(TrendsDefines::Appearance::Light);
    }
};

QTEST_MAIN(TestTooltip)
#include "tst_Tooltip.moc"
