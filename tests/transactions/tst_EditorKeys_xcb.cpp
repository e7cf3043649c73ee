// The inline editor driven with the keyboard alone on a real window system, as a person new to it types:
// keys the fields leave unused, questions that open while typing goes on, the signs of typed lines, where
// the focus is and where Tab goes.

#include "WindowFixture.h"

#include "support/KeyboardTyping.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"

#include <QLineEdit>
#include <QtTest>

using namespace transactionstest;

namespace {
QWidget* focused() {
    return QApplication::focusWidget();
}
void type(const QString& text) {
    test::typeKeys(text);
}
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    test::pressKey(key, modifiers);
}
} // namespace

class tst_EditorKeys_xcb : public QObject {
    Q_OBJECT
private slots:
    void aKeyTheFieldsLeaveUnusedStaysInTheEditor_data();
    void aKeyTheFieldsLeaveUnusedStaysInTheEditor();
};

void tst_EditorKeys_xcb::aKeyTheFieldsLeaveUnusedStaysInTheEditor_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("amount"); // typed after the pre-typed minus
    QTest::addColumn<int>("tabs");       // from the payee to the field that gets the key
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("stored"); // the amount stored by the Return that follows

    const int alt = int(Qt::AltModifier);
    QTest::newRow("Alt+Down in the category, C") << "en_US_POSIX"
                                                 << "2.00" << 2 << int(Qt::Key_Down) << alt << "-2";
    QTest::newRow("Alt+Down in the category, de_DE") << "de_DE"
                                                     << "2,00" << 2 << int(Qt::Key_Down) << alt << "-2";
    QTest::newRow("Down in the payee") << "en_US"
                                       << "2.00" << 0 << int(Qt::Key_Down) << 0 << "-2";
    QTest::newRow("Down in the amount") << "en_US"
                                        << "2.00" << 1 << int(Qt::Key_Down) << 0 << "-2";
    QTest::newRow("Page Down in the notes") << "en_US"
                                            << "2.00" << 3 << int(Qt::Key_PageDown) << 0 << "-2";
}

// Ctrl+N, a payee, Tab, an amount, Tab, then a key the focused field has no use for, then Return: the key
// leaves the edit open in its field with nothing saved, and the Return saves what was typed.
void tst_EditorKeys_xcb::aKeyTheFieldsLeaveUnusedStaysInTheEditor() {
    QFETCH(QString, locale);
    QFETCH(QString, amount);
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, stored);
    WindowFixture f(WindowFixture::Ledger, locale);
    f.selectInSidebar(QStringLiteral("Checking"));
    press(Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(f.editor()->isVisible());
    Transaction* added = f.list().editedTransaction();
    QVERIFY(added);
    const int editedRow = f.list().indexOfEditedRow();
    type(QStringLiteral("Hardware Store"));
    press(Qt::Key_Tab);
    type(amount);
    press(Qt::Key_Tab);
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    QCOMPARE(focused(), f.editor()->titleField());
    for (int step = 0; step < tabs; ++step)
        press(Qt::Key_Tab);
    QWidget* field = focused();

    press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(f.editor()->isVisible());
    QCOMPARE(f.list().editedTransaction(), added);
    QCOMPARE(f.list().selectedRows(), QList<int>{editedRow});
    QCOMPARE(focused(), field);
    std::unique_ptr<ObjectContext> reader = f.context().store().newContext();
    QCOMPARE(Transaction::findByID(added->objectID(), *reader)->title(), QString()); // nothing saved yet

    press(Qt::Key_Return);
    QTRY_VERIFY(!f.editor()->isVisible());
    QCOMPARE(focused(), f.table());
    QVERIFY(f.profile.exits.isEmpty());
    reader = f.context().store().newContext();
    const Transaction* saved = Transaction::findByID(added->objectID(), *reader);
    QCOMPARE(saved->title(), QStringLiteral("Hardware Store"));
    QCOMPARE(saved->amount(), test::dec(stored.toLatin1()));
}

QTEST_MAIN(tst_EditorKeys_xcb)
#include "tst_EditorKeys_xcb.moc"
