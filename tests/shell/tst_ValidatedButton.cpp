// A validated button is enabled exactly as its command's menu item: by its own target when it has one,
// else by the command chain of the real main window; it checks after each pass of the event loop, keeps
// its state while hidden, and a click performs the command.
#include "ShellFixture.h"

#include "shell/CommandResponder.h"
#include "shell/ValidatedButton.h"
#include "shell/sidebar/SourceList.h"
#include "shell/sidebar/SourceListController.h"

#include <QEventLoop>
#include <QTimer>
#include <QtTest>

namespace {
class Target : public QObject, public CommandResponder {
public:
    bool validateCommand(const QString& command, CommandState& state) override {
        if (command != QLatin1String("doIt"))
            return false;
        state.enabled = enabled;
        return true;
    }
    void performCommand(const QString& command) override { performed.append(command); }
    bool enabled = true;
    QStringList performed;
};

// One real pass of the event loop: it ends by waiting for more events, as the running application's does.
void passEventLoop() {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

class TestValidatedButton : public QObject {
    Q_OBJECT
private slots:
    void ownTarget_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("a target that enables it") << "enabling"
                                                  << "doIt" << true;
        QTest::newRow("a target that disables it") << "disabling"
                                                   << "doIt" << false;
        QTest::newRow("a command the target does not take") << "enabling"
                                                            << "other" << false;
        QTest::newRow("a target outside validation") << "plain"
                                                     << "doIt" << false;
        QTest::newRow("no target and no window chain") << "none"
                                                       << "doIt" << false;
    }
    void ownTarget() {
        QFETCH(QString, target);
        QFETCH(QString, command);
        QFETCH(bool, enabled);
        Target responder;
        responder.enabled = target == "enabling";
        QObject plain;
        ValidatedButton button;
        button.setText(QStringLiteral("Do It"));
        button.setCommand(command);
        if (target == "plain")
            button.setTarget(&plain);
        else if (target != "none")
            button.setTarget(&responder);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        passEventLoop();
        QTEST(button.isEnabled(), "enabled");

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(responder.performed, enabled ? QStringList{command} : QStringList{});
    }

    void followsTheTargetAndKeepsItsStateWhileHidden() {
        Target responder;
        ValidatedButton button;
        button.setCommand(QStringLiteral("doIt"));
        button.setTarget(&responder);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        passEventLoop();
        QVERIFY(button.isEnabled());
        responder.enabled = false;
        passEventLoop();
        QVERIFY(!button.isEnabled());
        button.hide();
        responder.enabled = true;
        passEventLoop();
        QVERIFY(!button.isEnabled());
        button.show();
        passEventLoop();
        QVERIFY(button.isEnabled());
        button.setFocus();
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(responder.performed, QStringList{"doIt"});
    }

    // In the main window the command chain answers, as it does for the menu items.
    void mainWindowChainGovernsIt() {
        shelltest::Profile profile;
        profile.launchAndGetStarted();
        MainWindow* window = profile.window();
        auto* toggle = new ValidatedButton(window);
        toggle->setCommand(QStringLiteral("toggleInactiveAccounts"));
        toggle->setEnabled(false);
        auto* edit = new ValidatedButton(window);
        edit->setCommand(QStringLiteral("editAccount")); // no account is selected
        auto* unknown = new ValidatedButton(window);
        unknown->setCommand(QStringLiteral("noSuchCommand"));
        for (ValidatedButton* button : {toggle, edit, unknown})
            button->show();
        passEventLoop();
        QVERIFY(toggle->isEnabled());
        QVERIFY(!edit->isEnabled());
        QVERIFY(!unknown->isEnabled());
        SourceListController* sidebar = window->sourceList()->controller();
        QVERIFY(!sidebar->showsInactiveAccounts());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(sidebar->showsInactiveAccounts());
        delete toggle;
        delete edit;
        delete unknown;
    }
};

QTEST_MAIN(TestValidatedButton)
#include "tst_ValidatedButton.moc"
