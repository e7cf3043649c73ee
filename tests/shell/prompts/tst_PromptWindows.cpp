// The review plea through the launch notices, the onboarding window's links and its choice, the referral
// form against a local server, and the notice window's links.

#include "shell/ShellFixture.h"

#include "platform/analytics/Analytics.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/analytics/InstallIdentifier.h"
#include "platform/analytics/ServiceSettings.h"
#include "shell/cloud/CloudAPI.h"
#include "shell/prompts/NoticeWindowController.h"
#include "shell/prompts/OnboardWindowController.h"
#include "shell/prompts/ReferralProgramController.h"
#include "shell/prompts/ReviewPleadController.h"
#include "support/LocalHttpServer.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTextBrowser>
#include <QtTest>

using namespace shelltest;

namespace {

const QString kReviewAddress = QStringLiteral("https://store.example.invalid/tovalinder");
const QString kWebSite = QStringLiteral("https://maker.example.invalid");

// The events the application sends, in order, while it is installed.
class RecordedEvents : public Analytics {
public:
    RecordedEvents() : previous_(Analytics::shared()) { Analytics::setShared(this); }
    ~RecordedEvents() override { Analytics::setShared(previous_); }
    void track(const QString& event, const QVariantMap&) override { events.append(event); }
    QStringList events;

private:
    Analytics* previous_;
};

} // namespace

