#pragma once

#include "shell/AccountScreen.h"
#include "shell/SidebarItem.h"
#include "shell/SyncEnsemble.h"

#include "platform/data/SortDescriptor.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class Account;
class Budget;
class BreakdownScreen;
class BudgetScreen;
class CoreDataController;
class MainWindow;
class MainToolbar;
class ObjectContext;
class ScheduledItem;
class ScheduledScreen;
class TrendsController;
class TrendsPane;
class Transaction;
class UndoManager;
class WelcomeController;

// Whether this is a developer build: the CMake option TOVALINDER_DEVELOPER_TOOLS, off in release builds.
#ifdef TOVALINDER_DEVELOPER_TOOLS
inline constexpr bool kDeveloperBuild = true;
#else
inline constexpr bool kDeveloperBuild = false;
#endif

// The application delegate and the controller of the main window, reached from every screen through
// AppController::shared(). It owns the one store controller and hands out its main context; it owns the
// central save (every change is saved at once, through save()), undo and redo of the main context, the
// quit protocol, the answers to a later launch and to becoming active, and the main window with its screens
// and toolbar sets. It also holds the interface state the screens exchange (sticky date, the list with a
// pending edit, the dragged transactions, ...). Everything runs on the main thread.
//
// Failures: a save that the data model refuses is rolled back and shown in an alert; the application goes
// on. Only broken internal invariants (no main context, an unknown toolbar identifier) are assertions.
class AppController : public QObject {
    Q_OBJECT
public:
    // Build switches, constant in a build; the debug menu comes with a developer build.
    static constexpr bool isDebug() { return kDeveloperBuild; }
    static constexpr bool isDemo() { return false; }

    // The quit protocol's wait for a merge started by a save: checked this often, for at most this long.
    static constexpr int kQuitCheckIntervalMs = 200;
    static constexpr qint64 kQuitWaitLimitMs = 10000;
    // The work done when the application becomes active runs at most this often.
    static constexpr qint64 kActivationIntervalMs = 60000;

    explicit AppController(WelcomeController* welcomeController);
    ~AppController() override;

    static AppController* shared();

    CoreDataController& coreDataController() const { return *coreDataController_; }
    ObjectContext* managedObjectContext() const;
    WelcomeController* welcomeController() const { return welcomeController_; }
    MainWindow* window() const { return window_.get(); } // null until startDucatel
    MainToolbar* toolbar() const;

    // ---- Start-up
    // Builds and shows the main window on the open store.
    void startDucatel();
    // The part of startDucatel that shows nothing: the main window built on the open store, hidden, its
    // sidebar and list read. startDucatel then shows it. At most once.
    void buildMainWindowHidden();
    void displayOnLaunchNotifications();
    void showReviewPlead();

    // ---- Registration of screens built elsewhere. The account screen is made when the main window is
    // built; without one, the accounts show the empty view.
    using AccountScreenFactory = std::function<std::unique_ptr<AccountScreen>(AppController&)>;
    static void setAccountScreenFactory(AccountScreenFactory factory);
    AccountScreen* accountViewController() const { return accountViewController_.get(); }

    // ---- The central save, undo and redo
    void save();
    static void outputSaveError(const Error& error);
    void undo();
    void redo();
    void didUndoOrRedo();
    void clearUndoStack();
    UndoManager* windowWillReturnUndoManager() const;
    // The transactions list whose status line is refreshed after the next save that writes changes; it
    // answers the invokable updateStatusMessage().
    void setTransactionTableToUpdateStatusMessageAfterSave(QObject* list) {
        transactionTableToUpdateStatusMessageAfterSave_ = list;
    }
    QObject* transactionTableToUpdateStatusMessageAfterSave() const {
        return transactionTableToUpdateStatusMessageAfterSave_;
    }

    // ---- Quit, reopen, activation
    enum class TerminateReply { Now, Later };
    // The Quit command, the window manager's request and SIGTERM/SIGINT all come here: asks
    // applicationShouldTerminate and ends the process at once or when the protocol is done.
    void terminate();
    TerminateReply applicationShouldTerminate();
    void checkMergeStatus();
    void cleanupSyncAndTerminateApp();
    // A later launch of the application: brings the main window back. Always false.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationDidBecomeActive();

    // How the process ends (the terminate reply, the store's refusals); tests record it instead. The
    // default leaves the event loop with the status, or exits when no loop runs.
    static void setProcessExitForTesting(std::function<void(int status)> exit);
    static void exitProcess(int status);
    // The merges started by saves whose completion has not run yet.
    bool isMergingChangesAfterSave() const { return mergesStartedBySaves_ > 0; }
    bool isShuttingDown() const { return isShuttingDown_; }
    bool appIsRunning() const { return appIsRunning_; }
    // Tests: a stand-in for the store's sync driver.
    void setSyncEnsemble(std::unique_ptr<SyncEnsemble> ensemble) { ensemble_ = std::move(ensemble); }
    SyncEnsemble& ensemble() const { return *ensemble_; }

