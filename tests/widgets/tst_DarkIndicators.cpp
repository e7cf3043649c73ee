// In the dark appearance an unticked check box, in a menu or on a window, and an unselected radio button
// are drawn clearly against what surrounds them, and leaving the dark appearance gives those widgets the
// ordinary palette again.

#include "support/Appearance.h"
#include "support/Contrast.h"
#include "widgets/DesktopAppearance.h"

#include <QtTest>

#include <QCheckBox>
#include <QMenu>
#include <QRadioButton>
#include <QStyleOptionButton>

#include <algorithm>

namespace {
// The strongest contrast any pixel of the indicator has against the background around it: the
// indicator's frame is what a user sees of an unticked box.
double strongestContrast(const QImage& image, const QRect& indicator, QRgb background) {
    double strongest = 1.0;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y)
        for (int x = indicator.left(); x <= indicator.right(); ++x)
            strongest = std::max(strongest, contrast::ratio(image.pixel(x, y), background));
    return strongest;
}

QImage drawn(QWidget* widget) {
    widget->ensurePolished();
    widget->adjustSize();
    return widget->grab().toImage();
}

QRect buttonIndicator(QAbstractButton* button, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(button);
    return button->style()->subElementRect(element, &option, button);
}
} // namespace

class tst_DarkIndicators : public QObject {
    Q_OBJECT

private slots:
    void init() {
        appearance::apply(TrendsDefines::Appearance::Dark);
        QApplication::processEvents();
    }
    void cleanup() {
        appearance::apply(TrendsDefines::Appearance::Light);
        QApplication::processEvents();
    }

    void anUncheckedIndicatorStandsOut_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("menu item") << QStringLiteral("menu");
        QTest::newRow("check box") << QStringLiteral("check box");
        QTest::newRow("radio button") << QStringLiteral("radio button");
    }
    void anUncheckedIndicatorStandsOut() {
        QFETCH(QString, kind);
        QImage image;
        QRect indicator;
        QRgb background = 0;
        if (kind == QLatin1String("menu")) {
            QMenu menu;
            QAction* lastDate = menu.addAction(QStringLiteral("Use Last Entered Date for New Transactions"));
            lastDate->setCheckable(true);
            image = drawn(&menu);
            const QRect item = menu.actionGeometry(lastDate);
            // The box sits at the item's leading edge, square to the item's height.
            indicator = QRect(item.topLeft(), QSize(item.height() + 4, item.height()));
            background = image.pixel(item.right() - 2, item.center().y());
        } else {
            QWidget window;
            window.setAutoFillBackground(true);
            QAbstractButton* button = nullptr;
            if (kind == QLatin1String("check box"))
                button = new QCheckBox(QStringLiteral("Show hidden accounts"), &window);
            else
                button = new QRadioButton(QStringLiteral("All transactions"), &window);
            button->move(10, 10);
            image = drawn(&window);
            indicator =
                buttonIndicator(button, kind == QLatin1String("check box") ? QStyle::SE_CheckBoxIndicator
                                                                           : QStyle::SE_RadioButtonIndicator)
                    .translated(button->pos());
            background = image.pixel(2, 2);
        }
        QVERIFY(!image.isNull());
        // 3:1 is the contrast a control's outline needs to be seen.
        const double strongest = strongestContrast(image, indicator, background);
        QVERIFY2(strongest >= 3.0, qPrintable(QStringLiteral("contrast %1").arg(strongest)));
    }

    void leavingTheDarkAppearanceGivesIndicatorsTheOrdinaryPalette() {
        QMenu menu;
        QWidget window;
        auto* box = new QCheckBox(QStringLiteral("Show hidden accounts"), &window);
        menu.ensurePolished();
        window.ensurePolished();
        QVERIFY(menu.palette().color(QPalette::Window) !=
                DesktopAppearance::darkPalette().color(QPalette::Window));
        QCOMPARE(menu.palette().color(QPalette::Base),
                 DesktopAppearance::darkPalette().color(QPalette::Base));

        const QPalette light = appearance::lightPalette();
        QApplication::setPalette(light);
        QApplication::processEvents();
        for (QWidget* widget : {static_cast<QWidget*>(&menu), static_cast<QWidget*>(box)}) {
            QCOMPARE(widget->palette().color(QPalette::Window), light.color(QPalette::Window));
            QCOMPARE(widget->palette().color(QPalette::Base), light.color(QPalette::Base));
        }
        QMenu later;
        later.ensurePolished();
        QCOMPARE(later.palette().color(QPalette::Window), light.color(QPalette::Window));
    }
};

QTEST_MAIN(tst_DarkIndicators)
#include "tst_DarkIndicators.moc"
