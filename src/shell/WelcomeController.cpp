/*
 * Decides how the application starts and which data it opens. With local content it waits for the
 * lock's answer, has the person unlock if needed and goes on with that data; without any it shows
 * a window, looks for iCloud data under a time limit and offers the fitting choices. Both ways of
 * starting lead to startDucatel, and started_ keeps a second start from running beside the first.
 * The probe's result stays in iCloudDetected_ and iCloudError_, which later decide the buttons and
 * whether sync is turned on. awakeFromNib comes first, since it makes the application controller
 * the other steps use.
 */
#include "shell/WelcomeController.h"

#include "ui_WelcomeWindow.h"

#include "model/ApplicationPassword.h"
#include "model/LockRead.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/AppController.h"
#include "shell/SharedFolderChooser.h"
#include "shell/ShellServices.h"
#include "shell/WelcomeWindow.h"
#include "store/CoreDataController.h"
#include "store/CoreDataControllerSyncDriver.h"
#include "store/DatabaseArchive.h"
#include "widgets/Alerts.h"
#include "widgets/Workspace.h"

#include <QDebug>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {
// Zero or less leaves the normal limit in force; the value holds for every controller in the
// process.
int probeTimeLimitForTesting = 0;
constexpr int kUpgradeButtonWidth = 240;
constexpr int kButtonWidth = 200;
} // namespace

WelcomeController::WelcomeController(QObject* parent) : QObject(parent) {
    isInitialized_ = false;
    // Counts as checking from the start: showSetupOptions does nothing unless this is set, and
    // detectICloudData does not set it itself.
    isCheckingiCloud_ = true;
    shouldTurnOniCloudOnStartup_ = false;
}

WelcomeController::~WelcomeController() {
    // Cut first, so that no progress signal reaches syncProgressMade while the application
    // controller it uses is being destroyed.
    if (progressConnection_)
        disconnect(progressConnection_);
    appController_.reset();
    window_.reset();
}

void WelcomeController::setCloudProbeTimeLimitForTesting(int milliseconds) {
    probeTimeLimitForTesting = milliseconds;
}

Error WelcomeController::timeoutError() {
    return Error::make(QStringLiteral("org.tovalinder.timeout"), 999, QStringLiteral("Timeout"));
}

void WelcomeController::registerUserDefaults() {
    UserDefaults::standard().registerDefaults({{QStringLiteral("DLShouldShowBudgetHelp"), true},
                                               {QStringLiteral("DLShowBalanceColumn"), false},
                                               {QStringLiteral("DLShouldShowInactiveTip"), true},
                                               {QStringLiteral("_DLShowStickyDateOption"), true}});
}

// ---- Start-up

void WelcomeController::awakeFromNib() {
    // A second call would replace the application controller, and with it the store already in
    // use.
    if (isInitialized_)
        return;
    appController_ = std::make_unique<AppController>(this);
    isInitialized_ = true;
    registerUserDefaults();
    AnalyticsClient::shared().start(AnalyticsClient::configured());
    Analytics::setShared(&AnalyticsClient::shared());

    if (CoreDataController::hasLocalContent()) {
        welcomeStarted_ = false;
        // While the keyring answers and the window is built: the check is answered once the store is in use.
        appController_->coreDataController().beginCheckingStore();
        beginReadingLock();
        // The usual answer is the last one: with no lock then, the start goes on hidden meanwhile. Nothing
        // is shown before the answer (and an unlock window first, should a lock be set after all).
        if (!lockRead_->lockExpected() && !ApplicationPassword::wasSetAtLastAnswer()) {
            // Notices that come up while the store opens hidden wait until startWithLocalData
            // shows them, which is after the lock has been answered.
            appController_->coreDataController().holdNotices();
            if (openLocalStore())
                appController_->buildMainWindowHidden();
        }
        lockRead_->whenKnown(this, [this](bool lockExpected) { lockAnswered(lockExpected); });
        return;
    }
    welcomeStarted_ = true;
    // Only the first-run choice asks whether the earlier version is installed.
    upgradeDetected_ = !Workspace::applicationForURL(QUrl(kUpgradeURL)).isEmpty();
    detectICloudData();
}

// A read already begun is kept, so this may be called again. awakeFromNib uses lockRead_ right
// afterwards, which its own check for local content makes possible.
void WelcomeController::beginReadingLock() {
    if (!lockRead_ && CoreDataController::hasLocalContent())
        lockRead_ = LockRead::begin();
}

