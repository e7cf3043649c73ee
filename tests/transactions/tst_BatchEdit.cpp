// The batch edit sheet, opened on three selected rows of the account screen's list and driven with the
// keyboard and the mouse.

#include "WindowFixture.h"

#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/sheets/BatchEditSheet.h"
#include "widgets/DLDatePicker.h"
#include "widgets/ModalTitleView.h"
#include "widgets/StatusBar.h"
#include "widgets/StatusField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace transactionstest;

// Drives the sheet from outside, the way a user does: open() selects rows and brings the sheet up,
// focus() and key clicks fill fields, and save() stores the result. Each field has a check box
// that decides whether its value is written, so many tests check the ticks as well as the values.
// A WindowFixture is built inside each test, and transactions are looked up again by title after a
// save.
class tst_BatchEdit : public QObject {
    Q_OBJECT
private slots:
    void theSheetShowsWhatTheRowsShare();
    void aTypedAmountReplacesEveryAmountKeepingSplitsWhole();
    void oneCategoryForAllAndReturnWhileTypingIt();
    void theFlagFollowsWhereTheTransactionsCameFrom();
    void editingBankLinesMarksThemReviewed();
    void anAcceptedPayeeBringsItsCategoryWhenNoneIsChosen();
    void everyTypedFieldIsStoredOnEachTransaction_data();
    void everyTypedFieldIsStoredOnEachTransaction();
    void screenshots();

private:
    // Selects the rows of these payees in Checking and presses Return.
    static BatchEditSheet* open(WindowFixture& f, const QStringList& titles) {
        // The first click is a plain one and replaces any earlier selection. The others hold
        // Control and add to it, so open() can be called repeatedly in one test.
        f.selectInSidebar(QStringLiteral("Checking"));
        f.clickRow(f.rowTitled(titles.first()));
        for (const QString& title : titles.mid(1))
            f.clickRow(f.rowTitled(title), Qt::ControlModifier);
        // QCOMPARE leaves the enclosing function with a bare return, which would not compile in a
        // function that returns a pointer. The lambda gives it a void function to leave. A failure
        // is recorded, but open() itself carries on.
        [&] { QCOMPARE(f.list().selectedRows().size(), titles.size()); }();
        QTest::keyClick(f.table(), Qt::Key_Return);
        BatchEditSheet* sheet = f.window()->findChild<BatchEditSheet*>();
        // Waits while events are handled, because the sheet need not be visible as soon as the key
        // click returns. A null pointer fails the same check before it is dereferenced.
        [&] { QTRY_VERIFY(sheet && sheet->isVisible()); }();
        return sheet;
    }
    // As a click in the field gives it the focus, once the sheet is the active window.
    static void focus(QWidget* field) {
        // A widget gets the keyboard focus only in the active window, and activation comes through
        // the event loop. Hence the order here and the wait at the end: tests that type rely on
        // what the field does on gaining the focus.
        field->window()->activateWindow();
        field->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), field);
    }
    static void save(BatchEditSheet* sheet) {
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
        // The sheet has to close by itself. If it stays open, the values were not accepted and the
        // checks after it would look at old data.
        QTRY_VERIFY(!sheet->isVisible());
    }
    // The flag's box stays last: everyTypedFieldIsStoredOnEachTransaction takes the first five as
    // the boxes that typing must have ticked.
    static QList<QCheckBox*> boxes(BatchEditSheet* sheet) {
        return {sheet->amountCheckBox(), sheet->dateCheckBox(),     sheet->titleCheckBox(),
                sheet->notesCheckBox(),  sheet->categoryCheckBox(), sheet->flagCheckBox()};
    }
    static QStringList flagItems(BatchEditSheet* sheet) {
        QStringList items;
        for (int i = 0; i < sheet->flagPopUpButton()->count(); ++i)
            items.append(sheet->flagPopUpButton()->itemText(i));
        return items;
    }
    // Searches by the title shown now. After a save that renames transactions the old title no
    // longer finds them, and two with the same title cannot be told apart this way.
    static Transaction* titled(WindowFixture& f, const QString& title) {
        return f.list().model()->transactionAt(f.rowTitled(title));
    }
};

