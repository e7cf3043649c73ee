// The pay sheet through the real main window: a row's action button opens it, confirming records the
// transactions (both sides of a transfer, across currencies) and moves the item on or ends it, the sign
// questions and the empty-amount refusal, the payment link opened as a web page only.

#include "ScheduledFixture.h"

#include "planning/scheduled/PaySheet.h"
#include "planning/scheduled/PaymentLink.h"
#include "planning/scheduled/ScheduledTableModel.h"
#include "platform/data/PersistentStore.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"
#include "widgets/DLDatePicker.h"
#include "widgets/ModalTitleView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace scheduledtest;

// Pays, deposits and transfers scheduled items through the pay sheet and checks what reaches the
// accounts. Each test that needs the window builds its own ScheduledFixture, adds items, saves
// them and opens the sheet with openPaySheet(), which goes through the list and its action button.
// It then types into the fields, confirms or cancels, waits for the sheet to close and compares
// the transactions and the item's next due date. Questions are answered by the function in
// f.profile.answer and collected in f.profile.alerts, so a test sets the one and clears the other
// before it confirms.
class TestPaySheet : public QObject {
    Q_OBJECT

private slots:
    void payRecordsThePaymentAndMovesTheItemOn();
    void datesFollowTheRegion_data();
    void datesFollowTheRegion();
    void lastOccurrencesDisappear();
    void signAgainstTheKindIsAskedAbout();
    void transferRecordsBothSidesAcrossCurrencies();
    void emptyAmountIsRefused();
    void cancelRecordsNothing();
    void paymentLinkOpensAsAWebPage();
    void openableURLs_data();
    void openableURLs();
    void firstShowingFillsFromTheItem_data();
    void firstShowingFillsFromTheItem();
    void everyTypedFieldIsReadBackFromTheStore_data();
    void everyTypedFieldIsReadBackFromTheStore();
};

namespace {
// Goes the way of a user: shows the list, finds the row by title and clicks its action button.
// Gives null if there is no such row or the sheet does not appear in time. QVERIFY cannot be used
// here, because it returns without a value, so callers check the pointer.
PaySheet* openPaySheet(ScheduledFixture& f, const QString& title) {
    f.showScheduled();
    const int row = f.rowTitled(title);
    if (row < 0)
        return nullptr;
    f.clickActionButton(row);
    PaySheet* sheet = f.screen()->payController();
    // Waits for visibility only. A sheet still open from an earlier item would pass at once, so
    // tests that open several wait for each to close first.
    if (!QTest::qWaitFor([sheet] { return sheet->isVisible(); }))
        return nullptr;
    return sheet;
}
// Empties the field and then types key by key, so that the field handles the text as it would from
// a keyboard. An empty text leaves the field empty, which the refusal test relies on.
void typeAmount(PaySheet* sheet, const QString& text) {
    sheet->amountField()->selectAll();
    QTest::keyClick(sheet->amountField(), Qt::Key_Backspace);
    sheet->amountField()->clear();
    if (!text.isEmpty())
        QTest::keyClicks(sheet->amountField(), text);
}
// Questions raised by the click are asked and answered before it returns, so tests can read the
// alerts right after this call.
void confirm(PaySheet* sheet) {
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
}
// The button is found by its object name, which therefore has to stay the same in the sheet.
void cancel(PaySheet* sheet) {
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
}
} // namespace

