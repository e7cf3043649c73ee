// The inline editor driven with the keyboard alone on a real window system, as a person new to it types:
// keys the fields leave unused, questions that open while typing goes on, the signs of typed lines, where
// the focus is and where Tab goes.

#include "WindowFixture.h"

#include "support/KeyboardTyping.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"
#include "transactions/SplitRowController.h"
#include "transactions/TypingAheadGuard.h"
#include "widgets/DLDatePicker.h"

#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace transactionstest;

namespace {
QWidget* focused() {
    return QApplication::focusWidget();
}
using test::pressKey;
using test::typeKeys;
} // namespace

class tst_EditorKeys_xcb : public QObject {
    Q_OBJECT
private slots:
    void aKeyTheFieldsLeaveUnusedStaysInTheEditor_data();
    void aKeyTheFieldsLeaveUnusedStaysInTheEditor();
    void keysTypedOnDoNotAnswerTheCreateQuestion_data();
    void keysTypedOnDoNotAnswerTheCreateQuestion();
    void aSplitLineTypedKeepsTheSign_data();
    void aSplitLineTypedKeepsTheSign();
    void theCurrentRowIsMarkedWhileTheListHasTheFocus();
    void tabReachesTheSplitButtonsAndSpacePressesThem();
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
    pressKey(Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(f.editor()->isVisible());
    Transaction* added = f.editor()->transaction();
    QVERIFY(added);
    const int editedRow = f.list().indexOfEditedRow();
    typeKeys(QStringLiteral("Hardware Store"));
    pressKey(Qt::Key_Tab);
    typeKeys(amount);
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Backtab);
    pressKey(Qt::Key_Backtab);
    QCOMPARE(focused(), f.editor()->titleField());
    for (int step = 0; step < tabs; ++step)
        pressKey(Qt::Key_Tab);
    QWidget* field = focused();

    pressKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(f.editor()->isVisible());
    QCOMPARE(f.editor()->transaction(), added);
    QCOMPARE(f.list().selectedRows(), QList<int>{editedRow});
    QCOMPARE(focused(), field);
    std::unique_ptr<ObjectContext> reader = f.context().store().newContext();
    QCOMPARE(Transaction::findByID(added->objectID(), *reader)->title(), QString()); // nothing saved yet

    pressKey(Qt::Key_Return);
    QTRY_VERIFY(!f.editor()->isVisible());
    QCOMPARE(focused(), f.table());
    QVERIFY(f.profile.exits.isEmpty());
    reader = f.context().store().newContext();
    const Transaction* saved = Transaction::findByID(added->objectID(), *reader);
    QCOMPARE(saved->title(), QStringLiteral("Hardware Store"));
    QCOMPARE(saved->amount(), test::dec(stored.toLatin1()));
}

void tst_EditorKeys_xcb::keysTypedOnDoNotAnswerTheCreateQuestion_data() {
    QTest::addColumn<QString>("answer"); // the button then clicked
    QTest::addColumn<QString>("category");
    QTest::newRow("Create") << "Create"
                            << "Ent";
    QTest::newRow("Cancel") << "Cancel"
                            << "";
}

