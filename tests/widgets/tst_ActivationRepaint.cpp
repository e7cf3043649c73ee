/*
 * Checks which events ActivationRepaint says leave a widget's look alone, and whether a header it
 * has been applied to still paints when its window is activated. Both tests turn on one condition:
 * whether the palette draws the selection differently in an inactive window. greyWhenInactive
 * supplies such a palette, and the other rows keep the application's own. The header test sends
 * the activation by hand and counts the paints that follow.
 */
#include "widgets/ActivationRepaint.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// A palette whose selection an inactive window draws in grey, as some desktops' palettes do.
QPalette greyWhenInactive() {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xC0, 0xC0, 0xC0));
    return palette;
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the watched widget still paints and counting changes
        // nothing.
        return false;
    }
};

} // namespace

class tst_ActivationRepaint : public QObject {
    Q_OBJECT
private slots:
    void onlyActivationsUnderOnePaletteLeaveTheLook_data() {
        QTest::addColumn<int>("eventType");
        QTest::addColumn<bool>("greyInactive");
        QTest::addColumn<bool>("leavesLook");
        QTest::newRow("activation, one palette") << int(QEvent::WindowActivate) << false << true;
        QTest::newRow("deactivation, one palette") << int(QEvent::WindowDeactivate) << false << true;
        QTest::newRow("activation, grey when inactive") << int(QEvent::WindowActivate) << true << false;
        // The palette is uniform here too, so the false comes from the event's type alone.
        QTest::newRow("another event") << int(QEvent::FocusIn) << false << false;
    }
    void onlyActivationsUnderOnePaletteLeaveTheLook() {
        QFETCH(int, eventType);
        QFETCH(bool, greyInactive);
        QFETCH(bool, leavesLook);
        QWidget widget;
        if (greyInactive)
            widget.setPalette(greyWhenInactive());
        const QEvent event{QEvent::Type(eventType)};
        QCOMPARE(ActivationRepaint::leavesLookAsIs(widget, event), leavesLook);
    }

    // A header draws its sections again on an activation only where an inactive window looks different.
    void headerDrawsAgainOnlyWhereTheLookChanges_data() {
        QTest::addColumn<bool>("greyInactive");
        QTest::newRow("one palette") << false;
        QTest::newRow("grey when inactive") << true;
    }
    void headerDrawsAgainOnlyWhereTheLookChanges() {
        QFETCH(bool, greyInactive);
        QStandardItemModel model(0, 3);
        model.setHorizontalHeaderLabels(
            {QStringLiteral("Date"), QStringLiteral("Payee"), QStringLiteral("Amount")});
        QHeaderView header(Qt::Horizontal);
        header.setModel(&model);
        if (greyInactive)
            header.setPalette(greyWhenInactive());
        ActivationRepaint::skipForHeader(header);
        header.resize(300, 24);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        PaintCounter counter;
        // A header paints its sections on its viewport, so the filter goes there. It is installed
        // after the window is exposed, which keeps the paints of the first showing out of the
        // count.
        header.viewport()->installEventFilter(&counter);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&header, &activate);
        // A repaint asked for by update() comes later through the event loop, so the wait gives an
        // unwanted one time to be counted.
        QTest::qWait(50);
        QCOMPARE(counter.paints > 0, greyInactive);
    }
};

QTEST_MAIN(tst_ActivationRepaint)
#include "tst_ActivationRepaint.moc"
