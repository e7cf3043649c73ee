/*
 * Sends real requests through the transport to a small HTTP server on the same machine and checks
 * both ends: the reply the caller gets and, in the first tests, the request the server saw. A
 * reply is either a response, whatever its status, or an error with a code, and the tests keep the
 * two apart. Each test sets up its own server, so recorded requests do not carry over, while the
 * transport object is shared by all but the threaded test.
 */
#include "platform/net/QtHttpTransport.h"

#include "support/LocalHttpServer.h"

#include <QTcpServer>
#include <QThread>
#include <QtTest>

using namespace std::chrono_literals;

class TestQtHttpTransport : public QObject {
    Q_OBJECT
    QtHttpTransport transport_;

    // Sets the address only; the method, timeout and size limit keep the defaults of the request
    // type, and tests change the ones they are about.
    static HttpTransport::Request get(const QUrl& url) {
        HttpTransport::Request request;
        request.url = url;
        return request;
    }

private slots:
    void answersWithTheServersStatusAndBody_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("ok") << 200 << QByteArray("<plist/>");
        QTest::newRow("empty ok") << 200 << QByteArray();
        // Error pages count as responses too: the caller gets their status and body, not an error.
        QTest::newRow("not found page") << 404 << QByteArray("<html>missing</html>");
        QTest::newRow("server error page") << 500 << QByteArray("<html>oops</html>");
    }
    void answersWithTheServersStatusAndBody() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LocalHttpServer server;
        QVERIFY(server.isListening());
        server.setResponse(QStringLiteral("/list"), {status, body});
        // The answer is registered under the path alone, while the request also carries a query.
        // The recorded target below shows that the query arrives unchanged.
        HttpTransport::Reply reply =
            transport_.send(get(server.baseUrl().resolved(QUrl("/list?token=A-1_m12"))));
        QVERIFY(reply.isResponse());
        QCOMPARE(reply.statusCode, status);
        QCOMPARE(reply.body, body);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].method, QByteArray("GET"));
        QCOMPARE(server.requests()[0].target, QStringLiteral("/list?token=A-1_m12"));
    }

    void sendsMethodHeadersAndBody() {
        LocalHttpServer server;
        server.setResponse(QStringLiteral("/users.json"), {201, "{}", "application/json"});
        HttpTransport::Request request = get(server.baseUrl().resolved(QUrl("/users.json")));
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = R"({"a":1})";
        HttpTransport::Reply reply = transport_.send(request);
        QCOMPARE(reply.statusCode, 201);
        // If no request arrived, value(0) gives an empty one, so the comparisons below fail
        // instead of reading past the end of the list.
        const LocalHttpServer::Request seen = server.requests().value(0);
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(seen.body, QByteArray(R"({"a":1})"));
    }

    void aServerThatNeverAnswersTimesOut() {
        LocalHttpServer server;
        server.setResponse(QStringLiteral("/slow"), {200, {}, {}, true});
        HttpTransport::Request request = get(server.baseUrl().resolved(QUrl("/slow")));
        // Kept short because the test has to sit out the whole limit before it gets its reply.
        request.timeout = 300ms;
        HttpTransport::Reply reply = transport_.send(request);
        QVERIFY(!reply.isResponse());
        QCOMPARE(reply.error->domain, HttpTransport::errorDomain);
        QCOMPARE(reply.error->code, int(HttpTransport::TimedOut));
        QCOMPARE(reply.error->localizedDescription, QStringLiteral("The request timed out."));
    }

    void aRefusedConnectionIsAFailure() {
        // Port 0 lets the system pick a free port. The probe closes at the end of the inner block,
        // so the number is known but nobody listens there when the request goes out.
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        HttpTransport::Reply reply =
            transport_.send(get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort))));
        QVERIFY(!reply.isResponse());
        QVERIFY(!reply.error->localizedDescription.isEmpty());
    }

    void refusesAddressesThatAreNotWebAddresses_data() {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("empty") << QUrl();
        QTest::newRow("file") << QUrl(QStringLiteral("file:///etc/passwd"));
        // The scheme is right but the host between the slashes is empty, so checking the scheme
        // alone would let this through.
        QTest::newRow("no host") << QUrl(QStringLiteral("http:///currencies.plist"));
        QTest::newRow("relative") << QUrl(QStringLiteral("/currencies.plist"));
    }
    void refusesAddressesThatAreNotWebAddresses() {
        QFETCH(QUrl, url);
        HttpTransport::Reply reply = transport_.send(get(url));
        QVERIFY(!reply.isResponse());
        QCOMPARE(reply.error->code, int(HttpTransport::InvalidAddress));
    }

    void refusesAnOversizedBody() {
        LocalHttpServer server;
        // 64 * 1024 is 65536 bytes, far above the limit of 1024 set below, so the status 200 must
        // not turn this into a response.
        server.setResponse(QStringLiteral("/big"), {200, QByteArray(64 * 1024, 'x')});
        HttpTransport::Request request = get(server.baseUrl().resolved(QUrl("/big")));
        request.maximumBodyBytes = 1024;
        HttpTransport::Reply reply = transport_.send(request);
        QVERIFY(!reply.isResponse());
        QCOMPARE(reply.error->code, int(HttpTransport::BodyTooLarge));
    }

    void worksOnABackgroundThread() {
        LocalHttpServer server;
        server.setResponse(QStringLiteral("/list"), {200, "body"});
        HttpTransport::Reply reply;
        // The worker builds its own transport instead of borrowing transport_, which belongs to
        // the main thread. Meanwhile the main thread blocks in wait() without running an event
        // loop, so the server has to answer without one.
        std::unique_ptr<QThread> thread(QThread::create([&] {
            QtHttpTransport transport;
            reply = transport.send(get(server.baseUrl().resolved(QUrl("/list"))));
        }));
        thread->start();
        // The reply is written on the worker and read only after wait() has seen the thread
        // finish, so it needs no lock.
        QVERIFY(thread->wait(30000));
        QVERIFY(reply.isResponse());
        QCOMPARE(reply.body, QByteArray("body"));
    }
};

QTEST_GUILESS_MAIN(TestQtHttpTransport)
#include "tst_QtHttpTransport.moc"
