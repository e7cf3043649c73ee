#pragma once

#include "platform/foundation/Error.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class AppController;
class LockRead;
class QAbstractButton;
class QTimer;
class QWidget;
class WelcomeWindow;

// Start-up, once per process: makes the application delegate, registers the default settings, installs
// the sink of analytics events and chooses where the data comes from. A local database opens at once
// (behind the unlock window when a password is set). Whether one is set is read from the keyring on a
// thread of its own from the launch's first moment; when the last answer said none, the store opens and
// the main window is built hidden meanwhile, and shown only once the keyring agrees (the unlock window
// comes first when it does not). On a first run the first-run window looks for a copy
// in the shared folder for at most a minute and then offers a new database, that copy, or the earlier
// version's data. The earlier version answers with its database archive in a "ducatel3" address, which is
// imported only after the person confirms it, through the store's checked archive import.
class WelcomeController : public QObject {
    Q_OBJECT
public:
    static constexpr int kCloudProbeTimeLimitMs = 60000;
    static inline const QString kUpgradeURL = QStringLiteral("ducatel2://upgrade-to-ducatel3");
    static inline const QString kFinishUpgradePrefix =
        QStringLiteral("ducatel3://finish-upgrade-to-ducatel3/");
    // The first-run buttons' tags.
    enum Tag { kNewDatabase = 101, kSyncWithICloud = 102, kUpgradeFromEarlierVersion = 103 };

    explicit WelcomeController(QObject* parent = nullptr);
    ~WelcomeController() override;

    // Begins reading from the keyring whether a lock is set, when there is a local database; at most once.
    void beginReadingLock();
    // The start-up sequence; runs once.
    void awakeFromNib();
    static void registerUserDefaults();
    void detectICloudData();
    // "Choose the shared folder…": the chosen folder is stored and probed as at start.
    void chooseSharedFolder();
    void showSetupOptions();
    void buttonAction(QAbstractButton* sender);
    void setShouldTurnOniCloudOnStartup();
    void startWithLocalData();
    void startWithICloudData();
    void syncProgressMade(double fraction);
    void show(QWidget* view);
    // An address handed to the application (by a later launch, or on this launch's command line).
    void handleGetURLEvent(const QString& urlText);
    // A later launch asked this copy to come forward.
    void bringToFront();

    bool isInitialized() const { return isInitialized_; }
    bool isCheckingiCloud() const { return isCheckingiCloud_; }
    bool shouldTurnOniCloudOnStartup() const { return shouldTurnOniCloudOnStartup_; }
    bool welcomeStarted() const { return welcomeStarted_; }
    bool iCloudDetected() const { return iCloudDetected_; }
    bool upgradeDetected() const { return upgradeDetected_; }
    const std::optional<Error>& iCloudError() const { return iCloudError_; }
    AppController* appController() const { return appController_.get(); }
    WelcomeWindow* window() const { return window_.get(); }

    // Tests: a shorter limit for the first-run probe (0: the real one).
    static void setCloudProbeTimeLimitForTesting(int milliseconds);
    static Error timeoutError();

private:
    void layOutSetupOptions();
    void showWindow();
    void quitBeforeStart();
    void lockAnswered(bool lockExpected);
    // Opens the store of startWithLocalData once; whether it is open.
    bool openLocalStore();

    bool isInitialized_ = false;
    bool isCheckingiCloud_ = true;
    bool shouldTurnOniCloudOnStartup_ = false;
    bool welcomeStarted_ = false;
    bool iCloudDetected_ = false;
    bool upgradeDetected_ = false;
    bool started_ = false;
    std::optional<bool> storeOpened_;
    std::shared_ptr<LockRead> lockRead_;
    std::optional<Error> iCloudError_;
    std::unique_ptr<AppController> appController_;
    std::unique_ptr<WelcomeWindow> window_;
    QPointer<QTimer> probeLimit_;
    // Counts the probes, so that the answer of one given up on never stands for a later one.
    int probe_ = 0;
    QMetaObject::Connection progressConnection_;
};