void tst_BatchEdit::theSheetShowsWhatTheRowsShare() {
    WindowFixture f;
    // Tea and Coffee agree in day, amount, notes and category. Adding Grocer breaks the first
    // three and leaves the category shared, so one test sees both shared and differing fields.
    for (const char* title : {"Tea", "Coffee"})
        f.transaction(f.checking, 4, "-10", QString::fromLatin1(title), {{"Food", "-10"}})
            ->setNotes("Office");
    // Stores the prepared transactions first, so that hasChanges() at the end speaks about the
    // sheet's own save.
    f.profile.app().save();
    BatchEditSheet* sheet = open(f, {"Tea", "Coffee", "Grocer"});
    QCOMPARE(sheet->modalTitle()->subtitle(), QStringLiteral("Modifying 3 transactions."));
    QCOMPARE(sheet->amountField()->text(), QString()); // -10, -10 and -35.50
    // The one value shared by all three, so it is filled in although the neighbouring fields stay
    // blank.
    QCOMPARE(sheet->categoryField()->categoryValue(), f.category("Food"));
    QCOMPARE(sheet->titleField()->text(), QString());
    QCOMPARE(sheet->notesField()->text(), QString());
    QCOMPARE(sheet->datePicker()->lineEdit()->text().trimmed(), QString()); // different days: blank and off
    QVERIFY(!sheet->datePicker()->isEnabled());
    QCOMPARE(flagItems(sheet), (QStringList{"No Flag", "Pending"}));
    QCOMPARE(sheet->flagPopUpButton()->currentText(), QStringLiteral("Pending")); // all three pending
    // Values filled in by the sheet tick nothing. Otherwise saving an untouched sheet would write
    // them to each transaction.
    for (QCheckBox* box : boxes(sheet))
        QVERIFY(!box->isChecked());
    // focusWidget() may name a child that would take the focus once the window is active, so the
    // child is also asked whether it really has it.
    QVERIFY(!sheet->focusWidget() || !sheet->focusWidget()->hasFocus());

    // Ticking the date fills in the earliest day of the three.
    QTest::mouseClick(sheet->dateCheckBox(), Qt::LeftButton, {},
                      QPoint(4, sheet->dateCheckBox()->height() / 2));
    QVERIFY(!sheet->datePicker()->lineEdit()->text().trimmed().isEmpty());
    QVERIFY(sheet->datePicker()->isEnabled());
    // Grocer is the one from 8 days ago. Its day is used although the other two agree on 4 days
    // ago.
    QCOMPARE(sheet->datePicker()->dateValue(), today().daysAgo_DL(8));
    // The date box is ticked at this moment. Cancel has to drop that, and Tea's date is found
    // unchanged at the end of the test.
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());

    // A double click on one of several selected rows edits them all.
    f.clickRow(f.rowTitled("Tea"));
    f.clickRow(f.rowTitled("Coffee"), Qt::ControlModifier);
    // As the window system delivers it: a click (whose release selects the row alone), then the second
    // press as a double click.
    const QPoint coffee = f.cellCenter(f.rowTitled("Coffee"), TransactionListModel::DateColumn);
    // This click alone would leave Coffee as the only selected row. The sheet must still take up
    // both rows that were selected before it, which the subtitle confirms.
    QTest::mouseClick(f.table()->viewport(), Qt::LeftButton, {}, coffee);
    QTest::mouseDClick(f.table()->viewport(), Qt::LeftButton, {}, coffee);
    // The pointer from the first opening is used again: closing hides the sheet and does not
    // destroy it.
    QTRY_VERIFY(sheet->isVisible());
    QVERIFY(!f.list().editPanelIsOpen());
    QCOMPARE(sheet->modalTitle()->subtitle(), QStringLiteral("Modifying 2 transactions."));
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());

    // Nothing ticked: Save changes nothing, but still saves.
    sheet = open(f, {"Tea", "Coffee"});
    // Now that the two rows agree, amount, notes and date are filled in. The amount is compared as
    // a number, so the locale's way of writing it plays no part.
    QCOMPARE(sheet->amountField()->interpretedAmount(), test::dec("-10"));
    QCOMPARE(sheet->notesField()->text(), QStringLiteral("Office"));
    QVERIFY(!sheet->datePicker()->lineEdit()->text().trimmed().isEmpty());
    QCOMPARE(sheet->datePicker()->dateValue(), today().daysAgo_DL(4));
    // Return sent to the sheet itself works like the Save button. The values are on display but
    // unticked, so the transactions keep theirs.
    QTest::keyClick(sheet, Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(titled(f, "Tea")->amount(), test::dec("-10"));
    QCOMPARE(titled(f, "Tea")->date(), today().daysAgo_DL(4));
    QVERIFY(!f.context().hasChanges());
}

