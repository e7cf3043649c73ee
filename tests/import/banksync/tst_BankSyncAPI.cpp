// The bank-sync client against a local server that plays both the maker's server and the aggregator:
// what each request sends (path, method, headers, body), what each reply does, and what failures do
// (transport errors, error statuses, garbage, the server's error objects, silence): each reaches the
// failure handler once, never the completion, and changes no data. Nothing secret reaches the log.

#include "import/MergeFixture.h"
#include "import/banksync/BankSyncAPI.h"
#include "model/Global.h"
#include "platform/analytics/ServiceSettings.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/InMemoryPasswordStore.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using test::day;
using test::dec;

namespace {

// These two values are written out again in the expected body of the public token row, so change
// them together. The secret is also searched for in the captured log.
const QString kClientID = QStringLiteral("0123456789abcdef01234567");
const QString kSecret = QStringLiteral("fedcba9876543210fedcba98765432");

// Bodies are compared as parsed objects, so spacing and key order do not matter. Anything that is
// not a JSON object comes back as an empty one.
QJsonObject jsonOf(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}
// The last field is the silent flag: false means that the server answers. The row for a missing
// answer builds its response by hand to set it to true.
LocalHttpServer::Response json(const QByteArray& body, int status = 200) {
    return {status, body, "application/json", false};
}

// Two linked accounts and one account not linked, in a store with today fixed; the server's address,
// the aggregator's address and its credentials point at a local server.
struct Client : test::MergeFixture {
    LocalHttpServer server;
    // Shared with ServiceSettings, which reads the secret from it. The test keeps its own handle
    // so that it can take the secret away again.
    std::shared_ptr<InMemoryPasswordStore> tokens = std::make_shared<InMemoryPasswordStore>();
    Account* savings = nullptr;
    Account* cash = nullptr;
    // Goes up when the client calls the save hook at the end of a merged pull. A pull has no
    // completion, so the tests wait on this count, and a failed pull leaves it at 0.
    int saves = 0;

