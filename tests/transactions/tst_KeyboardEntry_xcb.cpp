// Entering transactions in the account screen with the keyboard alone, on a real window system where the
// completion popup opens: one Return takes a completion and the next one saves, Tab goes round the fields
// as they are drawn, a day is typed whole, the amount's sign is typed, split lines are drawn at once.

#include "WindowFixture.h"

#include "support/KeyboardTyping.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"
#include "transactions/SplitRowController.h"
#include "widgets/DLDatePicker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

using namespace transactionstest;

namespace {
// Null when no widget of the application holds the focus, so a lost focus shows up as a failed
// comparison with the expected widget.
QWidget* focused() {
    return QApplication::focusWidget();
}
// No target is named: the text is meant for whichever widget has the focus, so a test has to bring
// the focus to the right field before it types.
void type(const QString& text) {
    test::typeKeys(text);
}
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    test::pressKey(key, modifiers);
}
using test::screenshotOfScreen;
} // namespace

// The class has no data members. Each test builds its window on the stack, so a pointer to an
// editor, a field or a transaction is good only inside the test that fetched it.
class tst_KeyboardEntry_xcb : public QObject {
    Q_OBJECT
private slots:
    void aWholeTransactionByKeyboard();
    void returnTakesThePayeesCompletionAndTheNextSaves();
    void tabFollowsTheFieldsAsDrawnAndWraps();
    // Qt Test pairs this slot with typedAmounts() by the _data suffix and runs the test once for
    // each row added here. The two names must change together, and so must the column names and
    // the QFETCH lines.
    void typedAmounts_data();
    void typedAmounts();
    void splitLinesAreDrawnAtOnce();
    void escapeEndsTheSearch();
    void tabTakesTheOnlyCompletionAndMovesOn();
    void everyTypedFieldIsStoredInItsOwnAttribute_data();
    void everyTypedFieldIsStoredInItsOwnAttribute();
    void aChosenCategoryStaysWhenThePayeeIsCompletedLater();
    void anAccountPickedInThePopUpStaysWhenThePayeeIsCompletedLater_data();
    void anAccountPickedInThePopUpStaysWhenThePayeeIsCompletedLater();
};

// Goes once round the Tab ring from the payee: amount, category, Split button, notes, then the
// day. The day is typed last, so the Return that saves is pressed in a different field from the
// one that took the completion.
void tst_KeyboardEntry_xcb::aWholeTransactionByKeyboard() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.clickToolbar(MainToolbar::kTransactionAdd);
    QTRY_VERIFY(f.editor()->isVisible());
    // Fetched while the editor is open, because the values are compared after it has closed.
    Transaction* added = f.editor()->transaction();
    QCOMPARE(focused(), f.editor()->titleField());
    // Raised by hand beside each Return pressed, so the count at the end states the claim being
    // tested: one Return for the completion and one for the save.
    int returns = 0;

    type(QStringLiteral("Hardware Store")); // no earlier payee: nothing offered
    press(Qt::Key_Tab);
    QCOMPARE(focused(), f.editor()->currencyField()->amountField());
    type(QStringLiteral("25.80"));
    press(Qt::Key_Tab);
    QLineEdit* category = f.editor()->singleCategoryField()->lineEdit();
    QCOMPARE(focused(), category);
    type(QStringLiteral("Hom"));
    QAbstractItemView* popup = category->completer()->popup();
    QTRY_VERIFY(popup->isVisible());
    // With a single row offered, Return needs no arrow key first and the category it takes is
    // certain.
    QCOMPARE(popup->model()->rowCount(), 1);
    screenshotOfScreen(f.window(), QStringLiteral("editor-category-completion"));
    press(Qt::Key_Return), ++returns; // takes "Home", the only one offered
    QTRY_VERIFY(!popup->isVisible());
    // The field must show the category's full display name, emoji included, and no longer the
    // three letters typed.
    QCOMPARE(category->text(), f.category(QStringLiteral("Home"))->nameWithEmoji());
    QVERIFY(f.editor()->isVisible());
    QVERIFY(f.profile.alerts.isEmpty()); // no offer to create "Hom"

    // On round to the day, typed whole over the shown one.
    press(Qt::Key_Tab); // the Split button
    press(Qt::Key_Tab); // notes
    press(Qt::Key_Tab); // back to the first field drawn: the day
    QCOMPARE(focused(), f.editor()->datePicker()->lineEdit());
    // The selection may arrive after the focus does, so it is waited for. Typing earlier could
    // insert the new date into the old one instead of replacing it.
    QTRY_COMPARE(f.editor()->datePicker()->lineEdit()->selectedText(), QStringLiteral("3/15/2024"));
    // A year of two digits and a day without a leading zero: 3/9/24 has to be read as 9 March
    // 2024.
    type(QStringLiteral("3/9/24"));
    shelltest::screenshot(f.editor(), QStringLiteral("editor-typed-date"));
    press(Qt::Key_Return), ++returns;

    // Checked without a retry: the editor must be gone by the time the key press has been handled.
    QVERIFY(!f.editor()->isVisible());
    QCOMPARE(returns, 2);
    QCOMPARE(added->title(), QStringLiteral("Hardware Store"));
    // 25.80 was typed without a sign, so the stored -25.80 shows that an amount in a new
    // transaction counts as an expense unless a plus is typed.
    QCOMPARE(added->amount(), test::dec("-25.80"));
    QCOMPARE(added->theCategory(), f.category(QStringLiteral("Home")));
    QCOMPARE(added->date(), Date::dateWithYear_DL(2024, 3, 9));
    // The right values in the object would not prove a save. A context without pending changes
    // does.
    QVERIFY(!f.context().hasChanges());
    QVERIFY(f.profile.alerts.isEmpty());
}