void tst_BatchEdit::aTypedAmountReplacesEveryAmountKeepingSplitsWhole() {
    WindowFixture f;
    BatchEditSheet* sheet = open(f, {"Grocer", "Landlord & Sons", "Plumber"});
    QCOMPARE(sheet->categoryField()->categoryValue(), nullptr); // a split has no category of its own
    // The focus has to come before the typing. The three amounts differ, so the field is empty and
    // receives its minus sign now, and the 50 typed next becomes -50.
    focus(sheet->amountField());
    QTest::keyClicks(sheet->amountField(), "50");
    QVERIFY(sheet->amountCheckBox()->isChecked());
    QTest::keyClick(sheet->amountField(), Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());
    QVERIFY(!f.context().hasChanges());
    // The split transaction keeps its parts and gains one of 850 for the difference. Without it
    // the parts make -850 - 30 - 20 = -900, and with it they make the new amount of -50.
    const QStringList expected{"Food:-50", "Rent:-850,Fun:-30,-:850,-:-20", "Home:-50"};
    QStringList parts;
    for (const char* title : {"Grocer", "Landlord & Sons", "Plumber"}) {
        QCOMPARE(titled(f, title)->amount(), test::dec("-50"));
        // Sorted parts give a fixed order, which the comparison with one string per transaction
        // needs.
        parts.append(WindowFixture::text(titled(f, title)->sortedSplits()));
    }
    QCOMPARE(parts, expected);
    // The list's model holds its own copy of the amount in its rows, so it is checked apart from
    // the transaction.
    QCOMPARE(f.list().model()->rowAt(f.rowTitled("Plumber")).amount, test::dec("-50")); // the rows follow
}

void tst_BatchEdit::oneCategoryForAllAndReturnWhileTypingIt() {
    WindowFixture f;
    BatchEditSheet* sheet = open(f, {"Landlord & Sons", "Plumber", "Employer"});
    // Selects what the field holds, so that the typed name replaces it instead of being added to
    // it.
    sheet->categoryField()->selectText();
    QTest::keyClicks(sheet->categoryField()->lineEdit(), "Home");
    QTest::keyClick(sheet->categoryField()->lineEdit(), Qt::Key_Return);
    QVERIFY(sheet->isVisible()); // the Return ended the typing only
    QVERIFY(sheet->categoryCheckBox()->isChecked());
    QCOMPARE(sheet->categoryField()->categoryValue(), f.category("Home"));
    // Even from another field, Return no longer saves once it has been used to finish a category.
    // The sheet therefore has to be saved with the button here.
    QTest::keyClick(sheet->notesField(), Qt::Key_Return);
    QVERIFY(sheet->isVisible()); // and so until the sheet opens again
    save(sheet);
    for (const char* title : {"Landlord & Sons", "Plumber", "Employer"}) {
        Transaction* t = titled(f, title);
        // The parts of Landlord & Sons are merged into one with the chosen category. The amount of
        // -900, checked after the loop, is not touched by that.
        QVERIFY(t->hasSingleCategory());
        QCOMPARE(t->theCategory(), f.category("Home"));
    }
    QCOMPARE(titled(f, "Landlord & Sons")->amount(), test::dec("-900"));

    // Opened again, Return saves again.
    sheet = open(f, {"Plumber", "Employer"});
    QTest::keyClick(sheet->notesField(), Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());
}