// The day of the list, the due line and the date field in the region's order, with the year written whole,
// on a day (24 April) that no region could read as another.
void TestPaySheet::datesFollowTheRegion_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("dueLine");
    QTest::addColumn<QString>("field");
    // The list leaves the year out, while the due line and the date field write it whole. The
    // field shows the day of payment, today, and not the due day.
    QTest::newRow("en_US") << "en_US"
                           << "Apr 24"
                           << "Due: 4/24/2024"
                           << "3/15/2024";
    // English too, but with the day first: this tells the region's order apart from the language.
    QTest::newRow("en_IE") << "en_IE"
                           << "24 Apr"
                           << "Due: 24/04/2024"
                           << "15/03/2024";
    QTest::newRow("de_DE") << "de_DE"
                           << "24. Apr."
                           << "Due: 24.04.2024"
                           << "15.03.2024";
}
void TestPaySheet::datesFollowTheRegion() {
    QFETCH(QString, locale);
    QFETCH(QString, listed);
    QFETCH(QString, dueLine);
    QFETCH(QString, field);
    ScheduledFixture f;
    // Set before the scheduled screen is opened, so that the list and the sheet both write their
    // dates in this region.
    f.profile.seams.setLocale(locale);
    // Sixteen days to the end of March and 24 more: due on 24 April.
    f.item(QStringLiteral("Insurance"), "-300", inDays(40), f.checking);
    f.save();
    f.showScheduled();
    const int row = f.rowTitled(QStringLiteral("Insurance"));
    QCOMPARE(f.model()->index(row, ScheduledTableModel::DueDateColumn).data().toString(), listed);
    PaySheet* sheet = openPaySheet(f, QStringLiteral("Insurance"));
    QVERIFY(sheet);
    QCOMPARE(sheet->dueDateField()->text(), dueLine);
    QCOMPARE(sheet->datePicker()->lineEdit()->text(), field);
    if (locale == QLatin1String("en_IE"))
        shelltest::screenshot(sheet, QStringLiteral("scheduled-pay-sheet-en_IE"));
}

// The plain case from start to end: what the sheet shows at first, what is recorded on confirming,
// and how the item goes on.
void TestPaySheet::payRecordsThePaymentAndMovesTheItemOn() {
    ScheduledFixture f;
    // The interval is left at its default of 1, so the item repeats every month.
    ScheduledItem* rent =
        f.item(QStringLiteral("Rent"), "-120", today(), f.checking, QStringLiteral("Month"));
    rent->setCategory(f.category(QStringLiteral("Housing")));
    rent->setNotes(QStringLiteral("March"));
    f.save();
    PaySheet* sheet = openPaySheet(f, QStringLiteral("Rent"));
    QVERIFY(sheet);
    QCOMPARE(sheet->modalTitleView()->title(), QStringLiteral("Pay Rent"));
    QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Pay"));
    QCOMPARE(sheet->dueDateField()->text(), QStringLiteral("Due: 3/15/2024"));
    QCOMPARE(sheet->amountField()->interpretedAmount(), test::dec("-120"));
    QCOMPARE(sheet->datePicker()->dateValue(), today());
    // Focus arrives through the event loop, so this has to be waited for.
    QTRY_VERIFY(sheet->amountField()->hasFocus());
    // isVisibleTo() asks whether the widget would show within the sheet. This item has neither a
    // link nor instructions, so both stay hidden.
    QVERIFY(!sheet->linkButton()->isVisibleTo(sheet));
    QVERIFY(!sheet->instructionsField()->isVisibleTo(sheet));
    shelltest::screenshot(sheet, QStringLiteral("scheduled-pay-sheet"));
    // Selected first, so that the typed "April" replaces "March" instead of being added to it.
    sheet->notesField()->selectAll();
    QTest::keyClicks(sheet->notesField(), QStringLiteral("April"));
    confirm(sheet);
    QTRY_VERIFY(!sheet->isVisible());

    const QList<Transaction*> paid = f.transactionsIn(f.checking, QStringLiteral("Rent"));
    QCOMPARE(paid.size(), 1);
    QCOMPARE(paid.first()->amount(), test::dec("-120"));
    QCOMPARE(paid.first()->date(), today());
    QCOMPARE(paid.first()->notes(), QStringLiteral("April"));
    // The fixture gives the same category for the same name, so the two pointers can be compared.
    QCOMPARE(paid.first()->splitToSingle(), f.category(QStringLiteral("Housing")));
    QVERIFY(paid.first()->isFlagged());
    // One month on from the due day, 15 March.
    QCOMPARE(rent->nextDueDate(), Date::dateWithYear_DL(2024, 4, 15));
    // The notes typed become the item's for the next occurrences.
    QCOMPARE(rent->notes(), QStringLiteral("April"));
    // Recording the payment and moving the item on are both saved by the time the sheet has
    // closed.
    QVERIFY(!f.context().hasChanges());
    QCOMPARE(f.rowTitles(), (QStringList{"[Later]", "Rent"})); // 31 days ahead
}

