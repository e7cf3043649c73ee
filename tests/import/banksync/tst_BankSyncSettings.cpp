// The Direct Connect pane, reached from the main window's Preferences command, against a local server:
// the linked banks and accounts as the server lists them with the local account each feeds, unlinking a
// bank or an account (after a confirmation), linking an account from the pane, and signing in again to a
// bank whose sign-in has expired. Without a linked account the pane asks the server nothing.

#include "import/banksync/BankSyncFixture.h"

#include "import/banksync/LinkedBanksModel.h"
#include "import/banksync/ui/BankSyncSettings.h"
#include "import/banksync/ui/ItemUpdateController.h"
#include "import/banksync/ui/LinkAccountController.h"
#include "import/banksync/ui/NewOrExisting.h"
#include "shell/CommandRouter.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeView>
#include <QUrlQuery>
#include <QtTest>

using namespace banksynctest;

namespace {

// Tests address this list by position: bank 0 is First Street Bank with acc-1 and acc-2, and bank
// 1 is Harbour Credit Union with acc-3. Only the second carries an error, which is what gives its
// row the fix-connection button. Reordering entries or changing a name, mask or balance breaks the
// expectations below.
const QByteArray kTwoBanks = R"([
    {"name": "First Street Bank", "access_token": "access-first",
     "accounts": [{"account_id": "acc-1", "name": "Joint Checking", "mask": "1234", "balances": {"current": 1500.75},
                   "type": "depository", "subtype": "checking"},
                  {"account_id": "acc-2", "name": "Rainy Day", "mask": "5678", "balances": {"current": 300},
                   "type": "depository", "subtype": "savings"}]},
    {"name": "Harbour Credit Union", "error": "ITEM_LOGIN_REQUIRED", "access_token": "access-harbour",
     "accounts": [{"account_id": "acc-3", "name": "Card", "mask": "9012", "balances": {"current": -42.1},
                   "type": "credit", "subtype": "credit card"}]}])";

// The constructor puts the canned list on the server before anything can ask for it, so a test
// that needs another reply calls setResponse again before open(). The tests also add their local
// accounts before open(), because the pane asks the server only when one of them is linked.
struct Pane : BankSyncFixture {
    Pane() { server.setResponse("/plaid/all_items_for_user", json(kTwoBanks)); }

    // Preferences from the main window's menu, then the pane's own button.
    BankSyncSettings* open() {
        // The command may not be enabled straight away, so open() runs the event loop until it is,
        // and gives null if the command is missing or stays disabled until the wait times out.
        QAction* preferences = CommandRouter::of(window())->action(QStringLiteral("showPreferencePanel"));
        if (!preferences || !QTest::qWaitFor([&] { return preferences->isEnabled(); }))
            return nullptr;
        preferences->trigger();
        PreferencesWindow& shown = PreferencesWindow::shared(window());
        auto* buttons = shown.findChild<QToolBar*>();
        QAction* paneButton = shown.findChild<QAction*>(PreferencesWindow::kBankSyncPane);
        if (!buttons || !paneButton)
            return nullptr;
        // The tool bar's own widget for the action is clicked, so the pane is reached by the route
        // a user takes. The cast below is unchecked and relies on kBankSyncPane naming a
        // BankSyncSettings.
        QTest::mouseClick(buttons->widgetForAction(paneButton), Qt::LeftButton);
        return static_cast<BankSyncSettings*>(shown.pane(PreferencesWindow::kBankSyncPane));
    }
    // Leaving out the account gives the bank's own row; otherwise the index is a child of that
    // row, so row(pane, 0, 1) is acc-2. A plain QModelIndex does not outlive a model reset, which
    // is why tests call this afresh for each use instead of keeping the result.
    QModelIndex row(BankSyncSettings* pane, int bank, int account = -1) const {
        const QModelIndex bankRow = pane->model()->index(bank, 0);
        return account < 0 ? bankRow : pane->model()->index(account, 0, bankRow);
    }
    // visualRect is in viewport coordinates, and item views take their mouse events there, so the
    // click goes to the viewport and not to the view. A row inside a collapsed bank has an empty
    // rectangle, so the bank has to be expanded for an account to be selected this way.
    void select(BankSyncSettings* pane, const QModelIndex& index) const {
        QTreeView* outline = pane->outlineView();
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(index).center());
    }
    // The fix-connection button of a bank row, or none.
    static QPushButton* fixConnection(BankSyncSettings* pane, int bank) {
        // indexWidget is null for a cell that was given no widget, which is the normal case for a
        // bank without an error. The button is then sought by object name among the cell widget's
        // children.
        QWidget* cell = pane->outlineView()->indexWidget(
            pane->model()->index(bank, LinkedBanksModel::DucatelAccountColumn));
        return cell ? cell->findChild<QPushButton*>(QStringLiteral("fixConnection")) : nullptr;
    }
    // Parses the body of each request to the path, keeping the order in which requestsTo returns
    // them; tests read the newest with last().
    QList<QJsonObject> bodies(const QString& path) const {
        QList<QJsonObject> found;
        for (const LocalHttpServer::Request& request : requestsTo(path))
            found.append(jsonOf(request.body));
        return found;
    }
};

} // namespace

