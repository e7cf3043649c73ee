/*
 * Runs the sheet that follows a successful bank connection, as a small step machine.
 * setupWithAccounts fills two lists and shows the accounts found: one list stays whole for the
 * header's count, the other is used up step by step. The Continue button and the end of each
 * NewOrExisting step both lead to continueToNextAccount, which shows a step for the next account
 * or, when none is left, the done view. showView does each swap, disposes of the finished step and
 * fits the sheet to the new content.
 */
#include "import/banksync/ui/FinishLinkController.h"

#include "import/banksync/AccountsFoundModel.h"
#include "import/banksync/BankSyncAPI.h"
#include "import/banksync/ui/FinishLink.h"
#include "import/banksync/ui/NewOrExisting.h"
#include "import/banksync/ui/SheetLabels.h"
#include "shell/AppController.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The header and the table are created as children of accountsFoundView_, so that member must stay
// declared before them: members are initialised in the order of declaration.
FinishLinkController::FinishLinkController(QWidget* parent)
    : QDialog(parent), model_(new AccountsFoundModel(this)), accountsFoundView_(new QWidget(this)),
      header_(new QLabel(accountsFoundView_)), tableView_(new QTableView(accountsFoundView_)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("FinishLinkController"));
    setWindowTitle(QStringLiteral("Link a Bank"));
    accountsFoundView_->setObjectName(QStringLiteral("accountsFoundView"));
    header_->setObjectName(QStringLiteral("header"));
    SheetLabels::makeTitle(header_);
    tableView_->setObjectName(QStringLiteral("tableView"));
    tableView_->setModel(model_);
    tableView_->setSelectionMode(QAbstractItemView::NoSelection);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->verticalHeader()->hide();
    tableView_->setShowGrid(false);
    tableView_->setAlternatingRowColors(true);
    tableView_->horizontalHeader()->setSectionResizeMode(AccountsFoundModel::NameColumn,
                                                         QHeaderView::Stretch);
    tableView_->horizontalHeader()->setSectionResizeMode(AccountsFoundModel::LastFourColumn,
                                                         QHeaderView::ResizeToContents);
    tableView_->horizontalHeader()->setSectionResizeMode(AccountsFoundModel::BalanceColumn,
                                                         QHeaderView::ResizeToContents);

    auto* explanation =
        SheetLabels::explanation(QStringLiteral("Next, choose for each account whether its "
                                                "transactions go to a new account or to one you "
                                                "already have."),
                                 accountsFoundView_);
    auto* continueButton = new QPushButton(QStringLiteral("C&ontinue"), accountsFoundView_);
    // showView looks this name up to put the focus on the button.
    continueButton->setObjectName(QStringLiteral("continue"));
    continueButton->setDefault(true);
    continueButton->setAutoDefault(true);
    connect(continueButton, &QPushButton::clicked, this, &FinishLinkController::continueToNextAccount);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(continueButton);
    auto* layout = new QVBoxLayout(accountsFoundView_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header_);
    layout->addWidget(tableView_, 1);
    layout->addWidget(explanation);
    layout->addLayout(buttons);
    accountsFoundView_->setMinimumSize(520, 300);
    // Stays hidden until showView puts it into the sheet's layout.
    accountsFoundView_->hide();

    // However the sheet ends (the done view, Escape), the flow is over.
    connect(this, &QDialog::finished, this, [] { BankSyncAPI::plaidAccountIDsBeingLinked().clear(); });
}

// Null until the last account's step has ended, and null again once the view is deleted.
FinishLink* FinishLinkController::finishLink() const {
    return finishLink_;
}

// Call this before the sheet is shown, as it supplies the first view. The lists are set before
// showView because the header text is made from their count. An empty list reads "0 accounts were
// found.", and Continue then goes straight to the done view.
void FinishLinkController::setupWithAccounts(const QList<AccountHash>& accounts, const QString& countryCode) {
    accountsFound_ = accounts;
    accountsToAdd_ = accounts;
    countryCode_ = countryCode;
    model_->setAccounts(accounts);
    AppController::mixpanelTrack(QStringLiteral("BS: Show Accounts Found"));
    showView(accountsFoundView_);
}

void FinishLinkController::showView(QWidget* view) {
    // Nothing is removed on the first call, when current_ is null, or when the same view is shown
    // again.
    if (current_ && current_ != view) {
        layout_->removeWidget(current_);
        current_->hide();
        // The account views are made for one step; the list stays for the sheet's life.
        if (current_ != accountsFoundView_)
            current_->deleteLater();
    }
    current_ = view;
    layout_->addWidget(view);
    view->show();
    // One account needs the singular; 0 or 3 take the plural form.
    header_->setText(accountsFound_.size() == 1
                         ? QStringLiteral("1 account was found.")
                         : QStringLiteral("%1 accounts were found.").arg(accountsFound_.size()));
    adjustSize();
    // expandedTo takes the larger value in each direction: a hint of 400 by 300 and a view minimum
    // of 440 by 200 give 440 by 300.
    resize(sizeHint().expandedTo(view->minimumSizeHint()));
    // The focus goes to the view's own main button so that the keyboard works right after a swap.
    // A view with neither name leaves the focus as it is.
    if (QPushButton* defaultButton = view->findChild<QPushButton*>(QStringLiteral("continue")))
        defaultButton->setFocus();
    else if (QPushButton* done = view->findChild<QPushButton*>(QStringLiteral("done")))
        done->setFocus();
}

// With accounts A and B, the Continue button takes A and leaves B, the end of A's step takes B,
// and the end of B's step finds the list empty and shows the done view.
void FinishLinkController::continueToNextAccount() {
    if (!accountsToAdd_.isEmpty()) {
        AppController::mixpanelTrack(QStringLiteral("BS: New or Existing"));
        const AccountHash next = accountsToAdd_.takeFirst();
        aNewOrExistingController_ = new NewOrExisting(next, NewOrExisting::Parent::FinishLink, this);
        // Queued because the next call replaces the very step that is emitting the signal: its own
        // code returns first, and only then is it hidden and marked for deletion.
        connect(aNewOrExistingController_, &NewOrExisting::finished, this,
                &FinishLinkController::continueToNextAccount, Qt::QueuedConnection);
        showView(aNewOrExistingController_);
        return;
    }
    AppController::mixpanelTrack(QStringLiteral("BS: Show Done View"));
    // The country goes along so that the done view can start over with another bank of the same
    // country.
    finishLink_ = new FinishLink(countryCode_, this);
    showView(finishLink_);
}
