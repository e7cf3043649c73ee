#pragma once

// One launch of the application in the test's own process, on a profile of its own: the application
// folder, the settings file and the runtime socket lie in a temporary folder, the keyring is in memory,
// alerts are answered by the test and the end of the process is recorded instead of happening.

#include "model/ApplicationPassword.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/InMemoryPasswordStore.h"
#include "shell/AppController.h"
#include "shell/Launcher.h"
#include "shell/MainWindow.h"
#include "shell/ShellServices.h"
#include "shell/SingleInstance.h"
#include "shell/WelcomeController.h"
#include "shell/WelcomeWindow.h"
#include "store/CoreDataController.h"
#include "support/Appearance.h"
#include "support/SeamGuard.h"
#include "widgets/Alerts.h"
#include "widgets/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sqlite3.h>

namespace shelltest {

class Profile {
public:
    Profile() : root_(std::make_unique<QTemporaryDir>()) {
        QStandardPaths::setTestModeEnabled(true);
        use();
        seams.setPasswordStore(passwords_);
        seams.setPasswordHashIterations(1000);
        seams.setAlertAnswerer([this](const AlertRequest& request) {
            alerts.append(request);
            return answer ? answer(request) : request.defaultButton;
        });
        seams.setProcessExit([this](int status) { exits.append(status); });
        seams.setWorkspaceAnswerer({[this](const QUrl& url) {
                                        opened.append(url);
                                        return true;
                                    },
                                    [this](const QUrl&) { return applicationForUpgrade; }});
        ShellServices::reset();
    }
    // The seam guard puts every other seam back.
    ~Profile() {
        end();
        AppController::setAccountScreenFactory({});
    }

    // The folders and settings of this profile become the process's.
    void use() {
        seams.setApplicationFolder(folder("share/Tovalinder"));
        seams.useDefaultsFile(folder("defaults.ini"));
    }
    QString folder(const QString& name) const { return root_->filePath(name); }
    QString socketPath() const { return root_->filePath("tovalinder.socket"); }

    // Starts the application as the executable does, and lets start-up run.
    void launch(const QStringList& arguments = {}) {
        end();
        launcher = std::make_unique<Launcher>(QStringList{"tovalinder"} + arguments, socketPath());
        QVERIFY(!launcher->handOverToRunningCopy());
        launcher->start();
        QTRY_VERIFY(welcome().isInitialized());
    }
    // The end of the process: everything the launch made is taken down.
    void end() { launcher.reset(); }

    WelcomeController& welcome() const {
        return *launcher->findChild<WelcomeController*>(QString(), Qt::FindDirectChildrenOnly);
    }
    AppController& app() const { return *welcome().appController(); }
    MainWindow* window() const { return app().window(); }
    WelcomeWindow* welcomeWindow() const { return welcome().window(); }
    bool mainWindowShown() const {
        return launcher && app().appIsRunning() && window() && window()->isVisible();
    }

    // A first run that chooses "Get Started" and waits for the main window.
    void launchAndGetStarted() {
        launch();
        QTRY_VERIFY(welcomeWindow() && !welcome().isCheckingiCloud());
        QTest::mouseClick(visibleButton(0), Qt::LeftButton);
        QTRY_VERIFY(mainWindowShown());
    }
    // The shown first-run buttons, in order.
    QList<QPushButton*> visibleButtons() const {
        QList<QPushButton*> shown;
        if (!welcomeWindow())
            return shown;
        for (QPushButton* button : welcomeWindow()->buttons())
            if (button->isVisibleTo(welcomeWindow()))
                shown.append(button);
        return shown;
    }
    QPushButton* visibleButton(int index) const { return visibleButtons().value(index); }

    test::SeamGuard seams; // the profile owns the test's seams: it is the one guard while it lives
    QList<AlertRequest> alerts;
    std::function<int(const AlertRequest&)> answer; // none: the default button
    QList<int> exits;
    QList<QUrl> opened;
    QString applicationForUpgrade; // the desktop file of the earlier version, when "installed"
    std::shared_ptr<InMemoryPasswordStore> passwords_ = std::make_shared<InMemoryPasswordStore>();
    std::unique_ptr<Launcher> launcher;

private:
    std::unique_ptr<QTemporaryDir> root_;
};

// The names of the categories in the store file itself, as another program would read them.
inline QStringList storedCategoryNames() {
    QStringList names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(CoreDataController::storeURL()).constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // A reader can find the log busy for a moment while the application's connection writes or
        // checkpoints; it waits, as every reader of the store does, instead of reading nothing.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        int result = sqlite3_prepare_v2(db, "SELECT \"name\" FROM \"Category\" ORDER BY \"name\"", -1,
                                        &statement, nullptr);
        while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW) {
            names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
            result = SQLITE_OK;
        }
        if (result != SQLITE_DONE)
            qWarning("reading the stored category names failed: %s", sqlite3_errmsg(db));
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return names;
}

// Writes the widget as "<name>-light.png" and "<name>-dark.png" into the folder TOVALINDER_SCREENSHOTS
// names, when it is set.
inline void screenshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("TOVALINDER_SCREENSHOTS");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    const QPalette original = QApplication::palette();
    auto grab = [&](const QString& suffix) {
        QApplication::processEvents();
        widget->grab().save(QDir(folder).filePath(name + suffix));
    };
    grab(QStringLiteral("-light.png"));
    DesktopAppearance::applyDarkPalette();
    grab(QStringLiteral("-dark.png"));
    QApplication::setPalette(original);
}

} // namespace shelltest
