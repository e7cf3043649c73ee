/*
 * Checks colour parsing, image rotation and tinting, and path conversion on inputs small enough to
 * work out by hand. Table-driven slots run once for each row of their _data partner. Images are
 * marked with single pixels and paths have few elements, so an expected position or index can be
 * traced directly. The slots share no state.
 */
#include "model/helpers/ColorExtensions.h"
#include "model/helpers/ImageExtensions.h"
#include "model/helpers/PathExtensions.h"
#include "support/AssertionCheck.h"

#include <QtTest>

class TestGraphicsExtensions : public QObject {
    Q_OBJECT
private slots:
    void colorsFromHexText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("rgb");
        QTest::newRow("three digits, white") << "FFF" << qRgb(255, 255, 255);
        // Each digit is doubled: 1, A, F become 11, AA, FF.
        QTest::newRow("three digits, widened") << "1AF" << qRgb(0x11, 0xAA, 0xFF);
        QTest::newRow("black") << "000" << qRgb(0, 0, 0);
        QTest::newRow("green") << "62C749" << qRgb(0x62, 0xC7, 0x49);
        QTest::newRow("lower case") << "ec992a" << qRgb(0xEC, 0x99, 0x2A);
        QTest::newRow("hash prefix reads nothing") << "#62C749" << qRgb(0, 0, 0);
        QTest::newRow("empty") << "" << qRgb(0, 0, 0);
        QTest::newRow("absent") << QString() << qRgb(0, 0, 0);
        QTest::newRow("leading blanks are skipped") << "  62C749" << qRgb(0x62, 0xC7, 0x49);
        // Only 62C7 is read, as the number 0x0062C7, so the digits land in green and blue and red
        // is 0.
        QTest::newRow("reading stops at other characters") << "62C7zz" << qRgb(0, 0x62, 0xC7);
        QTest::newRow("0x prefix") << "0x62C749" << qRgb(0x62, 0xC7, 0x49);
        // Ten hex digits need more than 32 bits. The value stops at the largest one, whose low 24
        // bits are white.
        QTest::newRow("too many digits is the largest value") << "1234567890" << qRgb(255, 255, 255);
    }

    void colorsFromHexText() {
        QFETCH(QString, text);
        QFETCH(QRgb, rgb);
        for (const double opacity : {1.0, 0.5}) {
            const QColor color = colorWithHexColorString(text, opacity);
            QCOMPARE(color.rgb(), rgb);
            // Half opacity is stored as 32768 of 65535, off by under 0.00001; with 8 bits, 128 of
            // 255 would miss by about 0.002.
            QVERIFY(qAbs(color.alphaF() - opacity) < 1e-4); // colours keep 16 bits a channel
        }
        QCOMPARE(colorWithHexColorString(text).alphaF(), 1.0f);
    }

    void cellTextColors() {
        QCOMPARE(secondaryCellTextColor_dl().rgb(), qRgb(0x9B, 0x9B, 0x9B));
        QVERIFY(qAbs(secondaryCellTextColor_dl().alphaF() - 0.85) < 1e-4);
        QVERIFY(qAbs(selectedSecondaryCellTextColor_dl().alphaF() - 0.5) < 1e-4);
        QCOMPARE(primaryCellTextColor_dl(), QColor(Qt::black));
        QCOMPARE(selectedPrimaryCellTextColor_dl(), QColor(Qt::white));
    }

    // For a source 10 wide and 20 high, a quarter turn sends pixel (x, y) to (y, 9 - x), so the
    // top-left corner lands at (0, 9), the bottom left. A clockwise turn would put it at (19, 0),
    // the row for three quarters.
    void rotatesCounterClockwise_data() {
        QTest::addColumn<float>("degrees");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("markedCorner"); // where the source's top-left pixel lands
        QTest::newRow("quarter turn") << 90.0f << QSize(20, 10) << QPoint(0, 9);
        QTest::newRow("half turn") << 180.0f << QSize(10, 20) << QPoint(9, 19);
        QTest::newRow("three quarters") << 270.0f << QSize(20, 10) << QPoint(19, 0);
    }

    void rotatesCounterClockwise() {
        QFETCH(float, degrees);
        QFETCH(QSize, size);
        QFETCH(QPoint, markedCorner);
        QImage source(10, 20, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it is filled before one corner is marked.
        source.fill(Qt::white);
        source.setPixelColor(0, 0, Qt::red);
        const QImage rotated = rotateBy(source, degrees);
        QCOMPARE(rotated.size(), size);
        QCOMPARE(rotated.pixelColor(markedCorner), QColor(Qt::red));
    }

    void rotatesOnlyPerpendicular() {
        QVERIFY(test::endsInAssertion([] { rotateBy(QImage(10, 20, QImage::Format_ARGB32), 45.0f); },
                                      "Only perpendicular rotations are supported"));
    }

    // The tint replaces the colour and keeps the alpha. Black at alpha 128 becomes white at alpha
    // 128, while a fully transparent pixel stays at alpha 0.
    void tintsOnlyOpaquePixels() {
        QImage source(4, 1, QImage::Format_ARGB32);
        source.fill(Qt::transparent);
        source.setPixelColor(1, 0, Qt::black);
        source.setPixelColor(2, 0, QColor(0, 0, 0, 128));

        const QImage tinted = tintWithColor(source, QColor(Qt::white));
        QCOMPARE(tinted.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(tinted.pixelColor(1, 0), QColor(Qt::white));
        QCOMPARE(tinted.pixelColor(2, 0).alpha(), 128);
        QCOMPARE(tinted.pixelColor(2, 0).red(), 255);
        QCOMPARE(source.pixelColor(1, 0), QColor(Qt::black)); // the original is untouched

        // Without a colour the image comes back equal to the source.
        QCOMPARE(tintWithColor(source, std::nullopt), source);
    }

    void convertsPathsClosingTheOutline() {
        // A path without elements gives no value rather than an empty path.
        QVERIFY(!CGPath(QPainterPath()).has_value());

        QPainterPath lines;
        lines.moveTo(0, 0);
        lines.lineTo(10, 0);
        lines.lineTo(10, 10);
        const std::optional<QPainterPath> closed = CGPath(lines);
        QVERIFY(closed.has_value());
        // The three given elements plus the closing line back to the start.
        QCOMPARE(closed->elementCount(), 4);
        QCOMPARE(QPointF(closed->elementAt(3)), QPointF(0, 0)); // back to the start

        QPainterPath curve;
        curve.moveTo(0, 0);
        curve.cubicTo(1, 2, 3, 4, 5, 6);
        const std::optional<QPainterPath> curved = CGPath(curve);
        QVERIFY(curved.has_value());
        QCOMPARE(curved->elementAt(1).type, QPainterPath::CurveToElement);
        // QPainterPath stores a cubic curve as three elements after the move: the two control
        // points at 1 and 2, the end point at 3. The closing line follows, so the current position
        // is the start again.
        QCOMPARE(QPointF(curved->elementAt(3)), QPointF(5, 6));
        QCOMPARE(QPointF(curved->currentPosition()), QPointF(0, 0));

        // A lone move does give a path, but with nothing to close no line is added and the count
        // stays 1.
        QPainterPath onlyMove;
        onlyMove.moveTo(3, 3);
        QCOMPARE(CGPath(onlyMove)->elementCount(), 1);
    }
};

// QImage, QColor and QPainterPath work without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestGraphicsExtensions)
#include "tst_GraphicsExtensions.moc"