// The payee field completes inside its own text, unlike the category field with its popup. Return
// therefore has to tell a completion still pending, which it takes, from a settled field, where it
// saves.
void tst_KeyboardEntry_xcb::returnTakesThePayeesCompletionAndTheNextSaves() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.clickToolbar(MainToolbar::kTransactionAdd);
    QTRY_VERIFY(f.editor()->isVisible());
    Transaction* added = f.editor()->transaction();

    type(QStringLiteral("gr"));
    // Typing "gr" leaves "grocer" in the field with the added "ocer" selected, so further typing
    // would overwrite the suggestion. The selection is what marks the completion as not yet taken.
    QCOMPARE(f.editor()->titleField()->selectedText(), QStringLiteral("ocer"));
    press(Qt::Key_Return); // takes "Grocer" and its category, saves nothing
    QVERIFY(f.editor()->isVisible());
    QCOMPARE(f.editor()->titleField()->text(), QStringLiteral("Grocer"));
    // Were the tail still selected, the completion would count as pending and the next key could
    // erase it.
    QVERIFY(!f.editor()->titleField()->hasSelectedText());
    QCOMPARE(f.editor()->singleCategoryField()->lineEdit()->text(), QStringLiteral("Food 🛒"));
    press(Qt::Key_Tab);
    type(QStringLiteral("+40")); // a deposit: the plus replaces the pre-typed minus
    press(Qt::Key_Return);
    QVERIFY(!f.editor()->isVisible());
    QCOMPARE(added->title(), QStringLiteral("Grocer"));
    QCOMPARE(added->amount(), test::dec("40"));
    QCOMPARE(added->theCategory(), f.category(QStringLiteral("Food")));
}

