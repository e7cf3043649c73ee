// The white pop-up button (its cell's geometry, the pop-up and pull-down behaviour, keyboard and mouse)
// and the pill label, light and dark.
#include "ControlsFixture.h"
#include "shell/controls/NamedImages.h"
#include "shell/controls/RoundedLabel.h"
#include "shell/controls/WhitePopUpButton.h"
#include "shell/controls/WhitePopUpButtonCell.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Tests the cell's static geometry and drawing without any widget, then the button that relies on
// the same measurements, and last the pill label.
class TestPopUpAndLabels : public controls_test::ControlsTest {
    Q_OBJECT
private slots:
    // The title sits 3 below the frame's top, the arrow 7 after the title; a pull-down's arrow 3 lower
    // than a pop-up's. Only the frame's origin counts.
    void cellGeometry_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QString>("title");
        QTest::newRow("at the origin") << QRect(0, 0, 100, 26) << "This Month";
        // A 5 by 5 frame is far too small for the title, yet the offsets must be the same as in a
        // roomy one.
        QTest::newRow("moved, another size") << QRect(13, 40, 5, 5) << "Year";
        QTest::newRow("no title") << QRect(2, 2, 50, 20) << "";
    }
    void cellGeometry() {
        QFETCH(QRect, frame);
        QFETCH(QString, title);
        const QFont base;
        // Measured in the cell's own title font, not in the base font, whose different size would
        // give a different width and so a wrong arrow position.
        const int titleWidth = QFontMetrics(WhitePopUpButtonCell::titleFont(base)).horizontalAdvance(title);
        QCOMPARE(WhitePopUpButtonCell::titleRect(frame.topLeft(), title, base).topLeft(),
                 frame.topLeft() + QPoint(0, 3));
        const QRect popUp = WhitePopUpButtonCell::arrowRect(frame.topLeft(), title, base, false);
        const QRect pullDown = WhitePopUpButtonCell::arrowRect(frame.topLeft(), title, base, true);
        // In the row without a title the width is 0, so with the frame at (2, 2) the arrow lands
        // at (9, 9) and the pull-down's at (9, 12).
        QCOMPARE(popUp.topLeft(), QPoint(frame.x() + titleWidth + 7, frame.y() + 7));
        QCOMPARE(pullDown.topLeft(), QPoint(frame.x() + titleWidth + 7, frame.y() + 10));
        QCOMPARE(pullDown.y() - popUp.y(), 3);
        QCOMPARE(popUp.size(), NamedImages::naturalSize(QStringLiteral("popUpArrows")));
        QCOMPARE(WhitePopUpButtonCell::titleFont(base).pixelSize(), 15);
    }

    // Nothing but the title and the arrow is drawn: the rest stays as it was below.
    void drawsNoBezel() {
        // A new QImage has undefined contents, so it is filled with transparent first. After that,
        // an alpha above 0 means that something was painted there.
        QImage canvas(120, 30, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        WhitePopUpButtonCell::drawWithFrame(painter, QRect(0, 0, 120, 30), QStringLiteral("Month"), QFont(),
                                            false, 1.0);
        // Ends the painting before the pixels are read.
        painter.end();
        // The opposite corners are where a frame or a filled background would show up.
        QCOMPARE(canvas.pixelColor(119, 29).alpha(), 0);
        QCOMPARE(canvas.pixelColor(0, 0).alpha(), 0);
        // Despite its name this records opacity, not hue. An alpha above 200 asks for a nearly
        // solid pixel, which faint smoothed edges would not provide. Both loops stop at the first
        // one found.
        bool grey = false;
        for (int x = 0; x < 60 && !grey; ++x)
            for (int y = 3; y < 25 && !grey; ++y)
                grey = canvas.pixelColor(x, y).alpha() > 200;
        QVERIFY2(grey, "the title is drawn");
    }

    void popUpAndPullDown_data() {
        QTest::addColumn<bool>("pullsDown");
        QTest::addColumn<QString>("shownAfter");
        // Both rows choose the same item, index 2. What differs is the text shown afterwards: a
        // pull-down goes on showing item 0, which serves as its title.
        QTest::newRow("pop-up: shows the chosen item") << false << "Year";
        QTest::newRow("pull-down: keeps its title") << true << "Period";
    }
    void popUpAndPullDown() {
        QFETCH(bool, pullsDown);
        WhitePopUpButton button;
        button.addItems({QStringLiteral("Period"), QStringLiteral("Month"), QStringLiteral("Year")});
        button.setPullsDown(pullsDown);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy activated(&button, qOverload<int>(&QComboBox::activated));
        button.setFocus();
        // The keyboard chooses as on any pop-up: open, move to the last item, Return.
        QTest::keyClick(&button, Qt::Key_Space);
        QAbstractItemView* menu = button.view();
        // The list may take a moment to open, so its visibility is polled before keys are sent to
        // it.
        QTRY_VERIFY(menu->isVisible());
        // In a pull-down, row 0 is the title and must not be offered as a choice; in a pop-up it
        // is an ordinary item.
        QCOMPARE(qobject_cast<QListView*>(menu)->isRowHidden(0), pullsDown);
        // Makes "Year" current directly in the list instead of sending arrow keys; the Return that
        // follows is what chooses it.
        menu->setCurrentIndex(button.model()->index(2, 0));
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(activated.size(), 1);
        // The index is still 2 in a pull-down, so hiding row 0 must not shift the numbers that a
        // receiver gets.
        QCOMPARE(activated.first().first().toInt(), 2);
        QTEST(button.currentText(), "shownAfter");
        // The size follows the text now shown, so after the choice a pop-up measures "Year" and a
        // pull-down still measures "Period".
        QCOMPARE(button.sizeHint(),
                 WhitePopUpButtonCell::sizeFor(button.currentText(), button.font(), pullsDown));
    }

    void roundedLabelParts_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRect>>("parts");
        // The caps are 9 wide each, which leaves 60 - 18 = 42 for the middle, and the right cap
        // starts at 51. The three parts meet without gap or overlap.
        QTest::newRow("wide") << QSize(60, 18)
                              << QList<QRect>{QRect(0, 0, 9, 18), QRect(9, 0, 42, 18), QRect(51, 0, 9, 18)};
        QTest::newRow("only the caps")
            << QSize(18, 18) << QList<QRect>{QRect(0, 0, 9, 18), QRect(9, 0, 0, 18), QRect(9, 0, 9, 18)};
        // Two caps of 9 do not fit into 11, so each shrinks to 11 / 2 = 5, rounded down, and the
        // odd pixel goes to the middle.
        QTest::newRow("narrower than the caps")
            << QSize(11, 18) << QList<QRect>{QRect(0, 0, 5, 18), QRect(5, 0, 1, 18), QRect(6, 0, 5, 18)};
    }
    void roundedLabelParts() {
        QFETCH(QSize, size);
        QTEST(RoundedLabel::partRects(size, 9), "parts");
    }

    void screenshots_data() { controls_test::addAppearanceRows(); }
    void screenshots() {
        QFETCH(Appearance, mode);
        appearance::apply(mode);
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        auto* popUps = new QHBoxLayout;
        auto* popUp = new WhitePopUpButton;
        popUp->addItems({QStringLiteral("This Month"), QStringLiteral("This Year")});
        auto* pullDown = new WhitePopUpButton;
        // The first item, "Export", is the title of this pull-down, so only CSV and QIF would be
        // offered in its list.
        pullDown->addItems({QStringLiteral("Export"), QStringLiteral("CSV"), QStringLiteral("QIF")});
        pullDown->setPullsDown(true);
        popUps->addWidget(popUp);
        popUps->addWidget(pullDown);
        popUps->addStretch();
        layout->addLayout(popUps);
        auto* labels = new QHBoxLayout;
        // A long and a short text show the pill at two widths.
        for (const QString& text : {QStringLiteral("3 over budget"), QStringLiteral("New")}) {
            auto* label = new RoundedLabel;
            label->setText(text);
            labels->addWidget(label);
        }
        labels->addStretch();
        layout->addLayout(labels);
        QVERIFY(controls_test::showAndWriteScreenshot(panel, QSize(280, 90),
                                                      QStringLiteral("controls-popups-labels"), mode));
    }
};

QTEST_MAIN(TestPopUpAndLabels)
#include "moc_ControlsFixture.cpp"
#include "tst_PopUpAndLabels.moc"