// Two ways for an item to end: "Once" has no repeat type, and "Last" repeats weekly but has a
// single occurrence left. Paying either one must record a transaction and remove the item.
void TestPaySheet::lastOccurrencesDisappear() {
    ScheduledFixture f;
    f.item(QStringLiteral("Once"), "-10", today(), f.checking);
    ScheduledItem* last =
        f.item(QStringLiteral("Last"), "-15", inDays(2), f.checking, QStringLiteral("Week"));
    // One occurrence remains, so the payment uses it up and there is no next due date to move to.
    last->setEndsAfter(1);
    f.save();
    for (const QString& title : {QStringLiteral("Once"), QStringLiteral("Last")}) {
        PaySheet* sheet = openPaySheet(f, title);
        QVERIFY(sheet);
        confirm(sheet);
        QTRY_VERIFY(!sheet->isVisible());
        QCOMPARE(f.itemTitled(title), nullptr);
        QCOMPARE(f.transactionsIn(f.checking, title).size(), 1);
    }
    // With both items gone the list is empty, and the screen goes back to its welcome view.
    QVERIFY(f.screen()->isShowingWelcome());
}

// A positive amount for a payment, or a negative one for a deposit, is allowed but asked about
// first. Rent is tried with Cancel and then with consent, Salary with consent only.
void TestPaySheet::signAgainstTheKindIsAskedAbout() {
    ScheduledFixture f;
    f.item(QStringLiteral("Rent"), "-120", today(), f.checking, QStringLiteral("Month"));
    f.item(QStringLiteral("Salary"), "2500", inDays(1), f.checking, QStringLiteral("Month"));
    f.save();
    PaySheet* sheet = openPaySheet(f, QStringLiteral("Rent"));
    QVERIFY(sheet);
    // With no sign assumed, the 120 typed next counts as positive and so goes against the kind of
    // the item.
    sheet->amountField()->setShouldAssumeSign(false);
    typeAmount(sheet, QStringLiteral("120"));
    // The index of Cancel in the button list compared below.
    f.profile.answer = [](const AlertRequest&) { return 1; }; // Cancel
    // Cleared right before the click, so that the size and the first alert belong to this attempt
    // alone.
    f.profile.alerts.clear();
    confirm(sheet);
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("Are you sure you want to make a deposit?"));
    QCOMPARE(f.profile.alerts.first().informativeText,
             QStringLiteral(
                 "This scheduled transaction is a payment. Specifying a positive amount will make a deposit "
                 "into the account \"Checking\"."));
    QCOMPARE(f.profile.alerts.first().buttons, (QStringList{"Make the Deposit", "Cancel"}));
    // Cancelling the question does not cancel the sheet: it stays open with the focus back in the
    // amount, and nothing is recorded.
    QVERIFY(sheet->isVisible());
    QTRY_VERIFY(sheet->amountField()->hasFocus());
    QVERIFY(f.transactionsIn(f.checking, QStringLiteral("Rent")).isEmpty());
    // With no answer function set, the question is answered so that the deposit goes ahead. The
    // amount typed before is still in the field.
    f.profile.answer = {};
    confirm(sheet);
    QTRY_VERIFY(!sheet->isVisible());
    // Recorded with the sign as typed, although the item itself is a payment.
    QCOMPARE(f.transactionsIn(f.checking, QStringLiteral("Rent")).first()->amount(), test::dec("120"));

    sheet = openPaySheet(f, QStringLiteral("Salary"));
    QVERIFY(sheet);
    QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Deposit"));
    QCOMPARE(sheet->modalTitleView()->title(), QStringLiteral("Deposit Salary"));
    // The same the other way round: -50 typed for a deposit is recorded as a payment after the
    // question.
    sheet->amountField()->setShouldAssumeSign(false);
    typeAmount(sheet, QStringLiteral("-50"));
    f.profile.alerts.clear();
    confirm(sheet);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("Are you sure you want to make a payment?"));
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(f.transactionsIn(f.checking, QStringLiteral("Salary")).first()->amount(), test::dec("-50"));
}