// Checks two things against one list: that the fields lie on the screen in the listed order, and
// that Tab visits them in that order. A field moved in the layout but not in the Tab chain, or the
// reverse, fails one of the two.
void tst_KeyboardEntry_xcb::tabFollowsTheFieldsAsDrawnAndWraps() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.clickToolbar(MainToolbar::kTransactionAdd);
    QTRY_VERIFY(f.editor()->isVisible());
    EditViewController* e = f.editor();
    const QList<QWidget*> drawn{e->datePicker()->lineEdit(),
                                e->checkNumberField(),
                                e->titleField(),
                                e->currencyField()->amountField(),
                                e->singleCategoryField()->lineEdit(),
                                f.splitButton(),
                                e->notesField()};
    // Drawn left to right, row by row.
    for (qsizetype i = 1; i < drawn.size(); ++i) {
        // The fields sit in different parents, such as the date picker and the currency field, so
        // their own positions cannot be compared. Both corners are mapped to the editor first.
        const QPoint before = drawn[i - 1]->mapTo(e, QPoint(0, 0));
        const QPoint at = drawn[i]->mapTo(e, QPoint(0, 0));
        // A field follows the one before it when its top is lower, however far left it starts, or
        // when the tops are equal and it lies further right. Fields of one row must therefore not
        // have a later one even a pixel higher.
        QVERIFY2(at.y() > before.y() || (at.y() == before.y() && at.x() > before.x()),
                 qPrintable(drawn[i]->metaObject()->className()));
    }
    // The focus is given to the picker, yet the loop expects the line edit inside it first, so the
    // picker has to hand the focus on.
    e->datePicker()->setFocus(Qt::TabFocusReason);
    // The second round begins where the Tab from the notes landed, so it passes only if the ring
    // closes. Seven fields twice make fourteen Tabs.
    for (int round = 0; round < 2; ++round)
        for (QWidget* field : drawn) {
            QCOMPARE(focused(), field);
            press(Qt::Key_Tab);
        }
    QCOMPARE(focused(), drawn.first());
    // Backtab must cross the same seam the other way, from the day to the notes.
    press(Qt::Key_Backtab);
    QCOMPARE(focused(), drawn.last());
    QVERIFY(e->isVisible());
}

// The rows cover a sign typed before the digits, after them and not at all, over an empty field,
// an expense and a deposit. The expected text is the one shown after the field is left, with
// grouping and two decimals.
void tst_KeyboardEntry_xcb::typedAmounts_data() {
    QTest::addColumn<QString>("shown"); // before the field takes the focus; "" for empty
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // the amount, and what the field shows after leaving it

    // An empty field gets a minus when the focus enters it, so the keys 3000 make -3000, which is
    // shown as -3,000.00 on leaving.
    QTest::newRow("digits after the pre-typed minus") << ""
                                                      << "3000"
                                                      << "-3,000.00";
    QTest::newRow("plus replaces the pre-typed minus") << ""
                                                       << "+3000"
                                                       << "3,000.00";
    QTest::newRow("a typed minus keeps one minus") << ""
                                                   << "-3000"
                                                   << "-3,000.00";
    QTest::newRow("plus typed after the digits") << ""
                                                 << "12.5+"
                                                 << "12.50";
    // The sign typed last wins: the plus removes the pre-typed minus, 12.5 follows, and the
    // closing minus makes it -12.50.
    QTest::newRow("minus typed after the digits") << ""
                                                  << "+12.5-"
                                                  << "-12.50";
    QTest::newRow("plus over an expense's digits") << "-20.00"
                                                   << "+7"
                                                   << "7.00";
    // The new digit replaces 20.00 and is not appended to it, while the minus stays: 7 gives
    // -7.00.
    QTest::newRow("digits over an expense keep its sign") << "-20.00"
                                                          << "7"
                                                          << "-7.00";
    QTest::newRow("minus over a deposit") << "20.00"
                                          << "-7"
                                          << "-7.00";
    QTest::newRow("zero shows no sign") << ""
                                        << "0"
                                        << "0.00";
    QTest::newRow("minus zero shows no sign") << ""
                                              << "-0.00"
                                              << "0.00";
    // Nothing is typed, so the field holds just its pre-typed minus when Tab leaves it. It must go
    // back to empty and give a default Decimal.
    QTest::newRow("only the sign is no amount") << ""
                                                << ""
                                                << "";
}