// Each slot builds its own Pane on the stack, so the server's replies, request counts and recorded
// alerts start anew, and the exact counts in the checks hold whichever slots ran before.
class TestBankSyncSettings : public QObject {
    Q_OBJECT
private slots:
    void withoutLinkedAccountsTheServerIsNotAsked() {
        Pane fixture;
        // No second argument means no linked ID, the condition under which the pane must show its
        // disabled view.
        fixture.addAccount("Checking");
        BankSyncSettings* pane = fixture.open();
        QVERIFY(pane);
        QCOMPARE(pane->title(), QString("Direct Connect"));
        QCOMPARE(pane->identifier(), QString("BankSyncPane"));
        QTRY_VERIFY(pane->view()->isVisible());
        QVERIFY(pane->disabledView()->isVisible());
        // The absence of a request cannot be polled for, so the event loop runs for 50 ms to let a
        // queued request reach the server before the count is read.
        QTest::qWait(50);
        QCOMPARE(fixture.requestsTo("/plaid/all_items_for_user").size(), 0);
    }

    void listsTheBanksAndTheirAccounts() {
        Pane fixture;
        // acc-2 is deliberately left without a local account: its cell in the local account column
        // must be empty and its action must be "Link Account".
        fixture.addAccount("Checking", "acc-1");
        fixture.addAccount("Visa", "acc-3");
        BankSyncSettings* pane = fixture.open();
        QVERIFY(pane);
        // The list arrives asynchronously, and the container is shown once it is there. Rows read
        // before this point might not exist yet.
        QTRY_VERIFY(pane->tableViewContainer()->isVisible());
        LinkedBanksModel* model = pane->model();
        // The tester checks the model's structure when constructed and again on the model's
        // signals, and reports a broken rule as a failure of this test.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->rowCount(fixture.row(pane, 0)), 2);
        // Banks must come up expanded; the account clicks further down depend on it.
        QVERIFY(pane->outlineView()->isExpanded(fixture.row(pane, 0)));
        auto cell = [&](int bank, int account, int column) {
            return model->index(account, column, fixture.row(pane, bank)).data().toString();
        };
        QCOMPARE(fixture.row(pane, 0).data().toString(), QString("First Street Bank"));
        QCOMPARE(cell(0, 0, LinkedBanksModel::PlaidAccountColumn), QString("Joint Checking"));
        QCOMPARE(cell(0, 0, LinkedBanksModel::LastFourColumn), QString("xx1234"));
        // The JSON number 1500.75 gains a currency sign and a thousands separator. For the card,
        // -42.1 becomes "-$42.10": the minus goes before the sign and two decimals are shown.
        QCOMPARE(cell(0, 0, LinkedBanksModel::BalanceColumn), QString("$1,500.75"));
        QCOMPARE(cell(0, 0, LinkedBanksModel::DucatelAccountColumn), QString("Checking"));
        QCOMPARE(cell(0, 1, LinkedBanksModel::DucatelAccountColumn), QString());
        QCOMPARE(cell(1, 0, LinkedBanksModel::BalanceColumn), QString("-$42.10"));
        QCOMPARE(cell(1, 0, LinkedBanksModel::DucatelAccountColumn), QString("Visa"));
        // Only the bank whose sign-in expired offers to fix it.
        QVERIFY(!pane->outlineView()->indexWidget(model->index(0, LinkedBanksModel::DucatelAccountColumn)));
        QVERIFY(Pane::fixConnection(pane, 1));
        // Nothing is selected yet, so there is nothing to act on. This check has to stay ahead of
        // the first select().
        QVERIFY(!pane->actionButton()->isVisible());
        PreferencesWindow::shared(fixture.window()).resize(760, 420);
        shelltest::screenshot(&PreferencesWindow::shared(fixture.window()), "bank-sync-pane");

        // The action follows the selection.
        fixture.select(pane, fixture.row(pane, 0));
        QCOMPARE(pane->actionButton()->text(), QString("Unlink Bank"));
        fixture.select(pane, fixture.row(pane, 0, 0));
        QCOMPARE(pane->actionButton()->text(), QString("Unlink Account"));
        fixture.select(pane, fixture.row(pane, 0, 1));
        QCOMPARE(pane->actionButton()->text(), QString("Link Account"));
        QVERIFY(pane->actionButton()->isVisible());
    }

