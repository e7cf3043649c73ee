// The review plea through the launch notices, the onboarding window at launch and from the Help menu with
// its links and its choice, the referral form from the Help menu and against a local server, and the
// notice window's links.

#include "shell/ShellFixture.h"

#include "platform/analytics/Analytics.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/analytics/InstallIdentifier.h"
#include "platform/analytics/ServiceSettings.h"
#include "shell/CommandRouter.h"
#include "shell/MenuValidator.h"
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
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

using namespace shelltest;

namespace {
// The window of that kind shown now, or none.
template <typename Window> Window* shown() {
    // Only windows on screen count, so a null result means hidden or gone, not necessarily
    // destroyed. If two of a kind were visible, the first in Qt's list would be returned.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// The .invalid top-level domain is reserved and never resolves, so these addresses serve only for
// comparison with what the application asked to open.
const QString kReviewAddress = QStringLiteral("https://store.example.invalid/tovalinder");
const QString kWebSite = QStringLiteral("https://maker.example.invalid");

// The events the application sends, in order, while it is installed.
class RecordedEvents : public Analytics {
public:
    // The previous recipient is saved before this object takes its place. Events sent before
    // construction are not in the list, so where a test creates the recorder decides which events
    // its exact comparison covers.
    RecordedEvents() : previous_(Analytics::shared()) { Analytics::setShared(this); }
    // Putting the old recipient back keeps the shared pointer from outliving this stack object,
    // even when a failed check returns early from the test.
    ~RecordedEvents() override { Analytics::setShared(previous_); }
    // Only the name is kept; the properties are dropped, so the tests compare names and their
    // order.
    void track(const QString& event, const QVariantMap&) override { events.append(event); }
    QStringList events;

private:
    // Not owned; it has to outlive the recorder, which hands it back on destruction.
    Analytics* previous_;
};

// The Help menu's item of the command, checked as the menu would check it before it opens.
QAction* helpItem(Profile& profile, const QString& command) {
    // Validation runs on each call, so the item's enabled state reflects the defaults as they are
    // now. After changing a default, call this again before checking isEnabled().
    CommandRouter* router = CommandRouter::of(profile.window());
    router->validator().validateAll();
    return router->action(command);
}

} // namespace

// Qt Test runs each private slot as a test, and once per row where a slot of the same name ending
// in _data supplies a table. Every test builds its own Profile and writes the defaults it depends
// on.
class tst_PromptWindows : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test and every data row, failed ones included. A plea or onboarding window
    // left visible would otherwise be found by shown() in the next test.
    void cleanup() {
        if (auto* plea = shown<ReviewPleadController>())
            plea->close();
        if (auto* onboarding = shown<OnboardWindowController>())
            onboarding->close();
        // Done here rather than at the end of the test that sets the store, because a failing
        // QVERIFY returns at once and would skip it.
        ServiceSettings::setTokenStore(nullptr);
    }

    // An empty button marks the row in which no plea may appear. Choosing "later" opens nothing
    // but leaves the sidebar link on, while "now" opens the review page and leaves the link off.
    void theReviewPleaAsksOnlyWhereThereIsAPageToReview_data() {
        QTest::addColumn<QString>("reviewAddress");
        QTest::addColumn<QString>("button"); // "now" or "later"
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::addColumn<bool>("sidebarLink"); // afterwards
        // The stored address gets the query appended, so the page opened ends in
        // /tovalinder?action=write-review.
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
        // Both defaults have to be in place before the launch, since it is the launch that decides
        // whether to show the plea.
        UserDefaults::standard().setObject(true, "TLQualifyForReview");
        UserDefaults::standard().setObject(reviewAddress, ReviewPleadController::reviewAddressKey);
        profile.launchAndGetStarted();
        RecordedEvents recorded;
        if (button.isEmpty()) {
            // Absence cannot be polled for, so the event loop runs for 50 ms to give a wrongly
            // scheduled plea the chance to appear.
            QTest::qWait(50);
            QCOMPARE(shown<ReviewPleadController>(), nullptr);
            // The plea is kept for a build that has somewhere to send the person.
            QVERIFY(!UserDefaults::standard().boolForKey("TLHaveShownReviewPlead"));
        } else {
            QTRY_VERIFY(shown<ReviewPleadController>());
            ReviewPleadController* plea = shown<ReviewPleadController>();
            screenshot(plea, "review-plea");
            QTest::mouseClick(button == "now" ? plea->findChild<QPushButton*>("reviewNowButton")
                                              : plea->findChild<QPushButton*>("laterButton"),
                              Qt::LeftButton);
            // The window is looked up again instead of going through the plea pointer, so the
            // check holds whether closing hides the window or deletes it.
            QTRY_COMPARE(shown<ReviewPleadController>(), nullptr);
            QCOMPARE(recorded.events, QStringList{button == "now" ? "Rate: Plead: Clicked Review Now"
                                                                  : "Rate: Plead: Clicked Later"});
        }
        // Checked for all rows: without a review address nothing may be opened and no sidebar link
        // offered.
        QCOMPARE(profile.opened, opened);
        QCOMPARE(UserDefaults::standard().boolForKey(ReviewPleadController::shouldShowSidebarReviewLink),
                 sidebarLink);
    }

