// Rows of the transactions list dragged onto the sidebar with a real drag (QDrag through the window
// system): onto an account they move after the confirmation, onto Scheduled one becomes a scheduled item.
// Whatever the drag proposes, each target takes the action it accepts.

#include "../../transactions/WindowFixture.h"

#include "model/ScheduledItem.h"
#include "shell/sidebar/SidebarModel.h"

#include <QDialog>
#include <QTimer>

using namespace transactionstest;

class tst_TransactionDrag_xcb : public QObject {
    Q_OBJECT

private slots:
    void rowsDroppedOnTheSidebar_data();
    void rowsDroppedOnTheSidebar();
};

namespace {
QPoint inWindow(QWidget* widget, const QPoint& point) {
    return widget->mapTo(widget->window(), point);
}
} // namespace

void tst_TransactionDrag_xcb::rowsDroppedOnTheSidebar_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("onto an account") << "Savings" << Qt::KeyboardModifiers();
    QTest::newRow("onto an account, Ctrl held") << "Savings" << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("onto Scheduled") << "Scheduled" << Qt::KeyboardModifiers();
}

void tst_TransactionDrag_xcb::rowsDroppedOnTheSidebar() {
    QFETCH(QString, target);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    WindowFixture s;
    s.selectInSidebar(QStringLiteral("Checking"));
    s.readAllRows();
    const int row = s.rowTitled(QStringLiteral("Plumber"));
    QVERIFY(row >= 0);
    s.clickRow(row);
    QTRY_COMPARE(s.list().selectedRows(), QList<int>{row});
    Transaction* plumber = s.list().selectedTransactions().first();

    SourceList* sidebar = s.window()->sourceList();
    const QModelIndexList found = sidebar->model()->match(sidebar->model()->index(0, 0), Qt::DisplayRole,
                                                          target, 1, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!found.isEmpty());
    QWindow* window = s.window()->windowHandle();
    const QPoint drop = inWindow(sidebar->viewport(), sidebar->visualRect(found.first()).center());
    const QPoint from = inWindow(s.table()->viewport(), s.cellCenter(row, TransactionListModel::DateColumn));

    // The drag runs a loop of its own from its first move until the release: the moves over the sidebar
    // and the release come from inside it.
    bool released = false;
    for (int step = 1; step <= 6; ++step)
        QTimer::singleShot(150 * step, window,
                           [=] { QTest::mouseMove(window, from + (drop - from) * step / 6); });
    QTimer::singleShot(1100, window, [&, window, drop] {
        QTest::mouseRelease(window, Qt::LeftButton, modifiers, drop);
        released = true;
    });
    // A scheduled item's editor opens when the drop is on Scheduled: it is closed once seen.
    QStringList opened;
    QTimer closer;
    connect(&closer, &QTimer::timeout, &closer, [&opened] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
                opened.append(QString::fromLatin1(dialog->metaObject()->className()));
                dialog->reject();
            }
    });
    closer.start(50);

    QTest::mousePress(window, Qt::LeftButton, modifiers, from);
    QTest::mouseMove(window, from + QPoint(0, 4));
    QTest::mouseMove(window, from + QPoint(0, QApplication::startDragDistance() + 8));
    QTRY_VERIFY(released);

    if (target == QLatin1String("Savings")) {
        QTRY_VERIFY(!s.profile.alerts.isEmpty());
        QCOMPARE(s.profile.alerts.last().messageText,
                 QStringLiteral("Are you sure you want to move 1 transaction to Savings?"));
        QTRY_COMPARE(plumber->account(), s.savings);
    } else {
        QTRY_VERIFY(!opened.isEmpty());
        QList<QString> titles;
        for (ScheduledItem* item : ScheduledItem::allInContext(s.context()))
            titles.append(item->title());
        QCOMPARE(titles, QList<QString>{QStringLiteral("Plumber")});
        QCOMPARE(plumber->account(), s.checking); // a copy: the transaction stays
    }
}

QTEST_MAIN(tst_TransactionDrag_xcb)
#include "tst_TransactionDrag_xcb.moc"