    void unlinkingAnAccountKeepsItsIDUntilThePaneGoes() {
        Pane fixture;
        Account* checking = fixture.addAccount("Checking", "acc-1");
        fixture.addAccount("Visa", "acc-3");
        BankSyncSettings* pane = fixture.open();
        QTRY_VERIFY(pane->tableViewContainer()->isVisible());
        fixture.select(pane, fixture.row(pane, 0, 0));

        // Cancel changes nothing.
        fixture.profile.answer = [](const AlertRequest&) { return 1; };
        // The answer 1 is the second button, counting from 0 in {"Unlink", "Cancel"}, so this
        // click must leave the account linked.
        QTest::mouseClick(pane->actionButton(), Qt::LeftButton);
        QCOMPARE(fixture.profile.alerts.last().messageText,
                 QString("Are you sure you want to unlink Checking?"));
        QCOMPARE(fixture.profile.alerts.last().informativeText,
                 QString("This will stop Bank Sync for this account."));
        QCOMPARE(fixture.profile.alerts.last().buttons, QStringList({"Unlink", "Cancel"}));
        QCOMPARE(checking->plaidAccountID(), QString("acc-1"));

        // With no answer function set the alert is confirmed, as the bank test below also relies
        // on.
        fixture.profile.answer = {};
        QTest::mouseClick(pane->actionButton(), Qt::LeftButton);
        // Read without waiting: the ID must be gone by the time the click returns. The next check
        // requires that the change is already saved, not left pending in the context.
        QVERIFY(checking->plaidAccountID().isEmpty());
        QVERIFY(!fixture.context().hasChanges());
        // The refresh that follows still names the account, and so does every request until the pane goes.
        QTRY_COMPARE(fixture.requestsTo("/plaid/all_items_for_user").size(), 2);
        // The comparison is sensitive to order. acc-3 comes first, from the account that is still
        // linked, followed by acc-1, which no account holds any more and which is sent only
        // because the pane remembers it.
        QCOMPARE(fixture.bodies("/plaid/all_items_for_user")
                     .last()
                     .value("plaid_account_ids")
                     .toVariant()
                     .toStringList(),
                 QStringList({"acc-3", "acc-1"}));
        // Closing the window ends the pane's hold on acc-1, and the list must be empty at once,
        // without a turn of the event loop.
        PreferencesWindow::shared(fixture.window()).close();
        QVERIFY(BankSyncAPI::plaidAccountIDsBeingLinked().isEmpty());
    }

