/*
 * Shows the projection as a sheet over the main window, through one shared dialog reused from
 * showing to showing. showUpcomingTransactions() finds the account selected in the sidebar;
 * showForAccount() has the controller build the rows, copies them to the model and opens the
 * sheet. If the overall balance arrives later, balancesChanged updates the model. Return or a
 * double-click goes through showScheduledTransaction(), which closes the sheet before revealing
 * the scheduled item.
 */
#include "planning/scheduled/UpcomingTransactionsWindow.h"

#include "model/Account.h"
#include "model/ScheduledItem.h"
#include "planning/scheduled/UpcomingTransactionsModel.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "widgets/Sheets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Becomes null by itself when the main window, the dialog's parent, deletes the dialog, so the
// next command makes a new one.
QPointer<UpcomingTransactionsWindow> sharedWindow;
}

UpcomingTransactionsWindow::UpcomingTransactionsWindow(ObjectContext& context, QWidget* parentWindow)
    : QDialog(parentWindow), controller_(context) {
    setObjectName(QStringLiteral("UpcomingTransactionsWindow"));
    setWindowTitle(QStringLiteral("Projection"));
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("title"));
    // An account name holding markup characters is shown as typed.
    title_->setTextFormat(Qt::PlainText);
    QFont heading = title_->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.25);
    title_->setFont(heading);
    layout->addWidget(title_);

    model_ = new UpcomingTransactionsModel(this);
    tableView_ = new QTableView(this);
    tableView_->setObjectName(QStringLiteral("tableView"));
    tableView_->setModel(model_);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setShowGrid(false);
    tableView_->setAlternatingRowColors(true);
    tableView_->setWordWrap(false);
    tableView_->verticalHeader()->hide();
    tableView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableView_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 10);
    QHeaderView* header = tableView_->horizontalHeader();
    // Payee takes the width the others leave: of 640, the margins take 40 and the other columns
    // 130 + 120 + 130 = 380, so about 220 remain.
    header->setSectionResizeMode(UpcomingTransactionsModel::PayeeColumn, QHeaderView::Stretch);
    header->resizeSection(UpcomingTransactionsModel::DateColumn, 130);
    header->resizeSection(UpcomingTransactionsModel::AmountColumn, 120);
    header->resizeSection(UpcomingTransactionsModel::BalanceColumn, 130);
    header->setHighlightSections(false);
    layout->addWidget(tableView_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    closeButton_ = new QPushButton(QStringLiteral("Close"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    // In a dialog Return could otherwise press this button; here it is meant for the selected row.
    closeButton_->setAutoDefault(false);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    connect(closeButton_, &QPushButton::clicked, this, &UpcomingTransactionsWindow::close);
    // close() has emptied the model; a balance arriving after it would differ in row count and
    // make updateBalances() fill the model again.
    connect(&controller_, &UpcomingTransactionsController::balancesChanged, this, [this] {
        if (isVisible())
            model_->updateBalances(controller_.upcomingTransactions());
    });
    connect(tableView_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            showScheduledTransaction();
    });
}

UpcomingTransactionsWindow* UpcomingTransactionsWindow::shared() {
    return sharedWindow;
}

void UpcomingTransactionsWindow::showUpcomingTransactions() {
    AppController* app = AppController::shared();
    if (app == nullptr || app->window() == nullptr)
        return;
    ObjectContext& context = *app->managedObjectContext();
    if (!sharedWindow)
        sharedWindow = new UpcomingTransactionsWindow(context, app->window());
    const SidebarItem selected = app->selectedSourceListItem();
    // A selection of another kind gives null, which the controller takes as all accounts.
    Account* account =
        selected.kind == SidebarItem::Kind::Account ? Account::findByID(selected.objectID, context) : nullptr;
    sharedWindow->showForAccount(account);
}

// The controller must go first: the model's rows, the currency and the title are all read from it.
void UpcomingTransactionsWindow::showForAccount(Account* account) {
    controller_.showForAccount(account);
    model_->setRows(controller_.upcomingTransactions(), controller_.balanceCurrencyCode(),
                    controller_.balancesKnown());
    title_->setText(controller_.title());
    Sheets::begin(this, parentWidget(), [](int) {});
    tableView_->setFocus();
    AppController::mixpanelTrack(QStringLiteral("Projection: Show"));
}

void UpcomingTransactionsWindow::showScheduledTransaction() {
    const QModelIndexList selected = tableView_->selectionModel()->selectedRows();
    // Fetched before close(), which empties the model and with it the selection.
    ScheduledItem* item =
        selected.isEmpty() ? nullptr : model_->rowAt(selected.first().row()).scheduledTransaction();
    close();
    // An occurrence with no item, or with a deleted one, has nothing to reveal; the sheet is
    // closed all the same.
    if (item == nullptr || item->isDeleted())
        return;
    if (AppController* app = AppController::shared())
        app->revealScheduledItem(item);
}

void UpcomingTransactionsWindow::close() {
    done(0);
    hide();
    // The rows point at records that may be deleted before the next showing.
    model_->setRows({}, controller_.balanceCurrencyCode(), true);
}

// The table passes Return on when it is not editing, so it arrives here. Without a selected row it
// goes to QDialog like the other keys, Escape among them.
void UpcomingTransactionsWindow::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        tableView_->selectionModel()->hasSelection()) {
        showScheduledTransaction();
        return;
    }
    QDialog::keyPressEvent(event);
}