void WelcomeController::lockAnswered(bool lockExpected) {
    // A keyring that cannot be reached keeps a set lock shut: the unlock window says so. No event tells
    // the analytics service that a lock is set.
    if (lockExpected) {
        // The unlock window may answer after this controller is gone, so the callback holds a
        // guarded pointer.
        QPointer<WelcomeController> self(this);
        ShellServices::shared().showUnlockWindow([self](bool unlocked) {
            if (!self)
                return;
            if (unlocked)
                self->startWithLocalData();
            else
                self->quitBeforeStart();
        });
        return;
    }
    appController_->coreDataController().setIsExistingUser(true);
    startWithLocalData();
}

// The window is built and its buttons are connected on the first call only; a later probe reuses
// it, so one click still runs one action.
void WelcomeController::showWindow() {
    if (!window_) {
        window_ = std::make_unique<WelcomeWindow>();
        Ui::WelcomeWindow& ui = window_->ui();
        ui.firstButton->setDefault(true);
        for (QPushButton* button : {ui.firstButton, ui.secondButton, ui.thirdButton})
            connect(button, &QPushButton::clicked, this, [this, button] { buttonAction(button); });
        connect(ui.chooseSharedFolderButton, &QPushButton::clicked, this,
                &WelcomeController::chooseSharedFolder);
        connect(window_.get(), &WelcomeWindow::closedByPerson, this, &WelcomeController::quitBeforeStart);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void WelcomeController::quitBeforeStart() {
    if (appController_)
        appController_->terminate();
}

// Runs the probe and a timer side by side. Whichever ends first calls showSetupOptions, which
// clears isCheckingiCloud_ and so makes the other one do nothing.
void WelcomeController::detectICloudData() {
    showWindow();
    show(window_->ui().probingView);
    const int limit = probeTimeLimitForTesting > 0 ? probeTimeLimitForTesting : kCloudProbeTimeLimitMs;
    // A new shared folder starts another probe, which gets its own timer and its full time.
    if (probeLimit_)
        probeLimit_->deleteLater();
    probeLimit_ = new QTimer(this);
    probeLimit_->setSingleShot(true);
    connect(probeLimit_, &QTimer::timeout, this, &WelcomeController::showSetupOptions);
    probeLimit_->start(limit);
    // Set in advance, so that the timeout stands as the error if the limit is reached first. An
    // answer in time replaces it, with no error when the probe succeeded.
    iCloudError_ = timeoutError();
    AppController::mixpanelTrack(QStringLiteral("Detecting iCloud"));
    QPointer<WelcomeController> self(this);
    // Ties an answer to its probe. If the first probe answers late while a second one runs,
    // isCheckingiCloud_ is true again and would let it through; 1 against 2 stops it.
    const int probe = ++probe_;
    appController_->coreDataController().hasDataOniCloud(
        [self, probe](bool found, std::optional<Error> error) {
            if (!self || !self->isCheckingiCloud_ || probe != self->probe_)
                return; // the minute has passed: the choice stands as shown
            self->iCloudError_ = error;
            if (!error && found)
                self->iCloudDetected_ = true;
            self->showSetupOptions();
        });
}

void WelcomeController::chooseSharedFolder() {
    // The folder cannot change under a running probe or after a start has begun.
    if (started_ || isCheckingiCloud_)
        return;
    const QString current =
        UserDefaults::standard().objectForKey(CoreDataController::kSyncFolderKey).toString();
    if (!SharedFolderChooser::choose(current, window_.get()))
        return;
    // Raised again because showSetupOptions insists on it; what was found in the former folder no
    // longer counts.
    isCheckingiCloud_ = true;
    iCloudDetected_ = false;
    detectICloudData();
}

void WelcomeController::showSetupOptions() {
    if (!isCheckingiCloud_)
        return;
    isCheckingiCloud_ = false;
    if (probeLimit_)
        probeLimit_->stop();
    layOutSetupOptions();
}

// Found iCloud data comes before a detected earlier version, and a plain start is offered when
// there is neither. It runs after a probe and again after a failed iCloud load, so each branch
// sets or hides all three buttons.
void WelcomeController::layOutSetupOptions() {
    Ui::WelcomeWindow& ui = window_->ui();
    // The tag stored on the button tells buttonAction what a click means, since the first button
    // has a different meaning in each branch. show() brings back a button that an earlier layout
    // hid.
    auto setUp = [](QPushButton* button, const QString& title, int tag) {
        button->setText(title);
        button->setProperty("tag", tag);
        button->setMinimumWidth(kButtonWidth);
        button->show();
    };
    ui.chooseSharedFolderButton->setVisible(!iCloudDetected_);
    if (iCloudDetected_) {
        setUp(ui.firstButton, QStringLiteral("Sync with iCloud"), kSyncWithICloud);
        setUp(ui.secondButton, QStringLiteral("Start with a new database"), kNewDatabase);
        ui.thirdButton->hide();
        ui.additionalInfoLabel->setText(QStringLiteral("iCloud data has been found."));
    } else if (upgradeDetected_) {
        setUp(ui.firstButton, QStringLiteral("Upgrade from Tovalinder 2"), kUpgradeFromEarlierVersion);
        // Has to follow setUp, which has just set the minimum width to 200; this raises it to 240.
        ui.firstButton->setMinimumWidth(kUpgradeButtonWidth);
        setUp(ui.secondButton, QStringLiteral("Start with a new database"), kNewDatabase);
        ui.thirdButton->hide();
        ui.additionalInfoLabel->setText(QStringLiteral("Tovalinder 2 detected"));
    } else {
        setUp(ui.firstButton, QStringLiteral("Get Started"), kNewDatabase);
        ui.secondButton->hide();
        ui.thirdButton->hide();
        ui.additionalInfoLabel->setText(QString());
    }
    show(ui.normalSetupView);
    ui.firstButton->setFocus();
}

void WelcomeController::show(QWidget* view) {
    window_->ui().content->setCurrentWidget(view);
}

void WelcomeController::buttonAction(QAbstractButton* sender) {
    const int tag = sender->property("tag").toInt();
    qInfo().noquote() << QStringLiteral("Button clicked with tag %1").arg(tag);
    AppController::mixpanelTrack(QStringLiteral("Get Started"));
    switch (tag) {
    case kNewDatabase:
        // Must come before the start, which reads the flag set here.
        setShouldTurnOniCloudOnStartup();
        startWithLocalData();
        break;
    // started_ stays false here, so the import that follows is not refused for a start already
    // made, and the other choices remain usable.
    case kUpgradeFromEarlierVersion:
        // The earlier version answers later with its data, through handleGetURLEvent.
        Workspace::openURL(QUrl(kUpgradeURL));
        break;
    case kSyncWithICloud:
        startWithICloudData();
        break;
    default:
        break;
    }
}

// True only when the probe answered without error and found nothing. After a timeout or an error
// it is unknown whether iCloud holds data, and when data was found the person has chosen to start
// without it; sync stays off in these cases.
void WelcomeController::setShouldTurnOniCloudOnStartup() {
    shouldTurnOniCloudOnStartup_ = !iCloudError_ && !iCloudDetected_;
}

// ---- Opening the store

void WelcomeController::startWithLocalData() {
    // A button, an import and the lock's answer can all lead here; the first start wins.
    if (started_)
        return;
    started_ = true;
    isCheckingiCloud_ = false; // a probe answering later changes nothing
    if (window_)
        window_->close();
    // After a refusal started_ stays true, so no other start is tried while the process ends.
    if (!openLocalStore())
        return;
    CoreDataController& store = appController_->coreDataController();
    // Shows what was held back during a hidden opening; by now the person has passed any lock.
    store.showHeldNotices();
    DL_ASSERT(AppController::shared() == appController_.get(), "the application delegate should be ours");
    DL_ASSERT(store.afterLoadStatus() == 0, "the store should be loaded");
    DL_ASSERT(store.syncDriver() && store.syncDriver()->engine, "the store should have its sync ensemble");
    // The start does not wait for sync: the application goes on below, and a failure to turn it on
    // is only logged.
    if (shouldTurnOniCloudOnStartup_ || store.shouldTurnOnSyncForDucatel3AfterLaunch()) {
        store.turnOniCloudWithCompletion([](std::optional<Error> error) {
            if (error)
                qInfo().noquote() << QStringLiteral(
                                         "Fail to turn iCloud back on after upgrading to Tovalinder. %1")
                                         .arg(error->localizedDescription);
        });
    }
    appController_->startDucatel();
}

// Loads the store at most once and remembers a refusal as well as a success. The hidden opening in
// awakeFromNib is therefore not repeated when startWithLocalData asks again.
bool WelcomeController::openLocalStore() {
    // A refused store (newer data, a second copy) has told the person and asked the process to end.
    if (!storeOpened_)
        storeOpened_ = appController_->coreDataController().loadPersistentStores() ==
                       CoreDataController::LoadOutcome::Loaded;
    return *storeOpened_;
}

void WelcomeController::startWithICloudData() {
    if (started_)
        return;
    // Set before the load begins, so a second click cannot start another; a failure clears it
    // again.
    started_ = true;
    Ui::WelcomeWindow& ui = window_->ui();
    show(ui.iCloudLoadingView);
    // The bar counts thousandths and starts at 100, a tenth, so that it shows something before the
    // first progress arrives.
    ui.iCloudLoadingProgressIndicator->setRange(0, 1000);
    ui.iCloudLoadingProgressIndicator->setValue(100);
    CoreDataController& store = appController_->coreDataController();
    QPointer<WelcomeController> self(this);
    store.loadPersistentStoreWithiCloudData([self](std::optional<Error> error) {
        if (!self)
            return;
        // Progress is no longer followed whether the load succeeded or failed; another try makes
        // its own connection.
        if (self->progressConnection_)
            disconnect(self->progressConnection_);
        if (!error) {
            self->appController_->startDucatel();
            self->window_->close();
            return;
        }
        qInfo().noquote() << "Failed to turn iCloud on";
        // Back to the choice: the person may try again or start with a new database.
        self->started_ = false;
        // Called directly because showSetupOptions would return at once: the probe is over and
        // isCheckingiCloud_ is already false.
        self->layOutSetupOptions();
        Alerts::run({QStringLiteral("Your data could not be loaded from iCloud."),
                     error->localizedDescription,
                     {},
                     0,
                     true},
                    self->window_.get());
    });
    // The engine is looked up after the load has been asked for; without one the load goes on and
    // the bar merely stands still.
    if (CoreDataController::SyncDriver* driver = store.syncDriver(); driver && driver->engine)
        progressConnection_ = connect(driver->engine.get(), &SyncEngine::progressChanged, this,
                                      &WelcomeController::syncProgressMade);
}

void WelcomeController::syncProgressMade(double fraction) {
    CoreDataController& store = appController_->coreDataController();
    DL_ASSERT(store.syncDriver() && store.syncDriver()->engine, "the store should have its sync ensemble");
    // Progress outside a running sync is ignored. The fraction is held between 0 and 1 before
    // scaling: 0.25 gives 250 and 1.2 gives 1000.
    if (store.isSyncing() && window_)
        window_->ui().iCloudLoadingProgressIndicator->setValue(int(qBound(0.0, fraction, 1.0) * 1000));
}

// ---- Addresses handed to the application

void WelcomeController::handleGetURLEvent(const QString& urlText) {
    // Compared in fully encoded form, so the prefix test and the importer both work on the same
    // spelling of the address.
    const QString absolute = QUrl(urlText).toString(QUrl::FullyEncoded);
    if (!absolute.startsWith(kFinishUpgradePrefix)) {
        // Cut to 200 characters, since the address comes from outside and may be very long.
        qInfo().noquote() << QStringLiteral("invalid URL %1").arg(absolute.left(200));
        return;
    }
    // The alerts belong to the welcome window only while it is on screen; otherwise they have no
    // parent.
    QWidget* parent = window_ && window_->isVisible() ? static_cast<QWidget*>(window_.get()) : nullptr;
    // A database is never taken in without the person's word, and never over one that exists.
    if (CoreDataController::hasLocalContent() || started_) {
        Alerts::run({QStringLiteral("Import failed"), {}, {}, 0, true}, parent);
        return;
    }
    const int choice =
        Alerts::run({QStringLiteral("Import the data of Tovalinder 2?"),
                     QStringLiteral("Tovalinder 2 has sent its data. Tovalinder will check it and use it "
                                    "as your database."),
                     {QStringLiteral("Import"), Alerts::kCancel},
                     0,
                     false},
                    parent);
    // 0 is the place of "Import" in the button list above; any other answer leaves everything as
    // it was.
    if (choice != 0)
        return;
    // What follows the prefix is handed to the importer, and the start goes on only if the
    // importer reports success.
    if (!DatabaseArchive::importDucatelArchive(absolute.mid(kFinishUpgradePrefix.size()))) {
        Alerts::run({QStringLiteral("Import failed"), {}, {}, 0, true}, parent);
        return;
    }
    // If the probe is still running, iCloudError_ holds the timeout set at its beginning, so the
    // imported data starts with this flag off.
    setShouldTurnOniCloudOnStartup();
    startWithLocalData();
}

void WelcomeController::bringToFront() {
    if (appController_ && appController_->appIsRunning()) {
        appController_->applicationShouldHandleReopen(false);
        return;
    }
    // Before the application runs, only a visible welcome window is raised. During a hidden start
    // there is none, and this does nothing.
    if (window_ && window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
    }
}
