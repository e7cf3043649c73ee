#include "shell/sidebar/SourceListController.h"

#include "model/Account.h"
#include "model/Transaction.h"
#include "model/helpers/TextHelper.h"
#include "platform/data/ChangeFeed.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/MenuCommands.h"
#include "shell/WebAddresses.h"
#include "shell/sidebar/LauncherBadge.h"
#include "shell/sidebar/SidebarDelegate.h"
#include "shell/sidebar/SidebarModel.h"
#include "shell/sidebar/SourceList.h"
#include "store/CoreDataController.h"
#include "widgets/Workspace.h"

#include <QPointer>

namespace {
using Kind = SidebarNode::Kind;
}

SourceListController::SourceListController(SourceList* view, SidebarModel* model)
    : QObject(view), view_(view), model_(model) {
    model->setSaveHandler([] {
        if (AppController* app = AppController::shared())
            app->save();
    });
    model->setDraggedTransactionsProvider([] {
        QList<ObjectID> ids;
        if (AppController* app = AppController::shared())
            for (const Transaction* transaction : app->draggedTransactions())
                ids.append(transaction->objectID());
        return ids;
    });
    connect(model, &SidebarModel::scheduledBadgeChanged, this,
            [](qint64 count) { LauncherBadge::setCount(count); });
    connect(model, &SidebarModel::moveTransactionsRequested, this,
            [this](const QList<ObjectID>& transactions, const ObjectID& account) {
                // Asked once the drag has ended, never inside it.
                QMetaObject::invokeMethod(
                    this, [this, transactions, account] { moveTransactions(transactions, account); },
                    Qt::QueuedConnection);
            });
    connect(model, &SidebarModel::scheduleTransactionRequested, this, [this](const ObjectID& id) {
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                if (auto* transaction = Transaction::findByID(id, model_->context()))
                    MenuCommands::cloneScheduledFrom(transaction);
            },
            Qt::QueuedConnection);
    });
    connect(view, &SourceList::nodeSelected, this, &SourceListController::beforeSelectionChange);
    connect(view->sidebarDelegate(), &SidebarDelegate::reviewLinkClicked, this,
            &SourceListController::openReviewLink);
    connect(view->sidebarDelegate(), &SidebarDelegate::dismissReviewClicked, this,
            &SourceListController::dismissReview);

    // What changed in the records comes through the change feed (saves come one per user action, and
    // undo, redo and merges are told the same way). A save of the main context is taken in before the
    // save returns, since whoever saved may go on to select a row it just made (an account added by a
    // sheet, an import or a menu command); other change sets are taken in once the events in hand are
    // done, several in a row at once. "RefreshAllViews" takes them in at once for the same reason, and
    // refreshes what no record tells (the Scheduled count follows the day, the budgets are counted again);
    // a request to read everything again is done from the event loop.
    refreshObserver_ = NotificationCenter::defaultCenter().addObserver(
        CoreDataController::kRefreshAllViewsNotification, [this](const auto&) { refreshNow(); });
    connect(&ChangeFeed::shared(), &ChangeFeed::changes, this, [this](const ChangeSet& changes) {
        pendingChanges_.unite(changes);
        scheduleRefresh(false);
    });
    connect(&ChangeFeed::shared(), &ChangeFeed::saved, this, [this] { refreshNow(); });
    connect(&ChangeFeed::shared(), &ChangeFeed::refreshAll, this, [this] { scheduleRefresh(true); });
    model->recomputeBudgetBadgeCounts();
}

SourceListController::~SourceListController() {
    NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
}

void SourceListController::scheduleRefresh(bool all) {
    fullRefreshPending_ = fullRefreshPending_ || all;
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(this, &SourceListController::runScheduledRefresh, Qt::QueuedConnection);
}

void SourceListController::runScheduledRefresh() {
    if (!refreshPending_)
        return; // a refresh in between took it
    refreshNow();
}

void SourceListController::refreshNow() {
    if (fullRefreshPending_) {
        refresh();
        return;
    }
    refreshPending_ = false;
    model_->update(std::exchange(pendingChanges_, ChangeSet()));
    model_->recomputeBudgetBadgeCounts();
}