void tst_BatchEdit::theFlagFollowsWhereTheTransactionsCameFrom() {
    WindowFixture f;
    Transaction* bank = f.transaction(f.checking, 1, "-7", QStringLiteral("BANK LINE"));
    // Makes the transaction a bank line: it is marked as imported and carries the bank's own
    // amount, title, date and identifier next to the user's values.
    bank->setIsImported(true);
    bank->setOfxAmount(test::dec("-7"));
    bank->setOfxTitle(QStringLiteral("BANK LINE"));
    bank->setOfxDate(today());
    bank->setOfxFitID(QStringLiteral("F1"));
    f.profile.app().save();
    BatchEditSheet* sheet = open(f, {"BANK LINE", "Grocer"});
    // Pending is offered for transactions the user entered and New for bank lines. For a mixture
    // only the choice that suits both is left.
    QCOMPARE(flagItems(sheet), QStringList{"No Flag"}); // mixed
    focus(sheet->flagPopUpButton());
    // The offered item is already the current one, so picking it again would change nothing.
    // Ticking the box is what makes No Flag be written, and it clears Grocer's pending flag.
    sheet->flagCheckBox()->setChecked(true);
    save(sheet);
    QVERIFY(!titled(f, "BANK LINE")->isFlagged());
    QVERIFY(!titled(f, "Grocer")->isFlagged());

    // Two entered by the user can be made pending.
    sheet = open(f, {"Plumber", "Employer"});
    QCOMPARE(sheet->flagPopUpButton()->currentText(), QStringLiteral("No Flag"));
    focus(sheet->flagPopUpButton());
    // Down moves from No Flag to Pending. Changing the item with the keyboard ticks the box as
    // well, which setting a value from code need not do.
    QTest::keyClick(sheet->flagPopUpButton(), Qt::Key_Down);
    QCOMPARE(sheet->flagPopUpButton()->currentText(), QStringLiteral("Pending"));
    QVERIFY(sheet->flagCheckBox()->isChecked());
    save(sheet);
    QVERIFY(titled(f, "Plumber")->isPending());
    QVERIFY(titled(f, "Employer")->isPending());
}

void tst_BatchEdit::editingBankLinesMarksThemReviewed() {
    WindowFixture f;
    for (const char* title : {"LINE ONE", "LINE TWO"}) {
        Transaction* bank = f.transaction(f.checking, 1, "-7", QString::fromLatin1(title));
        bank->setIsImported(true);
        bank->setOfxAmount(test::dec("-7"));
        bank->setOfxTitle(QString::fromLatin1(title));
        bank->setOfxDate(today());
        bank->setOfxFitID(QString::fromLatin1(title));
    }
    f.profile.app().save();
    // Confirms the starting point. Without it the check after the first save could not show that
    // the flag was kept.
    QVERIFY(titled(f, "LINE ONE")->isNew());

    // Only the flag: they stay new.
    BatchEditSheet* sheet = open(f, {"LINE ONE", "LINE TWO"});
    QCOMPARE(flagItems(sheet), (QStringList{"No Flag", "New"}));
    QCOMPARE(sheet->flagPopUpButton()->currentText(), QStringLiteral("New"));
    // Writes New back onto lines that are new already. Storing the flag alone must not count as
    // having reviewed them.
    sheet->flagCheckBox()->setChecked(true);
    save(sheet);
    QVERIFY(titled(f, "LINE ONE")->isNew());

    // Only the notes: reviewed.
    sheet = open(f, {"LINE ONE", "LINE TWO"});
    focus(sheet->notesField());
    QTest::keyClicks(sheet->notesField(), "checked");
    // Typing ticked this box and the flag's box stays as it was. The flag disappears on saving all
    // the same, because changing the notes of a bank line counts as reviewing it.
    QVERIFY(sheet->notesCheckBox()->isChecked());
    save(sheet);
    for (const char* title : {"LINE ONE", "LINE TWO"}) {
        QCOMPARE(titled(f, title)->notes(), QStringLiteral("checked"));
        QVERIFY(!titled(f, title)->isFlagged());
    }
}