    void theOnboardingWindowOffersTheLinksThatHaveAnAddress() {
        Profile profile;
        profile.launchAndGetStarted();
        LocalHttpServer server;
        auto tokens = std::make_shared<InMemoryPasswordStore>();
        // The settings and the test share one in-memory store, so the token written next is the
        // one the event log finds.
        ServiceSettings::setTokenStore(tokens);
        QVERIFY(tokens
                    ->write(ServiceSettings::tokenService(), ServiceSettings::eventLogTokenName,
                            "feedfacefeedfacefeedfacefeedface")
                    .ok());
        UserDefaults::standard().setObject(server.baseUrl().toString(), ServiceSettings::eventLogAddressKey);
        // The trailing slash is deliberate: the links expected below contain a single slash before
        // "guides" and "support", so joining must not double it.
        UserDefaults::standard().setObject(kWebSite + "/", OnboardWindowController::webSiteAddressKey);
        // Installed after the launch but before the window is built, so that "Onboard Window:
        // Show" is the first event recorded.
        RecordedEvents recorded;

        auto window = std::make_unique<OnboardWindowController>();
        window->show();
        // These two have no address in this test and must be hidden. isVisible() is false for
        // every child of an unshown window, so the checks mean something only after show().
        QVERIFY(!window->findChild<QPushButton*>("youTubeButton")->isVisible());
        QVERIFY(!window->findChild<QPushButton*>("zoomButton")->isVisible());
        // One web site address is enough for both buttons.
        QVERIFY(window->findChild<QPushButton*>("guidesButton")->isVisible() &&
                window->findChild<QPushButton*>("supportButton")->isVisible());
        QVERIFY(!window->doNotShowCheckbox()->isChecked());
        screenshot(window.get(), "onboarding");

        QTest::mouseClick(window->findChild<QPushButton*>("guidesButton"), Qt::LeftButton);
        QTest::mouseClick(window->findChild<QPushButton*>("supportButton"), Qt::LeftButton);
        // Opened links and analytics events are there as soon as the clicks return; the event log
        // goes over HTTP and has to be waited for.
        QCOMPARE(profile.opened, (QList<QUrl>{QUrl(kWebSite + "/guides"), QUrl(kWebSite + "/support")}));
        QCOMPARE(recorded.events, (QStringList{"Onboard Window: Show", "Onboard Window: Clicked Guides",
                                               "Onboard Window: Clicked Support"}));
        // Two, not three: the clicks reach the event log, but showing the window does not.
        QTRY_COMPARE(server.requests().size(), 2);
        QStringList logged;
        for (const LocalHttpServer::Request& request : server.requests())
            logged.append(QJsonDocument::fromJson(request.body).object().value("event").toString());
        // The two requests may arrive in either order, so the names are sorted before comparing.
        logged.sort();
        QCOMPARE(logged, (QStringList{"Onboard: Guides", "Onboard: Support"}));

        window->doNotShowCheckbox()->setChecked(true);
        window->close();
        QVERIFY(UserDefaults::standard().boolForKey(OnboardWindowController::shouldSuppressKey));
        // A newly built window takes the saved choice from the defaults, without being shown.
        QVERIFY(OnboardWindowController().doNotShowCheckbox()->isChecked());
    }