// A transfer is recorded as one transaction in each account, each in that account's own currency.
// The second half reverses the direction with a positive amount.
void TestPaySheet::transferRecordsBothSidesAcrossCurrencies() {
    ScheduledFixture f;
    ScheduledItem* move =
        f.item(QStringLiteral("To Savings"), "-200", today(), f.checking, QStringLiteral("Month"));
    // The second account is what turns the item into a transfer.
    move->setToAccount(f.savings);
    move->setNotes(QStringLiteral("Monthly saving"));
    f.save();
    PaySheet* sheet = openPaySheet(f, QStringLiteral("To Savings"));
    QVERIFY(sheet);
    confirm(sheet);
    QTRY_VERIFY(!sheet->isVisible());
    const QList<Transaction*> out = f.transactionsIn(f.checking, QStringLiteral("To Savings"));
    const QList<Transaction*> in = f.transactionsIn(f.savings, QStringLiteral("To Savings"));
    QCOMPARE(out.size(), 1);
    QCOMPARE(in.size(), 1);
    QCOMPARE(out.first()->amount(), test::dec("-200"));
    QCOMPARE(in.first()->amount(), test::dec("100")); // 200 dollars are 100 euros
    QCOMPARE(out.first()->notes(), QStringLiteral("Monthly saving"));
    // The notes stay with the side the money leaves; the receiving side gets none.
    QVERIFY(in.first()->notes().isEmpty());
    QCOMPARE(move->nextDueDate(), Date::dateWithYear_DL(2024, 4, 15));

    // A positive amount moves the money the other way, after a question naming the accounts so.
    sheet = openPaySheet(f, QStringLiteral("To Savings"));
    QVERIFY(sheet);
    sheet->amountField()->setShouldAssumeSign(false);
    // Checking gets 500 dollars, and at half a euro to the dollar Savings gives up 250 euros.
    typeAmount(sheet, QStringLiteral("500"));
    f.profile.alerts.clear();
    confirm(sheet);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("Are you sure you want to specify a positive amount for the transfer?"));
    QVERIFY(f.profile.alerts.first().informativeText.contains(
        QStringLiteral("from the account \"Savings\" to the account \"Checking\"")));
    QTRY_VERIFY(!sheet->isVisible());
    QStringList amounts;
    for (const Transaction* transaction : f.transactionsIn(f.savings, QStringLiteral("To Savings")))
        amounts.append(transaction->amount().toString());
    // Sorted as text, so the result does not depend on the order of the account's transactions.
    // The minus sign sorts before the digits, which puts "-250" ahead of "100" from the first
    // transfer.
    amounts.sort();
    QCOMPARE(amounts, (QStringList{"-250", "100"}));
}

// An empty field is not taken as zero or as the item's own amount: the sheet explains what is
// needed, stays open and records nothing.
void TestPaySheet::emptyAmountIsRefused() {
    ScheduledFixture f;
    f.item(QStringLiteral("Rent"), "-120", today(), f.checking, QStringLiteral("Month"));
    f.save();
    PaySheet* sheet = openPaySheet(f, QStringLiteral("Rent"));
    QVERIFY(sheet);
    typeAmount(sheet, QString());
    f.profile.alerts.clear();
    confirm(sheet);
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("Please specify the amount of your payment."));
    QCOMPARE(f.profile.alerts.first().informativeText,
             QStringLiteral("You must confirm the amount of your payment."));
    QVERIFY(sheet->isVisible());
    QVERIFY(f.transactionsIn(f.checking, QStringLiteral("Rent")).isEmpty());
    cancel(sheet);
}

// Escape closes the sheet as a cancel. The item must keep its due day, and nothing may be left
// unsaved in the context.
void TestPaySheet::cancelRecordsNothing() {
    ScheduledFixture f;
    ScheduledItem* rent =
        f.item(QStringLiteral("Rent"), "-120", today(), f.checking, QStringLiteral("Month"));
    f.save();
    PaySheet* sheet = openPaySheet(f, QStringLiteral("Rent"));
    QVERIFY(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());
    QVERIFY(f.transactionsIn(f.checking, QStringLiteral("Rent")).isEmpty());
    QCOMPARE(rent->nextDueDate(), today());
    QVERIFY(!f.context().hasChanges());
}

