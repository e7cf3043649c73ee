// The plain surfaces: a filled placeholder (its colour, red until coloured, its pattern lined up with the
// window), a row whose separator runs along its bottom edge, rows stacked from the top, the rounded box
// and the split view's faint divider.
#include "ControlsFixture.h"
#include "shell/controls/CustomSplitView.h"
#include "shell/controls/PlaceholderView.h"
#include "shell/controls/RoundedContainerView.h"
#include "shell/controls/RowView.h"
#include "shell/controls/RowsContainer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

// Each test builds the controls it needs, renders them with grab() or shows them in a window, and
// compares single pixels, geometry or reported colours with values worked out by hand. A method
// with a _data partner runs once per row of that table, and QFETCH reads the row's columns by
// name. The appearance is switched by a global call, so a test that depends on it applies it
// before it builds or reads a view. Pixel positions equal widget positions only at a device pixel
// ratio of 1.
class TestSurfaceViews : public controls_test::ControlsTest {
    Q_OBJECT
private slots:
    void placeholderFillsWithItsColour_data() {
        QTest::addColumn<Appearance>("mode");
        // An invalid colour in this column stands for a view that is never given one.
        QTest::addColumn<QColor>("set");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("uncoloured, light") << Appearance::Light << QColor() << QColor(0xFF, 0x3B, 0x30);
        // The default red differs between light and dark, so the uncoloured case needs a row for
        // each.
        QTest::newRow("uncoloured, dark") << Appearance::Dark << QColor() << QColor(0xFF, 0x45, 0x3A);
        QTest::newRow("white") << Appearance::Light << QColor(Qt::white) << QColor(Qt::white);
        QTest::newRow("a set colour stays in dark")
            << Appearance::Dark << QColor(0x12, 0x34, 0x56) << QColor(0x12, 0x34, 0x56);
    }
    void placeholderFillsWithItsColour() {
        QFETCH(Appearance, mode);
        QFETCH(QColor, set);
        appearance::apply(mode);
        PlaceholderView view;
        view.resize(40, 30);
        // A default-constructed QColor is invalid, so the uncoloured rows skip the setter and show
        // the view's own default.
        if (set.isValid())
            view.setColor(set);
        const QImage image = view.grab().toImage();
        // QTEST compares with the named column of the current row. The two opposite corners, (0,
        // 0) and (39, 29) of a 40 by 30 view, show that the fill reaches every edge.
        QTEST(image.pixelColor(0, 0), "expected");
        QTEST(image.pixelColor(39, 29), "expected");
        QTEST(view.color().color(), "expected");
    }

    // Two placeholders side by side continue one pattern: each starts it at the window's left edge.
    void placeholderPatternLinesUpWithTheWindow() {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        // With margins or spacing the right view would not start exactly at x = 37, and the phase
        // and pixel checks below would be off.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* left = new PlaceholderView;
        auto* right = new PlaceholderView;
        // 37 is deliberately no multiple of the 10 pixel tile. A pattern begun at the right view's
        // own edge would paint x = 37 black, while one begun at the window's edge has 37 % 10 = 7
        // there, which is white.
        left->setFixedWidth(37);
        layout->addWidget(left);
        layout->addWidget(right);
        // One tile is five black columns followed by five white ones, the same in each row, so
        // only the horizontal phase matters.
        QImage stripes(10, 10, QImage::Format_RGB32);
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                stripes.setPixelColor(x, y, x < 5 ? Qt::black : Qt::white);
        left->setColor(QBrush(stripes));
        right->setColor(QBrush(stripes));
        window.resize(100, 20);
        window.show();
        // The layout must have placed the views before the phase is read, because the phase
        // depends on the right view's position.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The phase is the window's left edge seen from the right view, which starts 37 pixels
        // further in.
        QCOMPARE(right->patternPhase(), QPoint(-37, 0));
        const QImage whole = window.grab().toImage();
        for (int x = 0; x < 100; ++x)
            QCOMPARE(whole.pixelColor(x, 5), (x % 10) < 5 ? QColor(Qt::black) : QColor(Qt::white));
    }

    // Only the upper half of the line's width falls inside the row; a row of width 0 draws nothing.
    void rowLineRunsAlongTheBottomEdge_data() {
        QTest::addColumn<qreal>("lineWidth");
        // The line is centred on the bottom edge and its lower half is cut off, so a width of 6
        // leaves 3 pixel rows.
        QTest::addColumn<int>("paintedRows");
        QTest::newRow("2 points: 1 inside") << 2.0 << 1;
        QTest::newRow("6 points: 3 inside") << 6.0 << 3;
        QTest::newRow("none") << 0.0 << 0;
    }
    void rowLineRunsAlongTheBottomEdge() {
        QFETCH(qreal, lineWidth);
        QFETCH(int, paintedRows);
        QWidget backdrop;
        // The row lies on white so that the pixels it leaves unpainted have a known colour.
        controls_test::paintWhite(backdrop);
        auto* row = new RowView(&backdrop);
        row->setGeometry(0, 0, 50, 20);
        row->setLineWidth(lineWidth);
        row->setLineColor(QColor(0x40, 0x40, 0x40));
        backdrop.resize(50, 20);
        const QImage image = backdrop.grab().toImage();
        for (int y = 0; y < 20; ++y) {
            // With 3 painted rows in a height of 20, y = 17, 18 and 19 take the line's colour and
            // 0 to 16 stay white.
            const QColor expected = y >= 20 - paintedRows ? QColor(0x40, 0x40, 0x40) : QColor(Qt::white);
            // The first and last columns are checked to show that the line spans the full width.
            QCOMPARE(image.pixelColor(0, y), expected);
            QCOMPARE(image.pixelColor(49, y), expected);
        }
        // For a width of 6 this is a rectangle at y = 17 with height 3; for 0 it is an empty one
        // at y = 20.
        QCOMPARE(row->lineRect(), QRectF(0, 20 - lineWidth / 2, 50, lineWidth / 2));
    }

