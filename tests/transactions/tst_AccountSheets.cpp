// The new-account, edit-account and transfer sheets, opened from the menus and the toolbar of the main
// window and filled in with the keyboard.

#include "WindowFixture.h"

#include "model/TransferSetting.h"
#include "platform/analytics/Analytics.h"
#include "platform/data/ChangeFeed.h"
#include "platform/data/PersistentStore.h"
#include "shell/CommandRouter.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"
#include "transactions/sheets/AccountFields.h"
#include "transactions/sheets/EditAccountSheet.h"
#include "transactions/sheets/NewAccountSheet.h"
#include "transactions/sheets/TransferSheet.h"
#include "widgets/DLDatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace transactionstest;

namespace {
// Takes the place of the app's analytics in a test: events are kept in memory so their names and
// properties can be compared.
class RecordedAnalytics : public Analytics {
public:
    // Appends in call order, so last() in a test is the most recent event, whatever was tracked
    // before it.
    void track(const QString& event, const QVariantMap& properties) override {
        events.append({event, properties});
    }
    QList<std::pair<QString, QVariantMap>> events;
};
} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for its namesake. Each test builds its own WindowFixture, so accounts, alerts and sheets do not
// carry over from one to the next. The static helpers below are not slots and so are not run as
// tests.
class tst_AccountSheets : public QObject {
    Q_OBJECT
private slots:
    void dateFieldsShowOneShortForm();
    void newAccountTakesItsTypesNameWhenUnnamed();
    void newAccountInAnotherCurrencyOrCancelled();
    void editAccountWritesWhatChangedAndTellsOfInactiveAccountsOnce();
    void transferBetweenTwoCurrenciesRecordsBothSides();
    void transferPrefillsFromTheLastTransferAndKeepsTheUsersOwnAmountAndDate();
    void transferWithNowhereToGoSaysSo();
    void everyTransferFieldIsStoredOnBothSides_data();
    void everyTransferFieldIsStoredOnBothSides();
    void screenshots();
    void newAccountFieldsAreReadBackFromTheStore_data();
    void newAccountFieldsAreReadBackFromTheStore();
    void editedKindIsReadBackFromTheStore_data();
    void editedKindIsReadBackFromTheStore();

private:
    // Fires a command as a menu would, through the window's router. If the action does not become
    // enabled, the check records a failure and leaves this helper before triggering, but the
    // calling test goes on.
    static void trigger(WindowFixture& f, const QString& command) {
        QAction* action = CommandRouter::of(f.window())->action(command);
        QTRY_VERIFY2(action->isEnabled(), qPrintable(command));
        action->trigger();
    }
    // Opens the sheet by its command and looks it up among the window's children. Call it again
    // for each opening, since it also waits until the sheet is showing.
    static NewAccountSheet* newAccountSheet(WindowFixture& f) {
        trigger(f, QStringLiteral("addAccount"));
        NewAccountSheet* sheet = f.window()->findChild<NewAccountSheet*>();
        // QTRY_VERIFY leaves its function with a bare return, which a function returning a pointer
        // cannot have, so it runs inside a void lambda. A failure is recorded but the pointer is
        // still returned, possibly null. The lookup is done once before the wait, so the sheet
        // must exist as soon as the command has run.
        [&] { QTRY_VERIFY(sheet && sheet->isVisible()); }();
        return sheet;
    }
    // The sheet edits the account selected in the sidebar, so the selection comes before the
    // toolbar click. The account must be listed there under the given name, which after a rename
    // is the new one.
    static EditAccountSheet* editAccountSheet(WindowFixture& f, const QString& account) {
        f.selectInSidebar(account);
        f.clickToolbar(MainToolbar::kTransactionSetting);
        EditAccountSheet* sheet = f.window()->findChild<EditAccountSheet*>();
        [&] { QTRY_VERIFY(sheet && sheet->isVisible()); }();
        return sheet;
    }
    // The account selected in the sidebar becomes the source of the transfer; the destination is
    // chosen in the sheet itself.
    static TransferSheet* transferSheet(WindowFixture& f, const QString& account) {
        f.selectInSidebar(account);
        f.clickToolbar(MainToolbar::kTransactionTransfer);
        TransferSheet* sheet = f.window()->findChild<TransferSheet*>();
        [&] { QTRY_VERIFY(sheet && sheet->isVisible()); }();
        return sheet;
    }
    // Finds the first account of that name in the given context, or null when there is none, so
    // callers check before reading. They also keep the context alive while they use the result.
    static const Account* storedAccount(ObjectContext& context, const QString& name) {
        for (const Account* account : Account::allInContext(context))
            if (account->name() == name)
                return account;
        return nullptr;
    }
    // Matches the title exactly and gives an empty list when nothing fits, which is why the tests
    // compare the size before calling first().
    static QList<Transaction*> titled(Account* account, const QString& title) {
        QList<Transaction*> found;
        for (Transaction* t : account->transactions())
            if (t->title() == title)
                found.append(t);
        return found;
    }
};

