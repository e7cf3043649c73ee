// The Security pane through the main window's Preferences item: a first password, its change and its
// removal (each asking for the current password), the sheet's checks, a keyring that refuses the change,
// and a keyring that cannot be reached.

#include "PreferencesFixture.h"

#include "model/ApplicationPassword.h"
#include "shell/lock/PasswordWindowController.h"
#include "shell/preferences/SecurityController.h"
#include "widgets/ModalTitleView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace shelltest;
using namespace prefstest;

namespace {

// Looks only at visible top-level windows, so one that was closed but still exists does not count.
// The loop in cleanup rests on this: it closes what this returns until it gets null.
PasswordWindowController* unlockWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<PasswordWindowController*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Replaces what the field holds, through key events as from a keyboard. The clearing matters where
// a test types into the same field twice: without it "Apple" followed by "apple" would read
// "Appleapple".
void type(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

// QtTest runs all the test functions on one object, so the members would carry over from one test
// to the next. Each test starts a fresh profile through openSecurityPane(), and cleanup() drops
// it.
class tst_SecurityPane : public QObject {
    Q_OBJECT

    std::unique_ptr<Profile> profile_;
    std::unique_ptr<InstalledPanes> panes_;
    // Neither this nor pane_ is owned here. Both point at what openPane() found, and cleanup()
    // nulls them once the panes are gone.
    PreferencesWindow* window_ = nullptr;
    SecurityController* pane_ = nullptr;

    // The application on a new database, its preferences open on the Security pane.
    void openSecurityPane() {
        profile_ = std::make_unique<Profile>();
        // The panes are registered before the application starts and so are in place when the
        // preferences window is opened.
        panes_ = std::make_unique<InstalledPanes>();
        profile_->launchAndGetStarted();
        pane_ = openPane<SecurityController>(profile_->window(), PreferencesWindow::kSecurityPane, window_);
        QVERIFY(pane_);
    }
    // Asked of the pane at each use. The sheet is still there after it closes: tests read its
    // emptied fields then, so "open" means visible and not merely non-null.
    SetPasswordSheet* sheet() const { return pane_->setPasswordSheet(); }
    bool sheetIsOpen() const { return sheet() && sheet()->isVisible(); }
    // The sheet is up, its first field holding the keyboard focus.
    bool sheetIsActive() const { return sheetIsOpen() && sheet()->focusWidget(); }
    void confirm() { QTest::mouseClick(sheet()->confirmPasswordButton(), Qt::LeftButton); }
    // The password set through the pane's box and sheet.
    void setPasswordThroughThePane(const QString& password) {
        // The box does not set anything by itself; with no password stored, clicking it brings up
        // the sheet. The same click with a password stored opens the sheet for removal, so this
        // helper needs a pane without one.
        QTest::mouseClick(pane_->enablePasswordButton(), Qt::LeftButton);
        QTRY_VERIFY(sheetIsOpen());
        type(sheet()->passwordField(), password);
        type(sheet()->passwordAgainField(), password);
        confirm();
        QTRY_VERIFY(!sheetIsOpen());
    }
    // "no password" or "password set", as the pane shows it.
    void verifyPaneShows(bool passwordSet) {
        // Compares the controls and the stored state in one go, so a pane that shows something
        // other than what is stored fails here. isVisible() also needs the window itself on
        // screen. The guard note has to show in both states.
        QCOMPARE(pane_->enablePasswordButton()->isChecked(), passwordSet);
        QCOMPARE(pane_->changePasswordButton()->isVisible(), passwordSet);
        QCOMPARE(pane_->infoMessage()->isVisible(), !passwordSet);
        QVERIFY(pane_->view()->findChild<QLabel*>("guardNote")->isVisible());
        QCOMPARE(ApplicationPassword::hasPassword(), passwordSet);
    }

private slots:
    void cleanup() {
        // A test that starts the application again with a password set ends with the unlock window
        // up. It is closed before the profile behind it goes.
        while (PasswordWindowController* window = unlockWindow())
            window->close();
        // The panes and their shared window go first, while the application they work on still
        // exists.
        panes_.reset();
        profile_.reset();
        window_ = nullptr;
        pane_ = nullptr;
    }

    void aFirstPasswordIsTypedTwice() {
        openSecurityPane();
        verifyPaneShows(false);
        QVERIFY(pane_->view()
                    ->findChild<QLabel*>("guardNote")
                    ->text()
                    .contains("does not encrypt your data files"));
        screenshot(window_, "security-pane-off");

        QTest::mouseClick(pane_->enablePasswordButton(), Qt::LeftButton);
        QTRY_VERIFY(sheetIsActive());
        QVERIFY(sheet()->isModal());
        // There is no password to ask for yet, so the sheet shows just the two fields for the new
        // one.
        QVERIFY(!sheet()->currentPasswordField()->isVisible());
        QCOMPARE(sheet()->passwordLabel()->text(), QString("Password:"));
        QVERIFY(!sheet()->confirmPasswordButton()->isEnabled());
        QVERIFY(sheet()->errorMessageLabel()->isHidden());
        QCOMPARE(sheet()->focusWidget(), sheet()->passwordField());
        // The box keeps showing what is stored until the sheet confirms.
        QVERIFY(!pane_->enablePasswordButton()->isChecked());

        // One field is enough to confirm; confirming then tells of the mismatch until the next keystroke.
        QTest::keyClicks(sheet()->passwordField(), "apple");
        QVERIFY(sheet()->confirmPasswordButton()->isEnabled());
        // The first field holds "apple" and the second nothing, so the two differ: the sheet stays
        // open with its message, and nothing is stored.
        confirm();
        QVERIFY(sheetIsOpen());
        QVERIFY(!sheet()->errorMessageLabel()->isHidden());
        QVERIFY(!ApplicationPassword::hasPassword());
        screenshot(sheet(), "security-sheet-mismatch");
        // The first field still holds "apple" from before, so typing it here makes the two equal,
        // and the message has to be gone by the last key.
        QTest::keyClicks(sheet()->passwordAgainField(), "apple");
        QVERIFY(sheet()->errorMessageLabel()->isHidden());
        // Return in the second field confirms just as the button does.
        QTest::keyClick(sheet()->passwordAgainField(), Qt::Key_Return);
        QTRY_VERIFY(!sheetIsOpen());
        verifyPaneShows(true);
        QVERIFY(ApplicationPassword::passwordMatches("apple"));
        // The keyring holds a hash, never the text.
        for (const QString& stored : profile_->passwords_->items())
            QVERIFY(!stored.contains("apple"));
        // The sheet object outlives its closing, so the typed text has to be cleared from it.
        QVERIFY(sheet()->passwordField()->text().isEmpty());
        QVERIFY(sheet()->passwordAgainField()->text().isEmpty());
        screenshot(window_, "security-pane-on");

        // The next start asks for it.
        profile_->end();
        // The same profile starts again, with the password stored in the run before.
        profile_->launch();
        QTRY_VERIFY(unlockWindow());
    }

    void changingAndTurningOffAskForTheCurrentPassword_data() {
        QTest::addColumn<bool>("turnOff"); // else: change to "cherry"
        QTest::newRow("change") << false;
        QTest::newRow("turn off") << true;
    }
    void changingAndTurningOffAskForTheCurrentPassword() {
        QFETCH(bool, turnOff);
        openSecurityPane();
        setPasswordThroughThePane("apple");
        if (turnOff)
            QTest::mouseClick(pane_->enablePasswordButton(), Qt::LeftButton);
        else
            QTest::mouseClick(pane_->changePasswordButton(), Qt::LeftButton);
        QTRY_VERIFY(sheetIsActive());
        // The same sheet serves both rows; its mode decides which fields show and what confirming
        // does.
        QCOMPARE(sheet()->mode(), turnOff ? SetPasswordSheet::Mode::Remove : SetPasswordSheet::Mode::Change);
        QVERIFY(sheet()->currentPasswordField()->isVisible());
        // Removing needs the current password alone, so the fields for a new one are hidden.
        QCOMPARE(sheet()->passwordField()->isVisible(), !turnOff);
        QCOMPARE(sheet()->focusWidget(), sheet()->currentPasswordField());
        // For "turn off" the click landed on a checked box, which would uncheck itself. It has to
        // stay checked until the sheet confirms, since the password is still stored.
        QVERIFY(pane_->enablePasswordButton()->isChecked());
        if (!turnOff) {
            QCOMPARE(sheet()->passwordLabel()->text(), QString("New Password:"));
            // The new password alone does not do: the current one comes first.
            type(sheet()->passwordField(), "cherry");
            type(sheet()->passwordAgainField(), "cherry");
            // Both new fields hold "cherry", yet the button stays disabled while the current
            // password is empty.
            QVERIFY(!sheet()->confirmPasswordButton()->isEnabled());
            screenshot(sheet(), "security-sheet-change");
        }

        // Differs from the stored "apple" in its first letter's case alone, so this also shows
        // that case counts.
        type(sheet()->currentPasswordField(), "Apple");
        confirm();
        QVERIFY(sheetIsOpen());
        QCOMPARE(sheet()->errorMessageLabel()->text(), QString("The current password is not right."));
        QVERIFY(ApplicationPassword::passwordMatches("apple"));

        // Only this field is typed again. In the "change" row the two new fields must still hold
        // "cherry" after the refusal, or this confirm could not succeed.
        type(sheet()->currentPasswordField(), "apple");
        confirm();
        QTRY_VERIFY(!sheetIsOpen());
        verifyPaneShows(!turnOff);
        // False in both rows: after a change "cherry" has taken its place, and after a removal
        // there is no password to match.
        QCOMPARE(ApplicationPassword::passwordMatches("apple"), false);
        QCOMPARE(ApplicationPassword::passwordMatches("cherry"), !turnOff);
        // The wrong password was told in the sheet's own label, not in an alert.
        QVERIFY(profile_->alerts.isEmpty());

        // Turned off, the next start opens without the unlock window.
        if (turnOff) {
            profile_->end();
            profile_->launch();
            QTRY_VERIFY(profile_->mainWindowShown());
            QVERIFY(!unlockWindow());
        }
    }

    void cancellingLeavesThePasswordAsItWas_data() {
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<QString>("opener"); // "box" or "change"
        QTest::addColumn<bool>("escape");    // else the Cancel button
        QTest::newRow("a first password, Cancel") << false << "box" << false;
        QTest::newRow("a first password, Escape") << false << "box" << true;
        QTest::newRow("a change, Cancel") << true << "change" << false;
        QTest::newRow("turning off, Escape") << true << "box" << true;
    }
    void cancellingLeavesThePasswordAsItWas() {
        QFETCH(bool, withPassword);
        QFETCH(QString, opener);
        QFETCH(bool, escape);
        openSecurityPane();
        if (withPassword)
            setPasswordThroughThePane("apple");
        // The cast gives both branches of the conditional one pointer type.
        QTest::mouseClick(opener == "box" ? static_cast<QAbstractButton*>(pane_->enablePasswordButton())
                                          : pane_->changePasswordButton(),
                          Qt::LeftButton);
        QTRY_VERIFY(sheetIsActive());
        // Something has to be typed first, or the checks for empty fields at the end would prove
        // nothing. The text goes where the sheet starts: the current password if there is one,
        // else the new one.
        type(withPassword ? sheet()->currentPasswordField() : sheet()->passwordField(), "typed");
        // Escape goes to the field with the focus, as from a keyboard, and has to reach the sheet
        // from there.
        if (escape)
            QTest::keyClick(sheet()->focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(sheet()->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheetIsOpen());
        verifyPaneShows(withPassword);
        // Without a password nothing matches, so the expected value is withPassword itself.
        QCOMPARE(ApplicationPassword::passwordMatches("apple"), withPassword);
        QVERIFY(sheet()->currentPasswordField()->text().isEmpty());
        QVERIFY(sheet()->passwordField()->text().isEmpty());
    }

    void aChangeTheKeyringRefusesKeepsTheSheetOpen() {
        openSecurityPane();
        setPasswordThroughThePane("apple");
        // Set after the first password is stored; earlier, that write would be refused too.
        profile_->passwords_->setRefusesWrites(true);
        QTest::mouseClick(pane_->changePasswordButton(), Qt::LeftButton);
        QTRY_VERIFY(sheetIsOpen());
        type(sheet()->currentPasswordField(), "apple");
        type(sheet()->passwordField(), "cherry");
        type(sheet()->passwordAgainField(), "cherry");
        confirm();
        // Checked without waiting: the refusal is told while the click on the button is still
        // being handled.
        QCOMPARE(profile_->alerts.size(), 1);
        QCOMPARE(profile_->alerts.first().messageText, QString("The password could not be changed."));
        QVERIFY(!profile_->alerts.first().informativeText.isEmpty());
        QVERIFY(sheetIsOpen());
        // What was typed stays in the sheet, so the second try below needs no typing.
        QCOMPARE(sheet()->passwordField()->text(), QString("cherry"));
        QVERIFY(ApplicationPassword::passwordMatches("apple"));
        verifyPaneShows(true);

        // Once the keyring takes it, the same sheet goes on.
        profile_->passwords_->setRefusesWrites(false);
        confirm();
        QTRY_VERIFY(!sheetIsOpen());
        QVERIFY(ApplicationPassword::passwordMatches("cherry"));
    }

    void anUnreachableKeyringIsSaidAndNothingIsOffered() {
        openSecurityPane();
        // Closed and opened again, so that the pane reads the keyring's state anew when it
        // appears.
        window_->close();
        profile_->passwords_->setAvailable(false);
        window_ = openPreferences(profile_->window());
        QVERIFY(window_);
        // No pane button is clicked this time: the window comes back on the pane it showed last.
        QVERIFY(paneShown(window_, PreferencesWindow::kSecurityPane));
        QVERIFY(!pane_->enablePasswordButton()->isEnabled());
        QVERIFY(pane_->view()->findChild<QLabel*>("keyringMessage")->isVisible());
        QVERIFY(!pane_->changePasswordButton()->isVisible());
        screenshot(window_, "security-pane-no-keyring");
    }
};

QTEST_MAIN(tst_SecurityPane)
#include "tst_SecurityPane.moc"