    // A greeting needs a web site address, no earlier refusal and no review plea due. The first
    // row meets all three, and each other row breaks exactly one.
    void theOnboardingWindowGreetsALaunch_data() {
        QTest::addColumn<QString>("webSite");
        QTest::addColumn<bool>("declined");
        QTest::addColumn<bool>("pleaDue");
        QTest::addColumn<bool>("greeted");
        QTest::newRow("a first launch") << kWebSite << false << false << true;
        QTest::newRow("declined before") << kWebSite << true << false << false;
        QTest::newRow("no page to offer") << "" << false << false << false;
        QTest::newRow("the review plea's launch") << kWebSite << false << true << false;
    }
    void theOnboardingWindowGreetsALaunch() {
        QFETCH(QString, webSite);
        QFETCH(bool, declined);
        QFETCH(bool, pleaDue);
        QFETCH(bool, greeted);
        Profile profile;
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setObject(webSite, OnboardWindowController::webSiteAddressKey);
        defaults.setObject(declined, OnboardWindowController::shouldSuppressKey);
        // The plea needs both the qualification and an address to send the person to; with either
        // missing this row would not hold the greeting back.
        if (pleaDue) {
            defaults.setObject(true, "TLQualifyForReview");
            defaults.setObject(kReviewAddress, ReviewPleadController::reviewAddressKey);
        }
        profile.launchAndGetStarted();
        if (greeted) {
            QTRY_VERIFY(shown<OnboardWindowController>());
            // Over the main window, and gone with it.
            QCOMPARE(shown<OnboardWindowController>()->parentWidget(), profile.window());
        } else {
            // The wait also gives the plea time to appear, which is why the last check can look
            // for it without polling.
            QTest::qWait(50);
            QCOMPARE(shown<OnboardWindowController>(), nullptr);
        }
        // One launch shows the plea or the greeting, not both.
        QCOMPARE(shown<ReviewPleadController>() != nullptr, pleaDue);
    }

    void aDeclinedGreetingStaysAwayButTheHelpMenuBringsItBack() {
        Profile profile;
        UserDefaults::standard().setObject(kWebSite, OnboardWindowController::webSiteAddressKey);
        profile.launchAndGetStarted();
        QTRY_VERIFY(shown<OnboardWindowController>());
        OnboardWindowController* window = shown<OnboardWindowController>();
        QCheckBox* box = window->doNotShowCheckbox();
        // The click lands near the left edge, on the box itself, because the centre of a wide
        // widget may lie beyond its label. With a height of 20 the point is (10, 10).
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
        QVERIFY(box->isChecked());
        QTest::keyClick(window, Qt::Key_Return); // Close is the default button
        QTRY_COMPARE(shown<OnboardWindowController>(), nullptr);
        QVERIFY(UserDefaults::standard().boolForKey(OnboardWindowController::shouldSuppressKey));

        // The same Profile is launched again, so the choice saved in the first run is still in the
        // defaults.
        profile.end();
        profile.launch();
        QTRY_VERIFY(profile.mainWindowShown());
        // Counted from the moment the main window is up, so a slow launch does not use up the
        // wait.
        QTest::qWait(50);
        QCOMPARE(shown<OnboardWindowController>(), nullptr);
        QAction* item = helpItem(profile, "showOnboardWindow");
        // The refusal silences only the greeting at launch; the menu item depends on there being a
        // page to offer.
        QVERIFY(item->isEnabled());
        RecordedEvents recorded;
        item->trigger();
        QTRY_VERIFY(shown<OnboardWindowController>());
        QVERIFY(shown<OnboardWindowController>()->doNotShowCheckbox()->isChecked());
        QCOMPARE(recorded.events, QStringList{"Onboard Window: Show"});
        // A second request brings the same window forward.
        window = shown<OnboardWindowController>();
        item->trigger();
        QCOMPARE(shown<OnboardWindowController>(), window);

        // Without a page to offer the item is disabled.
        window->close();
        UserDefaults::standard().setObject(QString(), OnboardWindowController::webSiteAddressKey);
        // The item is fetched through helpItem() again because the earlier validation ran while
        // the address was still set.
        QVERIFY(!helpItem(profile, "showOnboardWindow")->isEnabled());
    }

