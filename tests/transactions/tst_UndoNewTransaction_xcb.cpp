// A new transaction made with the New Transaction command and typed in is one change: Edit > Undo takes
// it away whole (no blank transaction is left in the list or the store) and Edit > Redo brings it back
// with everything typed. A new transaction left with Escape leaves nothing to undo of its own. Driven
// through the menus and the keyboard of the real main window; the saved store is read back after each
// step on a context of its own.

#include "WindowFixture.h"

#include "transactions/AmountField.h"
#include "transactions/CurrencyField.h"

#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace transactionstest;

namespace {

QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// What the store holds, read by a context that has never seen the window's records.
struct Saved {
    qint64 count = 0;
    QStringList rows; // "title amount", in no particular order but sorted
};

Saved readBack(ObjectContext& windowContext) {
    std::unique_ptr<ObjectContext> reader = windowContext.store().newContext();
    Saved saved;
    for (Transaction* t : Transaction::allInContext(*reader)) {
        ++saved.count;
        saved.rows.append(QStringLiteral("%1 %2").arg(t->title(), t->amount().toString()));
    }
    saved.rows.sort();
    return saved;
}

} // namespace

class tst_UndoNewTransaction_xcb : public QObject {
    Q_OBJECT

    // Opens the menu of the menu bar with a click on its title and clicks the item.
    static void pickMenuItem(WindowFixture& f, const QString& menuTitle, const QString& itemText) {
        QMenuBar* bar = f.window()->menuBar();
        QAction* menuAction = nullptr;
        for (QAction* action : bar->actions())
            if (plain(action->text()) == menuTitle)
                menuAction = action;
        QVERIFY2(menuAction && menuAction->menu(), qPrintable(menuTitle));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
        QMenu* menu = menuAction->menu();
        QTRY_VERIFY(menu->isVisible());
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (plain(action->text()) == itemText)
                item = action;
        QVERIFY2(item, qPrintable(itemText));
        QVERIFY2(item->isEnabled(), qPrintable(itemText));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QTRY_VERIFY(!menu->isVisible());
    }

    // New Transaction from the File menu, a payee, an amount, Return.
    static void typeNewTransaction(WindowFixture& f, const char* payee, const char* amount) {
        pickMenuItem(f, QStringLiteral("File"), QStringLiteral("New Transaction"));
        QTRY_COMPARE(QApplication::focusWidget(), f.editor()->titleField());
        QTest::keyClicks(f.editor()->titleField(), payee);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        AmountField* amountField = f.editor()->currencyField()->amountField();
        QTRY_COMPARE(QApplication::focusWidget(), amountField);
        QTest::keyClicks(amountField, amount);
        QTest::keyClick(amountField, Qt::Key_Return);
        QTRY_VERIFY(!f.editor()->isVisible());
    }

private slots:
    void undoTakesBackTheWholeNewTransactionAndRedoBringsItBack() {
        WindowFixture f;
        f.selectInSidebar(QStringLiteral("Checking"));
        const Saved before = readBack(f.context());
        const int rowsBefore = f.list().model()->rowCount();

        typeNewTransaction(f, "Bakery", "7.25");
        Saved added = readBack(f.context());
        QCOMPARE(added.count, before.count + 1);
        QVERIFY2(added.rows.contains(QStringLiteral("Bakery -7.25")), qPrintable(added.rows.join(", ")));
        QCOMPARE(f.list().model()->rowCount(), rowsBefore + 1);

        pickMenuItem(f, QStringLiteral("Edit"), QStringLiteral("Undo"));
        const Saved undone = readBack(f.context());
        QCOMPARE(undone.rows, before.rows); // no blank transaction of $0.00 left behind
        QCOMPARE(f.list().model()->rowCount(), rowsBefore);
        QCOMPARE(f.rowTitled("Bakery"), -1);
        QVERIFY(!f.context().hasChanges());

        pickMenuItem(f, QStringLiteral("Edit"), QStringLiteral("Redo"));
        QCOMPARE(readBack(f.context()).rows, added.rows);
        QCOMPARE(f.list().model()->rowCount(), rowsBefore + 1);
        const int bakery = f.rowTitled("Bakery");
        QVERIFY(bakery >= 0);
        QCOMPARE(f.list().model()->transactionAt(bakery)->amount(), test::dec("-7.25"));
        QCOMPARE(f.list().model()->transactionAt(bakery)->account(), f.checking);

        // Undone again after the redo: the redo was whole too.
        pickMenuItem(f, QStringLiteral("Edit"), QStringLiteral("Undo"));
        QCOMPARE(readBack(f.context()).rows, before.rows);
        QVERIFY(f.profile.alerts.isEmpty());
    }

    void aNewTransactionLeftWithEscapeLeavesTheEarlierChangeToUndo() {
        WindowFixture f;
        f.selectInSidebar(QStringLiteral("Checking"));
        const Saved before = readBack(f.context());
        typeNewTransaction(f, "Bakery", "7.25");
        const Saved added = readBack(f.context());

        pickMenuItem(f, QStringLiteral("File"), QStringLiteral("New Transaction"));
        QTRY_COMPARE(QApplication::focusWidget(), f.editor()->titleField());
        QTest::keyClick(f.editor()->titleField(), Qt::Key_Escape);
        QTRY_VERIFY(!f.editor()->isVisible());
        QCOMPARE(readBack(f.context()).rows, added.rows);

        // The one undo takes back the Bakery entry, not the blank transaction Escape already removed.
        pickMenuItem(f, QStringLiteral("Edit"), QStringLiteral("Undo"));
        QCOMPARE(readBack(f.context()).rows, before.rows);
    }
};

QTEST_MAIN(tst_UndoNewTransaction_xcb)
#include "tst_UndoNewTransaction_xcb.moc"