// Tests the field in a bare window without the account screen, so the formatting on leaving and
// the amount read back come from the field alone.
void tst_KeyboardEntry_xcb::typedAmounts() {
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    test::SeamGuard seams;
    // Set before the field is built, because the expected texts use the comma for grouping and the
    // point for decimals.
    seams.setLocale(QStringLiteral("en_US"));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new AmountField(&window);
    // Gives Tab somewhere to go. The field has to lose the focus before its final text can be
    // compared.
    auto* next = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(next);
    // Put in before the window is shown, so the field meets the text as an existing amount and not
    // as something typed.
    if (!shown.isEmpty())
        field->setText(shown);
    window.show();
    window.activateWindow();
    // Focus inside a window takes effect only once the window is active, and an X server activates
    // it some time after the request.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus(Qt::TabFocusReason);
    type(typed);
    press(Qt::Key_Tab);
    QCOMPARE(focused(), next);
    QCOMPARE(field->text(), expected);
    // Takes the grouping commas out before parsing, so -3,000.00 is read as -3000.00. The removal
    // works on a copy because it changes the string in place. An empty text stands for no amount
    // and is not parsed.
    const Decimal amount = expected.isEmpty() ? Decimal() : test::dec(QString(expected).remove(',').toUtf8());
    QCOMPARE(field->interpretedAmount(), amount);
}

// The checks after the click use QVERIFY and not QTRY_VERIFY on purpose: a retry runs the event
// loop, and a layout done late would then pass unnoticed.
void tst_KeyboardEntry_xcb::splitLinesAreDrawnAtOnce() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.doubleClickRow(f.rowTitled(QStringLiteral("Plumber")));
    QTRY_VERIFY(f.editor()->isVisible());
    QPushButton* split = f.splitButton();
    QTest::mouseClick(split, Qt::LeftButton);
    QVERIFY(f.editor()->isShowingSplits());
    // Right after the click, before anything else is laid out: every line as tall as its fields need.
    for (SplitRowController* row : f.editor()->rowControllers()) {
        // A row's geometry is relative to its parent, so it can be checked against the parent's
        // rectangle as it is. For the check against the editor it has to be mapped first.
        const QRect inEditor(row->mapTo(f.editor(), QPoint(0, 0)), row->size());
        QVERIFY2(row->height() >= row->sizeHint().height(), qPrintable(QString::number(row->height())));
        QVERIFY(row->parentWidget()->rect().contains(row->geometry()));
        QVERIFY(f.editor()->rect().contains(inEditor));
        QLineEdit* category = row->categoryField()->lineEdit();
        // A row can be tall enough as a whole and still squeeze its line edit, so the field's
        // height is checked by itself.
        QVERIFY(category->height() >= category->sizeHint().height());
    }
    shelltest::screenshot(f.editor(), QStringLiteral("editor-splits"));
}

void tst_KeyboardEntry_xcb::escapeEndsTheSearch() {
    WindowFixture f;
    QLineEdit* search = f.window()->toolbar()->searchField();
    QTest::mouseClick(search, Qt::LeftButton);
    QCOMPARE(focused(), search);
    type(QStringLiteral("groc"));
    press(Qt::Key_Return);
    QVERIFY(f.screen().isShowingSearchView());
    press(Qt::Key_Escape);
    QVERIFY(!f.screen().isShowingSearchView());
    QVERIFY(search->text().isEmpty());
    // An emptied search field would not show that the list has come back, so its rows are counted
    // as well.
    QCOMPARE(f.list().model()->rowCount(), 7);
}

// With the popup open, one Tab has two jobs: it takes the category offered and moves the focus on.
// Return, in the other tests, does the first and leaves the focus where it is.
void tst_KeyboardEntry_xcb::tabTakesTheOnlyCompletionAndMovesOn() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.clickToolbar(MainToolbar::kTransactionAdd);
    QTRY_VERIFY(f.editor()->isVisible());
    QLineEdit* category = f.editor()->singleCategoryField()->lineEdit();
    category->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("sal"));
    QTRY_VERIFY(category->completer()->popup()->isVisible());
    press(Qt::Key_Tab);
    QTRY_VERIFY(!category->completer()->popup()->isVisible());
    QCOMPARE(focused(), f.splitButton());
    // Compares the category object the field holds and not its text, since the right text could
    // stand there without a category having been chosen.
    QCOMPARE(f.editor()->singleCategoryField()->categoryValue(), f.category(QStringLiteral("Salary")));
    QVERIFY(f.profile.alerts.isEmpty());
}