// Leaves the name empty and picks a credit card by keyboard alone. The account should then be
// named after the type as displayed, "Credit Card", while the stored type is "credit_card".
void tst_AccountSheets::newAccountTakesItsTypesNameWhenUnnamed() {
    WindowFixture f;
    RecordedAnalytics analytics;
    f.profile.seams.setAnalytics(&analytics);
    NewAccountSheet* sheet = newAccountSheet(f);
    AccountFields* fields = sheet->findChild<AccountFields*>();
    // Focus may arrive only after window events have been handled, so this check retries; the
    // keyboard steps depend on it.
    QTRY_COMPARE(QApplication::focusWidget(), fields->nameField());
    QCOMPARE(fields->nameField()->text(), QString());
    QCOMPARE(fields->typeField()->currentText(), QStringLiteral("Checking"));
    QCOMPARE(fields->currencyField()->currentData().toString(),
             QStringLiteral("USD")); // the home currency first
    QVERIFY(!fields->startBalanceField()->shouldAssumeSign());

    // A credit card's starting balance is owed: the minus sign comes pre-typed.
    fields->typeField()->setFocus();
    // Two presses move from Checking at index 0 to index 2, which readTag() must report.
    QTest::keyClick(fields->typeField(), Qt::Key_Down);
    QTest::keyClick(fields->typeField(), Qt::Key_Down);
    QCOMPARE(fields->readTag(), 2);
    QTest::keyClick(fields->typeField(), Qt::Key_Tab);
    // The first Tab leaves the type field, and this one goes to whichever widget then holds the
    // focus. The next line proves that two Tabs reach the starting balance.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), fields->startBalanceField());
    // Only the sign is there, so typing 250 after it makes "-250", the balance compared further
    // down.
    QCOMPARE(fields->startBalanceField()->text(), QStringLiteral("-"));
    QTest::keyClicks(fields->startBalanceField(), "250");
    QTest::keyClick(fields->startBalanceField(), Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());

    Account* card = f.account(QStringLiteral("Credit Card"));
    // Stops the test here when no account was made, before the pointer is used.
    QVERIFY(card);
    QCOMPARE(card->type(), QStringLiteral("credit_card"));
    QCOMPARE(card->startBalance(), test::dec("-250"));
    QCOMPARE(card->currencyCode(), QStringLiteral("USD"));
    // Nothing pending means that confirming the sheet also saved the account.
    QVERIFY(!f.context().hasChanges());
    // The new account must be selected both in the app's own record and in the transaction list.
    QCOMPARE(f.profile.app().selectedSourceListItem().objectID, card->objectID());
    QCOMPARE(f.list().selectedAccount(), card);
    QCOMPARE(analytics.events.last().first, QStringLiteral("Account: New"));
    QCOMPARE(analytics.events.last().second,
             (QVariantMap{{"Name", "Credit Card"}, {"Type", "credit_card"}, {"Currency", "USD"}}));
}

