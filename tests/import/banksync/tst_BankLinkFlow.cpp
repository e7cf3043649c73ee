// The bank-link flow through the real main window: the toolbar's Bank Sync button opens the country
// sheet, the link window loads the link page for the chosen country, the page's "connected" callback
// exchanges its token for the bank's accounts, the accounts-found sheet walks them through new, existing
// and skip, and the done view pulls their transactions. Callbacks from a frame or another page are
// ignored; failures end the flow with an alert and change nothing.

#include "import/banksync/BankSyncFixture.h"

#include "import/banksync/AccountsFoundModel.h"
#include "import/banksync/ui/CountryPicker.h"
#include "import/banksync/ui/FinishLink.h"
#include "import/banksync/ui/FinishLinkController.h"
#include "import/banksync/ui/LinkWindowController.h"
#include "import/banksync/ui/NewOrExisting.h"

#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QUrlQuery>
#include <QtTest>

using namespace banksynctest;

namespace {

// The three rows exercise the three choices of the account step in this order: the card becomes a
// new account, the checking account joins an existing one, the money market is skipped. Masks and
// balances are checked in formatted form, so 250.5 here has to show as $250.50 and mask 2222 as
// xx2222.
const QByteArray kThreeAccounts = R"({"accounts": [
    {"account_id": "acc-card", "name": "Platinum Card", "mask": "1111", "balances": {"current": 250.5},
     "type": "credit", "subtype": "credit card"},
    {"account_id": "acc-everyday", "name": "Everyday Checking", "mask": "2222", "balances": {"current": 1200},
     "type": "depository", "subtype": "checking"},
    {"account_id": "acc-mm", "name": "Money Market", "mask": "3333", "balances": {"current": 10000.25},
     "type": "depository", "subtype": "money market"}]})";

// The constructor sets a good reply for each server path before anything is clicked. A test that
// needs another reply calls setResponse again for that path before its flow reaches the request.
struct Flow : BankSyncFixture {
    Flow() {
        checking = addAccount(QStringLiteral("Checking"));
        server.setResponse("/plaid/create_link_token", json(R"({"link_token": "link-production-1"})"));
        server.setResponse("/plaid/get_access_token", json(kThreeAccounts));
        // An empty object names no account, so a pull that a test does not care about is answered
        // and adds no lines.
        server.setResponse("/plaid/pull_transactions", json("{}"));
    }
    // Starts without a bank link. The tests read its plaidAccountID to learn whether a flow linked
    // it, and it is the one account that exists before a flow runs.
    Account* checking = nullptr;

    CountryPicker* countryPicker() const { return BankLink::countryPicker(); }
    LinkWindowController* linkWindow() const { return BankLink::linkWindowController(); }
    // Null as long as there is no link window or the window has made no accounts-found sheet. The
    // failure tests rely on that null to show that the sheet never came up.
    FinishLinkController* accountsFound() const {
        return linkWindow() ? linkWindow()->finishLinkController() : nullptr;
    }

    // Bank Sync in the toolbar, then the country by keyboard (Down from the first), then Connect.
    void chooseCountry(int downs) {
        // The sheet opens through the event loop, so its pointer and its visibility are both
        // polled before the pop-up is touched.
        clickToolbar(MainToolbar::kTransactionBankSync);
        QTRY_VERIFY(countryPicker() && countryPicker()->isVisible());
        QComboBox* popUp = countryPicker()->countryPopUp();
        popUp->setFocus();
        // The pop-up starts on its first entry, so the number of steps is the index of the
        // country: 0 stays on US, and 6 passes CA, GB, IE, FR and ES to reach DE.
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(popUp, Qt::Key_Down);
        click(countryPicker(), "connectToBank");
    }
    // Through the link page to "connected".
    void connectBank() {
        chooseCountry(6); // Germany
        // The page gets its address after the server has answered with a link token, hence the
        // wait for the first load.
        QTRY_VERIFY(page() && page()->loads.size() == 1);
        // True means the page may go to the address, false that the window kept the navigation for
        // itself. The link page has to be let through first, because a callback counts only while
        // that page is shown.
        QVERIFY(page()->navigate(page()->loads.first().toString()));
        QVERIFY(!page()->navigate("plaidlink://connected?public_token=public-1"));
        QTRY_VERIFY(accountsFound() && accountsFound()->isVisible());
    }
    // The account step the accounts-found sheet shows, if it shows one.
    NewOrExisting* step() const {
        // The cast gives null when the sheet shows another kind of view, such as the done view.
        // Call this again after each step instead of keeping the pointer, as the view changes from
        // account to account.
        return accountsFound() ? qobject_cast<NewOrExisting*>(accountsFound()->currentView()) : nullptr;
    }
};

} // namespace

