// Edit > Cut, Copy and Paste reached from the keyboard (Alt+E, then the item's letter) act on the field that
// had the focus, with the selection it had: opening the menu bar from the keyboard takes the focus for a
// moment, and a line edit drops its selection when it loses the focus.

#include "../transactions/WindowFixture.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

using namespace transactionstest;

// Each data row runs the whole scenario once in a new window: get "Grocer" into a field, select
// it, put "Rent" on the clipboard, drive the menu by key events alone, then compare text,
// clipboard and focus.
class tst_EditMenuFromKeyboard_xcb : public QObject {
    Q_OBJECT

private slots:
    void textCommandsActOnTheFieldThatHadTheFocus_data();
    void textCommandsActOnTheFieldThatHadTheFocus();
};

void tst_EditMenuFromKeyboard_xcb::textCommandsActOnTheFieldThatHadTheFocus_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<Qt::Key>("letter");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("clipboardAfter");
    // Field text and clipboard start out different, so the expected pair tells the commands apart:
    // cut gives ""/"Grocer", copy "Grocer"/"Grocer", paste "Rent"/"Rent". A paste that had lost
    // the selection would leave "Grocer" in the text.
    for (const char* field : {"search", "payee", "notes"}) {
        QTest::addRow("%s: cut", field) << field << Qt::Key_T << ""
                                        << "Grocer";
        QTest::addRow("%s: copy", field) << field << Qt::Key_C << "Grocer"
                                         << "Grocer";
        QTest::addRow("%s: paste", field) << field << Qt::Key_P << "Rent"
                                          << "Rent";
    }
}

void tst_EditMenuFromKeyboard_xcb::textCommandsActOnTheFieldThatHadTheFocus() {
    QFETCH(QString, field);
    QFETCH(Qt::Key, letter);
    QFETCH(QString, textAfter);
    QFETCH(QString, clipboardAfter);

    WindowFixture s;
    QLineEdit* target = nullptr;
    if (field == QLatin1String("search")) {
        target = s.window()->toolbar()->searchField();
        QTest::mouseClick(target, Qt::LeftButton);
        QTest::keyClicks(target, QStringLiteral("Grocer"));
    } else {
        s.selectInSidebar(QStringLiteral("Checking"));
        s.readAllRows();
        s.doubleClickRow(s.rowTitled(QStringLiteral("Grocer")));
        QTRY_VERIFY(s.list().editPanelIsOpen());
        target = field == QLatin1String("payee") ? s.editor()->titleField() : s.editor()->notesField();
        QTest::mouseClick(target, Qt::LeftButton);
        // Only the notes are typed; the payee field is expected to hold the title of the opened
        // row already, and typing there would add to it.
        if (field == QLatin1String("notes"))
            QTest::keyClicks(target, QStringLiteral("Grocer"));
    }
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QCOMPARE(target->text(), QStringLiteral("Grocer"));
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(target->selectedText(), QStringLiteral("Grocer"));
    // Set before the menu opens, so a cut or copy that does nothing leaves "Rent" behind and fails
    // the clipboard check.
    QGuiApplication::clipboard()->setText(QStringLiteral("Rent"));

    QMenu* edit = nullptr;
    // The match includes the mnemonic's ampersand; if no title matches, the check below stops the
    // test before the null pointer is used.
    for (QAction* menu : s.window()->menuBar()->actions())
        if (menu->text() == QLatin1String("&Edit"))
            edit = menu->menu();
    QVERIFY(edit);
    QTest::keyClick(target, Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(edit->isVisible());
    // The letter goes to the open menu, not to the field, where it would be typed over the
    // selection.
    QTest::keyClick(edit, letter);
    QTRY_VERIFY(!edit->isVisible());

    QTRY_COMPARE(target->text(), textAfter);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    // The focus must also be back on the field once the menu has closed.
    QCOMPARE(QApplication::focusWidget(), target);
}

QTEST_MAIN(tst_EditMenuFromKeyboard_xcb)
#include "tst_EditMenuFromKeyboard_xcb.moc"
