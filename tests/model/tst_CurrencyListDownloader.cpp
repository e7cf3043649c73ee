/*
 * Exercises CurrencyListDownloader from the address it builds to the handler it calls. Address and
 * token are checked as plain strings, a real load runs against a local HTTP server, and a load
 * whose receiver dies early runs on a transport that the test holds back. The server tests go
 * through loadAndWait, which turns the two callbacks into one Outcome that can be compared
 * afterwards. Time-out and transport are set through the SeamGuard, so they have to be set before
 * load is called.
 */
#include "model/CurrencyListDownloader.h"

#include "platform/net/HttpTransport.h"
#include "support/LocalHttpServer.h"
#include "support/SeamGuard.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A transport that holds each request until the test lets it go.
class HeldTransport : public HttpTransport {
public:
    // Starts without permits, so send blocks its calling thread until the test releases one; one
    // permit lets one request finish.
    QSemaphore release;
    Reply send(const Request&) override {
        release.acquire();
        Reply reply;
        reply.statusCode = 200;
        reply.body = "late";
        return reply;
    }
};

// Counts instead of flags, so a test can tell one call from two and can also see that the other
// handler stayed silent.
struct Outcome {
    int successes = 0;
    int failures = 0;
    QByteArray data;
    Error error;
    // Written inside the handlers and false until one runs, so a check on it also fails when no
    // callback came.
    bool onMainThread = false;
};

} // namespace

class TestCurrencyListDownloader : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

    // Starts a load of `path` on the server and waits until a handler ran.
    Outcome loadAndWait(const QUrl& url) {
        // The handlers write into this local by reference. It is declared before the receiver and
        // so outlives it, which matters because the handlers are bound to the receiver's life.
        Outcome outcome;
        QObject receiver;
        CurrencyListDownloader::load(
            url, &receiver,
            [&](const QByteArray& data) {
                ++outcome.successes;
                outcome.data = data;
                outcome.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            },
            [&](const Error& error) {
                ++outcome.failures;
                outcome.error = error;
                outcome.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        // The macro leaves its function with a bare return on failure, which would not compile in
        // a function that returns an Outcome, hence the void lambda. It keeps the event loop
        // turning, so queued handlers can arrive. After a time-out loadAndWait still returns, with
        // both counts at 0, and the caller's comparisons fail.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.successes + outcome.failures > 0, 20000); }();
        return outcome;
    }

private slots:
    // Qt Test calls init and cleanup around each data row too, so rows do not share a guard.
    void init() { seams_.emplace(); }
    void cleanup() { seams_.reset(); }

    void buildsTheListAddress_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("host") << "http://rates.example"
                              << "http://rates.example/currencies.plist?token=A-1_m12";
        QTest::newRow("secure with port") << "https://rates.example:8443"
                                          << "https://rates.example:8443/currencies.plist?token=A-1_m12";
        // The base already ends in a slash, and the result must not get a second one before the
        // file name.
        QTest::newRow("folder with slash") << "https://example.com/app/"
                                           << "https://example.com/app/currencies.plist?token=A-1_m12";
        QTest::newRow("blank around") << "  http://rates.example  "
                                      << "http://rates.example/currencies.plist?token=A-1_m12";
    }
    void buildsTheListAddress() {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        const QString token = CurrencyListDownloader::token(QStringLiteral("A-1"), QStringLiteral("m12"));
        QCOMPARE(token, QStringLiteral("A-1_m12"));
        std::optional<QUrl> url = CurrencyListDownloader::listAddress(base, token);
        // QVERIFY returns from the test on failure, so the empty optional is not dereferenced in
        // the next line.
        QVERIFY(url.has_value());
        QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
    }

    void requestsNothingWithoutAnAddress() {
        QVERIFY(!CurrencyListDownloader::listAddress(QString(), QStringLiteral("t")).has_value());
        // Blanks alone count as no address, in keeping with the "blank around" row, where blanks
        // at the ends are dropped.
        QVERIFY(!CurrencyListDownloader::listAddress(QStringLiteral("   "), QStringLiteral("t")).has_value());
        QVERIFY(CurrencyListDownloader::systemCode().startsWith(QLatin1Char('m')));
    }

    void handsEveryResponseToTheSuccessHandler_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("list") << 200 << QByteArray("<plist version=\"1.0\"><dict/></plist>");
        // The status does not choose the handler: a 503 with a body is still an answer and goes to
        // the success handler.
        QTest::newRow("error page") << 503 << QByteArray("<html>Service Unavailable</html>");
        // The length is given because the first byte is zero; without it the array would end there
        // and be empty.
        QTest::newRow("garbage") << 200 << QByteArray("\x00\x01\x02", 3);
    }
    void handsEveryResponseToTheSuccessHandler() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LocalHttpServer server;
        server.setResponse(QStringLiteral("/currencies.plist"), {status, body});
        const QUrl url =
            *CurrencyListDownloader::listAddress(server.baseUrl().toString(), QStringLiteral("ID_m1"));
        Outcome outcome = loadAndWait(url);
        QCOMPARE(outcome.successes, 1);
        QCOMPARE(outcome.failures, 0);
        QCOMPARE(outcome.data, body);
        QVERIFY(outcome.onMainThread);
        QCOMPARE(server.requests().value(0).target, QStringLiteral("/currencies.plist?token=ID_m1"));
    }

    void noAnswerEndsInTheFailureHandler() {
        LocalHttpServer server;
        server.setResponse(QStringLiteral("/currencies.plist"), {200, {}, {}, true});
        // Far below the 20 seconds that loadAndWait allows, so the downloader's own time-out ends
        // the wait. It must be set before the load starts.
        seams_->setCurrencyListTimeout(300ms);
        Outcome outcome = loadAndWait(*CurrencyListDownloader::listAddress(server.baseUrl().toString(), "t"));
        QCOMPARE(outcome.failures, 1);
        QCOMPARE(outcome.successes, 0);
        QCOMPARE(outcome.error.code, int(HttpTransport::TimedOut));
        QVERIFY(outcome.onMainThread);
    }

    void theDefaultTimeOutIsThirtySeconds() { QCOMPARE(CurrencyListDownloader::defaultTimeout, 30000ms); }

    void aReplyAfterTheReceiverIsGoneIsDropped() {
        // Shared, so the test can still release the semaphore after handing the transport over.
        auto transport = std::make_shared<HeldTransport>();
        seams_->setCurrencyListTransport(transport);
        int handled = 0;
        {
            // Dies at the end of this block while send is still blocked, so the reply is certain
            // to come after it. HeldTransport ignores the request, so nothing is sent to the
            // address below.
            QObject receiver;
            CurrencyListDownloader::load(
                QUrl(QStringLiteral("http://127.0.0.1:9/currencies.plist")), &receiver,
                [&](const QByteArray&) { ++handled; }, [&](const Error&) { ++handled; });
        }
        // The order makes the final zero meaningful: first the reply is let go, then the pool
        // finishes its work, then events posted to this thread are delivered. Checking sooner
        // would also give 0 for a call that was merely still queued.
        transport->release.release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(handled, 0);
    }
};

QTEST_GUILESS_MAIN(TestCurrencyListDownloader)
#include "tst_CurrencyListDownloader.moc"
