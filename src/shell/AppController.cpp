#include "shell/AppController.h"

// Creation, start-up of the main window and the launch notices.

#include "model/Account.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "platform/analytics/Analytics.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/UserDefaults.h"
#include "reports/trends/TrendsController.h"
#include "shell/CommandRouter.h"
#include "shell/IdleMemoryRelease.h"
#include "shell/JoiningStatusBar.h"
#include "shell/MainToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MenuCommands.h"
#include "shell/ShellServices.h"
#include "shell/developer/DeveloperMenu.h"
#include "shell/prompts/ReviewPleadController.h"
#include "shell/sidebar/SidebarModel.h"
#include "shell/sidebar/SourceList.h"
#include "shell/sidebar/SourceListController.h"
#include "store/CoreDataController.h"
#include "store/CoreDataControllerSyncDriver.h"
#include "widgets/Alerts.h"

#include <QApplication>
#include <QDebug>
#include <QThread>

namespace {
AppController* sharedController = nullptr;
AppController::AccountScreenFactory accountScreenFactory;
std::function<void(int)> processExitForTesting;

const QString kQualifyForReviewKey = QStringLiteral("TLQualifyForReview");
const QString kHaveShownReviewPleadKey = QStringLiteral("TLHaveShownReviewPlead");
const QString kShouldShowSidebarReviewLinkKey = QStringLiteral("TLShouldShowSidebarReviewLink");
} // namespace

AppController::AppController(WelcomeController* welcomeController)
    : welcomeController_(welcomeController), accountSort_(Account::accountSort()) {
    DL_ASSERT(sharedController == nullptr, "one application delegate per process");
    sharedController = this;
    // What the store asks of the person and of the process goes through the application's own seams.
    CoreDataController::setHooks({[](const CoreDataController::Alert& alert) {
                                      AlertRequest request;
                                      request.messageText = alert.message;
                                      request.informativeText = alert.informativeText;
                                      request.buttons = alert.buttons;
                                      request.critical = true;
                                      Alerts::run(request,
                                                  sharedController ? sharedController->window() : nullptr);
                                  },
                                  [](int status) { exitProcess(status); }, [] { exitProcess(0); }});
    coreDataController_ = std::make_unique<CoreDataController>();
    coreDataController_->setCentralSave([this] {
        save();
        return !managedObjectContext()->hasChanges();
    });
    coreDataController_->setClearUndoStack([this] { clearUndoStack(); });
    ensemble_ = SyncEnsemble::forStore(*coreDataController_);
    Global::connectHomeCurrencyToFormatters();
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        applicationDidBecomeActive();
                });
}

AppController::~AppController() {
    if (window_)
        window_->saveWindowState();
    accountViewController_.reset();
    window_.reset();
    trendsController_.reset();
    ensemble_.reset();
    coreDataController_.reset();
    CoreDataController::setHooks({});
    if (sharedController == this)
        sharedController = nullptr;
}

AppController* AppController::shared() {
    return sharedController;
}

ObjectContext* AppController::managedObjectContext() const {
    return coreDataController_->managedObjectContext();
}

MainToolbar* AppController::toolbar() const {
    return window_ ? window_->toolbar() : nullptr;
}

void AppController::setAccountScreenFactory(AccountScreenFactory factory) {
    accountScreenFactory = std::move(factory);
}

void AppController::setProcessExitForTesting(std::function<void(int)> exit) {
    processExitForTesting = std::move(exit);
}

void AppController::exitProcess(int status) {
    if (processExitForTesting) {
        processExitForTesting(status);
        return;
    }
    UserDefaults::standard().synchronize();
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(status);
    else
        std::exit(status);
}

void AppController::mixpanelTrack(const QString& event, const QVariantMap& properties) {
    Analytics::trackEvent(event, properties);
}

// ---- Start-up

