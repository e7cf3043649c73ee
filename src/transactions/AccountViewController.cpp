#include "transactions/AccountViewController.h"

#include "platform/data/ChangeFeed.h"
#include "platform/ui/Alerts.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/controls/StatusBar.h"
#include "shell/controls/StatusField.h"
#include "store/CoreDataController.h"
#include "transactions/TransactionListServices.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/TransactionsTableView.h"

#include <QLabel>
#include <QVBoxLayout>

#include <utility>

void AccountViewController::install() {
    AppController::setAccountScreenFactory([](AppController& app) -> std::unique_ptr<AccountScreen> {
        return std::make_unique<AccountViewController>(app);
    });
}

AccountViewController::AccountViewController(AppController& appController)
    : ac_(appController),
      list_(std::make_unique<TransactionsTableController>(*appController.managedObjectContext())) {
    connectServices();
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("transactionsView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    listView_ = new TransactionsTableView(*list_, view);
    statusBar_ = new StatusBar(view);
    statusBar_->secondaryLabel()->clear();
    statusBar_->setDelegate(this);
    layout->addWidget(listView_, 1);
    layout->addWidget(statusBar_);
    view_ = view;

    connect(list_.get(), &TransactionsTableController::statusMessageUpdated, statusBar_->statusField(),
            &QLabel::setText);
    connect(&ac_, &AppController::commandRequested, this, [this](const QString& command) {
        if (command == QLatin1String("newTransaction") && ac_.isShowingAccountView())
            newTransaction();
    });
    ChangeFeed& feed = ChangeFeed::shared();
    connect(&feed, &ChangeFeed::changes, this, [this](const ChangeSet& changes) {
        list_->model()->applyChanges(changes.inserted, changes.updated, changes.deleted);
        list_->updateStatusMessage();
    });
    connect(&feed, &ChangeFeed::refreshAll, this, [this] {
        if (std::exchange(ownRefresh_, false))
            return;
        list_->refreshTransactionsView();
    });
    refreshObserver_ = NotificationCenter::defaultCenter().addObserver(
        CoreDataController::kRefreshAllViewsNotification,
        [this](const NotificationCenter::Notification& notification) {
            ownRefresh_ = notification.userInfo.value(QStringLiteral("Sender")).value<void*>() == list_.get();
        });
}

AccountViewController::~AccountViewController() {
    NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
    delete view_.data(); // before the list it shows
    TransactionListServices::reset();
}

void AccountViewController::connectServices() {
    TransactionListServices& services = TransactionListServices::shared();
    AppController& app = ac_;
    services.save = [&app] { app.save(); };
    services.runAlert = [&app](const ListAlert& alert) {
        return Alerts::run({alert.messageText, alert.informativeText, alert.buttons, 0, false}, app.window());
    };
    services.stickyDateIsOn = [&app] { return app.stickyDateIsOn(); };
    services.lastEnteredDate = [&app] { return app.lastEnteredDate(); };
    services.setLastEnteredDate = [&app](const Date& day) { app.setLastEnteredDate(day); };
    services.controllerWithEditPending = [&app] {
        return qobject_cast<TransactionsTableController*>(app.transactionsControllerWithEditPending());
    };
    services.setControllerWithEditPending = [&app](TransactionsTableController* list) {
        app.setTransactionsControllerWithEditPending(list);
    };
    services.updateStatusMessageAfterSave = [&app](TransactionsTableController* list) {
        app.setTransactionTableToUpdateStatusMessageAfterSave(list);
    };
    services.isShowingAllAccountsView = [&app] { return app.isShowningAllAccountsView(); };
    services.setDraggedTransactions = [&app](const QList<Transaction*>& transactions) {
        app.setDraggedTransactions(transactions);
    };
}

QWidget* AccountViewController::transactionsView() {
    return view_;
}

// Every change of source starts with the plain balance.
void AccountViewController::showAllAccounts() {
    list_->setShowReconciledBalance(false);
    statusBar_->statusField()->setToolTip(QString());
    statusBar_->balanceDisclosureIcon()->hide();
    list_->showAllTransactions();
}

void AccountViewController::showAccount(Account* account) {
    list_->hideBalanceColumn();
    list_->setShowReconciledBalance(false);
    statusBar_->statusField()->setToolTip(QString());
    list_->showTransactionsForAccount(account);
    statusBar_->balanceDisclosureIcon()->show();
}

void AccountViewController::search(const QString&) {}

void AccountViewController::cancelSearch() {}

bool AccountViewController::isAccountSpecific() const {
    return list_->isAccountSpecific();
}

bool AccountViewController::editPanelIsOpen() const {
    return list_->editPanelIsOpen();
}

void AccountViewController::statusFieldClicked() {
    if (!list_->isAccountSpecific())
        return;
    const bool cleared = !list_->showReconciledBalance();
    list_->setShowReconciledBalance(cleared);
    statusBar_->statusField()->setToolTip(cleared ? kClearedBalanceTooltip : QString());
    list_->refreshTransactionsView();
}

void AccountViewController::newTransaction() {
    list_->addTransaction();
}

void AccountViewController::toggleBalanceColumn() {
    list_->toggleBalanceColumn();
}
