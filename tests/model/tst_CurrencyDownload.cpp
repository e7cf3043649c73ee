/*
 * Runs the whole download path of Currency::updateCurrenciesInContext, from the HTTP request to
 * the applied list, and counts how often the save callback is called. A test sets the server's
 * response, announces the log messages it expects, and then calls download(), which returns once
 * the reply has been handled. Afterwards it compares saves_, the context's pending changes and the
 * requests the server received. The last test skips download(), since nothing may be sent there.
 */
#include "model/Currency.h"
#include "model/CurrencyList.h"
#include "model/CurrencyListDownloader.h"
#include "model/Global.h"

#include "platform/foundation/UserDefaults.h"
#include "support/FixtureStore.h"
#include "support/LocalHttpServer.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QThreadPool>
#include <QtTest>

using namespace std::chrono_literals;
using test::dec;

namespace {

// The yen rate is the only part that varies. With "141.1" the result equals the list applied in
// init, so any other value is exactly one changed rate.
QByteArray listWithYenAt(const char* rate) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist "
                      "version=\"1.0\"><dict><key>rates</key><array>"
                      "<dict><key>code</key><string>USD</string><key>name</key><string>US Dollar</string>"
                      "<key>rate</key><real>1</real></dict>"
                      "<dict><key>code</key><string>JPY</string><key>name</key><string>Japanese Yen</string>"
                      "<key>rate</key><real>") +
           rate +
           "</real></dict></array><key>timestamp</key><date>2024-05-01T00:00:00Z</date></dict></plist>";
}

} // namespace

// The download at launch against a local server: the list arrives in the background, is applied on the
// main thread, and a save follows only when a rate changed.
class TestCurrencyDownload : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;
    std::unique_ptr<test::FixtureStore> store_;
    std::unique_ptr<LocalHttpServer> server_;
    // Counts calls of the save callback. The callback does not save, so changes that were applied
    // stay pending in the context.
    int saves_ = 0;

    // Starts the download and waits until its reply has been handled on this thread.
    void download() {
        // Serves as parent for the objects that handle the reply. Once it has no children left,
        // the handling is over. Being local, it must outlive the waiting below.
        QObject receiver;
        Currency::updateCurrenciesInContext(
            *store_->context, [this] { ++saves_; }, &receiver);
        // The handlers delete the watcher when they are done; wait for the pool and the queued call.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        // This macro runs the event loop while it waits, which lets the queued call reach this
        // thread. On a timeout it leaves only download(): the test is marked as failed, but its
        // remaining lines still run.
        QTRY_VERIFY_WITH_TIMEOUT(receiver.findChildren<QObject*>().isEmpty(), 20000);
    }

private slots:
    void init() {
        seams_.emplace();
        store_ = std::make_unique<test::FixtureStore>();
        // Answers false because both currencies are new, and additions do not count as changed
        // rates.
        QVERIFY(!Currency::updateCurrenciesInContext(*store_->context, listWithYenAt("141.1")));
        Global::sharedInstanceInContext(*store_->context)->setHomeCurrencyCode(QStringLiteral("USD"));
        // Saved so that hasChanges() in the tests can only be true through the download.
        QVERIFY(store_->context->save());
        server_ = std::make_unique<LocalHttpServer>();
        // Points the downloader at the local server. It has to happen after the server exists,
        // because its base URL is known only then.
        UserDefaults::standard().setObject(server_->baseUrl().toString(),
                                           CurrencyListDownloader::serverAddressKey);
        // Qt Test uses one object for all test functions, so the count must be reset each time.
        saves_ = 0;
    }
    // Takes things down in the reverse order of init.
    void cleanup() {
        server_.reset();
        store_.reset();
        seams_.reset();
    }

    // The list arrives but changes no rate, so the save callback is not called. The request still
    // carries the token, built from the database ID, an underscore and the system code.
    void anUnchangedListStartsNoSave() {
        server_->setResponse(QStringLiteral("/currencies.plist"), {200, listWithYenAt("141.1")});
        download();
        QCOMPARE(saves_, 0);
        const QString token = Global::sharedInstanceInContext(*store_->context)->databaseID() +
                              QStringLiteral("_") + CurrencyListDownloader::systemCode();
        // value(0) gives an empty request when none arrived, so the comparison fails instead of
        // reading outside the list.
        QCOMPARE(server_->requests().value(0).target, QStringLiteral("/currencies.plist?token=") + token);
    }

    // The yen goes from 141.1 to 155.5. One request leads to one update and one call of the
    // callback.
    void aChangedRateStartsExactlyOneSave() {
        server_->setResponse(QStringLiteral("/currencies.plist"), {200, listWithYenAt("155.5")});
        QTest::ignoreMessage(QtInfoMsg, "Updated rate for 1 currencies");
        download();
        QCOMPARE(saves_, 1);
        QCOMPARE(Currency::withCode(QStringLiteral("JPY"), *store_->context)->rate(),
                 std::optional(dec("155.5")));
        QCOMPARE(server_->requests().size(), 1);
    }

    // The second row answers with status 200, so a successful status alone must not get a body
    // accepted.
    void anErrorPageOrGarbageChangesNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error page") << 500 << QByteArray("<html><body>Internal Server Error</body></html>");
        // The length is given because the bytes contain NULs, at which a constructor without it
        // would stop.
        QTest::newRow("garbage") << 200 << QByteArray("\x89PNG\r\n\x1a\n\x00\x00garbage", 18);
    }
    void anErrorPageOrGarbageChangesNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server_->setResponse(QStringLiteral("/currencies.plist"), {status, body});
        QTest::ignoreMessage(QtWarningMsg, "WARNING: UNEXPECTED currencies.plist");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^The currency list was refused")));
        download();
        QCOMPARE(saves_, 0);
        QVERIFY(!store_->context->hasChanges());
    }

    void noAnswerLogsTheErrorAndChangesNothing() {
        server_->setResponse(QStringLiteral("/currencies.plist"), {200, {}, {}, true});
        // Ends the request long before the 20 seconds that download() is willing to wait.
        seams_->setCurrencyListTimeout(300ms);
        // A marker in place of the timestamp shows that a failed request does not touch it.
        UserDefaults::standard().setObject(QStringLiteral("before"), Currency::ratesUpdatedAtKey);
        QTest::ignoreMessage(QtWarningMsg, "Error getting rates: The request timed out.");
        download();
        QCOMPARE(saves_, 0);
        QVERIFY(!store_->context->hasChanges());
        QCOMPARE(UserDefaults::standard().stringForKey(Currency::ratesUpdatedAtKey),
                 QStringLiteral("before"));
    }

    // Without an address the call must do nothing. It waits for the pool and handles pending
    // events first, so that a request started by mistake could still show up in the server's list.
    void withoutAServerAddressNothingIsRequested() {
        UserDefaults::standard().removeObjectForKey(CurrencyListDownloader::serverAddressKey);
        Currency::updateCurrenciesInContext(*store_->context, [this] { ++saves_; });
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QCoreApplication::processEvents();
        QVERIFY(server_->requests().isEmpty());
        QCOMPARE(saves_, 0);
    }
};

QTEST_GUILESS_MAIN(TestCurrencyDownload)
#include "tst_CurrencyDownload.moc"
