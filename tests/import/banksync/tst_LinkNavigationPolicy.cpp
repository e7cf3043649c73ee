// What the bank-link web view does with each navigation: the link page's callbacks only from its main
// frame on the link host over https, the return from a bank's sign-in page, the link page's own
// addresses, web addresses for the browser, and everything else refused. Also the link page's address
// and the reading of callback items.

#include "import/banksync/LinkNavigationPolicy.h"

#include <QtTest>

using Action = LinkNavigationPolicy::Decision::Action;
// Lets the enum travel through the data table as a QVariant. The macro has to stand outside any
// namespace and before the first use in addColumn<Action>.
Q_DECLARE_METATYPE(Action)

namespace {
// The policy takes the link host as a bare host name but the server as an address with its scheme,
// so the two constants are not interchangeable in form.
const QString kLinkHost = QStringLiteral("link.example.test");
const QString kServer = QStringLiteral("https://server.example.test");
const QUrl kLinkPage(QStringLiteral("https://link.example.test/link/v2/stable/link.html?token=t"));
} // namespace

class TestLinkNavigationPolicy : public QObject {
    Q_OBJECT
private slots:
    // Here url is where the navigation wants to go and page is the address shown at that moment.
    // The same url can get different decisions depending on page, mainFrame and click, so many
    // rows differ from a neighbour in just one column.
    void decides_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QUrl>("page");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("click");
        QTest::addColumn<Action>("action");
        const QString connected = "plaidlink://connected?public_token=public-1";
        QTest::newRow("callback from the link page")
            << connected << kLinkPage << true << false << Action::Callback;
        QTest::newRow("callback from a sub-frame")
            << connected << kLinkPage << false << false << Action::Cancel;
        QTest::newRow("callback from another host")
            << connected << QUrl("https://evil.example.test/link.html") << true << false << Action::Cancel;
        // The host here begins with the link host's full name but continues past it, so a
        // comparison by prefix would wrongly accept it. The whole host has to match.
        QTest::newRow("callback from a look-alike host")
            << connected << QUrl("https://link.example.test.evil.test/") << true << false << Action::Cancel;
        QTest::newRow("callback from the link host over http")
            << connected << QUrl("http://link.example.test/link/v2/stable/link.html") << true << false
            << Action::Cancel;
        // An empty QUrl has neither scheme nor host, so it cannot count as the link page.
        QTest::newRow("callback before any page") << connected << QUrl() << true << false << Action::Cancel;
        // QUrl lower-cases the scheme when parsing, so the spelling must make no difference.
        QTest::newRow("callback in upper case")
            << "PLAIDLINK://exit?status=x" << kLinkPage << true << false << Action::Callback;
        QTest::newRow("return from a bank's sign-in page")
            << kServer + "/plaid/oath_redirect?oauth_state_id=abc" << kLinkPage << true << false
            << Action::ResumeWithRedirect;
        QTest::newRow("that return in a sub-frame") << kServer + "/plaid/oath_redirect?oauth_state_id=abc"
                                                    << kLinkPage << false << false << Action::Cancel;
        // Sharing the beginning of the return path is not enough. The address is then an ordinary
        // web address in the main frame and goes to the browser.
        QTest::newRow("another server path")
            << kServer + "/plaid/oath_redirect_other" << kLinkPage << true << false << Action::OpenInBrowser;
        // The page is empty because this is the first load; the link page must be allowed before
        // any page is there to vouch for it.
        QTest::newRow("the link page itself")
            << kLinkPage.toString() << QUrl() << true << false << Action::Allow;
        QTest::newRow("a frame of the link host")
            << "https://link.example.test/frame.html" << kLinkPage << false << false << Action::Allow;
        QTest::newRow("the link host over http")
            << "http://link.example.test/x" << kLinkPage << false << false << Action::Cancel;
        // Being clicked is what sends this sub-frame address to the browser. The row "a frame of
        // another host" has the same shape without a click and is cancelled, so a frame cannot
        // open the browser by itself.
        QTest::newRow("a clicked web link")
            << "https://bank.example.test/help" << kLinkPage << false << true << Action::OpenInBrowser;
        QTest::newRow("the main frame leaving")
            << "https://bank.example.test/oauth" << kLinkPage << true << false << Action::OpenInBrowser;
        QTest::newRow("a frame of another host")
            << "https://ads.example.test/frame" << kLinkPage << false << false << Action::Cancel;
        QTest::newRow("an empty frame") << "about:blank" << kLinkPage << false << false << Action::Allow;
        // Main frame and click are both true here, the most favourable case, and the address is
        // still refused because only web addresses may be passed to the browser.
        QTest::newRow("a file") << "file:///etc/passwd" << kLinkPage << true << true << Action::Cancel;
        QTest::newRow("javascript") << "javascript:alert(1)" << kLinkPage << true << true << Action::Cancel;
        // The host after the @ is the link host, yet the user name keeps the address from being
        // allowed inside the web view.
        QTest::newRow("credentials in the address")
            << "https://user@link.example.test/" << kLinkPage << true << false << Action::OpenInBrowser;
    }
    void decides() {
        QFETCH(QString, url);
        QFETCH(QUrl, page);
        QFETCH(bool, mainFrame);
        QFETCH(bool, click);
        QFETCH(Action, action);
        const LinkNavigationPolicy policy(kLinkHost, kServer);
        // The braces fill the navigation by position: address, current page, main frame, click.
        // The last two are both bool, so swapping them would still compile.
        const LinkNavigationPolicy::Decision decision = policy.decide({QUrl(url), page, mainFrame, click});
        QCOMPARE(decision.action, action);
        // The address is compared only for the two actions that pass it on, and it must come
        // through unchanged, query included.
        if (action == Action::OpenInBrowser || action == Action::ResumeWithRedirect)
            QCOMPARE(decision.url, QUrl(url));
    }

    void withoutALinkHostNoCallbackIsTaken() {
        const LinkNavigationPolicy policy(QString(), kServer);
        const auto decision =
            policy.decide({QUrl("plaidlink://connected?public_token=p"), QUrl("https:///x"), true, false});
        QCOMPARE(decision.action, Action::Cancel);
    }

    void callbacksCarryTheirEventAndItems() {
        const LinkNavigationPolicy policy(kLinkHost, kServer);
        const auto decision = policy.decide(
            {QUrl("plaidlink://connected?public_token=first&status=a%20b&public_token=public-2"), kLinkPage,
             true, false});
        // The event is the host part of the callback address, here "connected", and the items come
        // from its query with percent codes decoded, so a%20b reads "a b".
        QCOMPARE(decision.event, QString("connected"));
        // A later item of the same name wins.
        QCOMPARE(decision.params.value("public_token"), QString("public-2"));
        QCOMPARE(decision.params.value("status"), QString("a b"));
    }

    void theLinkPageAddress() {
        // This address has its own ?, & and #, and the token below contains & and =. Both must be
        // encoded so that each survives as a single value.
        const QUrl redirect("https://server.example.test/plaid/oath_redirect?oauth_state_id=a&b=c#frag");
        const QUrl url = LinkNavigationPolicy::linkURL(kLinkHost, "link-token&x=1", "DE", redirect);
        QCOMPARE(url.scheme(), QString("https"));
        QCOMPARE(url.host(), kLinkHost);
        QCOMPARE(url.path(), QString("/link/v2/stable/link.html"));
        const QHash<QString, QString> items = LinkNavigationPolicy::getURLParams(url);
        QCOMPARE(items.value("countryCodes"), QString("DE"));
        QCOMPARE(items.value("token"), QString("link-token&x=1"));
        QCOMPARE(items.value("isWebview"), QString("true"));
        QCOMPARE(QUrl(items.value("receivedRedirectUri")), redirect);
        // The exact count catches a leak: an unencoded & in the token would add an item x, and one
        // in the redirect an item b, giving more than four.
        QCOMPARE(items.size(), 4);
        QVERIFY(
            !LinkNavigationPolicy::linkURL(kLinkHost, "t", "US").toString().contains("receivedRedirectUri"));
        // Without a link host there is no address to build, and the result is an empty URL, not
        // one with an empty host.
        QVERIFY(LinkNavigationPolicy::linkURL(QString(), "t", "US").isEmpty());
    }

    void theUpdateModeAddress() {
        const QUrl url =
            LinkNavigationPolicy::updateModeURL(kLinkHost, "public-9", "0123456789abcdef0123456789abcd");
        const QHash<QString, QString> items = LinkNavigationPolicy::getURLParams(url);
        // The whole map is compared, so an item that is added, dropped or renamed fails the test,
        // not just a changed value.
        const QHash<QString, QString> expected{
            {"token", "public-9"},       {"key", "0123456789abcdef0123456789abcd"},
            {"env", "production"},       {"apiVersion", "v2"},
            {"product", "transactions"}, {"clientName", "Tovalinder"},
            {"isMobile", "true"},        {"isWebview", "true"}};
        QCOMPARE(items, expected);
        QCOMPARE(url.host(), kLinkHost);
    }
};

// The policy works on plain values and needs no event loop, so no application object is created. A
// test added here that uses widgets or timers would need another macro.
QTEST_APPLESS_MAIN(TestLinkNavigationPolicy)
#include "tst_LinkNavigationPolicy.moc"