    void unlinkingABankUnlinksItsAccounts() {
        Pane fixture;
        Account* checking = fixture.addAccount("Checking", "acc-1");
        Account* savings = fixture.addAccount("Savings", "acc-2");
        Account* visa = fixture.addAccount("Visa", "acc-3");
        BankSyncSettings* pane = fixture.open();
        QTRY_VERIFY(pane->tableViewContainer()->isVisible());
        // Selecting the bank row itself makes the action apply to both of its accounts, while
        // acc-3 at the other bank must keep its link.
        fixture.select(pane, fixture.row(pane, 0));
        QTest::mouseClick(pane->actionButton(), Qt::LeftButton);
        QCOMPARE(fixture.profile.alerts.last().messageText,
                 QString("Are you sure you want to unlink First Street Bank?"));
        QVERIFY(checking->plaidAccountID().isEmpty());
        QVERIFY(savings->plaidAccountID().isEmpty());
        QCOMPARE(visa->plaidAccountID(), QString("acc-3"));
        // Unlike a single unlinked account, the accounts of an unlinked bank are not remembered
        // for later requests.
        QVERIFY(BankSyncAPI::plaidAccountIDsBeingLinked().isEmpty());
        // One request comes from opening the pane and one from the refresh after unlinking; acc-3
        // is still linked, so there is still something to ask about.
        QTRY_COMPARE(fixture.requestsTo("/plaid/all_items_for_user").size(), 2);
    }

    void linksAnAccountFromThePane() {
        Pane fixture;
        fixture.addAccount("Checking", "acc-1");
        Account* savings = fixture.addAccount("Savings");
        BankSyncSettings* pane = fixture.open();
        QTRY_VERIFY(pane->tableViewContainer()->isVisible());
        fixture.select(pane, fixture.row(pane, 0, 1));
        QTest::mouseClick(pane->actionButton(), Qt::LeftButton);
        // The macro evaluates the whole expression again on each try, and the && keeps it from
        // using the controller while the pointer is still null.
        QTRY_VERIFY(pane->linkAccountController() && pane->linkAccountController()->isVisible());
        NewOrExisting* step = pane->linkAccountController()->findChild<NewOrExisting*>();
        QCOMPARE(step->skipOrCancelButton()->text(), QString("Cancel"));
        QCOMPARE(step->titleField()->text(), QString("Rainy Day"));
        QTest::mouseClick(step->existingButton(), Qt::LeftButton);
        // The entry is found by its text because the pop-up's order is not fixed here. findText
        // gives -1 for a missing name, which would leave nothing chosen.
        step->existingPopUp()->setCurrentIndex(step->existingPopUp()->findText("Savings"));
        QTest::mouseClick(step->continueButton(), Qt::LeftButton);
        // The sheet is hidden, not destroyed, so the controller can still be asked. The link must
        // already be stored when it disappears, hence the plain comparison that follows.
        QTRY_VERIFY(!pane->linkAccountController()->isVisible());
        QCOMPARE(savings->plaidAccountID(), QString("acc-2"));
        // The sheet's end refreshes the pane, which now shows the local account.
        QTRY_COMPARE(fixture.requestsTo("/plaid/all_items_for_user").size(), 2);
        // The request count rises before the reply has been read into the model, so the cell needs
        // a wait of its own. Row 1 under bank 0 is acc-2.
        QTRY_COMPARE(pane->model()
                         ->index(1, LinkedBanksModel::DucatelAccountColumn, fixture.row(pane, 0))
                         .data()
                         .toString(),
                     QString("Savings"));
    }