    Client() {
        ServiceSettings::setTokenStore(tokens);
        account->setPlaidAccountID(QStringLiteral("plaid-1"));
        savings = newAccount(QStringLiteral("Savings"));
        savings->setPlaidAccountID(QStringLiteral("plaid-2"));
        cash = newAccount(QStringLiteral("Cash"));
        // Called for its effect and not for its result: the record that holds the database
        // identifier is there and saved before a request has to name it.
        Global::sharedInstanceInContext(*context);
        context->save();
        // Longer than the five seconds a QTRY_ macro waits by default, so the client's own time
        // limit does not end a request in the ordinary rows. The failure rows shorten it.
        BankSyncAPI::setTimeout(std::chrono::seconds(10));
        // The hook has to save, since the tests check afterwards that the context has no changes
        // left. It captures this, so it must not outlive the Client.
        BankSyncAPI::setHooks({[this] {
                                   ++saves;
                                   context->save();
                               },
                               {}});
        pointAtServer();
    }
    // The hooks, the time limit and the list of accounts being linked are static in BankSyncAPI
    // and would reach into the next test. The hook also points at this object, so it is cleared
    // before the members go.
    ~Client() {
        BankSyncAPI::plaidAccountIDsBeingLinked().clear();
        BankSyncAPI::setHooks({});
        BankSyncAPI::setTimeout(BankSyncAPI::defaultTimeout);
    }
    void pointAtServer() {
        UserDefaults& defaults = UserDefaults::standard();
        // This address ends in a slash and the aggregator's below does not. Requests to both must
        // still arrive at the exact path, so the client has to join either form correctly.
        defaults.setObject(server.baseUrl().toString() + "/", ServiceSettings::serverAddressKey);
        defaults.setObject(server.baseUrl().toString(), BankSyncAPI::plaidAPIHostKey);
        defaults.setObject(kClientID, BankSyncAPI::plaidClientIDKey);
        // The secret goes into the token store, unlike the addresses and the client identifier,
        // which are plain defaults.
        QVERIFY(
            tokens->write(ServiceSettings::tokenService(), BankSyncAPI::plaidSecretTokenName, kSecret).ok());
    }
    QString databaseID() const { return Global::sharedInstanceInContext(*context)->databaseID(); }
    qint64 transactionCount() const { return Transaction::countInContext(*context); }
};

// What one request made of the client reports back.
struct Outcome {
    // Calls are counted instead of flagged, so a handler that runs twice, or a completion that
    // follows a failure, shows up in the checks.
    int completions = 0;
    QStringList failures;
    // Holds what the completion delivered, in a type that depends on the request: a count, a bool,
    // a string or a list of IDs.
    QVariant value;
    // True once either handler has run. For a pull it stays false for good, because a pull takes
    // no handlers.
    bool ended() const { return completions + failures.size() > 0; }
};

enum class Request { Pull, LinkedBanks, BankAlreadyAdded, TokenExchange, LinkToken, PublicToken };

// Starts the request; the outcome fills in as the answer arrives.
void start(Request request, Outcome& outcome) {
    // The handlers keep a reference to the outcome, so it has to live until the answer is in.
    // Tests therefore wait for the end of a request before they return.
    auto fail = [&outcome](const QString& reason) { outcome.failures.append(reason); };
    switch (request) {
    case Request::Pull:
        // Takes no handlers and leaves the outcome untouched. Its end is seen through the save
        // hook, or through the log when it fails.
        BankSyncAPI::fetchFromBank();
        break;
    case Request::LinkedBanks:
        BankSyncAPI::fetchAllItems(
            [&outcome](const QList<LinkedBankEntry>& banks) {
                ++outcome.completions;
                // Stored as qsizetype to match the type the data row puts into its QVariant.
                outcome.value = qsizetype(banks.size());
            },
            fail);
        break;
    case Request::BankAlreadyAdded:
        // The institution and the two masks appear again in the expected body for this request.
        BankSyncAPI::hasAlreadyAddedBank(
            "ins_3", {"1234", "9876"},
            [&outcome](bool added) {
                ++outcome.completions;
                outcome.value = added;
            },
            fail);
        break;
    case Request::TokenExchange:
        BankSyncAPI::postPublicToken(
            "public-sandbox-1",
            [&outcome](bool already, const QList<AccountHash>& accounts) {
                ++outcome.completions;
                QStringList ids;
                for (const AccountHash& hash : accounts)
                    ids.append(hash.accountID);
                // One value for two kinds of answer: a fixed text when the bank was already added,
                // otherwise the account IDs in the order they came.
                outcome.value = already ? QVariant("already added") : QVariant(ids);
            },
            fail);
        break;
    case Request::LinkToken:
        BankSyncAPI::getLinkTokenForCountry(
            "DE",
            [&outcome](const QString& token) {
                ++outcome.completions;
                outcome.value = token;
            },
            fail);
        break;
    case Request::PublicToken:
        // The only request here that goes to the aggregator. Its access token is also one of the
        // strings that must not turn up in the log.
        BankSyncAPI::getPublicTokenForAccessToken(
            "access-production-77",
            [&outcome](const QString& token) {
                ++outcome.completions;
                outcome.value = token;
            },
            fail);
        break;
    }
}

// One local server plays both roles, so the path alone tells them apart: /plaid/ belongs to the
// maker's server, /item/ to the aggregator. The switch has no default, which lets compilers warn
// when a new request is not handled.
QString pathOf(Request request) {
    switch (request) {
    case Request::Pull:
        return "/plaid/pull_transactions";
    case Request::LinkedBanks:
        return "/plaid/all_items_for_user";
    case Request::BankAlreadyAdded:
        return "/plaid/bank_already_added";
    case Request::TokenExchange:
        return "/plaid/get_access_token";
    case Request::LinkToken:
        return "/plaid/create_link_token";
    case Request::PublicToken:
        return "/item/public_token/create";
    }
    return {};
}

} // namespace

// Lets Request be a column type for addColumn and QFETCH. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Request)

