#pragma once

#include "platform/data/ChangeSet.h"
#include "platform/data/ObjectID.h"
#include "platform/foundation/NotificationCenter.h"
#include "widgets/Alerts.h"

#include <QObject>

#include <memory>

class PersistentStore;
class SidebarModel;
class SourceList;
struct SidebarNode;

// Ties the sidebar to the application: it updates the rows after every saved change (summing again only
// the balances the change touches; a save of the main context is in the rows when that save returns, so
// a row just saved can be selected at once), sums every balance again off the main thread when every view
// is asked to read everything, refreshes on
// "RefreshAllViews" (each time counting the budgets again; several in a row refresh once), drives the
// launcher badge from each reload, closes a pending edit and saves before the selection changes, asks before
// dragged transactions move to another account, turns one transaction dropped on Scheduled into a scheduled
// item, and serves the review row. Main thread only.
class SourceListController : public QObject {
    Q_OBJECT
public:
    SourceListController(SourceList* view, SidebarModel* model);
    ~SourceListController() override;

    // What changed taken in at once; every balance summed again and the over-budget counts off the main
    // thread.
    void refresh();
    void toggleInactiveAccounts();
    bool showsInactiveAccounts() const;
    void refreshSupportUsGroup();
    // Turns the review row off for good (the setting is written at once).
    void hideSidebarReviewLink();
    void dismissReview();
    void openReviewLink();

    // The confirmation of moving `count` transactions to the account. With `otherCurrency` it says that
    // the amounts keep their numbers in the account's currency.
    static AlertRequest moveConfirmation(qint64 count, const QString& accountName,
                                         const QString& otherCurrency);
    // Asks, then moves the transactions (when they still exist) to the account, saves and refreshes.
    void moveTransactions(const QList<ObjectID>& transactions, const ObjectID& account);

private:
    void beforeSelectionChange(const SidebarNode& node);
    // Once the events in hand are done; `all` reads every figure again.
    void scheduleRefresh(bool all);
    void runScheduledRefresh();
    // The changes told so far taken in (or everything read again when that was asked for).
    void refreshNow();

    SourceList* view_;
    SidebarModel* model_;
    NotificationCenter::Token refreshObserver_ = 0;
    bool refreshPending_ = false;
    bool fullRefreshPending_ = false;
    ChangeSet pendingChanges_;
};
