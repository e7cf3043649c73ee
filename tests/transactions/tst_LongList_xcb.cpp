// A long list shows its newest days and reads nothing more while the person stays near its top. Scrolled
// toward its end (the wheel turned, Page Down pressed, the scroll bar's handle dragged), it begins reading
// its older rows off the main thread before the end is reached and appends them when they arrive: the
// selection and the place scrolled to stay. End takes them in at once and goes to the oldest row. Driven
// through the real main window on an X server.

#include "WindowFixture.h"

#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QtTest>

#include <atomic>

using namespace transactionstest;

namespace {
// Enough rows for the newest days read at once to fill several screenfuls.
constexpr int kOlderRows = 300;
constexpr int kRowsReadAtOnce = 100;

// Three transactions a day before the ledger's days, the list of Checking shown with its newest days read
// at once.
void showALongChecking(WindowFixture& f) {
    for (int i = 0; i < kOlderRows; ++i)
        f.transaction(f.checking, 10 + i / 3, "-1", QStringLiteral("Older %1").arg(i));
    f.profile.app().save();
    TransactionListModel::setRowsReadAtOnceForTesting(kRowsReadAtOnce);
    f.selectInSidebar(QStringLiteral("Checking"));
    QCoreApplication::processEvents();
}

void turnTheWheelDown(QWidget* viewport) {
    const QPoint at = viewport->rect().center();
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

QRect handleOf(const QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

// The handle pressed, moved to the bar's lower end in a few steps, and let go.
void dragTheHandleDown(QScrollBar* bar) {
    const QPoint from = handleOf(bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(bar, QPoint(from.x(), from.y() + (bar->height() - from.y()) * step / 8));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(from.x(), bar->height() - 1));
}
} // namespace

class tst_LongList_xcb : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        TransactionListModel::setRowsReadAtOnceForTesting(std::nullopt);
        TransactionListModel::setBeforeReadingOlderRowsForTesting({});
    }
    void scrollingTowardTheEndBringsTheOlderRows_data();
    void scrollingTowardTheEndBringsTheOlderRows();
    void theEndKeyTakesInTheOlderRowsAtOnce();
};

void tst_LongList_xcb::scrollingTowardTheEndBringsTheOlderRows_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("beforeTheEnd"); // the read begins with rows still below
    QTest::newRow("wheel") << "wheel" << true;
    QTest::newRow("page down") << "page down" << true;
    QTest::newRow("scroll bar's handle dragged to the end") << "drag" << false;
}

void tst_LongList_xcb::scrollingTowardTheEndBringsTheOlderRows() {
    QFETCH(QString, how);
    QFETCH(bool, beforeTheEnd);
    WindowFixture f;
    QSemaphore gate;
    std::atomic<int> readsBegun = 0;
    TransactionListModel::setBeforeReadingOlderRowsForTesting([&] {
        ++readsBegun;
        gate.acquire();
    });
    const auto open = qScopeGuard([&gate] { gate.release(100); }); // before the window goes
    showALongChecking(f);
    TransactionListModel* model = f.list().model();
    TransactionsTable* table = f.table();
    QScrollBar* bar = table->verticalScrollBar();
    const int whole = int(f.checking->transactions().size());
    const int shownAtFirst = model->rowCount();
    QVERIFY(shownAtFirst >= kRowsReadAtOnce && shownAtFirst < whole);
    QVERIFY2(bar->maximum() - bar->value() > 2 * bar->pageStep(),
             qPrintable(QStringLiteral("%1 rows, %2 of %3, page %4")
                            .arg(shownAtFirst)
                            .arg(bar->value())
                            .arg(bar->maximum())
                            .arg(bar->pageStep())));

    // Left near the top, with a row picked, the list reads nothing more.
    f.clickRow(2);
    QTest::qWait(100);
    QCOMPARE(readsBegun.load(), 0);
    QCOMPARE(model->rowCount(), shownAtFirst);
    QVERIFY(!model->isWhole());

    if (how == QLatin1String("drag")) {
        dragTheHandleDown(bar);
    } else {
        table->setFocus();
        // Step by step until two screenfuls are left at most: by then the rows have been asked for.
        for (int step = 0; readsBegun.load() == 0 && bar->maximum() - bar->value() > 2 * bar->pageStep();
             ++step) {
            QVERIFY2(step < 1000, "the list does not scroll");
            if (how == QLatin1String("wheel"))
                turnTheWheelDown(table->viewport());
            else
                QTest::keyClick(table, Qt::Key_PageDown);
            QCoreApplication::processEvents();
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(readsBegun.load() > 0, 5000); // the worker has begun
    QCOMPARE(readsBegun.load(), 1);
    QCOMPARE(model->rowCount(), shownAtFirst);
    if (beforeTheEnd)
        QVERIFY(bar->value() < bar->maximum());
    const QList<Transaction*> selected = f.list().selectedTransactions();
    QCOMPARE(selected.size(), 1);
    const int scrolledTo = bar->value();

    QSignalSpy arrived(model, &TransactionListModel::loadingFinished);
    gate.release();
    QVERIFY(arrived.wait(5000));
    QCOMPARE(model->rowCount(), whole);
    QCOMPARE(model->rowAt(whole - 1).date, today().daysAgo_DL(10 + (kOlderRows - 1) / 3));
    QCOMPARE(f.list().selectedTransactions(), selected);
    QCOMPARE(bar->value(), scrolledTo);
    QTRY_VERIFY(bar->maximum() - bar->value() > 2 * bar->pageStep()); // more to scroll through now
    QCOMPARE(readsBegun.load(), 1);
    QVERIFY(f.profile.alerts.isEmpty());
}

void tst_LongList_xcb::theEndKeyTakesInTheOlderRowsAtOnce() {
    WindowFixture f;
    showALongChecking(f);
    TransactionListModel* model = f.list().model();
    const int whole = int(f.checking->transactions().size());
    QVERIFY(model->rowCount() < whole);
    f.clickRow(0);
    QTest::keyClick(f.table(), Qt::Key_End);
    QVERIFY(model->isWhole());
    QCOMPARE(model->rowCount(), whole);
    QCOMPARE(f.list().selectedRows(), QList<int>{whole - 1});
    QTRY_VERIFY(f.table()->viewport()->rect().contains(
        f.table()->visualRect(model->index(whole - 1, TransactionListModel::DateColumn))));
}

QTEST_MAIN(tst_LongList_xcb)
#include "tst_LongList_xcb.moc"