void AppController::startDucatel() {
    DL_ASSERT(shared() == this, "the application delegate should be this controller");
    DL_ASSERT(coreDataController_->afterLoadStatus() == 0, "the store should be loaded");
    DL_ASSERT(coreDataController_->syncDriver() && coreDataController_->syncDriver()->engine,
              "the store controller should have its sync ensemble");
    ObjectContext* context = managedObjectContext();
    DL_ASSERT(context != nullptr, "ManagedObjectContext missing on start.");
    buildMainWindowHidden();
    Currency::updateCurrenciesInContext(
        *context, [this] { save(); }, this);

    save();
    // What the store held at launch (a new store's seeding among it) is the start of the undo history.
    clearUndoStack();
    window_->show();
    // This runs from a queued call, so the layouts and updates the widgets posted as they showed would wait
    // until the next turn of the loop, behind the window's first exposure, and draw the window a second
    // time; delivered now, the first paint draws it laid out, once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    // The keys go to the list from the start, as the sidebar takes no keyboard focus: not to the first
    // button in the window.
    if (accountViewController_ && !isShowingEmptyView())
        accountViewController_->transactionsView()->setFocus(Qt::OtherFocusReason);
    window_->raise();
    window_->activateWindow();
    UserDefaults::standard().registerDefaults({{QStringLiteral("NSApplicationCrashOnExceptions"), true}});
    coreDataController_->startSyncTimer();
    coreDataController_->checkStoreInBackground();
    // The launch read much of the store; what it leaves behind goes back once the window is left alone.
    (new IdleMemoryRelease(window_.get()))->schedule();
    ShellServices::shared().sendUsageReport();
    displayOnLaunchNotifications();
    appIsRunning_ = true;
    updateUndoActions();
}

void AppController::buildMainWindowHidden() {
    if (std::exchange(builtHidden_, true))
        return;
    ObjectContext* context = managedObjectContext();
    SidebarModel::sumAhead(*context);
    buildMainWindow();
    if (accountScreenFactory)
        accountViewController_ = accountScreenFactory(*this);
    window_->sourceList()->setContext(context);
    {
        const QSignalBlocker quiet(window_->sourceList());
        window_->sourceList()->selectItem({SidebarItem::Kind::AllAccounts, {}});
    }
    showAccountToolbar();
    showAllAccounts();
    // The balances summed since the store opened, taken once the rest of the window is built.
    if (SidebarModel* sidebar = window_->sourceList()->sidebarModel())
        sidebar->takeSumsAhead();

    const qint64 accounts = Account::countInContext(*context);
    qInfo().noquote() << QStringLiteral("Account count: %1").arg(accounts);
    if (accounts == 0)
        showEmptyView();
}

void AppController::buildMainWindow() {
    window_ = std::make_unique<MainWindow>();
    MainWindow* window = window_.get();
    window->setStatusBar(new JoiningStatusBar(*coreDataController_, window));
    if constexpr (isDebug())
        DeveloperMenu::addTo(*this);
    connect(window->sourceList(), &SourceList::selectionChangedTo, this,
            &AppController::sourceListSelectionChanged);
    // The toolbar's items give their commands to the router made below, as the menu items do.
    connect(window->toolbar(), &MainToolbar::searchRequested, this, &AppController::search);
    // The menu commands, their router and their validator live with the window; the window's own menu
    // items are the router's too.
    new CommandRouter(*this, *window);
}

void AppController::displayOnLaunchNotifications() {
    UserDefaults& defaults = UserDefaults::standard();
    // Without a review address there is nowhere to review: no plea, and the plea is not used up.
    if (!defaults.boolForKey(kQualifyForReviewKey) || defaults.boolForKey(kHaveShownReviewPleadKey) ||
        !ReviewPleadController::isAvailable()) {
        // One window asks for attention at a launch: the greeting waits while the plea is up.
        ShellServices::shared().showOnboardWindow();
        return;
    }
    showReviewPlead();
    defaults.setObject(true, kShouldShowSidebarReviewLinkKey);
    if (window_ && window_->sourceList()->controller())
        window_->sourceList()->controller()->refreshSupportUsGroup();
    defaults.setObject(true, kHaveShownReviewPleadKey);
    defaults.synchronize();
}

void AppController::showReviewPlead() {
    ShellServices::shared().showReviewPlead();
    mixpanelTrack(QStringLiteral("Rate: Plead: Shown"));
}
