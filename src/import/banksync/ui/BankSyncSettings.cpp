/*
 * The pane fetches the linked banks each time it is shown and switches between an explanation and
 * the table. A reply fills the model, expands the tree and puts a sign-in button into the rows
 * that need one, while selection changes and model resets set the action button's text. Unlinking,
 * and the end of the link sheet, lead back to refreshTable(), so the table is rebuilt from a fresh
 * list and not patched in place.
 */
#include "import/banksync/ui/BankSyncSettings.h"

#include "import/banksync/AccountLinks.h"
#include "import/banksync/BankSyncAPI.h"
#include "import/banksync/LinkedBanksModel.h"
#include "import/banksync/ui/ItemUpdateController.h"
#include "import/banksync/ui/LinkAccountController.h"
#include "import/banksync/ui/LinkedBanksDelegate.h"
#include "import/banksync/ui/SheetLabels.h"
#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "widgets/Alerts.h"
#include "widgets/NamedImages.h"
#include "widgets/Sheets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Neither pointer is tested, so the pane may be built and used only while the application and its
// context exist.
ObjectContext& mainContext() {
    return *AppController::shared()->managedObjectContext();
}
} // namespace

// Members are initialised in the order of their declaration, not of this list, so each parent
// widget must stay declared ahead of the widgets that are given it.
BankSyncSettings::BankSyncSettings()
    : view_(new QWidget), stack_(new QStackedWidget(view_)), tableViewContainer_(new QWidget(stack_)),
      disabledView_(new QWidget(stack_)), outlineView_(new QTreeView(tableViewContainer_)),
      actionButton_(new QPushButton(tableViewContainer_)), model_(new LinkedBanksModel(mainContext(), this)) {
    view_->setObjectName(QStringLiteral("BankSyncSettings"));
    tableViewContainer_->setObjectName(QStringLiteral("tableViewContainer"));
    disabledView_->setObjectName(QStringLiteral("disabledView"));
    outlineView_->setObjectName(QStringLiteral("outlineView"));
    actionButton_->setObjectName(QStringLiteral("actionButton"));

    outlineView_->setModel(model_);
    // The action button deals with one row, and its handlers read only the first selected one.
    outlineView_->setSelectionMode(QAbstractItemView::SingleSelection);
    outlineView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    outlineView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outlineView_->setAlternatingRowColors(true);
    outlineView_->setItemDelegate(new LinkedBanksDelegate(outlineView_));
    QHeaderView* header = outlineView_->header();
    // Stretching the last section would override the resize mode set for it below. With it off,
    // the two Stretch columns share the width that the other two leave.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(LinkedBanksModel::PlaidAccountColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(LinkedBanksModel::LastFourColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(LinkedBanksModel::BalanceColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(LinkedBanksModel::DucatelAccountColumn, QHeaderView::Stretch);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(outlineView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BankSyncSettings::outlineViewSelectionDidChange);
    // A reset clears the selection without emitting selectionChanged. Without this connection the
    // button would keep the text of a row that is gone.
    connect(model_, &QAbstractItemModel::modelReset, this, &BankSyncSettings::outlineViewSelectionDidChange);
    actionButton_->hide();
    // In a dialog, an auto-default button could be pressed by the Return key, and this one starts
    // an unlinking.
    actionButton_->setAutoDefault(false);
    connect(actionButton_, &QPushButton::clicked, this, &BankSyncSettings::actionButtonClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(actionButton_);
    auto* tableLayout = new QVBoxLayout(tableViewContainer_);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(
        SheetLabels::explanation(QStringLiteral("The banks linked to this database, and the "
                                                "account each bank account's transactions go "
                                                "to. Select an account to link or unlink it."),
                                 tableViewContainer_));
    tableLayout->addWidget(outlineView_, 1);
    tableLayout->addLayout(buttons);

    auto* disabledTitle = SheetLabels::title(QStringLiteral("No Bank Accounts Are Linked"), disabledView_);
    disabledTitle->setAlignment(Qt::AlignCenter);
    auto* disabledDetail = SheetLabels::explanation(
        QStringLiteral("To fetch your bank's transactions automatically, choose Account > Link a Bank "
                       "from the menu."),
        disabledView_);
    disabledDetail->setAlignment(Qt::AlignCenter);
    auto* disabledLayout = new QVBoxLayout(disabledView_);
    // The stretches of 1 above and 2 below place the text above the middle: of 300 spare pixels,
    // 100 go above it and 200 below.
    disabledLayout->addStretch(1);
    disabledLayout->addWidget(disabledTitle);
    disabledLayout->addWidget(disabledDetail);
    disabledLayout->addStretch(2);

    stack_->addWidget(disabledView_);
    stack_->addWidget(tableViewContainer_);
    // The explanation shows until a list of banks has come in.
    stack_->setCurrentWidget(disabledView_);
    auto* layout = new QVBoxLayout(view_);
    layout->addWidget(stack_);
    view_->setMinimumSize(640, 360);
    // The pane is not a widget itself, so it learns through this filter when its view is shown or
    // hidden.
    view_->installEventFilter(this);
}

// The link sheet's closing handler captures this pane, and the sign-in window is given no parent
// here, so both are deleted with the pane. Deleting a null pointer does nothing, so a controller
// that was never opened needs no test.
BankSyncSettings::~BankSyncSettings() {
    delete linkAccountController_.data();
    delete itemUpdateController_.data();
}

LinkAccountController* BankSyncSettings::linkAccountController() const {
    return linkAccountController_;
}

ItemUpdateController* BankSyncSettings::itemUpdateController() const {
    return itemUpdateController_;
}

QString BankSyncSettings::title() const {
    return QCoreApplication::translate("Preferences", "Direct Connect");
}

QString BankSyncSettings::identifier() const {
    return QStringLiteral("BankSyncPane");
}

QIcon BankSyncSettings::image() const {
    return NamedImages::templateIcon(QStringLiteral("PrefIconBankSync"));
}

QWidget* BankSyncSettings::view() {
    return view_;
}

bool BankSyncSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Show)
        viewDidAppear();
    else if (watched == view_ && event->type() == QEvent::Hide)
        viewDidDisappear();
    // The events are only observed; the view still gets them.
    return QObject::eventFilter(watched, event);
}