// A new category's name and Return open the question; the person types on without looking (Tab to the
// day round the Split button and the notes, a day, Return) before it shows. Those keys answer nothing: the
// question waits for a click, and what was typed lands in the fields as it would have without the question.
// The Return that ended the typing is not typed again: the edit stays open until the person presses Return
// once more.
void tst_EditorKeys_xcb::keysTypedOnDoNotAnswerTheCreateQuestion() {
    QFETCH(QString, answer);
    QFETCH(QString, category);
    WindowFixture f;
    f.profile.seams.setAlertAnswerer(nullptr); // the question as the person sees it
    f.selectInSidebar(QStringLiteral("Checking"));
    f.clickToolbar(MainToolbar::kTransactionAdd);
    QTRY_VERIFY(f.editor()->isVisible());
    Transaction* added = f.editor()->transaction();
    const qsizetype categoriesBefore = CategoryDL::allInContext(f.context()).size();
    typeKeys(QStringLiteral("Hardware Store"));
    pressKey(Qt::Key_Tab);
    typeKeys(QStringLiteral("25.80"));
    pressKey(Qt::Key_Tab);
    QLineEdit* categoryField = f.editor()->singleCategoryField()->lineEdit();
    QCOMPARE(focused(), categoryField);
    typeKeys(QStringLiteral("Ent"));

    QPointer<QMessageBox> question;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        // Whatever happens here, the question does not stay open.
        const auto closeQuestion = qScopeGuard([&] {
            if (question && question->isVisible())
                question->reject();
        });
        question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(question);
        question->activateWindow(); // as a window manager gives a new window the focus
        QVERIFY(QTest::qWaitForWindowActive(question));
        // Delivered as the window system delivers them: to the window that has the focus, the question.
        QWindow* active = question->windowHandle();
        for (const char key : {'\t', '\t', '\t', '3', '/', '9', '/', '2', '4', '\r'})
            QTest::keyClick(active, key);
        QTest::qWait(TypingAheadGuard::kDefaultMilliseconds + 200);
        QVERIFY(question && question->isVisible()); // still asking
        QCOMPARE(CategoryDL::allInContext(f.context()).size(), categoriesBefore);
        shelltest::screenshot(question, QStringLiteral("editor-create-category-question"));
        for (QAbstractButton* button : question->buttons())
            if (button->text() == answer)
                QTest::mouseClick(button, Qt::LeftButton);
        answered = true;
    });
    pressKey(Qt::Key_Return);
    QTRY_VERIFY(answered);
    QTRY_VERIFY(!question);

    QTRY_COMPARE(focused(), f.editor()->datePicker()->lineEdit());
    QTRY_COMPARE(f.editor()->datePicker()->lineEdit()->text(), QStringLiteral("3/9/24"));
    QVERIFY(f.editor()->isVisible());
    QCOMPARE(categoryField->text(), category);
    QCOMPARE(CategoryDL::allInContext(f.context()).size(), categoriesBefore + (category.isEmpty() ? 0 : 1));
    pressKey(Qt::Key_Return);
    QTRY_VERIFY(!f.editor()->isVisible());
    QCOMPARE(added->date(), Date::dateWithYear_DL(2024, 3, 9));
    QCOMPARE(added->amount(), test::dec("-25.80"));
    QCOMPARE(added->theCategory() ? added->theCategory()->name() : QString(), category);
    QCOMPARE(added->title(), QStringLiteral("Hardware Store"));
}

void tst_EditorKeys_xcb::aSplitLineTypedKeepsTheSign_data() {
    QTest::addColumn<bool>("selectAll"); // the line's whole text selected before typing over it
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("lines"); // stored, first line first
    QTest::newRow("digits over the digits") << false << "80.00"
                                            << "Home:-80,-:-40";
    QTest::newRow("digits over the whole text") << true << "80.00"
                                                << "Home:-80,-:-40";
    QTest::newRow("a plus over the whole text") << true << "+80.00"
                                                << "Home:80,-:-200";
}

// The plumber's -120.00 split: the first line shows the whole amount with its digits selected; whatever is
// typed over, the line stays an expense unless a plus is typed, and the second line takes up the rest.
void tst_EditorKeys_xcb::aSplitLineTypedKeepsTheSign() {
    QFETCH(bool, selectAll);
    QFETCH(QString, typed);
    QFETCH(QString, lines);
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.doubleClickRow(f.rowTitled(QStringLiteral("Plumber")));
    QTRY_VERIFY(f.editor()->isVisible());
    Transaction* plumber = f.editor()->transaction();
    QTest::mouseClick(f.splitButton(), Qt::LeftButton);
    QVERIFY(f.editor()->isShowingSplits());
    AmountField* first = f.editor()->rowControllers().first()->currencyField()->amountField();
    QCOMPARE(focused(), first);
    QCOMPARE(first->selectedText(), QStringLiteral("120.00"));
    if (selectAll)
        QTest::keySequence(first, QKeySequence::SelectAll);
    typeKeys(typed);
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Return);
    QTRY_VERIFY(!f.editor()->isVisible());
    QCOMPARE(plumber->amount(), test::dec("-120"));
    QCOMPARE(WindowFixture::text(plumber->sortedSplits()), lines);
}

