// The program's own buttons: press tracking of the blue and the arrow button (mouse and keyboard), the
// flat button's strip, the hover button's colours and fade, and the look of each, light and dark.
#include "ControlsFixture.h"
#include "shell/controls/ArrowButton.h"
#include "shell/controls/BlueButton.h"
#include "shell/controls/FlatButton.h"
#include "shell/controls/SHFlatButton.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
// The position is in the widget's own coordinates and may lie outside it. A move has no button of
// its own, hence NoButton, but the left button is given as held, so the widget sees a drag rather
// than a hover. sendEvent delivers before it returns, so the caller can read isPressed() straight
// away.
void moveTo(QWidget* widget, const QPoint& position) {
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Returns the base type so that one test body can drive both kinds. A kind other than "blue" gives
// an arrow button. The size is taken from the hint after the text is set, because the tests press
// at the centre of the resulting rectangle.
std::unique_ptr<PressTrackingButton> makeButton(const QString& kind) {
    std::unique_ptr<PressTrackingButton> button;
    if (kind == "blue")
        button = std::make_unique<BlueButton>();
    else
        button = std::make_unique<ArrowButton>();
    button->setText(QStringLiteral("Continue"));
    button->resize(button->sizeHint());
    return button;
}

// Hands the widget an enter event directly, so the hover test does not depend on where the real
// pointer is. The point (2, 2) serves as both the local and the scene position, and only the
// global one is mapped.
void enter(QWidget* widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &event);
}

// Counterpart of enter(). A leave event carries no position, so a plain QEvent is enough.
void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}
} // namespace

class TestButtons : public controls_test::ControlsTest {
    Q_OBJECT
private slots:
    // The action is sent only for a release inside, while the button still shows pressed; the press
    // always ends unpressed.
    void pressTracking_data() {
        // "clicks" is the number of clicked signals the whole gesture must give. The gesture
        // strings are matched literally in pressTracking(), so a new one needs a branch there as
        // well.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("clicks");
        for (const char* kind : {"blue", "arrow"}) {
            QTest::addRow("%s: released inside", kind) << kind << "inside" << 1;
            QTest::addRow("%s: released outside", kind) << kind << "outside" << 0;
            // Leaving the button does not cancel the gesture: coming back with the button still
            // held presses it again, and the release then counts.
            QTest::addRow("%s: dragged out and back in", kind) << kind << "out and in" << 1;
            QTest::addRow("%s: dragged out, released there", kind) << kind << "out" << 0;
            QTest::addRow("%s: Space", kind) << kind << "space" << 1;
            QTest::addRow("%s: Return", kind) << kind << "return" << 1;
            QTest::addRow("%s: right button", kind) << kind << "right" << 0;
        }
    }
    void pressTracking() {
        QFETCH(QString, kind);
        QFETCH(QString, gesture);
        auto button = makeButton(kind);
        button->show();
        QVERIFY(QTest::qWaitForWindowExposed(button.get()));
        // Holds one entry per clicked signal, so its size is the click count and its contents tell
        // whether the button was still pressed during each signal.
        QList<bool> pressedAtClick;
        connect(button.get(), &QAbstractButton::clicked, this,
                [&] { pressedAtClick.append(button->isPressed()); });
        const QPoint inside = button->rect().center();
        // Negative coordinates lie above and to the left of the button whatever size its hint gave
        // it.
        const QPoint outside(-20, -20);
        if (gesture == "space" || gesture == "return") {
            button->setFocus();
            const Qt::Key key = gesture == "space" ? Qt::Key_Space : Qt::Key_Return;
            QTest::keyPress(button.get(), key);
            // Checked between key press and key release, since the pressed state has to last as
            // long as the key is held.
            QVERIFY(button->isPressed());
            QTest::keyRelease(button.get(), key);
        } else if (gesture == "right") {
            // Press and release come in one call here. That the right button leaves nothing
            // pressed is seen from the checks after the branches.
            QTest::mouseClick(button.get(), Qt::RightButton, {}, inside);
        } else {
            QTest::mousePress(button.get(), Qt::LeftButton, {}, inside);
            QVERIFY(button->isPressed());
            // "outside" also begins with "out", so it has to be excluded by name. That leaves
            // "out" and "out and in" for the drag. In the "outside" row no move is sent, so the
            // release itself is the first event to tell the button that the pointer has left.
            if (gesture.startsWith("out") && gesture != "outside") {
                moveTo(button.get(), outside);
                QVERIFY(!button->isPressed());
            }
            if (gesture == "out and in") {
                moveTo(button.get(), inside);
                QVERIFY(button->isPressed());
            }
            // "outside" and "out" end beyond the edge. "inside" and "out and in" end at the
            // centre, the latter after the move back has pressed the button again.
            QTest::mouseRelease(button.get(), Qt::LeftButton, {},
                                gesture == "outside" || gesture == "out" ? outside : inside);
        }
        QTEST(int(pressedAtClick.size()), "clicks");
        // An empty list passes too, so this check also holds for the rows that expect no click.
        QVERIFY(!pressedAtClick.contains(false));
        QVERIFY(!button->isPressed());
    }