    void theReferralFormOpensFromTheHelpMenuWhileThereIsAServer() {
        Profile profile;
        profile.launchAndGetStarted();
        // No server address has been written yet, so the item starts out disabled.
        QVERIFY(!helpItem(profile, "showReferralProgram")->isEnabled());
        UserDefaults::standard().setObject(QStringLiteral("https://maker.example.invalid"),
                                           ServiceSettings::serverAddressKey);
        QAction* item = helpItem(profile, "showReferralProgram");
        QVERIFY(item->isEnabled());
        item->trigger();
        ReferralProgramController* form = shown<ReferralProgramController>();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->parentWidget(), profile.window());
        // A child embedded in the main window would return that window from window(), so having
        // the parent alone would not prove this.
        QVERIFY(form->window() != profile.window()); // a window of its own
        // Focus arrives only once the window system has activated the form, hence the polling.
        QTRY_VERIFY(form->emailField()->hasFocus());
        QTest::keyClicks(form->emailField(), "me@example.invalid");
        QTest::keyClick(form, Qt::Key_Escape);
        // The form pointer stays in use after this, which works only because Escape hides the form
        // without destroying it.
        QTRY_VERIFY(!form->isVisible());
        // Hidden, not gone: the next opening finds what was typed.
        item->trigger();
        QCOMPARE(shown<ReferralProgramController>(), form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->emailField()->text(), QStringLiteral("me@example.invalid"));
    }

    // A refusal comes with status 200 and an "error" entry in the body, so the status alone does
    // not tell success from failure. Only the successful row closes the form.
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
        // The HTML body cannot be parsed as JSON, so the detail tells of the parsing failure
        // instead of quoting the server.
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
        // Every body is labelled as JSON, the HTML page too, so the form cannot tell the error
        // page by its content type.
        server.setResponse("/users/request_referral_info", {status, body, "application/json"});
        UserDefaults::standard().setObject(server.baseUrl().toString(), ServiceSettings::serverAddressKey);

        ReferralProgramController form;
        form.show();
        screenshot(&form, "referral-form");
        QTest::keyClicks(form.emailField(), "me@example.invalid");
        QTest::mouseClick(form.submitButton(), Qt::LeftButton);
        // Checked while the answer is still outstanding: the button is off for that time, so a
        // second click cannot send the form twice.
        QVERIFY(!form.submitButton()->isEnabled());
        QTRY_COMPARE(profile.alerts.size(), 1);
        QCOMPARE(profile.alerts[0].messageText, alert);
        // Compared as a prefix, because what follows "Error when parsing JSON object: " is left
        // open here.
        QVERIFY(profile.alerts[0].informativeText.startsWith(detail));
        // The button comes back after success and failure alike, and the typed address is kept, so
        // the person can submit again.
        QVERIFY(form.submitButton()->isEnabled());
        QCOMPARE(form.isVisible(), staysOpen);
        QCOMPARE(form.emailField()->text(), QString("me@example.invalid"));
        QCOMPARE(server.requests().size(), 1);
        // The request identifies the installation by the same value that InstallIdentifier
        // reports.
        QCOMPARE(QJsonDocument::fromJson(server.requests()[0].body).object().value("database_id").toString(),
                 InstallIdentifier::value());
    }

    // The scheme decides: http, https and mailto go out, and other schemes, or none at all, open
    // nothing.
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
        // Emitting the signal directly lets each row try its link without the notice having to
        // contain it.
        emit window.webView()->anchorClicked(link);
        QCOMPARE(profile.opened, opensOutside ? QList<QUrl>{link} : QList<QUrl>{});
        // The text must be unchanged and the source still empty, because a browser that had
        // followed the link would show other content or carry its address.
        QCOMPARE(window.webView()->toHtml(), page);
        QVERIFY(window.webView()->source().isEmpty());
        screenshot(&window, "notice");
    }

    void aNoticeThatCannotBeReadLeavesTheWindowRed() {
        Profile profile;
        // Nothing was written at this path in the profile's folder, so reading the notice fails.
        NoticeWindowController window(profile.folder("missing.html"));
        window.show();
        QVERIFY(window.webView()->toPlainText().isEmpty());
        const QColor base = window.webView()->palette().color(QPalette::Base);
        // The limits are loose so that the exact shade may change: pure red (255, 0, 0) passes,
        // while white fails on green and blue.
        QVERIFY(base.red() > 200 && base.green() < 100 && base.blue() < 100);
        // A page that is there shows on the ordinary background.
        NoticeWindowController shown;
        // Compared with the application's palette rather than a fixed colour, so the check holds
        // under a light or a dark theme.
        QCOMPARE(shown.webView()->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_PromptWindows)
#include "tst_PromptWindows.moc"
