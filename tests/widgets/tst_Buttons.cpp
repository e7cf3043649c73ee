// The flat button: its strip drawn pushed while the button is down, and its look, light and dark.
#include "ControlsFixture.h"
#include "widgets/FlatButton.h"

#include <QHBoxLayout>
#include <QtTest>

// The press test follows one button through down and up again, checking both the name of its image
// and the pixels drawn. The base class gives each test function its own seams, so the appearance
// is applied inside each test.
class TestButtons : public controls_test::ControlsTest {
    Q_OBJECT
private slots:
    void flatButtonDrawsItsStripPushedWhileDown_data() {
        QTest::addColumn<Appearance>("mode");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("pushed");
        QTest::newRow("light") << Appearance::Light << "ButtonBackground"
                               << "ButtonBackgroundPushed";
        QTest::newRow("dark") << Appearance::Dark << "ButtonBackgroundDark"
                              << "ButtonBackgroundPushedDark";
    }
    void flatButtonDrawsItsStripPushedWhileDown() {
        QFETCH(Appearance, mode);
        appearance::apply(mode);
        FlatButton button;
        button.setText(QStringLiteral("+"));
        button.resize(40, 24);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // QTEST compares with the value of the named column in the current data row.
        QTEST(button.backgroundImageName(), "normal");
        // A point near the lower left corner, away from the "+" centred in the 40 by 24 button, so
        // it shows the strip and not the text.
        const QColor normal = button.grab().toImage().pixelColor(3, 20);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3));
        QTEST(button.backgroundImageName(), "pushed");
        // The name alone would not show that the pushed image is really painted.
        QVERIFY(button.grab().toImage().pixelColor(3, 20) != normal);
        // Made before the release, because a button emits clicked when the mouse is let go inside
        // it.
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(clicked.size(), 1);
        QTEST(button.backgroundImageName(), "normal");
    }

    void screenshots_data() { controls_test::addAppearanceRows(); }
    void screenshots() {
        QFETCH(Appearance, mode);
        appearance::apply(mode);
        QWidget panel;
        auto* flats = new QHBoxLayout(&panel);
        auto* flat = new FlatButton;
        flat->setText(QStringLiteral("+"));
        flat->setFixedSize(32, 24);
        flats->addWidget(flat);
        // Takes up the rest of the panel's width, so the button stays at the left edge.
        flats->addStretch();
        QVERIFY(controls_test::showAndWriteScreenshot(panel, QSize(120, 50),
                                                      QStringLiteral("controls-buttons"), mode));
    }
};

QTEST_MAIN(TestButtons)
#include "moc_ControlsFixture.cpp"
#include "tst_Buttons.moc"
