// The filled placeholder: its colour, red until coloured, and its pattern lined up with the window.
#include "ControlsFixture.h"
#include "widgets/PlaceholderView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

// Grabs placeholders into images and reads single pixels back, so fill and pattern are checked as
// they are drawn.
class TestSurfaceViews : public controls_test::ControlsTest {
    Q_OBJECT
private slots:
    void placeholderFillsWithItsColour_data() {
        QTest::addColumn<Appearance>("mode");
        QTest::addColumn<QColor>("set");
        QTest::addColumn<QColor>("expected");
        // An invalid QColor marks the rows that never call setColor(), so the expected value there
        // is the default red, which differs between light and dark.
        QTest::newRow("uncoloured, light") << Appearance::Light << QColor() << QColor(0xFF, 0x3B, 0x30);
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
        if (set.isValid())
            view.setColor(set);
        const QImage image = view.grab().toImage();
        QTEST(image.pixelColor(0, 0), "expected");
        // (39, 29) is the last pixel of a 40 by 30 view, so the fill has to reach the opposite
        // corner too.
        QTEST(image.pixelColor(39, 29), "expected");
        QTEST(view.color().color(), "expected");
    }

    // Two placeholders side by side continue one pattern: each starts it at the window's left edge.
    void placeholderPatternLinesUpWithTheWindow() {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* left = new PlaceholderView;
        auto* right = new PlaceholderView;
        // 37 is no multiple of the 10 pixel tile, so a pattern that started afresh in the right
        // view would jump at the seam.
        left->setFixedWidth(37);
        layout->addWidget(left);
        layout->addWidget(right);
        QImage stripes(10, 10, QImage::Format_RGB32);
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                stripes.setPixelColor(x, y, x < 5 ? Qt::black : Qt::white);
        left->setColor(QBrush(stripes));
        right->setColor(QBrush(stripes));
        window.resize(100, 20);
        window.show();
        // The phase depends on where the layout puts the right view, so the window has to be laid
        // out and shown first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The right view starts at window x 37, so its pattern is pulled back by 37.
        QCOMPARE(right->patternPhase(), QPoint(-37, 0));
        const QImage whole = window.grab().toImage();
        // Column 37 is column 7 of its tile and must be white; a pattern starting afresh there
        // would give black. At column 40 the next tile begins with black.
        for (int x = 0; x < 100; ++x)
            QCOMPARE(whole.pixelColor(x, 5), (x % 10) < 5 ? QColor(Qt::black) : QColor(Qt::white));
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
        // Base is read after apply(), so this placeholder takes the mode's own background, while
        // the other one keeps its default red.
        coloured->setColor(panel.palette().color(QPalette::Base));
        coloured->setMinimumHeight(60);
        auto* inside = new QVBoxLayout(coloured);
        inside->addWidget(new QLabel(QStringLiteral("Groceries   $120.00")));
        layout->addWidget(uncoloured);
        layout->addWidget(coloured);
        QVERIFY(controls_test::showAndWriteScreenshot(panel, QSize(260, 140),
                                                      QStringLiteral("controls-surfaces"), mode));
    }
};

QTEST_MAIN(TestSurfaceViews)
#include "moc_ControlsFixture.cpp"
#include "tst_SurfaceViews.moc"