// The slots that drive the window each build their own Flow, so accounts, replies, recorded
// requests and alerts do not carry over from one to the next.
class TestBankLinkFlow : public QObject {
    Q_OBJECT
private slots:
    // The steps build on one another: each choice moves the sheet to the next account, and the
    // request checked last depends on which accounts were linked and which was skipped before it.
    void linksNewExistingAndSkippedAccountsThenPulls() {
        Flow flow;
        flow.chooseCountry(6);
        QVERIFY(!flow.countryPicker()->isVisible());
        QTRY_VERIFY(flow.linkWindow() && flow.linkWindow()->isVisible());
        QCOMPARE(flow.linkWindow()->countryCode(), QString("DE"));
        QCOMPARE(flow.page()->userAgent, LinkWindowController::kUserAgent);

        // The link page for Germany with the server's link token.
        QTRY_COMPARE(flow.page()->loads.size(), 1);
        // Kept as a copy because it is needed again below, to put the page back after another one
        // was shown.
        const QUrl linkPage = flow.page()->loads.first();
        QCOMPARE(linkPage.host(), kLinkHost);
        QCOMPARE(QUrlQuery(linkPage).queryItemValue("countryCodes"), QString("DE"));
        QCOMPARE(QUrlQuery(linkPage).queryItemValue("token"), QString("link-production-1"));
        // value(0) gives an empty request when none was recorded, so a missing request fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(jsonOf(flow.requestsTo("/plaid/create_link_token").value(0).body).value("country_code"),
                 QJsonValue("DE"));
        QVERIFY(flow.page()->navigate(linkPage.toString()));