void tst_BatchEdit::anAcceptedPayeeBringsItsCategoryWhenNoneIsChosen() {
    WindowFixture f;
    BatchEditSheet* sheet = open(f, {"Landlord & Sons", "Employer"});
    // The two have no category in common, so the field is empty. That is the condition for the
    // payee to bring one along.
    QCOMPARE(sheet->categoryField()->categoryValue(), nullptr);
    focus(sheet->titleField());
    QTest::keyClicks(sheet->titleField(), "gr");
    // The rest of the name is completed behind the typed letters, which keep their lower case for
    // now.
    QCOMPARE(sheet->titleField()->text(), QStringLiteral("grocer"));
    QVERIFY(sheet->titleCheckBox()->isChecked());
    // Leaving the field accepts the completion: the text takes the known spelling, and the payee's
    // category is filled in and its box ticked, so it will be written too.
    QTest::keyClick(sheet->titleField(), Qt::Key_Tab);
    QCOMPARE(sheet->titleField()->text(), QStringLiteral("Grocer"));
    QCOMPARE(sheet->categoryField()->categoryValue(), f.category("Food"));
    QVERIFY(sheet->categoryCheckBox()->isChecked());
    save(sheet);
    // -1 means that no row carries the title any more, so the second of the two transactions was
    // renamed as well.
    QCOMPARE(f.rowTitled("Employer"), -1);
    QCOMPARE(titled(f, "Grocer")->title(), QStringLiteral("Grocer"));

    // A category chosen already stays.
    sheet = open(f, {"Plumber", "Grocer"});
    // Set from code, this fills the field without ticking its box. The last check therefore shows
    // that accepting the payee neither replaced the category nor ticked anything.
    sheet->categoryField()->setCategoryValue(f.category("Home"));
    focus(sheet->titleField());
    QTest::keyClicks(sheet->titleField(), "gr");
    QTest::keyClick(sheet->titleField(), Qt::Key_Tab);
    QCOMPARE(sheet->categoryField()->categoryValue(), f.category("Home"));
    QVERIFY(!sheet->categoryCheckBox()->isChecked());
}

void tst_BatchEdit::everyTypedFieldIsStoredOnEachTransaction_data() {
    QTest::addColumn<QString>("typed");  // the amount
    QTest::addColumn<QString>("stored"); // on every transaction
    QTest::addColumn<QString>("status"); // the two still selected
    // The bare number follows the minus the field supplies, so 45 is stored as -45, and the two
    // together make -$90.00.
    QTest::newRow("as expenses") << "45"
                                 << "-45"
                                 << "2 Selected, -$90.00 Total";
    // A typed plus overrides the supplied minus. The deposit and the former expense then both hold
    // 45, which makes $90.00.
    QTest::newRow("as deposits") << "+45"
                                 << "45"
                                 << "2 Selected, $90.00 Total";
}

