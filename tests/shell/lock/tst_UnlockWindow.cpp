// The unlock window at launch, through the real start-up on a profile of its own: the right and the
// wrong password, cancel and close, the growing wait after wrong passwords, and a keyring that cannot be
// reached while the lock is on.

#include "shell/ShellFixture.h"

#include "model/Global.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/analytics/ServiceSettings.h"
#include "shell/lock/PasswordWindowController.h"
#include "shell/lock/UnlockDelay.h"
#include "support/LocalHttpServer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace shelltest;
using namespace std::chrono_literals;

namespace {

// Launches the application on a profile locked with "secret" and drives the unlock window as a
// person would. Most tests follow one path: lockWithSecret() sets the password in a first session
// and ends it, launch() starts the next, the test polls until the unlock window shows, and enter()
// types a password. The outcome is read from the main window, the recorded exit codes and the
// window's own state, while the profile's password store plays a keyring that is away or gives no
// answer. This function looks through the top-level widgets and skips hidden ones, so null means
// that no unlock window is showing.
PasswordWindowController* unlockWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<PasswordWindowController*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// A returning user whose application is locked with "secret"; the next launch is up to the test.
void lockWithSecret(Profile& profile) {
    profile.launchAndGetStarted();
    // An empty optional means that the password was stored without an error.
    QCOMPARE(Global::setPassword("secret"), std::nullopt);
    profile.end();
}

// The field is cleared first because a refused password stays in it: "secret" typed after "not it"
// would otherwise give "not itsecret". The Return key submits the text.
void enter(PasswordWindowController* window, const QString& text) {
    window->passwordField()->clear();
    QTest::keyClicks(window->passwordField(), text);
    QTest::keyClick(window->passwordField(), Qt::Key_Return);
}

} // namespace