    // The default is looked up when asked for, not kept from construction: the same row reports
    // the dark colour after the switch. A colour set on the row then takes precedence.
    void rowWithoutColourTakesTheGridLineColour() {
        RowView row;
        QCOMPARE(row.lineColor(), *TrendsDefines::colorWithName(QStringLiteral("ColorGridLine")));
        appearance::apply(Appearance::Dark);
        QCOMPARE(row.lineColor(),
                 *TrendsDefines::colorWithName(QStringLiteral("ColorGridLine"), Appearance::Dark));
        row.setLineColor(Qt::darkGray);
        QCOMPARE(row.lineColor(), QColor(Qt::darkGray));
    }

    void rowsStackFromTheTop() {
        RowsContainer container;
        container.resize(100, 200);
        QList<QWidget*> rows;
        // The heights all differ, so a swapped order would show in the positions: the third row
        // starts at 20 + 35 = 55.
        for (int height : {20, 35, 10}) {
            auto* row = new RowView;
            row->setFixedHeight(height);
            container.addRow(row);
            rows.append(row);
        }
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        QVERIFY(container.isFlipped());
        QCOMPARE(rows[0]->geometry(), QRect(0, 0, 100, 20));
        QCOMPARE(rows[1]->geometry(), QRect(0, 20, 100, 35));
        // The rows use 65 of the 200 points; the rest stays empty below them, and no row is
        // stretched to fill it.
        QCOMPARE(rows[2]->geometry(), QRect(0, 55, 100, 10));
    }

    void roundedBoxBorderFollowsTheAppearance_data() { controls_test::addAppearanceRows(); }
    void roundedBoxBorderFollowsTheAppearance() {
        QFETCH(Appearance, mode);
        appearance::apply(mode);
        const QColor border =
            *TrendsDefines::colorWithName(QStringLiteral("ColorUpsellSubscribeButtonBorder"), mode);
        QCOMPARE(RoundedContainerView::borderColor(), border);
        RoundedContainerView box;
        box.resize(80, 60);
        const QImage image = box.grab().toImage();
        // The samples sit halfway along the top and left edges, away from the rounded corners,
        // where the border has its full colour.
        QCOMPARE(image.pixelColor(40, 0), border); // the straight top edge
        QVERIFY(image.pixelColor(0, 0) != border); // the corner is rounded off
        QCOMPARE(image.pixelColor(0, 30), border); // the left edge
    }

    void splitViewDividerIsFaint() {
        QWidget backdrop;
        controls_test::paintWhite(backdrop);
        auto* layout = new QHBoxLayout(&backdrop);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* split = new CustomSplitView;
        split->addWidget(new QWidget);
        split->addWidget(new QWidget);
        layout->addWidget(split);
        backdrop.resize(101, 40);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        // An alpha of 15 out of 255 is about 6 %, so over white each channel becomes 255 - 15 =
        // 240.
        QCOMPARE(CustomSplitView::dividerColor(), QColor(0, 0, 0, 15));
        // Handle 0 belongs to the first widget and is hidden by Qt; handle 1 lies between the two
        // widgets.
        QSplitterHandle* handle = split->handle(1);
        // Qt widens the grab area of a very thin handle and keeps the visible line inside contents
        // margins, hence contentsRect. Moving it by the handle's position gives splitter
        // coordinates, which equal the backdrop's because the layout has no margins.
        const QRect line = handle->contentsRect().translated(handle->pos());
        QCOMPARE(line.width(), 1);
        const QImage image = backdrop.grab().toImage();
        QCOMPARE(image.pixelColor(line.x(), 20), QColor(240, 240, 240)); // black at 6 % over white
        QCOMPARE(image.pixelColor(line.x() - 1, 20), QColor(Qt::white));
        QCOMPARE(image.pixelColor(line.x() + 1, 20), QColor(Qt::white));
    }

    void screenshots_data() { controls_test::addAppearanceRows(); }
    void screenshots() {
        QFETCH(Appearance, mode);
        appearance::apply(mode);
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        auto* uncoloured = new PlaceholderView;
        uncoloured->setMinimumHeight(30);
        auto* coloured = new PlaceholderView;
        // The palette is read after the appearance was applied, so the panel's base colour matches
        // the mode of the screenshot.
        coloured->setColor(panel.palette().color(QPalette::Base));
        coloured->setMinimumHeight(60);
        auto* inside = new QVBoxLayout(coloured);
        for (const QString& text :
             {QStringLiteral("Groceries   $120.00"), QStringLiteral("Rent   $1,400.00")}) {
            auto* row = new RowView;
            row->setMinimumHeight(24);
            auto* cells = new QHBoxLayout(row);
            cells->setContentsMargins(4, 0, 4, 0);
            cells->addWidget(new QLabel(text));
            inside->addWidget(row);
        }
        layout->addWidget(uncoloured);
        layout->addWidget(coloured);
        QVERIFY(controls_test::showAndWriteScreenshot(panel, QSize(260, 140),
                                                      QStringLiteral("controls-surfaces"), mode));
    }
};

// The class is declared in this source file, so its moc output has to be included below for the
// Q_OBJECT code to be built.
QTEST_MAIN(TestSurfaceViews)
#include "moc_ControlsFixture.cpp"
#include "tst_SurfaceViews.moc"