    // Sets the pressed state directly instead of sending events, so the colours and image names
    // are checked apart from the press tracking above. Neither button has to be shown for this.
    void pressedLook() {
        BlueButton blue;
        ArrowButton arrow;
        QCOMPARE(blue.titleColor(), QColor(Qt::white));
        QCOMPARE(arrow.imageName(), QStringLiteral("chevron_wrapped"));
        QCOMPARE(arrow.titleColor(), QColor(66, 158, 252));
        blue.setPressed(true);
        arrow.setPressed(true);
        // QColor compares its 16-bit components exactly. A red of 0.878 is about 223.9 on the 255
        // scale, so QColor(224, ...) would not be equal; the expected value has to be built from
        // the same fractions as the button's.
        QCOMPARE(blue.titleColor(), QColor::fromRgbF(0.878f, 0.922f, 0.976f));
        QCOMPARE(blue.backgroundGradientTopColor(), QColor::fromRgbF(0.298f, 0.596f, 0.996f));
        QCOMPARE(arrow.imageName(), QStringLiteral("chevron_wrapped_highlight"));
        QCOMPARE(arrow.titleColor(), QColor(41, 118, 197));
        // Going back to unpressed must restore both colours, and it also puts the button in its
        // normal state for the gradient check below.
        blue.setPressed(false);
        QCOMPARE(blue.titleColor(), QColor(Qt::white));
        QCOMPARE(blue.backgroundGradientTopColor(), QColor(106, 179, 250));

        // The gradient runs from the lighter top to the deeper bottom.
        blue.resize(160, 44);
        // grab() renders the widget into a pixmap without a window on the screen.
        const QImage image = blue.grab().toImage();
        // Rows 3 and 40 of the 44 lie near the two ends of the gradient but stay clear of the
        // outermost rows. Column 10 of 160 keeps the samples near the left side.
        const QColor top = image.pixelColor(10, 3);
        const QColor bottom = image.pixelColor(10, 40);
        QVERIFY2(top.lightness() > bottom.lightness(), "lighter at the top");
    }