// Every test makes its own Profile, but the unit of the delay and the top-level windows belong to
// the whole process, so cleanup() resets them.
class tst_UnlockWindow : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        // The unit is static; a shortened one from a test would otherwise carry over into the
        // next.
        PasswordWindowController::setDelayUnitForTesting(1s);
        // A row that leaves the window up must not hand it to the next.
        while (PasswordWindowController* window = unlockWindow())
            window->close();
    }

    void onlyTheRightPasswordOpensTheWindow_data() {
        // "cancel" and "close" stand for actions; any other text is typed as a second password.
        QTest::addColumn<QString>("ending"); // what the person does after one wrong password
        QTest::addColumn<bool>("opens");
        QTest::newRow("the right password") << "secret" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("the close button") << "close" << false;
        // Passwords are compared with regard to case.
        QTest::newRow("the right text in another case") << "Secret" << false;
    }
    void onlyTheRightPasswordOpensTheWindow() {
        QFETCH(QString, ending);
        QFETCH(bool, opens);
        Profile profile;
        lockWithSecret(profile);
        profile.launch();
        // The window may come up only once the event loop runs, so it is polled for.
        QTRY_VERIFY(unlockWindow());
        PasswordWindowController* window = unlockWindow();
        QVERIFY(!window->isShowingKeyringProblem());
        // The main window must not even exist while the lock is on; being hidden is not enough.
        QCOMPARE(profile.window(), nullptr);

        enter(window, "not it");
        // There is no event to wait for when nothing should happen, so the test gives a wrong
        // opening 50 ms to show itself.
        QTest::qWait(50);
        QCOMPARE(unlockWindow(), window);
        // The refused text stays in the field, where the person can correct it.
        QCOMPARE(window->passwordField()->text(), QString("not it"));
        QCOMPARE(profile.window(), nullptr);
        QVERIFY(profile.exits.isEmpty());

        if (ending == "cancel")
            QTest::mouseClick(window->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        else if (ending == "close")
            window->close();
        else
            enter(window, ending);
        if (opens) {
            QTRY_VERIFY(profile.mainWindowShown());
            QVERIFY(!unlockWindow());
            // Unlocking must lead back to the returning user's data and not into a first run.
            QVERIFY(profile.app().coreDataController().isExistingUser());
            QVERIFY(profile.exits.isEmpty());
        } else if (ending == "Secret") {
            QTest::qWait(50);
            QCOMPARE(unlockWindow(), window);
            QCOMPARE(profile.window(), nullptr);
        } else {
            // Giving up ends the application exactly once, with exit code 0, and the main window
            // is never made.
            QTRY_COMPARE(profile.exits, QList<int>{0});
            QVERIFY(!unlockWindow());
            QCOMPARE(profile.window(), nullptr);
        }
    }

    // From the third failure on the wait doubles, 1, 2, 4, 8 units and so on, up to 60. The sixth
    // failure gives 8; the ninth would give 64 and is cut to 60.
    void theWaitAfterWrongPasswordsGrows_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("units");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("the first two are free") << 2 << 0;
        QTest::newRow("the third") << 3 << 1;
        QTest::newRow("the fourth") << 4 << 2;
        QTest::newRow("the sixth") << 6 << 8;
        QTest::newRow("at most a minute") << 10 << 60;
        // Doubling a thousand times would overflow any integer type, so this row shows that the
        // limit also holds for very large counts.
        QTest::newRow("far past it") << 1000 << 60;
    }
    void theWaitAfterWrongPasswordsGrows() {
        QFETCH(int, failures);
        QFETCH(int, units);
        // The unit scales the limit as well: with 10 ms, six failures give 80 ms and ten give 600
        // ms.
        QCOMPARE(UnlockDelay::afterFailures(failures, 10ms), std::chrono::milliseconds(10 * units));
    }

    void noPasswordIsTakenDuringTheWait() {
        // Long enough to check the window during the wait, short enough to sit it out: the third
        // failure now costs 100 ms and the fourth 200 ms.
        PasswordWindowController::setDelayUnitForTesting(100ms);
        Profile profile;
        lockWithSecret(profile);
        profile.launch();
        QTRY_VERIFY(unlockWindow());
        PasswordWindowController* window = unlockWindow();
        for (int attempt = 1; attempt <= 2; ++attempt) {
            enter(window, "guess");
            // The first two failures are free, so the window takes the next attempt at once.
            QVERIFY(!window->isWaiting());
        }
        enter(window, "guess");
        QVERIFY(window->isWaiting());
        QVERIFY(!window->passwordField()->isEnabled());
        QVERIFY(!window->findChild<QPushButton*>("unlockButton")->isEnabled());
        // Even the right password waits its turn.
        window->passwordField()->setText("secret");
        // The disabled field takes no key presses, so the text is set directly and unlock() called
        // by hand. This shows that the method itself refuses during a wait, not just the disabled
        // controls.
        window->unlock();
        // Shorter than the 100 ms wait, so the checks below are meant to fall inside it.
        QTest::qWait(20);
        QCOMPARE(profile.window(), nullptr);
        QCOMPARE(unlockWindow(), window);

        QTRY_VERIFY(!window->isWaiting());
        QVERIFY(window->passwordField()->isEnabled());
        // The wait forgave nothing: the next wrong password waits again at once.
        enter(window, "guess");
        QVERIFY(window->isWaiting());
        QVERIFY(!window->passwordField()->isEnabled());
        QTRY_VERIFY(!window->isWaiting());
        enter(window, "secret");
        QTRY_VERIFY(profile.mainWindowShown());
    }

    void anUnreachableKeyringKeepsTheLockShut_data() {
        QTest::addColumn<bool>("comesBack"); // the keyring answers again before the person gives up
        QTest::newRow("the keyring comes back") << true;
        QTest::newRow("the person quits") << false;
    }
    void anUnreachableKeyringKeepsTheLockShut() {
        QFETCH(bool, comesBack);
        Profile profile;
        lockWithSecret(profile);
        // The keyring goes away after the password was set, so the next launch finds a lock that
        // it cannot check.
        profile.passwords_->setAvailable(false);
        profile.launch();
        QTRY_VERIFY(unlockWindow());
        PasswordWindowController* window = unlockWindow();
        QVERIFY(window->isShowingKeyringProblem());
        // The problem page replaces the password page; with no field in view, the person can only
        // try again or quit.
        QVERIFY(!window->passwordField()->isVisible());
        QVERIFY(window->findChild<QPushButton*>("tryAgainButton")->isVisible() &&
                window->findChild<QPushButton*>("quitButton")->isVisible());
        window->unlock(); // nothing to type into, and nothing opens
        QTest::mouseClick(window->findChild<QPushButton*>("tryAgainButton"), Qt::LeftButton);
        // Trying again while the keyring is still away leads back to the same page and neither
        // opens nor quits the application.
        QVERIFY(window->isShowingKeyringProblem());
        QCOMPARE(profile.window(), nullptr);
        QVERIFY(profile.exits.isEmpty());

        if (!comesBack) {
            QTest::mouseClick(window->findChild<QPushButton*>("quitButton"), Qt::LeftButton);
            QTRY_COMPARE(profile.exits, QList<int>{0});
            QCOMPARE(profile.window(), nullptr);
            return;
        }
        profile.passwords_->setAvailable(true);
        QTest::mouseClick(window->findChild<QPushButton*>("tryAgainButton"), Qt::LeftButton);
        // Once the keyring answers, the same window changes to the password page; the password
        // must still be typed.
        QVERIFY(!window->isShowingKeyringProblem());
        QVERIFY(window->passwordField()->isVisible());
        enter(window, "secret");
        QTRY_VERIFY(profile.mainWindowShown());
    }

    void aKeyringThatWillNotSayKeepsTheLockShut_data() {
        // The status travels as an int and is cast back in the test, so the enum needs no
        // registration as a meta type.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("atLaunch"); // else once the password page shows
        // NotFound is the delicate one: for a locked application it must not be taken to mean that
        // no password is set.
        const QList<QPair<const char*, PasswordStore::Status>> answers = {
            {"unlock cancelled", PasswordStore::Status::NotFound},
            {"keyring error", PasswordStore::Status::Failed},
            {"no keyring", PasswordStore::Status::Unavailable}};
        // Three answers at two moments give six rows.
        for (const auto& [name, status] : answers) {
            QTest::addRow("%s at launch", name) << int(status) << true;
            QTest::addRow("%s while the lock shows", name) << int(status) << false;
        }
    }
    void aKeyringThatWillNotSayKeepsTheLockShut() {
        QFETCH(int, answer);
        QFETCH(bool, atLaunch);
        Profile profile;
        lockWithSecret(profile);
        // Set before the launch, this answer meets the first read, and the window opens on the
        // problem page.
        if (atLaunch)
            profile.passwords_->setReadAnswer(PasswordStore::Status(answer));
        profile.launch();
        QTRY_VERIFY(unlockWindow());
        PasswordWindowController* window = unlockWindow();
        if (!atLaunch) {
            // The keyring still answered at launch, so the password page is up; the answer changes
            // only afterwards.
            QVERIFY(!window->isShowingKeyringProblem());
            profile.passwords_->setReadAnswer(PasswordStore::Status(answer));
            // Even the right password opens nothing while the keyring will not confirm it.
            enter(window, "secret");
        }
        // Both ways lead here: the row at launch directly, the other one through the password that
        // could not be confirmed.
        QVERIFY(window->isShowingKeyringProblem());
        QTest::mouseClick(window->findChild<QPushButton*>("tryAgainButton"), Qt::LeftButton);
        QVERIFY(window->isShowingKeyringProblem());
        QTest::qWait(20);
        QCOMPARE(unlockWindow(), window);
        QCOMPARE(profile.window(), nullptr);
        QVERIFY(profile.exits.isEmpty());

        // A keyring that would not say counted as no wrong password: two are still free of any wait.
        profile.passwords_->setReadAnswer(std::nullopt);
        QTest::mouseClick(window->findChild<QPushButton*>("tryAgainButton"), Qt::LeftButton);
        QVERIFY(!window->isShowingKeyringProblem());
        // If even one unanswered read had counted as a failure, the second of these would be the
        // third in all and start a wait.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            enter(window, "wrong");
            QVERIFY(!window->isWaiting());
        }
        QCOMPARE(unlockWindow(), window);
        enter(window, "secret");
        QTRY_VERIFY(profile.mainWindowShown());
        // The lock is still set after the keyring trouble.
        QVERIFY(Global::hasPassword());
    }

    // Covers what outlasts the session: a launch that got NotFound and was quit must not have
    // recorded the application as unlocked.
    void aCancelledKeyringAtLaunchDoesNotTurnTheLockOff() {
        Profile profile;
        lockWithSecret(profile);
        profile.passwords_->setReadAnswer(PasswordStore::Status::NotFound);
        profile.launch();
        QTRY_VERIFY(unlockWindow());
        QTest::mouseClick(unlockWindow()->findChild<QPushButton*>("quitButton"), Qt::LeftButton);
        QTRY_COMPARE(profile.exits, QList<int>{0});
        // Ends the first session fully, so that the second launch works only with what was stored.
        profile.end();
        // The next start, with the keyring unlocked, still asks for the password.
        profile.passwords_->setReadAnswer(std::nullopt);
        profile.launch();
        QTRY_VERIFY(unlockWindow());
        QVERIFY(!unlockWindow()->isShowingKeyringProblem());
        QCOMPARE(profile.window(), nullptr);
    }

    // The counterpart of the locked case. The application opens here and stays shut there with the
    // same unreachable keyring, so whether a lock is set has to be known without asking it.
    void anUnreachableKeyringDoesNotLockOutAnUnlockedApplication() {
        Profile profile;
        profile.launchAndGetStarted();
        QVERIFY(!Global::hasPassword());
        profile.end();
        profile.passwords_->setAvailable(false);
        profile.launch();
        QTRY_VERIFY(profile.mainWindowShown());
        QVERIFY(!unlockWindow());
    }

    void noEventTellsThatTheLockIsSet() {
        LocalHttpServer server;
        Profile profile;
        auto tokens = std::make_shared<InMemoryPasswordStore>();
        // The token store and the address must be in place before the first launch, so that events
        // go to the local server from the start.
        ServiceSettings::setTokenStore(tokens);
        QVERIFY(tokens
                    ->write(ServiceSettings::tokenService(), ServiceSettings::analyticsTokenName,
                            "0123456789abcdef0123456789abcdef")
                    .ok());
        UserDefaults::standard().setObject(server.baseUrl().toString() + "/track",
                                           ServiceSettings::analyticsAddressKey);
        lockWithSecret(profile);
        const qsizetype before = server.requests().size();
        // Without this check the loop below could pass simply because no request was ever sent.
        QVERIFY(before > 0); // the first run's events went out
        profile.launch();
        QTRY_VERIFY(unlockWindow());
        enter(unlockWindow(), "secret");
        QTRY_VERIFY(profile.mainWindowShown());
        // Leaves time for events sent on unlocking to reach the server before its requests are
        // read.
        QTest::qWait(100);
        // Goes through the first session's requests too, since the password was set there.
        // "assword" matches the word with a capital and a small first letter.
        for (const LocalHttpServer::Request& request : server.requests())
            QVERIFY2(!request.body.contains("Unlock") && !request.body.contains("assword"),
                     request.body.constData());
        // The client and the token store are shared by the whole process, so both are reset before
        // the local server goes out of scope.
        AnalyticsClient::shared().start({});
        ServiceSettings::setTokenStore(nullptr);
    }

    void screenshots() {
        Profile profile;
        lockWithSecret(profile);
        profile.launch();
        QTRY_VERIFY(unlockWindow());
        enter(unlockWindow(), "wrong");
        screenshot(unlockWindow(), "unlock-window");
        unlockWindow()->close();
        // The old window must be gone before the next launch, or unlockWindow() could return it
        // instead of the new one.
        QTRY_VERIFY(!unlockWindow());

        profile.passwords_->setAvailable(false);
        profile.launch();
        QTRY_VERIFY(unlockWindow());
        screenshot(unlockWindow(), "unlock-window-keyring");
        unlockWindow()->close();
        QTRY_VERIFY(!unlockWindow());

        profile.passwords_->setAvailable(true);
        // The store is reachable again but answers NotFound, so this picture shows the problem
        // page for a cancelled keyring, and the one before it for a missing one.
        profile.passwords_->setReadAnswer(PasswordStore::Status::NotFound);
        profile.launch();
        QTRY_VERIFY(unlockWindow());
        screenshot(unlockWindow(), "unlock-window-keyring-cancelled");
        unlockWindow()->close();
    }
};

QTEST_MAIN(tst_UnlockWindow)
#include "tst_UnlockWindow.moc"