// The six strings in "typed" are matched by position with the list of fields in the test, so their
// order must stay the same in both. The values within a row differ from each other, so two swapped
// attributes cannot pass.
void tst_KeyboardEntry_xcb::everyTypedFieldIsStoredInItsOwnAttribute_data() {
    QTest::addColumn<QString>("edited");    // the payee of the transaction edited, or empty to add one
    QTest::addColumn<QStringList>("typed"); // date, check number, payee, amount, category, notes
    QTest::addColumn<QString>("amount");    // stored
    QTest::addColumn<int>("day");           // of March 2024

    QTest::newRow("a new expense") << QString() << QStringList{"3/9/24", "1043", "Hardware Store",
                                                               "25.80",  "Home", "Nails and glue"}
                                   << "-25.80" << 9;
    // The plus makes this a deposit: +310.5 is stored as 310.5, whereas the row before stores
    // 25.80 as -25.80.
    QTest::newRow("a new deposit") << QString() << QStringList{"3/1/24", "7",      "Tax Refund",
                                                               "+310.5", "Salary", "From last year"}
                                   << "310.5" << 1;
    QTest::newRow("an expense edited")
        << QStringLiteral("Plumber")
        << QStringList{"3/11/24", "1050", "Window Cleaner", "75", "Rent", "Front and back"} << "-75" << 11;
    // An existing deposit would keep its sign if digits alone were typed, so the minus has to be
    // typed to turn it into an expense.
    QTest::newRow("a deposit edited into an expense")
        << QStringLiteral("Employer") << QStringList{"3/13/24", "88", "Bonus Desk", "-60", "Fun", "Paid back"}
        << "-60" << 13;
}

// Each field is typed over with a value of its own, in the order Tab goes; after Return the record read
// from the store afresh holds each value in its own attribute, the amount with the sign of its kind.
void tst_KeyboardEntry_xcb::everyTypedFieldIsStoredInItsOwnAttribute() {
    QFETCH(QString, edited);
    QFETCH(QStringList, typed);
    QFETCH(QString, amount);
    QFETCH(int, day);
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    if (edited.isEmpty())
        f.clickToolbar(MainToolbar::kTransactionAdd);
    else
        f.doubleClickRow(f.rowTitled(edited));
    QTRY_VERIFY(f.editor()->isVisible());
    // Used after the save for its object ID alone. The values compared come from a second object
    // read from the store.
    Transaction* transaction = f.editor()->transaction();
    QCOMPARE(focused(), f.editor()->titleField());
    // The editor opens on the payee, and the day is two fields back, with the check number between
    // them.
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    QCOMPARE(focused(), f.editor()->datePicker()->lineEdit());
    QLineEdit* category = f.editor()->singleCategoryField()->lineEdit();
    const QList<QWidget*> fields{f.editor()->datePicker()->lineEdit(),
                                 f.editor()->checkNumberField(),
                                 f.editor()->titleField(),
                                 f.editor()->currencyField()->amountField(),
                                 category,
                                 f.editor()->notesField()};
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // The Split button takes part in the Tab order but has nothing to type, so it is missing
        // from the list of fields and is stepped over here.
        if (fields[i] == f.editor()->notesField() && focused() == f.splitButton())
            press(Qt::Key_Tab); // the Split button, drawn between them
        QCOMPARE(focused(), fields[i]);
        if (auto* line = qobject_cast<QLineEdit*>(fields[i]); line && fields[i] != fields[3])
            line->selectAll(); // what Tab selects; the amount field keeps its own sign handling
        type(typed[i]);
        if (fields[i] == category) {
            QAbstractItemView* popup = category->completer()->popup();
            // Return has another meaning without the popup: it saves. Pressed too early, it would
            // close the editor before the notes were typed.
            QTRY_VERIFY(popup->isVisible());
            press(Qt::Key_Return); // takes the one category offered, saves nothing
            QTRY_VERIFY(!popup->isVisible());
            QVERIFY(f.editor()->isVisible());
        }
        // No Tab follows the last field, since it would carry the focus round to the day. The
        // Return that saves is thus pressed in the notes.
        if (i + 1 < fields.size())
            press(Qt::Key_Tab);
    }
    press(Qt::Key_Return);
    QTRY_VERIFY(!f.editor()->isVisible());
    QVERIFY(!f.context().hasChanges());
    QVERIFY(f.profile.alerts.isEmpty());

    // A context of its own has none of the edited objects in memory, so the values below are those
    // that reached the store.
    std::unique_ptr<ObjectContext> reader = f.context().store().newContext();
    const Transaction* stored = Transaction::findByID(transaction->objectID(), *reader);
    QVERIFY(stored);
    QCOMPARE(stored->date(), Date::dateWithYear_DL(2024, 3, day));
    QCOMPARE(stored->checkNumber(), std::optional<qint64>(typed[1].toLongLong()));
    QCOMPARE(stored->title(), typed[2]);
    QCOMPARE(stored->amount(), test::dec(amount.toLatin1()));
    QVERIFY(stored->theCategory());
    QCOMPARE(stored->theCategory()->name(), typed[4]);
    // A transaction with a single category still keeps it in a split, and that split must carry
    // the full amount, sign included.
    QCOMPARE(stored->splits().size(), 1);
    QCOMPARE(stored->splits().first().amount(), test::dec(amount.toLatin1()));
    QCOMPARE(stored->notes(), typed[5]);
    QCOMPARE(stored->account()->name(), QStringLiteral("Checking"));
}