class TestBankSyncAPI : public QObject {
    Q_OBJECT
private slots:
    void eachRequestSendsItsBody_data() {
        QTest::addColumn<Request>("request");
        QTest::addColumn<QByteArray>("expected"); // "$db" stands for the database identifier
        // account_ids lists the linked accounts in the store, while plaid_account_ids adds
        // plaid-3, which the test puts on the list of accounts being linked. Cash has no bank link
        // and appears in neither.
        QTest::newRow("pull") << Request::Pull
                              << QByteArray(R"({"database_id": "$db", "account_ids": ["plaid-1", "plaid-2"],
                                     "plaid_account_ids": ["plaid-1", "plaid-2", "plaid-3"]})");
        QTest::newRow("linked banks") << Request::LinkedBanks << QByteArray(R"({"database_id": "$db",
                                             "plaid_account_ids": ["plaid-1", "plaid-2", "plaid-3"]})");
        QTest::newRow("bank already added")
            << Request::BankAlreadyAdded
            << QByteArray(R"({"database_id": "$db", "plaid_account_ids": ["plaid-1", "plaid-2", "plaid-3"],
                              "institution_id": "ins_3", "account_masks": ["1234", "9876"]})");
        QTest::newRow("token exchange")
            << Request::TokenExchange
            << QByteArray(R"({"database_id": "$db", "plaid_account_ids": ["plaid-1", "plaid-2", "plaid-3"],
                              "public_token": "public-sandbox-1"})");
        // Asking for a link token sends the country and the database, but no account IDs.
        QTest::newRow("link token") << Request::LinkToken
                                    << QByteArray(R"({"database_id": "$db", "country_code": "DE"})");
        // The aggregator gets the client's credentials and the access token. The database
        // identifier is not part of this body.
        QTest::newRow("public token, to the aggregator")
            << Request::PublicToken << QByteArray(R"({"client_id": "0123456789abcdef01234567",
                              "secret": "fedcba9876543210fedcba98765432", "access_token": "access-production-77"})");
    }
    void eachRequestSendsItsBody() {
        QFETCH(Request, request);
        QFETCH(QByteArray, expected);
        Client client;
        // An empty object is enough, because this test looks at what is sent. Some requests end in
        // a failure on it, which still counts as ended.
        client.server.setResponse(pathOf(request), json("{}"));
        // Has to be added before the request starts, since the client takes the list at that
        // moment.
        BankSyncAPI::plaidAccountIDsBeingLinked().append("plaid-3");
        Outcome outcome;
        start(request, outcome);
        // The list as it stood when the request was made is what goes.
        BankSyncAPI::plaidAccountIDsBeingLinked().clear();
        QTRY_COMPARE(client.server.requests().size(), 1);
        const LocalHttpServer::Request sent = client.server.requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.target, pathOf(request));
        QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
        // The identifier is not known when the data rows are built, so it is filled in here, once
        // the Client and its database exist.
        QCOMPARE(jsonOf(sent.body), jsonOf(expected.replace("$db", client.databaseID().toUtf8())));
        // Every answer is in before the row ends.
        if (request == Request::Pull)
            QTRY_COMPARE(client.saves, 1);
        else
            QTRY_VERIFY(outcome.ended());
    }

    void repliesReachTheCompletion_data() {
        QTest::addColumn<Request>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QVariant>("value");
        // An empty account list still makes a bank, so First counts. Broken has no accounts key at
        // all and is dropped, which leaves two.
        QTest::newRow("two banks, one without accounts skipped")
            << Request::LinkedBanks
            << QByteArray(
                   R"([{"name": "First", "accounts": []}, {"name": "Second", "accounts": [{"account_id": "a"}]},
                              {"name": "Broken"}])")
            << QVariant(qsizetype(2));
        QTest::newRow("bank added") << Request::BankAlreadyAdded << QByteArray(R"({"has_been_added": true})")
                                    << QVariant(true);
        QTest::newRow("bank not added")
            << Request::BankAlreadyAdded << QByteArray(R"({"has_been_added": false})") << QVariant(false);
        QTest::newRow("already added")
            << Request::TokenExchange << QByteArray(R"({"bank_already_added": true})")
            << QVariant("already added");
        // The account ID is what an entry cannot do without: the one with only a name is dropped,
        // and x2 is kept although it has no name.
        QTest::newRow("accounts, one without an ID skipped")
            << Request::TokenExchange
            << QByteArray(R"({"accounts": [{"account_id": "x1", "name": "Checking"}, {"name": "no id"},
                                          {"account_id": "x2"}]})")
            << QVariant(QStringList{"x1", "x2"});
        QTest::newRow("link token") << Request::LinkToken
                                    << QByteArray(R"({"link_token": "link-production-5"})")
                                    << QVariant("link-production-5");
        QTest::newRow("public token")
            << Request::PublicToken << QByteArray(R"({"public_token": "public-9"})") << QVariant("public-9");
    }
    void repliesReachTheCompletion() {
        QFETCH(Request, request);
        QFETCH(QByteArray, reply);
        QFETCH(QVariant, value);
        Client client;
        client.server.setResponse(pathOf(request), json(reply));
        Outcome outcome;
        start(request, outcome);
        QTRY_VERIFY(outcome.ended());
        // Compared before the value, so that an unexpected failure prints its reason in the test
        // output.
        QCOMPARE(outcome.failures, QStringList());
        QCOMPARE(outcome.completions, 1);
        QCOMPARE(outcome.value, value);
    }

    void failuresEndWithAReasonAndChangeNothing_data() {
        QTest::addColumn<Request>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("logged");
        // A valid answer for this request when it comes with status 200. Sent with status 500 it
        // shows that the status alone decides.
        const QByteArray banks = R"([{"name": "First", "accounts": []}])";
        QTest::newRow("error status with a JSON body")
            << Request::LinkedBanks << 500 << banks << false << "HTTP status 500"
            << "Error in URL request";
        // The word oops is a marker: the test checks that the body of an unreadable reply is not
        // copied into the log.
        QTest::newRow("garbage") << Request::LinkedBanks << 200 << QByteArray("<html>oops</html>") << false
                                 << "could not be read"
                                 << "Error in parsing JSON";
        QTest::newRow("an object where a list belongs")
            << Request::LinkedBanks << 200 << QByteArray("{}") << false << "could not be read"
            << "Unexpected type: object";
        QTest::newRow("a list where an object belongs")
            << Request::LinkToken << 200 << QByteArray("[]") << false << "could not be read"
            << "Unexpected type: array";
        // An error object counts as a failure even with status 200, and its message is passed on
        // to the person.
        QTest::newRow("server error object")
            << Request::LinkToken << 200
            << QByteArray(R"({"error_code": "INVALID", "error_message": "No such user"})") << false
            << "reported an error: No such user"
            << "Server error";
        QTest::newRow("no link token")
            << Request::LinkToken << 200 << QByteArray(R"({"token": "x"})") << false << "no link token"
            << "Link token not found";
        // An explicit false without an account list answers neither question, so it is treated as
        // a failure and not as an empty list.
        QTest::newRow("neither added nor accounts")
            << Request::TokenExchange << 200 << QByteArray(R"({"bank_already_added": false})") << false
            << "did not list"
            << "names no accounts";
        QTest::newRow("no public token")
            << Request::PublicToken << 200 << QByteArray("{}") << false << "no sign-in token"
            << "Public token not found";
        // The server takes the request and stays silent, so the client's time limit is what ends
        // it.
        QTest::newRow("no answer in time")
            << Request::TokenExchange << 200 << QByteArray() << true << "did not answer"
            << "Error in URL request";
        QTest::newRow("aggregator error status")
            << Request::PublicToken << 400 << QByteArray(R"({"error_code": "ITEM_NOT_FOUND"})") << false
            << "HTTP status 400"
            << "Error in URL request";
    }
    void failuresEndWithAReasonAndChangeNothing() {
        QFETCH(Request, request);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, silent);
        QFETCH(QString, reason);
        QFETCH(QString, logged);
        Client client;
        // Set after the Client is built, because its constructor sets ten seconds. At 400
        // milliseconds the silent row ends well within the wait below.
        BankSyncAPI::setTimeout(std::chrono::milliseconds(400));
        client.server.setResponse(pathOf(request), {status, reply, "application/json", silent});
        // Capturing starts before the request, so that everything logged on its behalf is
        // included.
        LogCapture log;
        Outcome outcome;
        start(request, outcome);
        QTRY_VERIFY(outcome.ended());
        QTest::qWait(50); // nothing more arrives
        QCOMPARE(outcome.completions, 0);
        QCOMPARE(outcome.failures.size(), 1);
        QVERIFY2(outcome.failures.first().contains(reason), qPrintable(outcome.failures.first()));
        // The log wording differs from the reason given to the handler, so each row names both.
        QVERIFY2(LogCapture::all().contains(logged), qPrintable(LogCapture::all()));
        QVERIFY(!LogCapture::all().contains("oops"));
    }

    void theServersOwnWordsArriveAsOnePlainSentence() {
        Client client;
        QByteArray page = "<html><body><h1>Service unavailable.</h1>";
        // Pads the page past 12 KB (12288 bytes), so that passing the server's text on unshortened
        // could not go unnoticed.
        while (page.size() < 12 * 1024)
            page += "<p>Details &amp; more details for the engineers.</p>";
        page += "</body></html>";
        // The page travels as the error text inside valid JSON. Building it with QJsonDocument
        // takes care of the escaping.
        client.server.setResponse(
            pathOf(Request::LinkToken),
            json(QJsonDocument(QJsonObject{{"error", QString::fromUtf8(page)}}).toJson()));
        Outcome outcome;
        start(Request::LinkToken, outcome);
        QTRY_VERIFY(outcome.ended());
        // Only the heading is left: the tags are gone, and so are the paragraphs after the first
        // sentence.
        QCOMPARE(outcome.failures, QStringList{"The server reported an error: Service unavailable."});
    }

    // The request's body names the database and carries tokens: a redirect takes it nowhere else.
    void aRedirectToAnotherServerIsNotFollowed_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameServer");
        // Statuses 307 and 308 ask for the same method and body at the new address, which would
        // hand the body over. With 302 clients commonly switch to GET, and it is refused here too.
        QTest::newRow("307 to another server") << 307 << false;
        QTest::newRow("308 to another server") << 308 << false;
        QTest::newRow("302 to another server") << 302 << false;
        QTest::newRow("307 within the server") << 307 << true;
    }
    void aRedirectToAnotherServerIsNotFollowed() {
        QFETCH(int, status);
        QFETCH(bool, sameServer);
        Client client;
        LocalHttpServer elsewhere;
        const QUrl target =
            (sameServer ? client.server.baseUrl() : elsewhere.baseUrl()).resolved(QUrl("/moved"));
        LocalHttpServer::Response moved{status, {}, "text/plain", false, {{"Location", target.toEncoded()}}};
        client.server.setResponse(pathOf(Request::LinkToken), moved);
        // Both servers would answer the moved request with a good token. A redirect that was
        // followed therefore shows as a completion and as a request recorded elsewhere.
        for (LocalHttpServer* server : {&client.server, &elsewhere})
            server->setResponse("/moved", json(R"({"link_token": "link-1"})"));
        Outcome outcome;
        start(Request::LinkToken, outcome);
        QTRY_VERIFY(outcome.ended());
        QCOMPARE(elsewhere.requests().size(), 0);
        // A redirect that stays on the same server is followed, and the token from the new path
        // arrives as usual.
        if (sameServer) {
            QCOMPARE(outcome.failures, QStringList());
            QCOMPARE(outcome.value.toString(), QString("link-1"));
            return;
        }
        QCOMPARE(outcome.completions, 0);
        QCOMPARE(outcome.failures.size(), 1);
        QVERIFY2(outcome.failures.first().contains("another server (127.0.0.1)"),
                 qPrintable(outcome.failures.first()));
    }

    void aServerThatIsNotThereIsAFailure() {
        Client client;
        // A port nothing listens on: that of a server already gone.
        QString address;
        {
            LocalHttpServer gone;
            address = gone.baseUrl().toString();
        }
        // Replaces only the maker's address, which is the one the request for linked banks uses.
        UserDefaults::standard().setObject(address, ServiceSettings::serverAddressKey);
        Outcome outcome;
        start(Request::LinkedBanks, outcome);
        QTRY_VERIFY(outcome.ended());
        QCOMPARE(outcome.completions, 0);
        QCOMPARE(outcome.failures.size(), 1);
        // A refused connection is worded like an answer that does not come in time.
        QVERIFY(outcome.failures.first().contains("did not answer"));
    }

    void unsetSettingsSendNothing_data() {
        QTest::addColumn<Request>("request");
        QTest::addColumn<QString>("emptied");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no server address")
            << Request::TokenExchange << ServiceSettings::serverAddressKey << "No address is set";
        QTest::newRow("no aggregator address")
            << Request::PublicToken << BankSyncAPI::plaidAPIHostKey << "not available";
        QTest::newRow("no client identifier")
            << Request::PublicToken << BankSyncAPI::plaidClientIDKey << "not available";
        // The secret is not kept in the defaults, so this row names no key and the test removes
        // the entry from the token store instead.
        QTest::newRow("no client secret") << Request::PublicToken << QString() << "not available";
    }
    void unsetSettingsSendNothing() {
        QFETCH(Request, request);
        QFETCH(QString, emptied);
        QFETCH(QString, reason);
        Client client;
        if (emptied.isEmpty())
            client.tokens->remove(ServiceSettings::tokenService(), BankSyncAPI::plaidSecretTokenName);
        else
            UserDefaults::standard().removeObjectForKey(emptied);
        // A reply stands ready for either request, so one sent in spite of the missing setting
        // would be answered and counted below.
        client.server.setResponse(pathOf(request), json(R"({"public_token": "p", "accounts": []})"));
        Outcome outcome;
        start(request, outcome);
        QTRY_VERIFY(outcome.ended());
        QCOMPARE(outcome.completions, 0);
        QVERIFY2(outcome.failures.value(0).contains(reason), qPrintable(outcome.failures.value(0)));
        // Leaves time for a stray request to arrive, since a count of zero proves little right
        // after the failure.
        QTest::qWait(50);
        QCOMPARE(client.server.requests().size(), 0);
    }

    void thePullMergesIntoTheLinkedAccountsOnce() {
        Client client;
        // First imports (the key's presence is what counts), an entry for an account nobody has, and
        // cash, which is not linked, gets nothing.
        client.server.setResponse("/plaid/pull_transactions", json(R"({
            "plaid-1": {"is_initial_import": false, "balance": "500.00",
                        "transactions": [{"amount": "12.50", "date": "2023-01-18", "name": "Grocer"},
                                         {"amount": "-100.00", "date": "2023-01-19", "name": "Salary"}]},
            "plaid-2": {"is_initial_import": true, "balance": "95.00",
                        "transactions": [{"amount": "5.00", "date": "2023-01-17", "name": "Fee"}]},
            "plaid-unknown": {"transactions": [{"amount": "1.00", "date": "2023-01-17", "name": "X"}]}})"));
        // One call covers one message and has to come before the pull that logs it, so it is
        // repeated for the second pull. The test also fails if the warning does not appear.
        QTest::ignoreMessage(QtWarningMsg,
                             "WARNING: account with plaid account ID plaid-unknown is not found");
        BankSyncAPI::fetchFromBank();
        QTRY_COMPARE(client.saves, 1);
        QCOMPARE(client.account->transactions().size(), 2);
        // Amounts change sign on import, so the lines are -12.50 and +100.00, together 87.50. The
        // bank's balance of 500.00 less 87.50 gives a start balance of 412.50, although
        // is_initial_import is false.
        QCOMPARE(client.account->startBalance(), dec("412.50"));
        QCOMPARE(client.savings->transactions().size(), 1);
        QCOMPARE(client.savings->transactions().first()->amount(), dec("-5.00"));
        // The reply has no entry for Cash, and the lines of the unknown account are not put
        // anywhere else.
        QCOMPARE(client.cash->transactions().size(), 0);
        QVERIFY(!client.context->hasChanges());

        // The same reply again adds nothing, and the start balances stay.
        QTest::ignoreMessage(QtWarningMsg,
                             "WARNING: account with plaid account ID plaid-unknown is not found");
        BankSyncAPI::fetchFromBank();
        QTRY_COMPARE(client.saves, 2);
        // Two lines in the first account and one in Savings, the same as after the first pull.
        QCOMPARE(client.transactionCount(), 3);
        QCOMPARE(client.account->startBalance(), dec("412.50"));
        // From the first pull: a balance of 95.00 with one line of -5.00 means the account started
        // at 100.00.
        QCOMPARE(client.savings->startBalance(), dec("100.00"));
    }

    void aLineThatDoesNotReadIsRefusedAloneAndThePersonIsTold() {
        Client client;
        QStringList told;
        // Replaces the hooks set by the Client's constructor as a whole, so the saving one is
        // given again beside the third, which receives what the person is told.
        BankSyncAPI::setHooks({[&client] {
                                   ++client.saves;
                                   client.context->save();
                               },
                               {},
                               [&told](const QString& message, const QString& information) {
                                   told.append(message + QLatin1Char('|') + information);
                               }});
        client.server.setResponse("/plaid/pull_transactions", json(R"({
            "plaid-1": {"transactions": [{"amount": "1e6144", "date": "2023-01-18", "name": "Bad"},
                                         {"amount": "3.00", "date": "2023-01-18", "name": "Good"}]},
            "plaid-2": {"transactions": [{"amount": "5.00", "date": "2023-01-17", "name": "Fee"}]}})"));
        LogCapture log;
        BankSyncAPI::fetchFromBank();
        QTRY_COMPARE(client.saves, 1);
        // Only the good line of the pair is in. The refused one holds back neither its neighbour
        // nor the lines of Savings.
        QCOMPARE(client.account->transactions().size(), 1);
        QCOMPARE(client.account->transactions().first()->amount(), dec("-3.00"));
        QCOMPARE(client.savings->transactions().size(), 1);
        // One message for the whole pull. It names the account and how many of its lines were left
        // out, here 1 of 2.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("Some lines from your bank could not be imported.|"
                                                        "Checking: 1 line of 2 was not imported (an amount")),
                 qPrintable(told.first()));
        QVERIFY2(LogCapture::all().contains("Checking"), qPrintable(LogCapture::all()));

        // The next pull is not held back by the line refused before.
        client.server.setResponse("/plaid/pull_transactions", json(R"({
            "plaid-1": {"transactions": [{"amount": "4.00", "date": "2023-01-19", "name": "Next"}]}})"));
        BankSyncAPI::fetchFromBank();
        QTRY_COMPARE(client.saves, 2);
        // The good line of the first pull plus the new one.
        QCOMPARE(client.account->transactions().size(), 2);
        // Still the one message from before: a pull without refused lines tells the person
        // nothing.
        QCOMPARE(told.size(), 1);
    }

    void aPullAskedForWhileOneMergesFollowsIt() {
        Client client;
        client.server.setResponse("/plaid/pull_transactions", json(R"({
            "plaid-1": {"transactions": [{"amount": "3.00", "date": "2023-01-18", "name": "Shop"}]}})"));
        // All three calls are made before the event loop runs again, so the first pull cannot have
        // finished when the other two are asked for.
        BankSyncAPI::fetchFromBank();
        BankSyncAPI::fetchFromBank();
        BankSyncAPI::fetchFromBank(); // one follow-up for any number asked for meanwhile
        QTRY_COMPARE(client.saves, 2);
        // A third pull would save within this time, so the count is checked again after it.
        QTest::qWait(100);
        QCOMPARE(client.saves, 2);
        QCOMPARE(client.server.requests().size(), 2);
        // Both pulls bring the same line: the follow-up finds it already there.
        QCOMPARE(client.account->transactions().size(), 1);
        QVERIFY(!client.context->hasChanges());
    }

    void aFailedPullChangesNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray lines = R"({"plaid-1": {"transactions": [{"amount": "1", "date": "2023-01-18"}]}})";
        // The body is a proper pull reply, but the status is an error, so its line must not be
        // imported.
        QTest::newRow("error status") << 503 << lines;
        QTest::newRow("server error object") << 200 << QByteArray(R"({"error": "database unknown"})");
        QTest::newRow("an array") << 200 << QByteArray(R"([{"plaid-1": {}}])");
        QTest::newRow("garbage") << 200 << QByteArray("\x01\x02 not json");
    }
    void aFailedPullChangesNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        Client client;
        client.server.setResponse("/plaid/pull_transactions", json(reply, status));
        LogCapture log;
        BankSyncAPI::fetchFromBank();
        QTRY_COMPARE(client.server.requests().size(), 1);
        // A failed pull has no handler to call and saves nothing, so a captured log line is the
        // sign that the client has dealt with the reply.
        QTRY_VERIFY(!LogCapture::lines().isEmpty());
        QTest::qWait(50);
        // The save hook must not run at all on a failure, not even with nothing to save.
        QCOMPARE(client.saves, 0);
        QCOMPARE(client.transactionCount(), 0);
    }

    void nothingSecretIsLogged() {
        Client client;
        // Covers both outcomes at once: a token that arrives in a good reply, and an error reply
        // that repeats the token just sent.
        client.server.setResponse("/item/public_token/create",
                                  json(R"({"public_token": "public-secret-77"})"));
        client.server.setResponse("/plaid/get_access_token",
                                  json(R"({"error": "bad token public-sandbox-1", "body-marker": 1})", 400));
        LogCapture log;
        Outcome first, second;
        start(Request::PublicToken, first);
        start(Request::TokenExchange, second);
        QTRY_VERIFY(first.ended() && second.ended());
        const QString all = LogCapture::all();
        // The strings cover each way a secret could get into the log: the stored client secret,
        // tokens sent and received, text from a reply's body, and the database identifier.
        for (const QString& secret :
             {kSecret, QStringLiteral("access-production-77"), QStringLiteral("public-secret-77"),
              QStringLiteral("public-sandbox-1"), QStringLiteral("body-marker"), client.databaseID()})
            QVERIFY2(!all.contains(secret), qPrintable(secret));
    }
};

// The client needs an event loop for its network requests but no windows, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestBankSyncAPI)
#include "tst_BankSyncAPI.moc"