        // A callback from a frame of the page, or while another page is shown, is not the link page's.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("callback \"connected\" not from the link page"));
        // The second argument tells whether the main frame navigates. False makes this the same
        // callback coming from a frame, which is dropped with the expected warning.
        QVERIFY(!flow.page()->navigate("plaidlink://connected?public_token=from-a-frame", false));
        // Changes only what the window takes to be the current page. The callback below does come
        // from the main frame, so the foreign page is the one reason left to ignore it.
        flow.page()->pretendToShow(QUrl("https://evil.example.test/"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("callback \"connected\" not from the link page"));
        QVERIFY(!flow.page()->navigate("plaidlink://connected?public_token=from-elsewhere"));
        // Without this the genuine callback further down would be ignored as well.
        flow.page()->pretendToShow(linkPage);
        // A link clicked in the page opens in the browser.
        QVERIFY(!flow.page()->navigate("https://bank.example.test/privacy", true, true));
        QCOMPARE(flow.profile.opened, QList<QUrl>{QUrl("https://bank.example.test/privacy")});
        // Nothing signals that a callback was ignored, so the test gives a wrongly started
        // exchange time to reach the server before it counts requests.
        QTest::qWait(100);
        QVERIFY(flow.linkWindow()->isVisible());
        QCOMPARE(flow.requestsTo("/plaid/get_access_token").size(), 0);

        // Connected: the link sheet ends and the token is exchanged for the accounts.
        QVERIFY(!flow.page()->navigate("plaidlink://connected?public_token=public-1"));
        QTRY_VERIFY(!flow.linkWindow()->isVisible());
        QTRY_VERIFY(flow.accountsFound() && flow.accountsFound()->isVisible());
        QCOMPARE(jsonOf(flow.requestsTo("/plaid/get_access_token").value(0).body).value("public_token"),
                 QJsonValue("public-1"));
        // All three IDs are listed as soon as the accounts arrive, in the order of the reply and
        // before any choice is made for them.
        QCOMPARE(BankSyncAPI::plaidAccountIDsBeingLinked(),
                 QStringList({"acc-card", "acc-everyday", "acc-mm"}));
        FinishLinkController* sheet = flow.accountsFound();
        QCOMPARE(sheet->header()->text(), QString("3 accounts were found."));
        // Watches the model until the end of the test and reports a broken row, index or signal
        // rule as a test failure, also for changes made by the steps that follow.
        QAbstractItemModelTester tester(sheet->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(sheet->model()->rowCount(), 3);
        QCOMPARE(sheet->model()->index(1, AccountsFoundModel::LastFourColumn).data().toString(),
                 QString("xx2222"));
        QCOMPARE(sheet->model()->index(0, AccountsFoundModel::BalanceColumn).data().toString(),
                 QString("$250.50"));
        shelltest::screenshot(sheet, "bank-link-accounts-found");

        // First account: a new one, named as typed.
        flow.click(sheet, "continue");
        QTRY_VERIFY(flow.step() && flow.step()->isVisible());
        QCOMPARE(flow.step()->titleField()->text(), QString("Platinum Card"));
        QCOMPARE(flow.step()->skipOrCancelButton()->text(), QString("&Skip this Account"));
        // A new account is the preselected choice, and the pop-up of existing accounts stays
        // disabled until the other button is chosen.
        QVERIFY(flow.step()->buttonForNew()->isChecked());
        QVERIFY(!flow.step()->existingPopUpIsEnabled());
        shelltest::screenshot(sheet, "bank-link-new-or-existing");
        QTest::keyClicks(flow.step()->fieldForNew(), "Visa");
        // Return in the name field does the work of Continue: the account is made with no click on
        // the button.
        QTest::keyClick(flow.step()->fieldForNew(), Qt::Key_Return);
        QTRY_VERIFY(flow.account("Visa"));
        Account* visa = flow.account("Visa");
        // The type comes from the subtype in the reply: "credit card" turns into credit_card.
        QCOMPARE(visa->type(), QString("credit_card"));
        QCOMPARE(visa->plaidAccountID(), QString("acc-card"));
        // The reply gives no currency and the chosen country is Germany, yet the new account is in
        // USD.
        QCOMPARE(visa->currencyCode(), QString("USD"));
        // The current balance of 250.5 from the accounts reply is not taken over. The start
        // balance is set later, by the first pull.
        QCOMPARE(visa->startBalance(), Decimal());
        QVERIFY(!flow.context().hasChanges());

        // Second: the existing checking account.
        QTRY_VERIFY(flow.step() && flow.step()->titleField()->text() == "Everyday Checking");
        QTest::mouseClick(flow.step()->existingButton(), Qt::LeftButton);
        QVERIFY(flow.step()->existingPopUpIsEnabled());
        QVERIFY(!flow.step()->fieldForNew()->isEnabled());
        // findText matches the whole text and gives -1 when there is no such entry, which is
        // checked before the index is used to select one.
        const int checkingItem = flow.step()->existingPopUp()->findText("Checking");
        QVERIFY(checkingItem >= 0);
        flow.step()->existingPopUp()->setCurrentIndex(checkingItem);
        flow.click(flow.step(), "continue");
        QTRY_COMPARE(flow.checking->plaidAccountID(), QString("acc-everyday"));

        // Third: skipped, and the done view follows.
        QTRY_VERIFY(flow.step() && flow.step()->titleField()->text() == "Money Market");
        flow.click(flow.step(), "skipOrCancelButton");
        QTRY_VERIFY(sheet->finishLink() && sheet->finishLink()->isVisible());
        // The Checking account from the start plus the new Visa. The skipped account created
        // nothing.
        QCOMPARE(Account::countInContext(flow.context()), 2);

        // Done: the pull names the accounts just linked and the skipped one, and brings their lines.
        flow.server.setResponse("/plaid/pull_transactions", json(R"({
            "acc-card": {"is_initial_import": true, "balance": "-80.00",
                         "transactions": [{"amount": "30.00", "date": "2023-01-18", "name": "Coffee Corner"}]},
            "acc-everyday": {"is_initial_import": true, "balance": "1200",
                             "transactions": [{"amount": "-1200.00", "date": "2023-01-19", "name": "Salary"}]}})"));
        // Done starts the pull, so its reply is set before the click. The bank counts money spent
        // as positive, so the 30.00 coffee becomes a line of -30.00, and a balance of -80.00 then
        // needs a start balance of -50.00.
        flow.click(sheet->finishLink(), "done");
        QTRY_VERIFY(!sheet->isVisible());
        // Closing the sheet empties the list, so later requests no longer count these accounts,
        // the skipped one included, as being linked.
        QVERIFY(BankSyncAPI::plaidAccountIDsBeingLinked().isEmpty());
        QTRY_COMPARE(visa->transactions().size(), 1);
        QTRY_COMPARE(flow.checking->transactions().size(), 1);
        // The pull is merged on a worker in parts: the line can be read from the store before the window's
        // context takes in the whole pull, with the start balance it sets.
        QTRY_COMPARE(visa->startBalance(), test::dec("-50.00"));
        const QJsonObject pull = jsonOf(flow.requestsTo("/plaid/pull_transactions").value(0).body);
        // The linked accounts, then every account of the flow (the skipped one too).
        QCOMPARE(pull.value("plaid_account_ids").toVariant().toStringList(),
                 QStringList({"acc-everyday", "acc-card", "acc-card", "acc-everyday", "acc-mm"}));
        QStringList linked = pull.value("account_ids").toVariant().toStringList();
        // Sorted because the order of account_ids does not matter here, whereas plaid_account_ids
        // above is compared in order and with its repeated entries.
        linked.sort();
        QCOMPARE(linked, QStringList({"acc-card", "acc-everyday"}));
        QVERIFY(!flow.context().hasChanges());
        // Checks that each event was sent at some point, not how often or in which order.
        for (const char* event : {"BS: Choose Country", "BS: Show Link Window", "BS: Link Connected",
                                  "BS: Show Accounts Found", "BS: New or Existing", "BS: Create New Account",
                                  "BS: Link Existing Account", "BS: Show Done View"})
            QVERIFY2(flow.analytics.events.contains(event), qPrintable(event));
    }

    void theCountrySheetLooksRight() {
        Flow flow;
        flow.clickToolbar(MainToolbar::kTransactionBankSync);
        QTRY_VERIFY(flow.countryPicker() && flow.countryPicker()->isVisible());
        // One entry for each of the country tags 1 to 8 that countryTags checks.
        QCOMPARE(flow.countryPicker()->countryPopUp()->count(), 8);
        shelltest::screenshot(flow.countryPicker(), "bank-link-country");
        // Escape cancels: the event is sent, nothing opens.
        QTest::keyClick(flow.countryPicker()->countryPopUp(), Qt::Key_Escape);
        QTRY_VERIFY(!flow.countryPicker()->isVisible());
        QVERIFY(flow.analytics.events.contains("BS: Choose Country"));
        // No link window was ever made, which is more than a hidden one.
        QVERIFY(!flow.linkWindow());
        QTest::qWait(50);
        QCOMPARE(flow.requestsTo("/plaid/create_link_token").size(), 0);
    }

    void countryTags_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("code");
        // In the order of the pop-up. Tags count from 1, so tag 7 takes codes[6], DE, the same
        // country that six Down keys reach.
        const QStringList codes{"US", "CA", "GB", "IE", "FR", "ES", "DE", "NL"};
        for (int tag = 1; tag <= 8; ++tag)
            QTest::addRow("tag %d", tag) << tag << codes[tag - 1];
        // Tag 0 stands for a cancelled sheet, and 9 lies one past the last country. Both give an
        // empty code.
        QTest::newRow("cancel") << 0 << QString();
        QTest::newRow("out of range") << 9 << QString();
    }
    void countryTags() {
        QFETCH(int, tag);
        QFETCH(QString, code);
        QCOMPARE(CountryPicker::countryCodeForTag(tag), code);
    }