// Two openings of the same sheet under one fixture: the first makes an account named with two
// spaces, the second is cancelled and must show no trace of the first.
void tst_AccountSheets::newAccountInAnotherCurrencyOrCancelled() {
    WindowFixture f;
    NewAccountSheet* sheet = newAccountSheet(f);
    QTest::keyClicks(sheet->findChild<AccountFields*>()->nameField(), "  ");
    // The item is found by its currency code rather than its position, so the order of the
    // currencies does not matter here.
    sheet->findChild<AccountFields*>()->currencyField()->setCurrentIndex(
        sheet->findChild<AccountFields*>()->currencyField()->findData("EUR"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    Account* blank = f.account(QStringLiteral("  ")); // blanks are a name as typed
    QVERIFY(blank);
    QCOMPARE(blank->currencyCode(), QStringLiteral("EUR"));
    // The balance field was not touched and the type is still Checking, so no minus sign comes
    // into play.
    QCOMPARE(blank->startBalance(), Decimal());

    // The next opening starts empty again; Escape makes nothing.
    const qint64 accounts = Account::countInContext(f.context());
    sheet = newAccountSheet(f);
    // The spaces and EUR from the first opening must be gone, with the home currency back in
    // place.
    QCOMPARE(sheet->findChild<AccountFields*>()->nameField()->text(), QString());
    QCOMPARE(sheet->findChild<AccountFields*>()->currencyField()->currentData().toString(),
             QStringLiteral("USD"));
    QTest::keyClicks(sheet->findChild<AccountFields*>()->nameField(), "Trip");
    QTest::keyClick(sheet->findChild<AccountFields*>()->nameField(), Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());
    // The count shows that no account was added, and the check after it that none is left
    // half-made in the context.
    QCOMPARE(Account::countInContext(f.context()), accounts);
    QVERIFY(!f.context().hasChanges());
}

// The steps build on each other: Savings becomes the inactive Holiday, Checking is closed too,
// Holiday is opened and closed again, and its last edit is then compared after a cancel. Moving a
// step changes what the later ones find.
void tst_AccountSheets::editAccountWritesWhatChangedAndTellsOfInactiveAccountsOnce() {
    WindowFixture f;
    QList<ChangeSet> saved;
    // Declared after the list and the fixture, so it is destroyed first. That cuts the connection
    // before the list captured by reference goes away, and changes sent while the fixture is torn
    // down are not recorded.
    const QObject scope; // the recording ends with the test
    connect(&ChangeFeed::shared(), &ChangeFeed::changes, &scope,
            [&](const ChangeSet& changes) { saved.append(changes); });

    EditAccountSheet* sheet = editAccountSheet(f, QStringLiteral("Savings"));
    AccountFields* fields = sheet->findChild<AccountFields*>();
    // The whole name is selected on opening, so the typing below replaces it instead of adding to
    // it.
    QCOMPARE(fields->nameField()->selectedText(), QStringLiteral("Savings"));
    QCOMPARE(fields->typeField()->currentText(), QStringLiteral("Checking"));
    QCOMPARE(fields->currencyField()->currentData().toString(), QStringLiteral("EUR"));
    QVERIFY(fields->isActiveButton()->isChecked());
    QTest::keyClicks(fields->nameField(), "Holiday");
    // A check box reacts to clicks on its indicator and label, not on empty space beside them.
    // Aiming 4 pixels from the left edge at half height hits the indicator however wide the widget
    // is.
    QTest::mouseClick(fields->isActiveButton(), Qt::LeftButton, {},
                      QPoint(4, fields->isActiveButton()->height() / 2));
    QVERIFY(!fields->isActiveButton()->isChecked());
    QTest::keyClick(fields->nameField(), Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(f.savings->name(), QStringLiteral("Holiday"));
    QVERIFY(f.savings->isClosed());
    QVERIFY(!f.context().hasChanges());
    // Neither the currency nor the starting balance was written.
    QVERIFY(!saved.isEmpty());
    // The change set maps an object's ID to the names of its changed attributes. An unknown ID
    // would give an empty set and pass both negative checks below, so the isClosed check comes
    // first to prove that the entry is there.
    const QSet<QString> keys = saved.last().updated.value(f.savings->objectID());
    QVERIFY(keys.contains(QStringLiteral("isClosed")));
    QVERIFY(!keys.contains(QStringLiteral("currencyCode")));
    QVERIFY(!keys.contains(QStringLiteral("startBalance")));
    // The fixture's profile collects the alerts, so the tip can be counted and its wording
    // compared without a dialog being answered.
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.last().messageText, EditAccountSheet::kInactiveTipMessage);
    QCOMPARE(f.profile.alerts.last().informativeText, EditAccountSheet::kInactiveTipDetail);
    // Holiday is now inactive, and the steps below must still find it in the sidebar by name.
    trigger(f, QStringLiteral("toggleInactiveAccounts")); // the sidebar shows inactive accounts again

    // Another account made inactive later, and the first made active and inactive again: no tip.
    sheet = editAccountSheet(f, QStringLiteral("Checking"));
    sheet->findChild<AccountFields*>()->isActiveButton()->setChecked(false);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    QVERIFY(f.checking->isClosed());
    // Holiday starts inactive: true opens it, then false closes it again. The second closing is
    // the one that could bring a repeated tip, yet the count must stay at 1.
    for (const bool active : {true, false}) {
        sheet = editAccountSheet(f, QStringLiteral("Holiday"));
        sheet->findChild<AccountFields*>()->isActiveButton()->setChecked(active);
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet->isVisible());
    }
    QCOMPARE(f.profile.alerts.size(), 1);

    // A new starting balance and currency are written; Cancel writes nothing.
    sheet = editAccountSheet(f, QStringLiteral("Holiday"));
    sheet->findChild<AccountFields*>()->startBalanceField()->setFocus();
    // Selecting the old balance makes the typed figure replace it.
    sheet->findChild<AccountFields*>()->startBalanceField()->selectAll();
    QTest::keyClicks(sheet->findChild<AccountFields*>()->startBalanceField(), "75.5");
    // The currency goes from EUR to USD after 75.5 was typed, and the stored balance must still be
    // 75.50: the figure is kept as entered, not converted.
    sheet->findChild<AccountFields*>()->currencyField()->setCurrentIndex(
        sheet->findChild<AccountFields*>()->currencyField()->findData("USD"));
    QTest::keyClick(sheet->findChild<AccountFields*>()->startBalanceField(), Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(f.savings->startBalance(), test::dec("75.50"));
    QCOMPARE(f.savings->currencyCode(), QStringLiteral("USD"));
    sheet = editAccountSheet(f, QStringLiteral("Holiday"));
    // This would replace the name if it were confirmed; the compare with "Holiday" shows that
    // Cancel dropped it.
    QTest::keyClicks(sheet->findChild<AccountFields*>()->nameField(), "Never");
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(f.savings->name(), QStringLiteral("Holiday"));
    QVERIFY(!f.context().hasChanges());
}

// The transfer sheet's date field and the editor's show their days in one short form, the year whole.
void tst_AccountSheets::dateFieldsShowOneShortForm() {
    WindowFixture f;
    TransferSheet* sheet = transferSheet(f, QStringLiteral("Checking"));
    QCOMPARE(sheet->datePicker()->lineEdit()->text(), QStringLiteral("3/15/2024"));
    // Escape closes the sheet without a transfer, so the list behind it can be used again.
    QTest::keyClick(sheet->currencyField()->amountField(), Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());
    f.doubleClickRow(f.rowTitled(QStringLiteral("Employer")));
    QTRY_VERIFY(f.list().editPanelIsOpen());
    const QString shown = f.editor()->datePicker()->lineEdit()->text();
    // Month and day may have one or two digits but the year must be written 2024: "3/5/2024"
    // passes and "3/5/24" does not. The shown text is printed on failure.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,2}/\\d{1,2}/2024$")).match(shown).hasMatch(),
             qPrintable(shown));
}

// Makes a transfer with just an amount and a date entered, and follows it into both accounts, the
// remembered setting, the analytics and the list.
void tst_AccountSheets::transferBetweenTwoCurrenciesRecordsBothSides() {
    WindowFixture f;
    RecordedAnalytics analytics;
    f.profile.seams.setAnalytics(&analytics);
    TransferSheet* sheet = transferSheet(f, QStringLiteral("Checking"));
    AmountField* amount = sheet->currencyField()->amountField();
    QTRY_COMPARE(QApplication::focusWidget(), amount);
    QCOMPARE(amount->text(), QString()); // typed positive: no sign pre-typed
    QCOMPARE(sheet->currencyField()->currencyCode(), QStringLiteral("USD"));
    // Checking comes first in the sidebar, but the money goes elsewhere.
    QCOMPARE(sheet->toAccountPopUp()->currentText(), QStringLiteral("Savings (EUR)"));
    // One entry in all: the source account is left out of its own destinations.
    QCOMPARE(sheet->toAccountPopUp()->count(), 1);
    QCOMPARE(sheet->categoryField()->lineEdit()->text(), QStringLiteral("Transfer")); // made now, and saved
    // Opening the sheet made the category, so this shows that it was saved at once and does not
    // wait for the transfer to be confirmed.
    QVERIFY(!f.context().hasChanges());
    QCOMPARE(sheet->titleField()->text(), QString());
    // The title left empty still gives each record one: the source gets this placeholder's text,
    // "To Savings", and the destination "From Checking".
    QCOMPARE(sheet->titleField()->placeholderText(), QStringLiteral("To Savings"));
    QCOMPARE(sheet->datePicker()->dateValue(), today());

    QTest::keyClicks(amount, "100");
    // A day other than the prefilled one, so the compares below show that the chosen date reaches
    // both records.
    sheet->datePicker()->setDateValue(today().daysAgo_DL(1));
    QTest::keyClick(amount, Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());
    QVERIFY(!f.context().hasChanges());

    const QList<Transaction*> out = titled(f.checking, QStringLiteral("To Savings"));
    const QList<Transaction*> in = titled(f.savings, QStringLiteral("From Checking"));
    QCOMPARE(out.size(), 1);
    QCOMPARE(in.size(), 1);
    QCOMPARE(out.first()->amount(), test::dec("-100"));
    // The 100 dollars typed become 100 / 2 = 50 euros in Savings, while Checking loses the full
    // 100.
    QCOMPARE(in.first()->amount(), test::dec("50")); // a euro costs two dollars here
    QCOMPARE(out.first()->date(), today().daysAgo_DL(1));
    QCOMPARE(in.first()->date(), today().daysAgo_DL(1));
    QCOMPARE(out.first()->theCategory()->name(), QStringLiteral("Transfer"));
    QCOMPARE(in.first()->theCategory()->name(), QStringLiteral("Transfer"));
    // The source account remembers the transfer. The amount is kept positive and in the source's
    // currency, 100, rather than as the -100 of its record.
    TransferSetting* remembered = f.checking->lastTransferSetting();
    QVERIFY(remembered);
    QCOMPARE(remembered->toAccount(), f.savings);
    QCOMPARE(remembered->amount(), test::dec("100"));
    QVERIFY(remembered->title().isNull()); // no title remembered
    QCOMPARE(analytics.events.last().first, QStringLiteral("Transfer: Save"));
    // A row index of zero or more means that the title was found in the list.
    QVERIFY(f.rowTitled("To Savings") >= 0); // the list shows it
    QCOMPARE(f.profile.alerts.size(), 0);
}

// Switches the destination from Savings to Wallet and back, to tell apart prefilled values, which
// follow the destination, from the user's own amount and date, which stay.
void tst_AccountSheets::transferPrefillsFromTheLastTransferAndKeepsTheUsersOwnAmountAndDate() {
    WindowFixture f;
    Account* cash = Account::insertInContext(f.context());
    cash->setName(QStringLiteral("Wallet"));
    cash->setType(QStringLiteral("cash"));
    cash->setCurrencyCode(QStringLiteral("USD"));
    // Made through the model instead of the sheet, this gives Checking a last transfer to Savings
    // for the sheet to prefill from.
    f.checking->transfer(test::dec("100"), f.savings, f.category(QStringLiteral("Moving")),
                         QStringLiteral("Rainy day"), today().daysAgo_DL(3));
    f.profile.app().save();

    TransferSheet* sheet = transferSheet(f, QStringLiteral("Checking"));
    AmountField* amount = sheet->currencyField()->amountField();
    QCOMPARE(amount->text(), QStringLiteral("100.00"));
    QCOMPARE(sheet->toAccountPopUp()->currentText(), QStringLiteral("Savings (EUR)"));
    QCOMPARE(sheet->categoryField()->lineEdit()->text(), QStringLiteral("Moving"));
    QCOMPARE(sheet->titleField()->text(), QStringLiteral("Rainy day"));
    // Amount, destination, category and title come from the last transfer, but the day is today
    // and not that transfer's three days ago.
    QCOMPARE(sheet->datePicker()->dateValue(), today());

    // A destination never transferred to: an empty amount and the "Transfer" category, the chosen date kept.
    sheet->datePicker()->setDateValue(today().daysAgo_DL(2));
    sheet->toAccountPopUp()->setFocus();
    QTest::keyClick(sheet->toAccountPopUp(), Qt::Key_Down);
    QCOMPARE(sheet->toAccountPopUp()->currentText(), QStringLiteral("Wallet"));
    // The 100.00 was prefilled and not typed, so it goes away with the destination it belonged to.
    // The 30 typed further down is treated the other way.
    QCOMPARE(amount->text(), QString());
    QCOMPARE(sheet->categoryField()->lineEdit()->text(), QStringLiteral("Transfer"));
    QCOMPARE(sheet->titleField()->text(), QString());
    QCOMPARE(sheet->titleField()->placeholderText(), QStringLiteral("To Wallet"));
    QCOMPARE(sheet->datePicker()->dateValue(), today().daysAgo_DL(2));

    // An amount of the user's own stays when the destination changes back.
    amount->setFocus();
    QTest::keyClicks(amount, "30");
    sheet->toAccountPopUp()->setFocus();
    QTest::keyClick(sheet->toAccountPopUp(), Qt::Key_Up);
    QCOMPARE(sheet->toAccountPopUp()->currentText(), QStringLiteral("Savings (EUR)"));
    // Going back to Savings would prefill 100 again, but the typed 30 wins. The title was not
    // typed, so it does come back from the remembered transfer.
    QCOMPARE(amount->interpretedAmount(), test::dec("30"));
    QCOMPARE(sheet->titleField()->text(), QStringLiteral("Rainy day"));

    // Typing a category that ends with Return does not transfer yet.
    sheet->categoryField()->selectText();
    QTest::keyClicks(sheet->categoryField()->lineEdit(), "Moving");
    // The category field uses up this Return to end its own typing. The next one, sent to the
    // title field, is what confirms the sheet.
    QTest::keyClick(sheet->categoryField()->lineEdit(), Qt::Key_Return);
    QVERIFY(sheet->isVisible());
    QTest::keyClick(sheet->titleField(), Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());
    // One record comes from the transfer made through the model and one from the sheet. A typed or
    // remembered title is used as it is on both sides, without "From".
    QCOMPARE(titled(f.savings, QStringLiteral("Rainy day")).size(), 2);
    // The new transfer replaces the remembered amount: 30 instead of 100.
    QCOMPARE(f.checking->lastTransferSetting()->amount(), test::dec("30"));
    QVERIFY(!f.context().hasChanges());
}

void tst_AccountSheets::everyTransferFieldIsStoredOnBothSides_data() {
    QTest::addColumn<int>("downs");        // Down keys on the destination pop-up
    QTest::addColumn<QString>("to");       // the destination's name
    QTest::addColumn<QString>("received"); // in the destination's currency
    // No key press leaves the preselected Savings. The 80 dollars typed arrive as 80 / 2 = 40
    // euros.
    QTest::newRow("to another currency") << 0 << "Savings"
                                         << "40";
    // One press moves on to Wallet, which is in dollars like the source, so 80 arrives as 80.
    QTest::newRow("to the same currency") << 1 << "Wallet"
                                          << "80";
}

// Every field of the sheet typed, and after Return both records read from the store afresh: the amount
// typed positive leaves the source negative and reaches the destination positive (converted), and the day,
// payee and category are each stored on both sides in their own attribute.
void tst_AccountSheets::everyTransferFieldIsStoredOnBothSides() {
    QFETCH(int, downs);
    QFETCH(QString, to);
    QFETCH(QString, received);
    WindowFixture f;
    // Inserted for both rows, so the pop-up has the same entries each time and the row's number of
    // presses picks the right one.
    Account* wallet = Account::insertInContext(f.context());
    wallet->setName(QStringLiteral("Wallet"));
    wallet->setType(QStringLiteral("cash"));
    wallet->setCurrencyCode(QStringLiteral("USD"));
    f.profile.app().save();
    TransferSheet* sheet = transferSheet(f, QStringLiteral("Checking"));
    sheet->toAccountPopUp()->setFocus();
    for (int down = 0; down < downs; ++down)
        QTest::keyClick(sheet->toAccountPopUp(), Qt::Key_Down);
    // Compares the start only, because an account in another currency is listed with its code, as
    // in "Savings (EUR)".
    QVERIFY(sheet->toAccountPopUp()->currentText().startsWith(to));

    QLineEdit* day = sheet->datePicker()->lineEdit();
    day->setFocus();
    day->selectAll();
    // Typed as a user would, with a two-digit year; it must be stored as March 10, 2024.
    QTest::keyClicks(day, "3/10/24");
    AmountField* amount = sheet->currencyField()->amountField();
    amount->setFocus();
    QTest::keyClicks(amount, "80");
    sheet->titleField()->setFocus();
    QTest::keyClicks(sheet->titleField(), "Rainy day fund");
    QLineEdit* category = sheet->categoryField()->lineEdit();
    category->setFocus();
    category->selectAll();
    QTest::keyClicks(category, "Home");
    QTest::keyClick(category, Qt::Key_Return); // ends the category's typing only
    QVERIFY(sheet->isVisible());
    QTest::keyClick(sheet->titleField(), Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());
    QVERIFY(!f.context().hasChanges());
    QVERIFY(f.profile.alerts.isEmpty());

    // A second context on the same store sees what was saved rather than the objects the window is
    // holding. It must outlive the transactions read from it below.
    std::unique_ptr<ObjectContext> reader = f.context().store().newContext();
    // Both records carry the typed title, so the account's name is what tells the two sides apart.
    const auto storedIn = [&reader](const QString& account) {
        QList<Transaction*> found;
        for (Transaction* t : Transaction::allInContext(*reader))
            if (t->account()->name() == account && t->title() == QLatin1String("Rainy day fund"))
                found.append(t);
        return found;
    };
    const QList<Transaction*> out = storedIn(QStringLiteral("Checking"));
    const QList<Transaction*> in = storedIn(to);
    QCOMPARE(out.size(), 1);
    QCOMPARE(in.size(), 1);
    QCOMPARE(out.first()->amount(), test::dec("-80"));
    QCOMPARE(in.first()->amount(), test::dec(received.toLatin1()));
    for (const Transaction* side : {out.first(), in.first()}) {
        QCOMPARE(side->date(), Date::dateWithYear_DL(2024, 3, 10));
        QVERIFY(side->theCategory());
        QCOMPARE(side->theCategory()->name(), QStringLiteral("Home"));
        // The first split must hold the record's whole amount: -80 at the source, and 40 or 80 at
        // the destination.
        QCOMPARE(side->splits().first().amount(), side->amount());
        // The typed title must not have ended up in the notes as well.
        QVERIFY(side->notes().isEmpty());
    }
}

// With Savings gone, Checking has no other account to send to. The sheet must still open, explain
// itself and refuse to transfer.
void tst_AccountSheets::transferWithNowhereToGoSaysSo() {
    WindowFixture f;
    f.savings->destroy();
    f.profile.app().save();
    TransferSheet* sheet = transferSheet(f, QStringLiteral("Checking"));
    auto* noDestination = sheet->findChild<QLabel*>(QStringLiteral("noDestinationLabel"));
    QVERIFY(noDestination->isVisible());
    QCOMPARE(noDestination->text(), TransferSheet::kNoDestinationMessage);
    QVERIFY(!sheet->confirmButton()->isEnabled());
    // Counted with the sheet already open, so the compare at the end covers just the typing,
    // Return and Escape.
    const qint64 before = Transaction::countInContext(f.context());
    QTest::keyClicks(sheet->currencyField()->amountField(), "5");
    // Return must respect the disabled button: even with an amount entered, the sheet stays open.
    QTest::keyClick(sheet->currencyField()->amountField(), Qt::Key_Return);
    QVERIFY(sheet->isVisible());
    QTest::keyClick(sheet->currencyField()->amountField(), Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(Transaction::countInContext(f.context()), before);
}

void tst_AccountSheets::screenshots() {
    // An unset variable reads as empty too. QSKIP leaves the test here, before a window is built.
    if (qEnvironmentVariable("TOVALINDER_SCREENSHOTS").isEmpty())
        QSKIP("TOVALINDER_SCREENSHOTS names no folder");
    WindowFixture f;
    NewAccountSheet* created = newAccountSheet(f);
    QTest::keyClicks(created->findChild<AccountFields*>()->nameField(), "Travel card");
    shelltest::screenshot(created, QStringLiteral("sheet-new-account"));
    // Each sheet is closed before the next is opened, since the next helper works the main
    // window's sidebar and toolbar.
    QTest::keyClick(created->findChild<AccountFields*>()->nameField(), Qt::Key_Escape);
    QTRY_VERIFY(!created->isVisible());
    EditAccountSheet* edited = editAccountSheet(f, QStringLiteral("Savings"));
    shelltest::screenshot(edited, QStringLiteral("sheet-edit-account"));
    QTest::keyClick(edited->findChild<AccountFields*>()->nameField(), Qt::Key_Escape);
    QTRY_VERIFY(!edited->isVisible());
    TransferSheet* transfer = transferSheet(f, QStringLiteral("Checking"));
    QTest::keyClicks(transfer->currencyField()->amountField(), "250");
    shelltest::screenshot(transfer, QStringLiteral("sheet-transfer"));
}

// The rows step through the pop-up's positions 0 to 4 and cover both ways a sign can arise: typed
// by the user, or pre-typed for a credit card.
void tst_AccountSheets::newAccountFieldsAreReadBackFromTheStore_data() {
    QTest::addColumn<int>("downs"); // presses of Down in the kind popup, from Checking
    QTest::addColumn<QString>("currency");
    QTest::addColumn<bool>("eraseTheMinus");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("balance");
    QTest::newRow("checking") << 0 << "USD" << false << "250"
                              << "checking"
                              << "250";
    QTest::newRow("checking overdrawn") << 0 << "USD" << false << "-75.25"
                                        << "checking"
                                        << "-75.25";
    // The thousands separator is accepted while typing: "1,000.5" must be stored as 1000.50.
    QTest::newRow("savings in euros") << 1 << "EUR" << false << "1,000.5"
                                      << "savings"
                                      << "1000.50";
    // The 250 is typed after the pre-typed minus, giving -250.
    QTest::newRow("credit card owed") << 2 << "USD" << false << "250"
                                      << "credit_card"
                                      << "-250";
    // With the minus erased first, 40 stays positive: a card may also start with money on it.
    QTest::newRow("credit card in credit") << 2 << "EUR" << true << "40"
                                           << "credit_card"
                                           << "40";
    QTest::newRow("cash") << 3 << "USD" << false << "20"
                          << "cash"
                          << "20";
    QTest::newRow("other") << 4 << "EUR" << false << "0"
                           << "other"
                           << "0";
}

// Name, kind, currency and the starting balance with its sign land in their own attributes.
void tst_AccountSheets::newAccountFieldsAreReadBackFromTheStore() {
    QFETCH(int, downs);
    QFETCH(QString, currency);
    QFETCH(bool, eraseTheMinus);
    QFETCH(QString, typed);
    QFETCH(QString, type);
    QFETCH(QString, balance);
    WindowFixture f;
    NewAccountSheet* sheet = newAccountSheet(f);
    AccountFields* fields = sheet->findChild<AccountFields*>();
    QTRY_COMPARE(QApplication::focusWidget(), fields->nameField());
    QTest::keyClicks(fields->nameField(), "Typed name");
    fields->typeField()->setFocus();
    // The kind is chosen before the balance field is entered, because the kind decides whether a
    // minus is waiting there.
    for (int down = 0; down < downs; ++down)
        QTest::keyClick(fields->typeField(), Qt::Key_Down);
    fields->currencyField()->setCurrentIndex(fields->currencyField()->findData(currency));
    fields->startBalanceField()->setFocus();
    QTRY_VERIFY(fields->startBalanceField()->hasFocus());
    // One Backspace removes the pre-typed minus, the field's only character at this point.
    if (eraseTheMinus)
        QTest::keyClick(fields->startBalanceField(), Qt::Key_Backspace);
    QTest::keyClicks(fields->startBalanceField(), typed);
    QTest::keyClick(fields->startBalanceField(), Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());

    // Read through a new context, so that the compares are made on what was saved and not on the
    // object the sheet filled in.
    std::unique_ptr<ObjectContext> fresh = f.context().store().newContext();
    QVERIFY(fresh);
    const Account* account = storedAccount(*fresh, QStringLiteral("Typed name"));
    QVERIFY(account);
    QCOMPARE(account->type(), type);
    QCOMPARE(account->currencyCode(), currency);
    QCOMPARE(account->startBalance(), test::dec(balance.toLatin1().constData()));
    QVERIFY(!account->isClosed());
}

// Position 2 matters most: a credit card pre-types a minus for a new account, and here the balance
// already exists.
void tst_AccountSheets::editedKindIsReadBackFromTheStore_data() {
    QTest::addColumn<int>("downs"); // presses of Down in the kind popup, from Checking
    QTest::addColumn<QString>("type");
    QTest::newRow("savings") << 1 << "savings";
    QTest::newRow("credit card") << 2 << "credit_card";
    QTest::newRow("other") << 4 << "other";
}

// A new kind and name are written; the currency and starting balance left alone keep their values.
void tst_AccountSheets::editedKindIsReadBackFromTheStore() {
    QFETCH(int, downs);
    QFETCH(QString, type);
    WindowFixture f;
    EditAccountSheet* sheet = editAccountSheet(f, QStringLiteral("Checking"));
    AccountFields* fields = sheet->findChild<AccountFields*>();
    // The old name is selected when the sheet opens, so this replaces "Checking" in full.
    QTest::keyClicks(fields->nameField(), "Renamed");
    fields->typeField()->setFocus();
    for (int down = 0; down < downs; ++down)
        QTest::keyClick(fields->typeField(), Qt::Key_Down);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());

    std::unique_ptr<ObjectContext> fresh = f.context().store().newContext();
    const Account* account = storedAccount(*fresh, QStringLiteral("Renamed"));
    QVERIFY(account);
    QCOMPARE(account->type(), type);
    QCOMPARE(account->currencyCode(), QStringLiteral("USD"));
    // Still 500 in every row, the credit card included: changing the kind does not turn the sign
    // of an existing balance.
    QCOMPARE(account->startBalance(), test::dec("500"));
    QVERIFY(!account->isClosed());
}
// Supplies main() and runs the class's tests. The generated moc file is included after it because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_AccountSheets)
#include "tst_AccountSheets.moc"