// A category chosen before the payee is never replaced by the category that the payee's completion brings.
void tst_KeyboardEntry_xcb::aChosenCategoryStaysWhenThePayeeIsCompletedLater() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.clickToolbar(MainToolbar::kTransactionAdd);
    QTRY_VERIFY(f.editor()->isVisible());
    Transaction* added = f.editor()->transaction();
    QLineEdit* category = f.editor()->singleCategoryField()->lineEdit();
    press(Qt::Key_Tab); // the amount
    press(Qt::Key_Tab);
    QCOMPARE(focused(), category);
    type(QStringLiteral("Fun"));
    QTRY_VERIFY(category->completer()->popup()->isVisible());
    press(Qt::Key_Return);
    QTRY_VERIFY(!category->completer()->popup()->isVisible());
    QCOMPARE(category->text(), QStringLiteral("Fun"));

    // Back to the payee: a known payee whose usual category is Food, taken by Tab.
    press(Qt::Key_Backtab);
    // Category to amount to payee. The amount is passed for a second time with nothing typed, so
    // its pre-typed minus must again leave no trace.
    press(Qt::Key_Backtab);
    QCOMPARE(focused(), f.editor()->titleField());
    type(QStringLiteral("gr"));
    // The typed letters keep their case until the completion is taken: "gr" and "ocer" show
    // "grocer", and Tab then puts in the payee's own spelling, "Grocer".
    QCOMPARE(f.editor()->titleField()->text(), QStringLiteral("grocer"));
    press(Qt::Key_Tab);
    QCOMPARE(f.editor()->titleField()->text(), QStringLiteral("Grocer"));
    QCOMPARE(category->text(), QStringLiteral("Fun"));
    // Tab has already moved on from the payee, so the 9 goes into the amount and is stored as -9.
    type(QStringLiteral("9"));
    press(Qt::Key_Return);
    QTRY_VERIFY(!f.editor()->isVisible());
    QCOMPARE(added->title(), QStringLiteral("Grocer"));
    QCOMPARE(added->theCategory(), f.category(QStringLiteral("Fun")));
    QCOMPARE(added->amount(), test::dec("-9"));
}

// A pop-up that was never touched looks the same as one moved away and back, so the rows come in
// pairs that end on the same account but differ in whether a choice was made.
void tst_KeyboardEntry_xcb::anAccountPickedInThePopUpStaysWhenThePayeeIsCompletedLater_data() {
    QTest::addColumn<QList<int>>("popUpKeys"); // pressed in the account pop-up, which opens on Checking
    QTest::addColumn<bool>("inAnAddGivenUp");  // the keys went to an earlier add left by Escape
    QTest::addColumn<QString>("payeePrefix");
    QTest::addColumn<QString>("expectedAccount");
    QTest::addColumn<QString>("expectedCurrency");
    // Grocer is usually paid from Checking, Cinema from Savings.
    QTest::newRow("Savings picked, then a Checking payee")
        << QList<int>{Qt::Key_Down} << false << QStringLiteral("gr") << QStringLiteral("Savings")
        << QStringLiteral("EUR");
    // Down and Up end on Checking, where the pop-up began, yet this counts as a choice: Cinema's
    // usual Savings must not replace it. With no keys pressed, in the next row, it does.
    QTest::newRow("Checking picked back, then a Savings payee")
        << QList<int>{Qt::Key_Down, Qt::Key_Up} << false << QStringLiteral("cin")
        << QStringLiteral("Checking") << QStringLiteral("USD");
    QTest::newRow("nothing picked: the payee's account")
        << QList<int>{} << false << QStringLiteral("cin") << QStringLiteral("Savings")
        << QStringLiteral("EUR");
    // The same keys as two rows above with the opposite result: a choice belongs to the add in
    // which it was made, and Escape drops it together with that add.
    QTest::newRow("picked in an add given up: the payee's account")
        << QList<int>{Qt::Key_Down, Qt::Key_Up} << true << QStringLiteral("cin") << QStringLiteral("Savings")
        << QStringLiteral("EUR");
}