// An expense and a deposit edited together, every field typed: each transaction read from the store afresh
// holds each value in its own attribute, and the list shows what a list read afresh shows (its running
// balances and order among them).
void tst_BatchEdit::everyTypedFieldIsStoredOnEachTransaction() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, status);
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    // With the balance column on, its running balances can be read from the list at the end of the
    // test.
    f.list().toggleBalanceColumn();
    // Taken before the edit, since afterwards both transactions have the same title and could not
    // be found one by one.
    const QList<ObjectID> edited{titled(f, "Plumber")->objectID(), titled(f, "Employer")->objectID()};
    BatchEditSheet* sheet = open(f, {"Plumber", "Employer"});
    focus(sheet->amountField());
    QTest::keyClicks(sheet->amountField(), typed.toLatin1());
    QVERIFY(!sheet->datePicker()->isEnabled()); // the two dates differ: the box is ticked first
    QTest::mouseClick(sheet->dateCheckBox(), Qt::LeftButton);
    QVERIFY(sheet->datePicker()->isEnabled());
    QLineEdit* day = sheet->datePicker()->lineEdit();
    focus(day);
    // Ticking the box filled in a day, which has to be replaced and not added to.
    day->selectAll();
    QTest::keyClicks(day, "3/1/24");
    focus(sheet->titleField());
    QTest::keyClicks(sheet->titleField(), "Hardware Store");
    focus(sheet->notesField());
    QTest::keyClicks(sheet->notesField(), "Both at once");
    focus(sheet->categoryField()->lineEdit());
    sheet->categoryField()->selectText();
    QTest::keyClicks(sheet->categoryField()->lineEdit(), "Rent");
    // Ends the typing of the category and does not save. From here on Return would not save
    // either, so save() clicks the button.
    QTest::keyClick(sheet->categoryField()->lineEdit(), Qt::Key_Return);
    // The first five boxes are those of the fields typed in. The message names the box that was
    // left unticked.
    for (QCheckBox* box : boxes(sheet).mid(0, 5))
        QVERIFY2(box->isChecked(), qPrintable(box->text()));
    QVERIFY(!sheet->flagCheckBox()->isChecked());
    save(sheet);
    QVERIFY(!f.context().hasChanges());
    QVERIFY(f.profile.alerts.isEmpty());

    // A second context on the same store sees what was really saved. The objects of the window's
    // own context could show the new values even if nothing had been written.
    std::unique_ptr<ObjectContext> reader = f.context().store().newContext();
    for (const ObjectID& id : edited) {
        const Transaction* t = Transaction::findByID(id, *reader);
        QVERIFY(t);
        // The typed 3/1/24 is read with the month first and the year in this century.
        QCOMPARE(t->date(), Date::dateWithYear_DL(2024, 3, 1));
        QCOMPARE(t->title(), QStringLiteral("Hardware Store"));
        QCOMPARE(t->amount(), test::dec(stored.toLatin1()));
        QCOMPARE(t->notes(), QStringLiteral("Both at once"));
        // Checked before the name is read through the pointer, so a missing category fails the
        // test instead of crashing it.
        QVERIFY(t->theCategory());
        QCOMPARE(t->theCategory()->name(), QStringLiteral("Rent"));
        // One part carries the whole amount, for instance Rent:-45. A leftover or doubled part
        // would show up as extra text.
        QCOMPARE(WindowFixture::text(t->splits()), QStringLiteral("Rent:") + stored);
    }
    f.readAllRows();
    // A second list built from scratch serves as the yardstick. The window's list was updated in
    // place, and a row left in the wrong position or with an old balance would differ from this
    // one.
    TransactionsTableController fresh(f.context());
    fresh.showTransactionsForAccount(f.checking);
    QCOMPARE(WindowFixture::shownRows(*f.list().model()), WindowFixture::shownRows(*fresh.model()));
    // The saved rows are still selected although their date, and so perhaps their place in the
    // list, has changed.
    QCOMPARE(f.screen().statusBar()->statusField()->text(), status);
    // The newest row's running balance is the account's balance.
    QCOMPARE(fresh.statusMessage(),
             QStringLiteral("Balance: ") +
                 f.list().model()->index(0, TransactionListModel::BalanceColumn).data().toString());
}

void tst_BatchEdit::screenshots() {
    // An unset variable and an empty one both skip the test. It produces a picture for people to
    // look at and compares nothing.
    if (qEnvironmentVariable("TOVALINDER_SCREENSHOTS").isEmpty())
        QSKIP("TOVALINDER_SCREENSHOTS names no folder");
    WindowFixture f;
    BatchEditSheet* sheet = open(f, {"Grocer", "Landlord & Sons", "Plumber"});
    // Typing into the notes makes the picture show a ticked box beside the untouched ones.
    focus(sheet->notesField());
    QTest::keyClicks(sheet->notesField(), "Reviewed in March");
    shelltest::screenshot(sheet, QStringLiteral("sheet-batch-edit"));
}

// Widgets need a QApplication, which this macro creates. A GUI-less main would not do here.
QTEST_MAIN(tst_BatchEdit)
#include "tst_BatchEdit.moc"