// Three items show the three cases: a web address gets a button that opens it, instructions are
// shown as text, and an address that is no web page gets no button at all.
void TestPaySheet::paymentLinkOpensAsAWebPage() {
    ScheduledFixture f;
    ScheduledItem* power =
        f.item(QStringLiteral("Power"), "-80", today(), f.checking, QStringLiteral("Month"));
    // Stored without a scheme and with an ampersand; both matter in the checks below.
    power->setPaymentURL(QStringLiteral("power.example.com/pay?id=7&x=1"));
    ScheduledItem* rent =
        f.item(QStringLiteral("Rent"), "-120", today(), f.checking, QStringLiteral("Month"));
    rent->setPaymentInstructions(QStringLiteral("IBAN DE00 1234 <ref>"));
    ScheduledItem* odd = f.item(QStringLiteral("Odd"), "-5", today(), f.checking);
    odd->setPaymentURL(QStringLiteral("javascript:alert(1)"));
    f.save();

    PaySheet* sheet = openPaySheet(f, QStringLiteral("Power"));
    QVERIFY(sheet);
    QVERIFY(sheet->linkButton()->isVisibleTo(sheet));
    // In a button's text Qt takes a single ampersand as the mark of a shortcut key, so it is
    // doubled to show as one. The address that is opened keeps the single one.
    QCOMPARE(sheet->linkButton()->text(), QStringLiteral("power.example.com/pay?id=7&&x=1"));
    f.profile.opened.clear();
    QTest::mouseClick(sheet->linkButton(), Qt::LeftButton);
    // https is put in front because the stored address names no scheme.
    QCOMPARE(f.profile.opened, QList<QUrl>{QUrl(QStringLiteral("https://power.example.com/pay?id=7&x=1"))});
    cancel(sheet);
    QTRY_VERIFY(!sheet->isVisible());

    sheet = openPaySheet(f, QStringLiteral("Rent"));
    QVERIFY(sheet);
    QVERIFY(!sheet->linkButton()->isVisibleTo(sheet));
    QVERIFY(sheet->instructionsField()->isVisibleTo(sheet));
    QCOMPARE(sheet->instructionsField()->text(), QStringLiteral("IBAN DE00 1234 <ref>"));
    // As plain text, "<ref>" stays readable; as rich text it could be taken for a tag and vanish.
    QCOMPARE(sheet->instructionsField()->textFormat(), Qt::PlainText);
    cancel(sheet);
    QTRY_VERIFY(!sheet->isVisible());

    sheet = openPaySheet(f, QStringLiteral("Odd"));
    QVERIFY(sheet);
    // A script address is refused by leaving out the button, so there is nothing to click.
    QVERIFY(!sheet->linkButton()->isVisibleTo(sheet));
    cancel(sheet);
    QTRY_VERIFY(!sheet->isVisible());
}

void TestPaySheet::openableURLs_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("opened"); // empty: refused
    QTest::newRow("no scheme") << "bank.example.com/pay"
                               << "https://bank.example.com/pay";
    // A scheme may contain dots, so the part before the colon could be read as one. It has to be
    // taken as a host with its port.
    QTest::newRow("host and port") << "bank.example.com:8443/pay"
                                   << "https://bank.example.com:8443/pay";
    // An address that names http is opened as http and is not changed to https.
    QTest::newRow("http as stored") << "http://bank.example.com"
                                    << "http://bank.example.com";
    // Scheme and host come out in small letters, while the path keeps its capitals, because case
    // can matter there.
    QTest::newRow("HTTPS in capitals") << "HTTPS://Bank.Example.com/Pay"
                                       << "https://bank.example.com/Pay";
    QTest::newRow("blank") << "   "
                           << "";
    // This row and the next two name a scheme other than http and https, and each is refused.
    QTest::newRow("file") << "file:///etc/passwd"
                          << "";
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << "";
    QTest::newRow("mailto") << "mailto:bills@example.com"
                            << "";
    // The right scheme alone is not enough: without a host there is nothing to open.
    QTest::newRow("no host") << "https://"
                             << "";
}

