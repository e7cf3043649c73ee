// The requests to the maker's server, the event log and the analytics service, as a local server sees
// them: path, method, headers and body; nothing at all while a setting is empty; and what error pages,
// garbage and silence do (they are logged and change nothing, and the window goes on meanwhile).

#include "shell/ShellFixture.h"

#include "model/Account.h"
#include "model/Global.h"
#include "model/Transaction.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/analytics/InstallIdentifier.h"
#include "platform/analytics/ServiceSettings.h"
#include "platform/data/ObjectContext.h"
#include "platform/net/AsyncHttp.h"
#include "shell/cloud/CloudAPI.h"
#include "shell/cloud/LogSnag.h"
#include "shell/cloud/ReferralService.h"
#include "shell/cloud/Shared.h"
#include "shell/cloud/Tracker.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace shelltest;

namespace {

// Runs the application's own sending code against an HTTP server inside the test process, then
// compares the requests that server recorded and the effect of its prepared answers. Services
// brings together a profile, a token store and the server; a test launches the application if it
// needs one, writes the addresses and tokens, prepares an answer and calls a sender. Answers
// arrive through the event loop, so the tests wait with the QTRY macros instead of checking at
// once. The token store, the timeout and the analytics client belong to the whole process, so
// Services sets them and puts them back, and only one may live at a time.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

// A body that is not JSON, or is JSON but no object, gives an empty object, so a comparison with
// the expected fields fails instead of crashing.
QJsonObject jsonOf(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

// A running application on a fixture store, with the services pointed at a local server.
struct Services {
    // Declared first and so destroyed last: the profile's settings and seams are in place before
    // the server exists and last until it is gone. Building it launches nothing; a test that needs
    // the window or the store calls launchAndGetStarted itself.
    Profile profile;
    LocalHttpServer server;
    // Shared with ServiceSettings through setTokenStore and separate from the profile's own
    // password store. Keeping a pointer here lets a test write or remove a token behind the
    // application's back.
    std::shared_ptr<InMemoryPasswordStore> tokens = std::make_shared<InMemoryPasswordStore>();

    Services() {
        ServiceSettings::setTokenStore(tokens);
        // A test that wants a shorter timeout must set it after making its Services, because this
        // line would overwrite an earlier value.
        CloudAPI::setTimeout(std::chrono::seconds(5));
    }
    ~Services() {
        // The shared client outlives this test. Starting it with an empty configuration, while the
        // members still exist, keeps this test's address and token from reaching the next one.
        AnalyticsClient::shared().start({});
        ServiceSettings::setTokenStore(nullptr);
        CloudAPI::setTimeout(CloudAPI::defaultTimeout);
    }
    // Call it after the profile is in use, since it writes to the current defaults. The addresses
    // differ in form: the analytics address is complete with its path, while the event log gets
    // only the base and its sender adds /v1/log. The server address ends in a slash although the
    // senders' paths start with one, and the tests expect a single slash in the target.
    void pointEverythingAtTheServer() {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setObject(server.baseUrl().toString() + "/", ServiceSettings::serverAddressKey);
        defaults.setObject(server.baseUrl().toString() + "/track", ServiceSettings::analyticsAddressKey);
        defaults.setObject(server.baseUrl().toString(), ServiceSettings::eventLogAddressKey);
        defaults.setObject("events@example.invalid", ServiceSettings::eventLogEmailTagKey);
        // A failing QVERIFY returns from this helper only, not from the test that called it; the
        // analytics client is then not started with the new settings, and the test is still marked
        // as failed.
        for (const QString& name : {ServiceSettings::analyticsTokenName, ServiceSettings::eventLogTokenName})
            QVERIFY(tokens->write(ServiceSettings::tokenService(), name, kToken).ok());
        // Comes after the addresses and tokens are written, because the configuration is taken
        // from them at this moment. A later change of a setting needs another start to reach the
        // client.
        AnalyticsClient::shared().start(AnalyticsClient::configured());
        Analytics::setShared(&AnalyticsClient::shared()); // as start-up installs it; the seam guard undoes it
    }
};

// Two accounts, three transactions of which one is flagged; the account names must never be sent.
void addFixture(ObjectContext& context) {
    Account* checking = Account::insertInContext(context);
    checking->setName("Joint Checking at First Street Bank");
    Account* savings = Account::insertInContext(context);
    savings->setName("Holiday Savings");
    for (int i = 0; i < 3; ++i) {
        Transaction* transaction = Transaction::insertInContext(context);
        // Transaction 0 goes to the checking account, 1 and 2 to the savings account, and only 2
        // is flagged. This gives the 2 accounts, 3 transactions and 1 flagged transaction that the
        // usage report must count.
        transaction->setAccount(i == 0 ? checking : savings);
        transaction->setIsFlagged(i == 2);
    }
    QVERIFY(context.save());
}

} // namespace

// Qt Test runs a slot once for each row of the _data slot of the same name. The slots that send
// make a new Services each time, so the list of recorded requests starts empty for every row.
class tst_ServerClient : public QObject {
    Q_OBJECT

private slots:
    void theUsageReportCountsAndNamesTheInstallOnly() {
        Services services;
        services.profile.launchAndGetStarted();
        ObjectContext& context = *services.profile.app().managedObjectContext();
        addFixture(context);
        // The addresses are set only after the launch, so nothing sent during start-up can reach
        // the server and disturb the exact request counts below.
        services.pointEverythingAtTheServer();
        services.server.setResponse("/users.json",
                                    {200, R"({"qualify": true, "access_count": 7})", "application/json"});

        Tracker::shared().logToDucatelCloud();
        // The count of 7 can only come from the prepared answer, so waiting for it proves that the
        // answer was handled as well as the request sent.
        QTRY_COMPARE(UserDefaults::standard().integerForKey(Tracker::accessCountKey), 7);
        QVERIFY(Tracker::shared().qualifiesForReview());
        QCOMPARE(Tracker::shared().accessCount(), 7);

        const QList<LocalHttpServer::Request> requests = services.server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].target, QString("/users.json"));
        QCOMPARE(requests[0].headers.value("content-type"), QByteArray("application/json"));
        // The tokens for the other two services are stored at this point, yet none may go along
        // with a request to this server.
        QVERIFY(!requests[0].headers.contains("authorization"));
        const QJsonObject user = jsonOf(requests[0].body).value("user").toObject();
        const QJsonObject expected{{"database_id", InstallIdentifier::value()},
                                   {"user_type", "unused_field"},
                                   {"account_count", 2},
                                   {"transaction_count", 3},
                                   {"flagged_transaction_count", 1},
                                   {"is_mac", true},
                                   {"is_debug", false}};
        // Compares the whole object, so a field added to the report fails here until it is listed
        // above.
        QCOMPARE(user, expected);
        // The field named database_id carries the install identifier. The store's own databaseID
        // is a different value and may not appear anywhere in the body; the check for empty comes
        // first because every body contains an empty text.
        const QString databaseID = Global::sharedInstanceInContext(context)->databaseID();
        QVERIFY(!databaseID.isEmpty());
        QVERIFY(!requests[0].body.contains(databaseID.toUtf8()));
        QVERIFY(!requests[0].body.contains("Checking"));
        // Activation sends it again, through the application's own service.
        ShellServices::shared().sendUsageReport();
        // The server keeps its earlier requests, so the second report makes the total 2.
        QTRY_COMPARE(services.server.requests().size(), 2);
    }

    void theUsageReportsAnswerDecidesTheReviewOnlyWhenItSaysSo_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("qualify");
        // The two values depend on each other: an answer with qualify but no access_count sets the
        // count to 0, while an answer without qualify leaves the old 3 even if it brings a count
        // of 9.
        QTest::addColumn<qint64>("accessCount");
        QTest::addColumn<QString>("logged"); // a part of what is logged; empty: nothing
        // Before each row: qualify false, access count 3.
        QTest::newRow("qualify without a count")
            << 200 << QByteArray(R"({"qualify": true})") << false << true << qint64(0) << "";
        QTest::newRow("a count without qualify")
            << 200 << QByteArray(R"({"access_count": 9})") << false << false << qint64(3) << "";
        // The body alone would qualify; the status 500 is what makes the answer count for nothing,
        // and it does so without a logged error.
        QTest::newRow("an error page")
            << 500 << QByteArray(R"({"qualify": true})") << false << false << qint64(3) << "";
        QTest::newRow("garbage") << 200 << QByteArray("<html>oops\x01</html>") << false << false << qint64(3)
                                 << "Error in parsing JSON";
        QTest::newRow("not an object")
            << 200 << QByteArray("[true]") << false << false << qint64(3) << "Unexpected type: array";
        // The server takes the request and never answers, so the outcome comes from the client's
        // timeout.
        QTest::newRow("no answer in time")
            << 200 << QByteArray() << true << false << qint64(3) << "Error in URL request";
    }
    void theUsageReportsAnswerDecidesTheReviewOnlyWhenItSaysSo() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        QFETCH(bool, qualify);
        QFETCH(qint64, accessCount);
        QFETCH(QString, logged);
        Services services;
        services.profile.launchAndGetStarted();
        services.pointEverythingAtTheServer();
        // The 5 seconds set by Services are as long as QTRY_VERIFY waits by default, so the silent
        // row could fail before its timeout was reported. 300 milliseconds leave ample room.
        CloudAPI::setTimeout(std::chrono::milliseconds(300));
        // Written after the launch so that start-up cannot change them. An answer accepted by
        // mistake shows as true instead of false, or as another count than 3.
        UserDefaults::standard().setObject(false, Tracker::qualifyForReviewKey);
        UserDefaults::standard().setObject(qint64(3), Tracker::accessCountKey);
        services.server.setResponse("/users.json", {status, body, "application/json", silent});

        // Capturing starts after the launch, so messages from start-up cannot upset the rows that
        // expect no error in the log.
        LogCapture log;
        bool answered = false;
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        // Sends the tracker's report directly instead of through logToDucatelCloud, to have a
        // callback of its own. Most rows change no setting, so there would be nothing else to wait
        // for.
        CloudAPI::sendJSONRequest("/users.json", "POST",
                                  Tracker::usageReport(*services.profile.app().managedObjectContext()),
                                  [&](const HttpTransport::Reply& reply) {
                                      // The answer is handled before the flag is set, so the
                                      // settings and the log are complete once the wait below
                                      // ends.
                                      Tracker::handleAnswer(reply);
                                      answered = true;
                                  });
        QTRY_VERIFY(answered);
        QCOMPARE(Tracker::shared().qualifiesForReview(), qualify);
        QCOMPARE(Tracker::shared().accessCount(), accessCount);
        if (logged.isEmpty())
            QVERIFY2(!log.all().contains("Error") && !log.all().contains("Unexpected"),
                     qPrintable(log.all()));
        else
            QVERIFY2(log.all().contains(logged), qPrintable(log.all()));
        // At one tick every 10 milliseconds, a timeout of 300 leaves time for about 30 ticks.
        // Requiring more than 5 allows for a slow machine but still fails if the request blocks
        // the event loop.
        if (silent)
            QVERIFY(ticks > 5); // the window went on while the server kept silent
    }

    void theReferralRequestReportsWhatWentWrong_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::newRow("accepted") << 200 << QByteArray(R"({"sent": true})") << false << "";
        // The status is 200 here, so the error entry in the body alone makes this a failure, and
        // its text is handed on unchanged.
        QTest::newRow("an error entry")
            << 200 << QByteArray(R"({"error": "Unknown address"})") << false << "Unknown address";
        // This row and the next show the order of the checks: the body is parsed before the status
        // is judged. A 404 with a valid object reports the status, a 404 with a page reports the
        // parsing error.
        QTest::newRow("404 with an object")
            << 404 << QByteArray(R"({"a": 1})") << false << "Status code not 200";
        QTest::newRow("404 with a page")
            << 404 << QByteArray("<html>no</html>") << false << "Error when parsing JSON object: ";
        QTest::newRow("not an object")
            << 200 << QByteArray("[\"fine\"]") << false << "Unexpected response type.";
        QTest::newRow("no answer in time") << 200 << QByteArray() << true << "Error when sending request";
    }
    void theReferralRequestReportsWhatWentWrong() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        QFETCH(QString, error);
        Services services;
        services.pointEverythingAtTheServer();
        CloudAPI::setTimeout(std::chrono::milliseconds(300));
        services.server.setResponse("/users/request_referral_info",
                                    {status, body, "application/json", silent});

        // The outer optional tells whether the callback has run, the inner one what it said: no
        // text means success, a text is the error. A plain optional could not tell success from an
        // answer still awaited.
        std::optional<std::optional<QString>> answer;
        ReferralService::requestReferralInfo("someone@example.invalid", InstallIdentifier::value(),
                                             [&](const std::optional<QString>& text) { answer = text; });
        QTRY_VERIFY(answer.has_value());
        // Failures are compared by their beginning, because the parsing message goes on with
        // details after its colon.
        if (error.isEmpty())
            QCOMPARE(*answer, std::nullopt);
        else
            QVERIFY2(answer->value_or(QString()).startsWith(error), qPrintable(answer->value_or("(none)")));

        const QList<LocalHttpServer::Request> requests = services.server.requests();
        // Holds for the failing rows too: a refused or unanswered request is not sent a second
        // time.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].target, QString("/users/request_referral_info"));
        QCOMPARE(requests[0].headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(jsonOf(requests[0].body), (QJsonObject{{"email", "someone@example.invalid"},
                                                        {"database_id", InstallIdentifier::value()}}));
    }

    void theCampaignResponseIsPosted() {
        Services services;
        services.pointEverythingAtTheServer();
        CloudAPI::logResponse("yes", "spring", "install-1", "linux", "3.0");
        // logResponse is given no callback, so the arrival of the request is the only thing to
        // wait for. The arguments are all texts and easily swapped; the object below shows which
        // field each one fills.
        QTRY_COMPARE(services.server.requests().size(), 1);
        const LocalHttpServer::Request request = services.server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QString("/campaign_responses.json"));
        QCOMPARE(jsonOf(request.body).value("campaign_response").toObject(),
                 (QJsonObject{{"campaign_identifier", "spring"},
                              {"database_id", "install-1"},
                              {"platform", "linux"},
                              {"response", "yes"},
                              {"ducatel_version", "3.0"}}));
    }

    void theEventLogCarriesTheBearerTokenAndNeverLogsIt() {
        Services services;
        services.pointEverythingAtTheServer();
        // A refusal makes the client write to the log about this request, which is the moment the
        // token could slip into it.
        services.server.setResponse("/v1/log", {500, "token refused", "text/plain"});
        LogCapture log;
        LogSnag::logEvent("Onboard: Guides", "📖");
        QTRY_COMPARE(services.server.requests().size(), 1);
        const LocalHttpServer::Request request = services.server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QString("/v1/log"));
        QCOMPARE(request.headers.value("authorization"), "Bearer " + kToken.toUtf8());
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(jsonOf(request.body),
                 (QJsonObject{{"project", "tovalinder"},
                              {"channel", "misc"},
                              {"event", "Onboard: Guides"},
                              {"icon", "📖"},
                              {"notify", true},
                              {"tags", QJsonObject{{"email", "events@example.invalid"}}}}));
        // The request reaches the server before the client has its answer. Waiting for the message
        // first matters, since an empty log would pass the next check without proving anything.
        QTRY_VERIFY(log.all().contains("status 500: token refused"));
        QVERIFY(!log.all().contains(kToken));
    }

    void analyticsEventsCarryCountsAndTheInstallOnly_data() {
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QJsonObject>("sent"); // besides the token, the install and the time
        QTest::newRow("without properties") << QVariantMap{} << QJsonObject{};
        QTest::newRow("counts and switches")
            << QVariantMap{{"count", qint64(12)}, {"initial", true}, {"share", 0.5}}
            << QJsonObject{{"count", 12}, {"initial", true}, {"share", 0.5}};
        // The filter goes by the type of the value: the text and the list of texts are dropped,
        // and the number beside them is still sent.
        QTest::newRow("texts stay home")
            << QVariantMap{{"count", 2}, {"account", "Holiday Savings"}, {"payees", QStringList{"Rent"}}}
            << QJsonObject{{"count", 2}};
        // Both values are numbers and would pass the filter by type, so they are dropped for their
        // names. The test then finds the real token and install identifier in those fields, not 6
        // and 5.
        QTest::newRow("no property stands in for the service's own")
            << QVariantMap{{"distinct_id", 5}, {"token", 6}} << QJsonObject{};
    }
    void analyticsEventsCarryCountsAndTheInstallOnly() {
        QFETCH(QVariantMap, properties);
        QFETCH(QJsonObject, sent);
        Services services;
        services.pointEverythingAtTheServer();
        services.server.setResponse("/track", {200, "1", "text/plain"});
        // No launch is needed: the event goes through the shared client that
        // pointEverythingAtTheServer has started and installed.
        AppController::mixpanelTrack("Fetched Transactions from Bank Sync", properties);
        QTRY_COMPARE(services.server.requests().size(), 1);
        const LocalHttpServer::Request request = services.server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QString("/track"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const QJsonArray events = QJsonDocument::fromJson(request.body).array();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].toObject().value("event").toString(),
                 QString("Fetched Transactions from Bank Sync"));
        // Each take removes the field it checks, so what remains must equal the expected
        // properties exactly and any extra field fails the last comparison.
        QJsonObject got = events[0].toObject().value("properties").toObject();
        QCOMPARE(got.take("token").toString(), kToken);
        QCOMPARE(got.take("distinct_id").toString(), InstallIdentifier::value());
        // The time is in whole seconds since the epoch; a value in milliseconds would miss the
        // window of 600 seconds by far.
        QVERIFY(qAbs(got.take("time").toInteger() - QDateTime::currentSecsSinceEpoch()) < 600);
        QCOMPARE(got, sent);
    }

    void nothingIsSentWhileASettingIsEmpty_data() {
        QTest::addColumn<QString>("emptied"); // the setting left empty; the others are set
        QTest::newRow("nothing set") << "all";
        QTest::newRow("no server address") << ServiceSettings::serverAddressKey;
        QTest::newRow("no analytics address") << ServiceSettings::analyticsAddressKey;
        QTest::newRow("no analytics token") << ServiceSettings::analyticsTokenName;
        QTest::newRow("no event-log address") << ServiceSettings::eventLogAddressKey;
        QTest::newRow("no event-log token") << ServiceSettings::eventLogTokenName;
    }
    void nothingIsSentWhileASettingIsEmpty() {
        QFETCH(QString, emptied);
        Services services;
        services.profile.launchAndGetStarted();
        // In the row "all" nothing is written, so the senders run on the new profile's defaults
        // and an empty token store.
        if (emptied != "all") {
            services.pointEverythingAtTheServer();
            // The name is either a settings key or the name of a token, and the row does not say
            // which. Both places are cleared, and one of the two removals finds nothing.
            UserDefaults::standard().removeObjectForKey(emptied);
            services.tokens->remove(ServiceSettings::tokenService(), emptied);
            // The client was already started with the complete settings, so without this second
            // start it would go on sending with the removed value.
            AnalyticsClient::shared().start(AnalyticsClient::configured());
        }
        std::optional<std::optional<QString>> referral;
        Tracker::shared().logToDucatelCloud();
        ReferralService::requestReferralInfo("a@example.invalid", "x",
                                             [&](const std::optional<QString>& text) { referral = text; });
        CloudAPI::logResponse("yes", "spring", "x", "linux", "3.0");
        LogSnag::logEvent("Onboard: Zoom", "🙂");
        AppController::mixpanelTrack("Activated App");
        // The referral callback runs whether or not an address is set, which makes it a usable
        // signal in every row.
        QTRY_VERIFY(referral.has_value());
        // A request that must not come cannot be waited for, so the others get a short time to
        // arrive before the list is read.
        QTest::qWait(200);

        QStringList targets;
        // Only the paths are kept, and below only their presence is checked, so neither the order
        // nor a repeated request matters.
        for (const LocalHttpServer::Request& request : services.server.requests())
            targets.append(QUrl(request.target).path());
        // Each service depends on its own settings alone. With the analytics token emptied, for
        // example, analytics is false while server and eventLog stay true, so /track must be
        // missing and the other four paths present.
        const bool server = emptied != "all" && emptied != ServiceSettings::serverAddressKey;
        const bool analytics = emptied != "all" && emptied != ServiceSettings::analyticsAddressKey &&
                               emptied != ServiceSettings::analyticsTokenName;
        const bool eventLog = emptied != "all" && emptied != ServiceSettings::eventLogAddressKey &&
                              emptied != ServiceSettings::eventLogTokenName;
        QCOMPARE(targets.contains("/users.json"), server);
        QCOMPARE(targets.contains("/users/request_referral_info"), server);
        QCOMPARE(targets.contains("/campaign_responses.json"), server);
        QCOMPARE(targets.contains("/track"), analytics);
        QCOMPARE(targets.contains("/v1/log"), eventLog);
        // Without an address the referral request fails with the same text as one that gets no
        // answer in time, instead of leaving its caller waiting.
        if (!server)
            QCOMPARE(*referral, std::optional<QString>("Error when sending request"));
    }

    void theSystemVersionIsMajorAndMinor_data() {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("version");
        // The parts are read as numbers, so the leading zero of 04 is lost.
        QTest::newRow("two parts") << "24.04"
                                   << "24.4";
        // A missing minor part counts as 0, and in the last row both parts do, so the result has
        // the form of two numbers even when no number is reported.
        QTest::newRow("one part") << "12"
                                  << "12.0";
        QTest::newRow("three parts") << "6.8.0-49-generic"
                                     << "6.8";
        QTest::newRow("no number") << "rolling"
                                   << "0.0";
    }
    void theSystemVersionIsMajorAndMinor() {
        QFETCH(QString, reported);
        QFETCH(QString, version);
        QCOMPARE(Shared::majorMinor(reported), version);
        // The real version differs from machine to machine, so only its form can be checked:
        // digits, a dot, digits and nothing more.
        QVERIFY(QRegularExpression("^\\d+\\.\\d+$").match(Shared::systemVersion()).hasMatch());
    }
};

// Makes the application object that the launched windows need and runs the slots. The moc file
// included after it holds the meta-object of the test class, which Qt Test uses to find the slots;
// a class with Q_OBJECT in a source file needs that include.
QTEST_MAIN(tst_ServerClient)
#include "tst_ServerClient.moc"