// The sidebar, Tab into the list, the arrows: the row they move to is marked whole while the list has the
// focus, also when it is not selected (Ctrl+Down moves without selecting), and the mark goes with the focus.
void tst_EditorKeys_xcb::theCurrentRowIsMarkedWhileTheListHasTheFocus() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    TransactionsTable* table = f.table();
    for (int step = 0; step < 10 && focused() != table; ++step)
        pressKey(Qt::Key_Tab);
    QCOMPARE(focused(), table);
    pressKey(Qt::Key_Home);
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(f.list().selectedRows(), QList<int>{1});
    QCOMPARE(table->currentIndex().row(), 2);
    // The row from its description on: the style's own mark of the current cell stays in the first cells.
    const auto rowImage = [table](int row) {
        QTest::qWait(50);
        const int from = table->columnViewportPosition(TransactionListModel::DescriptionColumn);
        const QRect area(from, table->rowViewportPosition(row), table->viewport()->width() - from,
                         table->rowHeight(row));
        return table->viewport()->grab(area).toImage();
    };
    const QImage currentFocused = rowImage(2);
    const QImage selectedFocused = rowImage(1);
    pressKey(Qt::Key_Up, Qt::ControlModifier);
    QVERIFY(rowImage(1) != selectedFocused); // marked on a selected row too
    shelltest::screenshot(table, QStringLiteral("list-current-row-focused-selected"));
    pressKey(Qt::Key_Down, Qt::ControlModifier);
    shelltest::screenshot(table, QStringLiteral("list-current-row-focused"));
    pressKey(Qt::Key_Down, Qt::ControlModifier); // the mark moves on with the arrow
    const QImage leftBehind = rowImage(2);
    pressKey(Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(rowImage(2), currentFocused);

    pressKey(Qt::Key_Backtab); // the list gives up the focus
    QVERIFY(focused() != table);
    const QImage currentUnfocused = rowImage(2);
    QVERIFY(currentFocused != currentUnfocused);
    QCOMPARE(leftBehind, currentUnfocused);
}

// The keyboard alone splits a transaction and adds and removes lines: Tab goes from the category to the Split
// button, and in split mode from each line's amount to its + (the last line's) and - buttons; Space presses
// the focused button, and the focus stays among the lines.
void tst_EditorKeys_xcb::tabReachesTheSplitButtonsAndSpacePressesThem() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.doubleClickRow(f.rowTitled(QStringLiteral("Plumber")));
    QTRY_VERIFY(f.editor()->isVisible());
    EditViewController* e = f.editor();
    Transaction* plumber = f.editor()->transaction();
    QCOMPARE(focused(), e->titleField());
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    QCOMPARE(focused(), e->singleCategoryField()->lineEdit());
    pressKey(Qt::Key_Tab);
    QCOMPARE(focused(), f.splitButton());
    shelltest::screenshot(e, QStringLiteral("editor-split-button-focused"));
    pressKey(Qt::Key_Space);
    QTRY_VERIFY(e->isShowingSplits());
    QCOMPARE(e->rowControllers().size(), 2);
    SplitRowController* first = e->rowControllers()[0];
    SplitRowController* second = e->rowControllers()[1];
    QCOMPARE(focused(), first->currencyField()->amountField()); // the line has its category
    typeKeys(QStringLiteral("70"));

    const QList<QWidget*> drawn{first->minusButton(),
                                second->categoryField()->lineEdit(),
                                second->currencyField()->amountField(),
                                second->plusButton(),
                                second->minusButton(),
                                e->notesField()};
    for (QWidget* next : drawn) {
        pressKey(Qt::Key_Tab);
        QCOMPARE(focused(), next);
    }
    for (qsizetype i = drawn.size() - 2; i >= 0; --i) {
        pressKey(Qt::Key_Backtab);
        QCOMPARE(focused(), drawn[i]);
    }
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    QCOMPARE(focused(), second->plusButton());
    shelltest::screenshot(e, QStringLiteral("editor-split-plus-focused"));
    pressKey(Qt::Key_Space); // a third line, where the typing goes on
    QTRY_COMPARE(e->rowControllers().size(), 3);
    SplitRowController* third = e->rowControllers()[2];
    QTRY_COMPARE(focused(), third->categoryField()->lineEdit());
    QCOMPARE(third->amount(), Decimal()); // the second line took up the rest
    QCOMPARE(second->amount(), test::dec("-50"));

    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    QCOMPARE(focused(), third->minusButton());
    pressKey(Qt::Key_Space); // and gone again: the focus goes back to the line before
    QTRY_COMPARE(e->rowControllers().size(), 2);
    QCOMPARE(focused(), second->currencyField()->amountField());
    pressKey(Qt::Key_Backtab);
    QCOMPARE(focused(), second->categoryField()->lineEdit());
    pressKey(Qt::Key_Backtab);
    pressKey(Qt::Key_Space); // the first line's minus: one line is left, the category again
    QTRY_VERIFY(!e->isShowingSplits());
    QCOMPARE(focused(), e->singleCategoryField()->lineEdit());
    QVERIFY(e->isVisible());
    pressKey(Qt::Key_Return);
    QTRY_VERIFY(!e->isVisible());
    QCOMPARE(plumber->amount(), test::dec("-120"));
    QCOMPARE(plumber->splits().size(), 1);
}

QTEST_MAIN(tst_EditorKeys_xcb)
#include "tst_EditorKeys_xcb.moc"