void TestPaySheet::openableURLs() {
    QFETCH(QString, stored);
    QFETCH(QString, opened);
    const QUrl url = PaymentLink::openableURL(stored);
    // A refused address comes back as an invalid URL. It is turned into an empty string here, to
    // match the empty column of the table.
    QCOMPARE(url.isValid() ? url.toString() : QString(), opened);
}

void TestPaySheet::firstShowingFillsFromTheItem_data() {
    QTest::addColumn<QString>("amount");
    // Counted from 15 March 2024: -3 gives 12 March, 8 gives 23 March and 40 gives 24 April.
    QTest::addColumn<int>("dueInDays");
    QTest::addColumn<bool>("inSavings");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("dueLine");
    QTest::addColumn<bool>("assumesMinus");
    QTest::addColumn<QString>("currency");
    QTest::newRow("overdue payment") << "-20" << -3 << false << "Pay Bill"
                                     << "Due: 3/12/2024" << true << "USD";
    QTest::newRow("payment due later") << "-45.5" << 40 << false << "Pay Bill"
                                       << "Due: 4/24/2024" << true << "USD";
    // Held in the savings account, so the currency field has to follow the account and not the
    // home currency.
    QTest::newRow("deposit in euros") << "2500" << 8 << true << "Deposit Bill"
                                      << "Due: 3/23/2024" << false << "EUR";
    // The border case of the sign: zero is treated like a payment in the title, the button and the
    // assumed minus.
    QTest::newRow("zero is a payment") << "0" << 0 << false << "Pay Bill"
                                       << "Due: 3/15/2024" << true << "USD";
}

// On a profile that never paid anything: the date is today whatever the due day, the rest is the item's.
void TestPaySheet::firstShowingFillsFromTheItem() {
    QFETCH(QString, amount);
    QFETCH(int, dueInDays);
    QFETCH(bool, inSavings);
    QFETCH(QString, title);
    QFETCH(QString, dueLine);
    QFETCH(bool, assumesMinus);
    QFETCH(QString, currency);
    ScheduledFixture f;
    ScheduledItem* item = f.item(QStringLiteral("Bill"), amount.toLatin1().constData(), inDays(dueInDays),
                                 inSavings ? f.savings : f.checking, QStringLiteral("Month"));
    item->setCategory(f.category(QStringLiteral("Utilities")));
    item->setNotes(QStringLiteral("Meter 7"));
    f.save();
    PaySheet* sheet = openPaySheet(f, QStringLiteral("Bill"));
    QVERIFY(sheet);
    QCOMPARE(sheet->modalTitleView()->title(), title);
    // The button carries the first word of the title, "Pay" or "Deposit".
    QCOMPARE(sheet->confirmButton()->text(), title.section(QLatin1Char(' '), 0, 0));
    QCOMPARE(sheet->datePicker()->dateValue(), today());
    QCOMPARE(sheet->dueDateField()->text(), dueLine);
    QCOMPARE(sheet->amountField()->interpretedAmount(), test::dec(amount.toLatin1().constData()));
    QCOMPARE(sheet->amountField()->shouldAssumeSign(), assumesMinus);
    QCOMPARE(sheet->currencyField()->currencyCode(), currency);
    QCOMPARE(sheet->categoryField()->categoryValue(), f.category(QStringLiteral("Utilities")));
    QCOMPARE(sheet->notesField()->text(), QStringLiteral("Meter 7"));
    QTRY_VERIFY(sheet->amountField()->hasFocus());
}

void TestPaySheet::everyTypedFieldIsReadBackFromTheStore_data() {
    QTest::addColumn<QString>("itemAmount");
    QTest::addColumn<QString>("typedAmount"); // typed over the whole field
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("typedDate");
    QTest::addColumn<Date>("date");
    QTest::addColumn<QString>("category");
    // The paid day lies before today and the due day, which the sheet has to accept.
    QTest::newRow("payment") << "-120"
                             << "-130.5"
                             << "-130.50"
                             << "3/10/2024" << Date::dateWithYear_DL(2024, 3, 10) << "Food";
    // A day after today is accepted as well.
    QTest::newRow("deposit") << "2500"
                             << "2600"
                             << "2600"
                             << "3/20/2024" << Date::dateWithYear_DL(2024, 3, 20) << "Salary";
    // Typing 40 for an item of -40 goes against its kind and raises the question that is answered
    // below. The date is the leap day of 2024.
    QTest::newRow("payment made a deposit") << "-40"
                                            << "40"
                                            << "40"
                                            << "2/29/2024" << Date::dateWithYear_DL(2024, 2, 29) << "Salary";
}