void tst_KeyboardEntry_xcb::anAccountPickedInThePopUpStaysWhenThePayeeIsCompletedLater() {
    QFETCH(QList<int>, popUpKeys);
    QFETCH(bool, inAnAddGivenUp);
    QFETCH(QString, payeePrefix);
    QFETCH(QString, expectedAccount);
    QFETCH(QString, expectedCurrency);
    WindowFixture f;
    // With all accounts listed, the editor also shows the account pop-up, which adds a stop after
    // the notes to the Tab ring. The tests that select Checking go from the notes straight to the
    // day.
    f.selectInSidebar(QStringLiteral("All Accounts"));
    QComboBox* popUp = nullptr;
    // Opens an add and goes across the amount, category, Split and notes to the account pop-up, the last
    // field.
    const auto addAndReachThePopUp = [&] {
        f.clickToolbar(MainToolbar::kTransactionAdd);
        QTRY_VERIFY(f.editor()->isVisible());
        popUp = f.editor()->accountPopup();
        QVERIFY(popUp->isVisible());
        QCOMPARE(popUp->currentText(), QStringLiteral("Checking"));
        QCOMPARE(focused(), f.editor()->titleField());
        for (int step = 0; step < 5; ++step) // the amount, category, Split button, notes, pop-up
            press(Qt::Key_Tab);
        QCOMPARE(focused(), popUp);
    };
    addAndReachThePopUp();
    for (const int key : popUpKeys)
        press(Qt::Key(key));
    if (inAnAddGivenUp) {
        press(Qt::Key_Escape);
        QTRY_VERIFY(!f.editor()->isVisible());
        // The second add must open on Checking again, which the checks inside the lambda confirm.
        addAndReachThePopUp();
    }
    // A failed check inside the lambda returns from the lambda alone, and the test would run on,
    // perhaps with popUp still null. This stops it.
    QVERIFY(!QTest::currentTestFailed());
    // Fetched after the last add was opened, so it is the transaction that gets saved and not the
    // one given up.
    Transaction* added = f.editor()->transaction();

    // Round to the payee (the day and check number come first) and complete a known one by Tab.
    for (int step = 0; step < 3; ++step)
        press(Qt::Key_Tab);
    QCOMPARE(focused(), f.editor()->titleField());
    type(payeePrefix);
    press(Qt::Key_Tab);
    QCOMPARE(focused(), f.editor()->currencyField()->amountField());
    QCOMPARE(popUp->currentText(), expectedAccount);
    // The currency has to follow the account: with Savings the amount is in EUR, with Checking in
    // USD. An account changed alone would leave the amount in the wrong currency.
    QCOMPARE(f.editor()->currencyField()->currencyCode(), expectedCurrency);
    type(QStringLiteral("9"));
    press(Qt::Key_Return);
    QTRY_VERIFY(!f.editor()->isVisible());
    QCOMPARE(added->account(), f.account(expectedAccount));
    QCOMPARE(added->amount(), test::dec("-9"));
    QVERIFY(f.profile.alerts.isEmpty());
}

// Creates the QApplication that widgets need before the slots run. A main for tests without an
// application would not do here.
QTEST_MAIN(tst_KeyboardEntry_xcb)
#include "tst_KeyboardEntry_xcb.moc"