    // The dark names put "Dark" at the very end, after "Pushed", so the pushed name is not simply
    // the normal name with a suffix added.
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
        // The appearance is set before the button exists, so everything it reads or draws already
        // belongs to the mode of this row.
        appearance::apply(mode);
        FlatButton button;
        button.setText(QStringLiteral("+"));
        button.resize(40, 24);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTEST(button.backgroundImageName(), "normal");
        // The reference pixel is taken before the press, near the lower left corner. Comparing the
        // same pixel later shows that the strip really drawn has changed, and not just the name
        // reported for it.
        const QColor normal = button.grab().toImage().pixelColor(3, 20);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3));
        QTEST(button.backgroundImageName(), "pushed");
        QVERIFY(button.grab().toImage().pixelColor(3, 20) != normal);
        // The spy is created while the button is already down, so the one signal it counts must
        // come from the release.
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(clicked.size(), 1);
        QTEST(button.backgroundImageName(), "normal");
    }

    // Hover colours and the fade follow the pointer only while the button is enabled.
    void hoverButton_data() {
        // The disabled row sets hover colours on purpose: if they were left out, unchanged colours
        // would not show that being disabled is what holds them back.
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hoverColours");
        QTest::newRow("enabled, with hover colours") << true << true;
        QTest::newRow("enabled, without hover colours") << true << false;
        QTest::newRow("disabled") << false << true;
    }
    void hoverButton() {
        QFETCH(bool, enabled);
        QFETCH(bool, hoverColours);
        const QColor background(0x20, 0x80, 0xE0);
        const QColor text(Qt::white);
        const QColor hoverBackground(0x10, 0x60, 0xC0);
        const QColor hoverText(0xEE, 0xEE, 0x00);
        SHFlatButton button;
        button.setText(QStringLiteral("Subscribe"));
        button.setBGColor(background);
        button.setTextColor(text);
        // Without this step the hover colours stay unset, and the button is expected to keep its
        // normal colours under the pointer while still fading.
        if (hoverColours) {
            button.setBGColorHover(hoverBackground);
            button.setTextColorHover(hoverText);
        }
        button.setCornerRadius(6);
        button.resize(120, 32);
        button.setEnabled(enabled);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        enter(&button);
        if (enabled) {
            // The fade takes time, so the opacity is polled until it reaches its hover value. The
            // colours are read after that.
            QTRY_COMPARE(button.opacity(), SHFlatButton::kHoverOpacity);
            QCOMPARE(button.currentBackground(), hoverColours ? hoverBackground : background);
            QCOMPARE(button.currentTextColor(), hoverColours ? hoverText : text);
        } else {
            // Something that must not happen cannot be polled for. Waiting twice the length of a
            // fade gives one that had wrongly started the time to show itself in the opacity.
            QTest::qWait(SHFlatButton::kFadeMilliseconds * 2);
            QCOMPARE(button.opacity(), 1.0);
            QCOMPARE(button.currentBackground(), background);
        }
        leave(&button);
        // In the disabled row the opacity never left 1.0, so this passes at once. In the enabled
        // rows it waits for the fade back, which also has to end before the pixels below can match
        // the plain background.
        QTRY_COMPARE(button.opacity(), 1.0);
        QCOMPARE(button.currentBackground(), background);
        QCOMPARE(button.currentTextColor(), text);

        // Rounded corners clip the background.
        const QImage image = button.grab().toImage();
        // With a radius of 6 the arc's centre is at (6, 6). The middle of the corner pixel, (0.5,
        // 0.5), is about 7.8 away from it and so falls outside the rounded shape.
        QVERIFY(image.pixelColor(0, 0) != background);
        // Halfway along the 120 wide top edge the corners have no effect, and row 2 lies close to
        // the edge, well above the middle of the button. The pixel must therefore be exactly the
        // background colour.
        QCOMPARE(image.pixelColor(60, 2), background);
    }

    void screenshots_data() { controls_test::addAppearanceRows(); }
    // Builds the panel from widgets created without a parent. The nested layouts hand them to the
    // panel once they are added to its main layout, so they are destroyed with it at the end of
    // each row.
    void screenshots() {
        QFETCH(Appearance, mode);
        appearance::apply(mode);
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        auto* blues = new QHBoxLayout;
        auto* blue = new BlueButton;
        blue->setText(QStringLiteral("Continue"));
        auto* pressed = new BlueButton;
        pressed->setText(QStringLiteral("Pressed"));
        // The pressed look is set by hand, because a still picture has no mouse holding the button
        // down.
        pressed->setPressed(true);
        blues->addWidget(blue);
        blues->addWidget(pressed);
        layout->addLayout(blues);
        auto* arrows = new QHBoxLayout;
        auto* arrow = new ArrowButton;
        arrow->setText(QStringLiteral("See all"));
        auto* arrowPressed = new ArrowButton;
        arrowPressed->setText(QStringLiteral("Pressed"));
        arrowPressed->setPressed(true);
        arrows->addWidget(arrow);
        arrows->addWidget(arrowPressed);
        // The stretch takes up the spare width, so the buttons stay together at the left instead
        // of being spread over the row.
        arrows->addStretch();
        layout->addLayout(arrows);
        auto* flats = new QHBoxLayout;
        auto* flat = new FlatButton;
        flat->setText(QStringLiteral("+"));
        flat->setFixedSize(32, 24);
        auto* hover = new SHFlatButton;
        hover->setText(QStringLiteral("Subscribe"));
        hover->setBGColor(QColor(0x20, 0x80, 0xE0));
        hover->setTextColor(QColor(Qt::white));
        hover->setCornerRadius(6);
        hover->setFixedSize(110, 30);
        // Gets no colours and no corner radius, so the picture also shows the button's defaults.
        auto* plainHover = new SHFlatButton;
        plainHover->setText(QStringLiteral("Not now"));
        plainHover->setFixedSize(90, 30);
        flats->addWidget(flat);
        flats->addWidget(hover);
        flats->addWidget(plainHover);
        flats->addStretch();
        layout->addLayout(flats);
        // This checks that the panel appeared and the writing was reached. The picture itself is
        // not compared with anything here.
        QVERIFY(controls_test::showAndWriteScreenshot(panel, QSize(320, 150),
                                                      QStringLiteral("controls-buttons"), mode));
    }
};

// Supplies main() with an application object and runs the private slots. The class is declared in
// a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestButtons)
#include "moc_ControlsFixture.cpp"
#include "tst_Buttons.moc"