// Amount with its sign, date, category and notes typed in the sheet go to the transaction's own
// attributes, read back from the store.
void TestPaySheet::everyTypedFieldIsReadBackFromTheStore() {
    QFETCH(QString, itemAmount);
    QFETCH(QString, typedAmount);
    QFETCH(QString, paid);
    QFETCH(QString, typedDate);
    QFETCH(Date, date);
    QFETCH(QString, category);
    ScheduledFixture f;
    // Called for their effect: the two categories exist and are saved before the sheet opens, so a
    // typed name can find them.
    f.category(QStringLiteral("Food"));
    f.category(QStringLiteral("Salary"));
    ScheduledItem* item = f.item(QStringLiteral("Bill"), itemAmount.toLatin1().constData(), today(),
                                 f.checking, QStringLiteral("Month"));
    item->setCategory(f.category(QStringLiteral("Utilities")));
    f.save();
    PaySheet* sheet = openPaySheet(f, QStringLiteral("Bill"));
    QVERIFY(sheet);
    typeOver(sheet->datePicker()->lineEdit(), typedDate);
    // Tab leaves the field, as a user would after typing, before the next field is filled in.
    QTest::keyClick(sheet->datePicker()->lineEdit(), Qt::Key_Tab);
    typeOver(sheet->notesField(), QStringLiteral("Typed note"));
    typeOver(sheet->amountField(), typedAmount);
    QTest::keyClick(sheet->amountField(), Qt::Key_Tab);
    // The category last: its completion popup keeps the focus while it is open. Return takes the name.
    typeOver(sheet->categoryField()->lineEdit(), category);
    QTest::keyClick(sheet->categoryField()->lineEdit(), Qt::Key_Return);
    // Return in the category field takes the name only; it must not confirm the whole sheet.
    QVERIFY(sheet->isVisible());
    f.profile.answer = [](const AlertRequest&) { return 0; }; // a sign against the kind goes on
    confirm(sheet);
    QTRY_VERIFY(!sheet->isVisible());

    // A new context on the same store has none of the objects the test worked with, so it shows
    // what was really saved and not what is merely held in memory.
    std::unique_ptr<ObjectContext> fresh = f.context().store().newContext();
    QVERIFY(fresh);
    QList<Transaction*> stored = Transaction::allInContext(*fresh);
    // Only the payment is there, since the fixture adds accounts but no transactions of its own
    // that would be counted here.
    QCOMPARE(stored.size(), 1);
    const Transaction* transaction = stored.first();
    QCOMPARE(transaction->title(), QStringLiteral("Bill"));
    QCOMPARE(transaction->account()->name(), QStringLiteral("Checking"));
    QCOMPARE(transaction->amount(), test::dec(paid.toLatin1().constData()));
    QCOMPARE(transaction->date(), date);
    // A transaction without a single category gives an empty name, which fails the comparison
    // instead of following a null pointer.
    QCOMPARE(transaction->splitToSingle() ? transaction->splitToSingle()->name() : QString(), category);
    QCOMPARE(transaction->notes(), QStringLiteral("Typed note"));
    // The item keeps its own amount and category and moves on from its due day, not the paid day.
    const QList<ScheduledItem*> items = ScheduledItem::allInContext(*fresh);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->amount(), test::dec(itemAmount.toLatin1().constData()));
    // One month after the due day of 15 March in each row, although the days typed were 10 March,
    // 20 March and 29 February.
    QCOMPARE(items.first()->nextDueDate(), Date::dateWithYear_DL(2024, 4, 15));
    QCOMPARE(items.first()->category()->name(), QStringLiteral("Utilities"));
}

QTEST_MAIN(TestPaySheet)
#include "tst_PaySheet.moc"