void BankSyncSettings::viewDidAppear() {
    refreshTable();
}

void BankSyncSettings::viewDidDisappear() {
    // Marks for accounts being linked are dropped when the pane is hidden, so they do not carry
    // over to its next showing.
    BankSyncAPI::plaidAccountIDsBeingLinked().clear();
}

// The reference is to the model's own list, whose content changes with the next refresh. Copy what
// must outlast it.
const QList<LinkedBankEntry>& BankSyncSettings::banks() const {
    return model_->banks();
}

void BankSyncSettings::showView(QWidget* view) {
    stack_->setCurrentWidget(view);
}

void BankSyncSettings::refreshTable() {
    // With no connected accounts nothing is asked of the server. The model keeps its old rows
    // behind the explanation.
    if (!BankSyncAPI::hasConnectedAccounts()) {
        showView(disabledView_);
        return;
    }
    BankSyncAPI::fetchAllItems(
        [this](const QList<LinkedBankEntry>& banks) {
            showView(tableViewContainer_);
            // The reset in setBanks() collapses the tree and removes the widgets set on its cells,
            // so expanding and placing the buttons must follow it.
            model_->setBanks(banks);
            outlineView_->expandAll();
            placeFixConnectionButtons();
        },
        [this](const QString& reason) {
            // After a failure the page on view and the model's rows stay as they were.
            Alerts::run({QStringLiteral("The linked banks could not be listed."), reason, {}, 0, false},
                        view_);
        },
        this);
}

void BankSyncSettings::placeFixConnectionButtons() {
    // The control sits in the bank's row, in the column that bank rows leave empty.
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex cell = model_->indexOfBank(row, LinkedBanksModel::DucatelAccountColumn);
        if (!model_->data(cell, LinkedBanksModel::NeedsSignInRole).toBool())
            continue;
        // An index widget is stretched over its whole cell. The holder takes that size, so that
        // the button keeps its own width at the left.
        auto* holder = new QWidget;
        auto* fix = new QPushButton(QStringLiteral("Fix Connection..."), holder);
        fix->setObjectName(QStringLiteral("fixConnection"));
        fix->setToolTip(
            QStringLiteral("Your sign-in to this bank has expired. Sign in again to go on fetching "
                           "its transactions."));
        fix->setAutoDefault(false);
        // The row is captured, not a pointer to the bank, because the next reset replaces the
        // entries. fixConnection() looks the bank up again.
        connect(fix, &QPushButton::clicked, this, [this, row] { fixConnection(row); });
        auto* holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->addWidget(fix);
        holderLayout->addStretch(1);
        outlineView_->setIndexWidget(cell, holder);
    }
}