    void signsInAgainToAnExpiredBank() {
        Pane fixture;
        fixture.addAccount("Visa", "acc-3");
        fixture.server.setResponse("/item/public_token/create",
                                   json(R"({"public_token": "public-update-1"})"));
        BankSyncSettings* pane = fixture.open();
        QTRY_VERIFY(pane->tableViewContainer()->isVisible());
        QPushButton* fix = Pane::fixConnection(pane, 1);
        QVERIFY(fix);
        QTest::mouseClick(fix, Qt::LeftButton);
        QTRY_VERIFY(pane->itemUpdateController() && pane->itemUpdateController()->isVisible());
        // value(0) gives an empty object if nothing was sent, so a missing request shows up as a
        // failed comparison and not as an access out of range.
        const QJsonObject sent = fixture.bodies("/item/public_token/create").value(0);
        QCOMPARE(sent.value("access_token"), QJsonValue("access-harbour"));
        QCOMPARE(sent.value("client_id"), QJsonValue("0123456789abcdef01234567"));
        StandInLinkPage* page = fixture.page();
        QCOMPARE(page->loads.size(), 1);
        // The token in the loaded address is the one the server returned, whereas the request
        // carried the bank's access token. This traces the exchange from access-harbour to
        // public-update-1.
        QCOMPARE(QUrlQuery(page->loads.first()).queryItemValue("token"), QString("public-update-1"));
        QCOMPARE(QUrlQuery(page->loads.first()).queryItemValue("key"),
                 QString("0123456789abcdef0123456789abcd"));
        QVERIFY(page->navigate(page->loads.first().toString()));
        // "exit" leaves the window open; "connected" hides it; a frame's callback is not the page's.
        QVERIFY(!page->navigate("plaidlink://exit"));
        // The window staying open is again something that can only be checked after giving a
        // delayed hide time to happen.
        QTest::qWait(50);
        QVERIFY(pane->itemUpdateController()->isVisible());
        // This must come before the navigation that logs the warning. It also acts as a check,
        // since Qt Test fails the function if the expected message never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not from the link page"));
        QVERIFY(!page->navigate("plaidlink://connected", false));
        QTest::qWait(50);
        QVERIFY(pane->itemUpdateController()->isVisible());
        // navigate() returns false even for the accepted callback, because a plaidlink address is
        // never loaded as a page. Only the hidden window tells it apart from the refused one
        // above.
        QVERIFY(!page->navigate("plaidlink://connected"));
        QTRY_VERIFY(!pane->itemUpdateController()->isVisible());
    }

    // Both rows must end in the same alert by different routes: without the secret the request is
    // never sent, so its status of 200 plays no part, while in the other row it is sent once and
    // answered with 400.
    void signingInAgainWithoutTheServiceSaysSo_data() {
        QTest::addColumn<bool>("removeSecret");
        QTest::addColumn<int>("status");
        QTest::newRow("no client secret") << true << 200;
        QTest::newRow("the aggregator refuses") << false << 400;
    }
    void signingInAgainWithoutTheServiceSaysSo() {
        QFETCH(bool, removeSecret);
        QFETCH(int, status);
        Pane fixture;
        fixture.addAccount("Visa", "acc-3");
        if (removeSecret)
            fixture.tokens->remove(ServiceSettings::tokenService(), BankSyncAPI::plaidSecretTokenName);
        fixture.server.setResponse("/item/public_token/create", json(R"({"error_code": "INVALID"})", status));
        BankSyncSettings* pane = fixture.open();
        // The list must still load in both rows, so a missing secret affects signing in again but
        // not the listing.
        QTRY_VERIFY(pane->tableViewContainer()->isVisible());
        QTest::mouseClick(Pane::fixConnection(pane, 1), Qt::LeftButton);
        QTRY_COMPARE(fixture.profile.alerts.size(), 1);
        QCOMPARE(fixture.profile.alerts.first().messageText,
                 QString("Signing in to your bank again is not available."));
        // The controller must not have been created at all, which is stricter than being hidden.
        QVERIFY(!pane->itemUpdateController());
        QCOMPARE(fixture.requestsTo("/item/public_token/create").size(), removeSecret ? 0 : 1);
    }

    void aFailedListLeavesThePaneAsItWas() {
        Pane fixture;
        fixture.addAccount("Visa", "acc-3");
        // Replaces the list set by the constructor with a body that does not parse. The account is
        // linked, so the server is asked, and the disabled view below results from the failure and
        // not from a lack of links.
        fixture.server.setResponse("/plaid/all_items_for_user", json("not json"));
        BankSyncSettings* pane = fixture.open();
        QTRY_COMPARE(fixture.profile.alerts.size(), 1);
        QCOMPARE(fixture.profile.alerts.first().messageText,
                 QString("The linked banks could not be listed."));
        QVERIFY(pane->disabledView()->isVisible());
        QCOMPARE(pane->model()->rowCount(), 0);
    }
};

// The tests create real widgets, so the main function has to set up a QApplication.
QTEST_MAIN(TestBankSyncSettings)
#include "tst_BankSyncSettings.moc"