    // The page can end without a bank, here with a status in its exit callback. The window closes,
    // and with no public token nothing is exchanged.
    void exitEndsTheLinkSheetWithoutExchange() {
        Flow flow;
        flow.chooseCountry(0);
        QTRY_VERIFY(flow.page() && flow.page()->loads.size() == 1);
        QCOMPARE(QUrlQuery(flow.page()->loads.first()).queryItemValue("countryCodes"), QString("US"));
        QVERIFY(flow.page()->navigate(flow.page()->loads.first().toString()));
        QVERIFY(!flow.page()->navigate("plaidlink://exit?status=requires_credentials"));
        QTRY_VERIFY(!flow.linkWindow()->isVisible());
        QTest::qWait(50);
        QCOMPARE(flow.requestsTo("/plaid/get_access_token").size(), 0);
    }

    void aBankAlreadyAddedIsSaidAndEndsTheFlow() {
        Flow flow;
        // Replaces the account list set by Flow. This reply carries no accounts, so the flow has
        // to end at the alert without a sheet.
        flow.server.setResponse("/plaid/get_access_token", json(R"({"bank_already_added": true})"));
        flow.chooseCountry(0);
        QTRY_VERIFY(flow.page() && flow.page()->loads.size() == 1);
        QVERIFY(flow.page()->navigate(flow.page()->loads.first().toString()));
        QVERIFY(!flow.page()->navigate("plaidlink://connected?public_token=public-1"));
        QTRY_COMPARE(flow.profile.alerts.size(), 1);
        QCOMPARE(flow.profile.alerts.first().messageText, QString("This bank has already been added."));
        // The Linux menu that holds Preferences.
        QVERIFY(
            flow.profile.alerts.first().informativeText.contains("choose Edit > Preferences from the menu, "
                                                                 "click Direct Connect"));
        QVERIFY(!flow.accountsFound());
        QVERIFY(BankSyncAPI::plaidAccountIDsBeingLinked().isEmpty());
        QVERIFY(flow.analytics.events.contains("BS: Bank Already Added"));
    }