    // ---- Screens
    void switchView(QWidget* view);
    void showEmptyView();
    void hideEmptyView();
    void showAllAccounts();
    void showAccount(Account* account);
    void cancelSearch();
    void showScheduled();
    // The scheduled screen, made the first time Scheduled is shown; null before.
    ScheduledScreen* scheduledController() const;
    // Selects Scheduled in the sidebar, then the item's row on its screen.
    void revealScheduledItem(ScheduledItem* item);
    void showBudget(Budget* budget);
    // The budget screen, made the first time a budget is shown; null before.
    BudgetScreen* budgetController() const;
    void showBreakdown();
    void showBreakdownPeriod(const Date& date);
    // The breakdown screen, made the first time Breakdown is shown; null before.
    BreakdownScreen* breakdownController() const;
    void showTrends();
    // The trends screen, made the first time Trends is chosen and kept for the run.
    TrendsController* trendsController() const { return trendsController_.get(); }
    void switchToScheduled();
    // The bank link: the country sheet, then the link window for the chosen country.
    void showLinkSheet();
    void showLinkWindow(const QString& countryCode);
    bool isShowingEmptyView() const;
    // The sidebar's selection: pairs each row with its screen and toolbar set.
    void sourceListSelectionChanged(const SidebarItem& item);
    SidebarItem selectedSourceListItem() const;
    bool isShowingAccountView() const;
    bool isShowingAccountViewForAccount() const;
    bool isShowningAllAccountsView() const;
    bool isShowingSearchView() const;
    bool editPanelIsOpen() const;

    // ---- Toolbar sets
    static QStringList itemsForSearchView();
    static QStringList itemsForAccountView();
    static QStringList itemsForScheduledView();
    static QStringList itemsForBreakdown();
    static QStringList itemsForTrendsView();
    static QStringList itemsForBudget(const Budget* budget);
    static QStringList toolbarDefaultItemIdentifiers();
    void showSearchToolbar();
    void showAccountToolbar();
    void showScheduledToolbar();
    void showBreakdownToolbar();
    void showTrendsToolbar();
    void showBudgetToolbar(const Budget* budget);
    // The budget screen's set for the budget shown, made anew only when the toolbar shows another one: a
    // moved start or a change made elsewhere can end the budget's period or open it again.
    void updateBudgetToolbar(const Budget* budget);
    void switchToToolbarItems(const QStringList& identifiers);
    // The search field's text (empty: the search ends).
    void search(const QString& text);

    // ---- Modal sessions of the main window
    void beginModalSessionForWindow(QWidget* window);
    void endModalSession();

    // ---- Analytics
    static void mixpanelTrack(const QString& event, const QVariantMap& properties = {});

    // ---- Interface state shared by the screens
    bool stickyDateIsOn() const { return stickyDateIsOn_; }
    void setStickyDateIsOn(bool on) { stickyDateIsOn_ = on; }
    std::optional<Date> lastEnteredDate() const { return lastEnteredDate_; }
    void setLastEnteredDate(std::optional<Date> date) { lastEnteredDate_ = date; }
    // The one transactions list whose inline editor holds edits not yet written.
    QObject* transactionsControllerWithEditPending() const { return transactionsControllerWithEditPending_; }
    void setTransactionsControllerWithEditPending(QObject* list) {
        transactionsControllerWithEditPending_ = list;
    }
    const QList<Transaction*>& draggedTransactions() const { return draggedTransactions_; }
    void setDraggedTransactions(QList<Transaction*> transactions) {
        draggedTransactions_ = std::move(transactions);
    }
    void setDisableWindowZoomOnce(bool on) { disableWindowZoomOnce_ = on; }
    // Answers the window's zoom request: refused once after setDisableWindowZoomOnce(true).
    bool windowShouldZoom();
    const QList<SortDescriptor>& accountSort() const { return accountSort_; }

private:
    void buildMainWindow();
    void rollBackFailedSave(const Error& error);
    void showMissingScreen();
    void followFirstAccount();
    void updateUndoActions();
    void replyToApplicationShouldTerminate(bool terminate);

    WelcomeController* welcomeController_;
    std::unique_ptr<CoreDataController> coreDataController_;
    std::unique_ptr<SyncEnsemble> ensemble_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<AccountScreen> accountViewController_;
    std::unique_ptr<TrendsController> trendsController_;
    QPointer<TrendsPane> trendsPane_; // the main window's child once shown
    QPointer<QWidget> breakdownView_; // the breakdown screen, a child of the window once shown
    QPointer<QWidget> scheduledView_; // the scheduled screen, a child of the window once shown
    QPointer<QWidget> budgetView_;    // the budget screen, likewise
    QList<SortDescriptor> accountSort_;

    bool stickyDateIsOn_ = false;
    bool disableAllActions_ = false;
    bool appIsRunning_ = false;
    bool builtHidden_ = false;
    bool isShuttingDown_ = false;
    bool disableWindowZoomOnce_ = false;
    bool terminateReplyPending_ = false;
    int mergesStartedBySaves_ = 0;
    std::unique_ptr<QTimer> quitTimer_;
    QDateTime quitWaitStarted_;
    std::optional<QDateTime> lastActivation_;
    std::optional<Date> lastEnteredDate_;
    QPointer<QObject> transactionsControllerWithEditPending_;
    QPointer<QObject> transactionTableToUpdateStatusMessageAfterSave_;
    QList<Transaction*> draggedTransactions_;
};