void BankSyncSettings::outlineViewSelectionDidChange() {
    const QModelIndexList selected = outlineView_->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        actionButton_->hide();
        return;
    }
    // selectedRows() gives the index in column 0 of each selected row.
    const QModelIndex row = selected.first();
    if (model_->isBank(row)) {
        actionButton_->setText(QStringLiteral("Unlink Bank"));
    } else {
        const AccountHash* hash = model_->accountAt(row);
        // The link is looked up in the context, not taken from the names the model cached, so the
        // text follows the present state. A row without an account counts as not linked.
        const bool linked = hash && AccountLinks::linkedAccount(hash->accountID, mainContext());
        actionButton_->setText(linked ? QStringLiteral("Unlink Account") : QStringLiteral("Link Account"));
    }
    actionButton_->show();
}

bool BankSyncSettings::alert(const QString& message, const QString& detail, const QString& action) {
    // The action is the first button in the list, so result 0 means yes; Cancel comes second.
    return Alerts::run({message, detail, {action, Alerts::kCancel}, 0, false}, view_) == 0;
}

void BankSyncSettings::actionButtonClicked() {
    const QModelIndexList selected = outlineView_->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const QModelIndex row = selected.first();
    AppController* app = AppController::shared();
    if (model_->isBank(row)) {
        // This is a copy, because the entry must outlast the question and the refresh, either of
        // which could see the model's list replaced.
        const LinkedBankEntry bank = *model_->bankAt(row);
        if (!alert(QStringLiteral("Are you sure you want to unlink %1?").arg(bank.name),
                   QStringLiteral("This will stop Bank Sync for all linked accounts for this bank."),
                   QStringLiteral("Unlink")))
            return;
        AccountLinks::unlinkBank(bank, mainContext());
        // The change is saved before refreshTable() asks again which accounts are connected.
        app->save();
        refreshTable();
        return;
    }
    const AccountHash hash = *model_->accountAt(row);
    // What a click does is decided from the link as it is now, not from the button's text.
    if (Account* linked = AccountLinks::linkedAccount(hash.accountID, mainContext())) {
        if (!alert(QStringLiteral("Are you sure you want to unlink %1?").arg(linked->name()),
                   QStringLiteral("This will stop Bank Sync for this account."), QStringLiteral("Unlink")))
            return;
        AccountLinks::unlinkAccount(*linked);
        app->save();
        refreshTable();
        return;
    }
    // A sheet left from an earlier click is released before the pointer to it is overwritten.
    if (linkAccountController_)
        linkAccountController_->deleteLater();
    linkAccountController_ = new LinkAccountController(hash, view_->window());
    // The return code is ignored: the table is refreshed whether an account was linked or the
    // sheet was cancelled.
    Sheets::begin(linkAccountController_, view_->window(), [this](int) { refreshTable(); });
}

void BankSyncSettings::fixConnection(int bankRow) {
    // A row beyond the list gives an invalid index and so no bank.
    const LinkedBankEntry* bank = model_->bankAt(model_->indexOfBank(bankRow));
    if (!bank)
        return;
    // Tested before a token is asked for, since the sign-in page could not be opened without a
    // link host.
    if (BankSyncAPI::plaidLinkHost().isEmpty()) {
        Alerts::run({QStringLiteral("Signing in to your bank again is not available."),
                     QStringLiteral("The bank-data service is not set up in this installation."),
                     {},
                     0,
                     false},
                    view_);
        return;
    }
    // The access token is exchanged for a public token, and only that one is handed to the sign-in
    // window.
    BankSyncAPI::getPublicTokenForAccessToken(
        bank->accessToken,
        [this](const QString& publicToken) {
            // The earlier window is replaced only once a new token has arrived, so a failed
            // request leaves it open.
            if (itemUpdateController_)
                itemUpdateController_->deleteLater();
            itemUpdateController_ = new ItemUpdateController(publicToken);
            itemUpdateController_->initializeView();
            // This is a window of its own and not a sheet, so it is also raised and activated to
            // come up in front of the settings.
            itemUpdateController_->show();
            itemUpdateController_->raise();
            itemUpdateController_->activateWindow();
        },
        [this](const QString& reason) {
            Alerts::run(
                {QStringLiteral("Signing in to your bank again is not available."), reason, {}, 0, false},
                view_);
        },
        this);
}