class tst_PromptWindows : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        if (ReviewPleadController::current())
            ReviewPleadController::current()->close();
        ServiceSettings::setTokenStore(nullptr);
    }

    void theReviewPleaAsksOnlyWhereThereIsAPageToReview_data() {
        QTest::addColumn<QString>("reviewAddress");
        QTest::addColumn<QString>("button"); // "now" or "later"
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::addColumn<bool>("sidebarLink"); // afterwards
        QTest::newRow("review now") << kReviewAddress << "now"
                                    << QList<QUrl>{QUrl(kReviewAddress + "?action=write-review")} << false;
        QTest::newRow("later") << kReviewAddress << "later" << QList<QUrl>{} << true;
        QTest::newRow("no review address") << ""
                                           << "" << QList<QUrl>{} << false;
    }
    void theReviewPleaAsksOnlyWhereThereIsAPageToReview() {
        QFETCH(QString, reviewAddress);
        QFETCH(QString, button);
        QFETCH(QList<QUrl>, opened);
        QFETCH(bool, sidebarLink);
        Profile profile;
        UserDefaults::standard().setObject(true, "TLQualifyForReview");
        UserDefaults::standard().setObject(reviewAddress, ReviewPleadController::reviewAddressKey);
        profile.launchAndGetStarted();
        RecordedEvents recorded;
        if (button.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(ReviewPleadController::current(), nullptr);
            // The plea is kept for a build that has somewhere to send the person.
            QVERIFY(!UserDefaults::standard().boolForKey("TLHaveShownReviewPlead"));
        } else {
            QTRY_VERIFY(ReviewPleadController::current() && ReviewPleadController::current()->isVisible());
            ReviewPleadController* plea = ReviewPleadController::current();
            screenshot(plea, "review-plea");
            QTest::mouseClick(button == "now" ? plea->reviewNowButton() : plea->laterButton(),
                              Qt::LeftButton);
            QTRY_COMPARE(ReviewPleadController::current(), nullptr);
            QCOMPARE(recorded.events, QStringList{button == "now" ? "Rate: Plead: Clicked Review Now"
                                                                  : "Rate: Plead: Clicked Later"});
        }
        QCOMPARE(profile.opened, opened);
        QCOMPARE(UserDefaults::standard().boolForKey(ReviewPleadController::shouldShowSidebarReviewLink),
                 sidebarLink);
    }

    void theOnboardingWindowOffersTheLinksThatHaveAnAddress() {
        Profile profile;
        profile.launchAndGetStarted();
        LocalHttpServer server;
        auto tokens = std::make_shared<InMemoryPasswordStore>();
        ServiceSettings::setTokenStore(tokens);
        QCOMPARE(
            ServiceSettings::setToken(ServiceSettings::eventLogTokenName, "feedfacefeedfacefeedfacefeedface"),
            std::nullopt);
        UserDefaults::standard().setObject(server.baseUrl().toString(), ServiceSettings::eventLogAddressKey);
        UserDefaults::standard().setObject(kWebSite + "/", OnboardWindowController::webSiteAddressKey);
        RecordedEvents recorded;

        auto window = std::make_unique<OnboardWindowController>();
        window->show();
        QVERIFY(!window->youTubeButton()->isVisible());
        QVERIFY(!window->zoomButton()->isVisible());
        QVERIFY(window->guidesButton()->isVisible() && window->supportButton()->isVisible());
        QVERIFY(!window->doNotShowCheckbox()->isChecked());
        screenshot(window.get(), "onboarding");

        QTest::mouseClick(window->guidesButton(), Qt::LeftButton);
        QTest::mouseClick(window->supportButton(), Qt::LeftButton);
        QCOMPARE(profile.opened, (QList<QUrl>{QUrl(kWebSite + "/guides"), QUrl(kWebSite + "/support")}));
        QCOMPARE(recorded.events, (QStringList{"Onboard Window: Show", "Onboard Window: Clicked Guides",
                                               "Onboard Window: Clicked Support"}));
        QTRY_COMPARE(server.requests().size(), 2);
        QStringList logged;
        for (const LocalHttpServer::Request& request : server.requests())
            logged.append(QJsonDocument::fromJson(request.body).object().value("event").toString());
        logged.sort();
        QCOMPARE(logged, (QStringList{"Onboard: Guides", "Onboard: Support"}));

        window->doNotShowCheckbox()->setChecked(true);
        window->close();
        QVERIFY(UserDefaults::standard().boolForKey(OnboardWindowController::shouldSuppressKey));
        QVERIFY(OnboardWindowController().doNotShowCheckbox()->isChecked());
    }

    void theReferralFormReportsTheServersAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("sent") << 200 << QByteArray("{}") << "Thank you."
                              << "" << false;
        QTest::newRow("refused") << 200 << QByteArray(R"({"error": "Try again tomorrow"})")
                                 << "An error occurred during submission."
                                 << "Try again tomorrow" << true;
        QTest::newRow("an error page")
            << 502 << QByteArray("<html>Bad Gateway</html>") << "An error occurred during submission."
            << "Error when parsing JSON object: " << true;
    }
    void theReferralFormReportsTheServersAnswer() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, alert);
        QFETCH(QString, detail);
        QFETCH(bool, staysOpen);
        Profile profile;
        LocalHttpServer server;
        server.setResponse("/users/request_referral_info", {status, body, "application/json"});
        UserDefaults::standard().setObject(server.baseUrl().toString(), ServiceSettings::serverAddressKey);

        ReferralProgramController form;
        form.show();
        screenshot(&form, "referral-form");
        QTest::keyClicks(form.emailField(), "me@example.invalid");
        QTest::mouseClick(form.submitButton(), Qt::LeftButton);
        QVERIFY(!form.submitButton()->isEnabled());
        QTRY_COMPARE(profile.alerts.size(), 1);
        QCOMPARE(profile.alerts[0].messageText, alert);
        QVERIFY(profile.alerts[0].informativeText.startsWith(detail));
        QVERIFY(form.submitButton()->isEnabled());
        QCOMPARE(form.isVisible(), staysOpen);
        QCOMPARE(form.emailField()->text(), QString("me@example.invalid"));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(QJsonDocument::fromJson(server.requests()[0].body).object().value("database_id").toString(),
                 InstallIdentifier::value());
    }

    void theNoticeWindowSendsWebAndMailLinksOutAndFollowsNone_data() {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<bool>("opensOutside");
        QTest::newRow("https") << QUrl("https://maker.example.invalid/bank") << true;
        QTest::newRow("http") << QUrl("http://maker.example.invalid/bank") << true;
        QTest::newRow("mail") << QUrl("mailto:help@example.invalid") << true;
        QTest::newRow("the application's own scheme") << QUrl("ducatel://open/settings") << false;
        QTest::newRow("a file") << QUrl("file:///etc/passwd") << false;
        QTest::newRow("a script") << QUrl("javascript:alert(1)") << false;
        QTest::newRow("a relative address") << QUrl("other.html") << false;
    }
    void theNoticeWindowSendsWebAndMailLinksOutAndFollowsNone() {
        QFETCH(QUrl, link);
        QFETCH(bool, opensOutside);
        Profile profile;
        NoticeWindowController window;
        window.show();
        const QString page = window.webView()->toHtml();
        QVERIFY(page.contains("Bank connections are changing"));
        emit window.webView()->anchorClicked(link);
        QCOMPARE(profile.opened, opensOutside ? QList<QUrl>{link} : QList<QUrl>{});
        QCOMPARE(window.webView()->toHtml(), page);
        QVERIFY(window.webView()->source().isEmpty());
        QVERIFY(window.pageLoaded());
        screenshot(&window, "notice");
    }

    void aNoticeThatCannotBeReadLeavesTheWindowRed() {
        Profile profile;
        NoticeWindowController window(profile.folder("missing.html"));
        window.show();
        QVERIFY(!window.pageLoaded());
        QVERIFY(window.webView()->toPlainText().isEmpty());
        const QColor base = window.webView()->palette().color(QPalette::Base);
        QVERIFY(base.red() > 200 && base.green() < 100 && base.blue() < 100);
        // A page that is there shows on the ordinary background.
        NoticeWindowController shown;
        QCOMPARE(shown.webView()->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
    }
};

QTEST_MAIN(tst_PromptWindows)
#include "tst_PromptWindows.moc"