    void failuresEndTheFlowWithAnAlert_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // Each row breaks one request in one way: an error status, a body that is not JSON, an
        // error object sent with status 200, and valid JSON with neither accounts nor
        // bank_already_added.
        QTest::newRow("link token: error status") << "/plaid/create_link_token" << 502 << QByteArray("{}")
                                                  << "Your bank's sign-in page could not be opened.";
        QTest::newRow("link token: garbage") << "/plaid/create_link_token" << 200 << QByteArray("<html>")
                                             << "Your bank's sign-in page could not be opened.";
        QTest::newRow("exchange: server error")
            << "/plaid/get_access_token" << 200 << QByteArray(R"({"error": "expired"})")
            << "Your bank could not be linked.";
        QTest::newRow("exchange: neither")
            << "/plaid/get_access_token" << 200 << QByteArray("{}") << "Your bank could not be linked.";
    }
    void failuresEndTheFlowWithAnAlert() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        Flow flow;
        flow.server.setResponse(path, json(reply, status));
        flow.chooseCountry(0);
        // The link-token rows fail at the first request. Only the exchange rows have to pass the
        // link page and its callback to reach the request that fails.
        if (path == "/plaid/get_access_token") {
            QTRY_VERIFY(flow.page() && flow.page()->loads.size() == 1);
            QVERIFY(flow.page()->navigate(flow.page()->loads.first().toString()));
            QVERIFY(!flow.page()->navigate("plaidlink://connected?public_token=public-1"));
        }
        QTRY_COMPARE(flow.profile.alerts.size(), 1);
        QCOMPARE(flow.profile.alerts.first().messageText, message);
        // The window still exists here but is hidden, while the accounts-found sheet was never
        // made.
        QVERIFY(!flow.linkWindow()->isVisible());
        QVERIFY(!flow.accountsFound());
        QCOMPARE(Account::countInContext(flow.context()), 1);
        QVERIFY(flow.checking->plaidAccountID().isEmpty());
    }

    // Without bank sync set up the person learns it before being asked for a country.
    void withoutALinkHostNothingIsAsked() {
        Flow flow;
        // Removed once the fixture stands and before the click, so the button finds no link host
        // when it is pressed.
        UserDefaults::standard().removeObjectForKey(BankSyncAPI::plaidLinkHostKey);
        flow.clickToolbar(MainToolbar::kTransactionBankSync);
        QTRY_COMPARE(flow.profile.alerts.size(), 1);
        QVERIFY(flow.profile.alerts.first().informativeText.contains("not set up"));
        QVERIFY(!flow.countryPicker());
        QVERIFY(!flow.linkWindow());
        QCOMPARE(flow.requestsTo("/plaid/create_link_token").size(), 0);
    }

    void becomingActivePullsIntoTheLinkedAccounts() {
        Flow flow;
        flow.checking->setPlaidAccountID("acc-everyday");
        // The pull is merged on a worker that works from the store, so the link is saved before
        // the pull is asked for.
        flow.profile.app().save();
        flow.server.setResponse("/plaid/pull_transactions", json(R"({"acc-everyday": {"transactions": [
            {"amount": "4.20", "date": "2023-01-19", "name": "Bakery"}]}})"));
        // Later than the once-a-minute limit of the work done on activation.
        flow.profile.seams.setNow(QDateTime(QDate(2023, 1, 20), QTime(12, 5), Qt::UTC));
        // Coming to the front is enough to start a pull; no button of the link flow is involved.
        flow.profile.app().applicationDidBecomeActive();
        QTRY_COMPARE(flow.checking->transactions().size(), 1);
        // The amount changes sign on import: 4.20 spent at the bank is a line of -4.20.
        QCOMPARE(flow.checking->transactions().first()->amount(), test::dec("-4.20"));
        QCOMPARE(flow.requestsTo("/plaid/pull_transactions").size(), 1);
        QVERIFY(!flow.context().hasChanges());
    }

    void anotherBankAfterTheDoneView() {
        Flow flow;
        flow.server.setResponse("/plaid/get_access_token", json(R"({"accounts": [
            {"account_id": "acc-one", "name": "Only", "mask": "9", "balances": {"current": 1}, "subtype": "savings"}]})"));
        flow.connectBank();
        FinishLinkController* sheet = flow.accountsFound();
        // A single account gets the singular wording, against "3 accounts were found." in the full
        // walk.
        QCOMPARE(sheet->header()->text(), QString("1 account was found."));
        flow.click(sheet, "continue");
        QTRY_VERIFY(flow.step());
        flow.click(flow.step(), "continue"); // a new account, unnamed
        QTRY_VERIFY(sheet->finishLink() && sheet->finishLink()->isVisible());
        Account* made = flow.account("New Account");
        QVERIFY(made);
        QCOMPARE(made->type(), QString("savings"));
        // Kept to tell the next link window from this one, because linkWindow() returns whichever
        // is current.
        LinkWindowController* first = flow.linkWindow();
        flow.click(sheet->finishLink(), "linkAnotherBank");
        // Linking another bank also pulls for the bank just finished, as Done does, before the
        // flow starts over.
        QTRY_COMPARE(flow.requestsTo("/plaid/pull_transactions").size(), 1);
        QTRY_VERIFY(flow.linkWindow() && flow.linkWindow() != first && flow.linkWindow()->isVisible());
        // The country carries over from the first round without the sheet being shown again, but a
        // second link token is asked for.
        QCOMPARE(flow.linkWindow()->countryCode(), QString("DE"));
        QTRY_COMPARE(flow.requestsTo("/plaid/create_link_token").size(), 2);
    }
};

// The flow needs real widgets, so the macro sets up a full QApplication. The test class is
// declared in a source file, which is why its moc output is included below.
QTEST_MAIN(TestBankLinkFlow)
#include "tst_BankLinkFlow.moc"