void SourceListController::refresh() {
    refreshPending_ = false;
    fullRefreshPending_ = false;
    // What is known is shown at once; every figure summed again follows from the worker thread.
    model_->update(std::exchange(pendingChanges_, ChangeSet()));
    model_->reloadInBackground();
}

void SourceListController::toggleInactiveAccounts() {
    model_->setShowsInactiveAccounts(!model_->showsInactiveAccounts());
}

bool SourceListController::showsInactiveAccounts() const {
    return model_->showsInactiveAccounts();
}

void SourceListController::refreshSupportUsGroup() {
    // The review row follows a setting: the rows are made again, no balance needs summing.
    model_->update(ChangeSet());
}

void SourceListController::hideSidebarReviewLink() {
    UserDefaults::standard().setObject(false, SidebarModel::kShouldShowReviewLinkKey);
    UserDefaults::standard().synchronize();
    refreshSupportUsGroup();
}

void SourceListController::dismissReview() {
    hideSidebarReviewLink();
    AppController::mixpanelTrack(QStringLiteral("Rate: Sidebar: Dismissed"));
}

void SourceListController::openReviewLink() {
    Workspace::openURL(WebAddresses::reviewPage());
    hideSidebarReviewLink();
    AppController::mixpanelTrack(QStringLiteral("Rate: Sidebar: Clicked Review"));
}

void SourceListController::beforeSelectionChange(const SidebarNode& node) {
    AppController* app = AppController::shared();
    if (app == nullptr)
        return;
    if (QObject* list = app->transactionsControllerWithEditPending())
        QMetaObject::invokeMethod(list, "closeEditPanelWriteChanges", Q_ARG(bool, true));
    app->save();
    if (app->isShowingSearchView() && node.kind != Kind::Account && node.kind != Kind::AllAccounts)
        app->cancelSearch();
}

AlertRequest SourceListController::moveConfirmation(qint64 count, const QString& accountName,
                                                    const QString& otherCurrency) {
    AlertRequest request;
    request.messageText = QStringLiteral("Are you sure you want to move %1 to %2?")
                              .arg(TextHelper::pluralize(QStringLiteral("transaction"), count), accountName);
    request.informativeText =
        QStringLiteral("Moving transactions will not change your accounts' starting balances. "
                       "So, double check to make sure your accounts balances are correct "
                       "after the move.");
    if (!otherCurrency.isEmpty())
        request.informativeText +=
            QStringLiteral(
                "\n\nThe amounts are not converted: they keep their numbers and are counted in %1, the "
                "currency of \u201c%2\u201d.")
                .arg(otherCurrency, accountName);
    request.buttons = {QStringLiteral("Move"), Alerts::kCancel};
    return request;
}

void SourceListController::moveTransactions(const QList<ObjectID>& ids, const ObjectID& accountID) {
    ObjectContext& context = model_->context();
    Account* account = Account::findByID(accountID, context);
    QList<Transaction*> transactions;
    for (const ObjectID& id : ids)
        if (Transaction* transaction = Transaction::findByID(id, context))
            transactions.append(transaction);
    if (account == nullptr || transactions.isEmpty())
        return;
    QString otherCurrency;
    for (const Transaction* transaction : transactions)
        if (transaction->account() && transaction->account()->currencyCode() != account->currencyCode())
            otherCurrency = account->currencyCode();
    QPointer<SourceListController> alive(this);
    const int answer =
        Alerts::run(moveConfirmation(transactions.size(), account->name(), otherCurrency), view_->window());
    if (!alive || answer != 0)
        return;
    // What the person saw may have changed while the question was open (a merge): only what is left moves.
    account = Account::findByID(accountID, context);
    if (account == nullptr)
        return;
    for (const ObjectID& id : ids)
        if (Transaction* transaction = Transaction::findByID(id, context))
            transaction->moveTo(account);
    if (AppController* app = AppController::shared())
        app->save();
    CoreDataController::postRefreshViewsNotification(this);
}
