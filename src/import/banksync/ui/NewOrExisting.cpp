/*
 * Offers one bank account two destinations and carries out the choice. The constructor fills the
 * pop-up with the local accounts and keeps their IDs in a parallel list, so a pop-up index leads
 * back to an account. The radio buttons decide which of the two inputs is enabled and which branch
 * Continue takes. Continue links through AccountLinks and saves, while the other button changes
 * nothing; both end in the finished signal, on which the owner can move on.
 */
#include "import/banksync/ui/NewOrExisting.h"

#include "import/banksync/AccountLinks.h"
#include "import/banksync/ui/SheetLabels.h"
#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/sidebar/SourceList.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
ObjectContext& mainContext() {
    return *AppController::shared()->managedObjectContext();
}
// Qt guesses the format of a label's text by default, so a bank's name that looks like markup
// would be rendered as such; plain text shows it literally.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

// The parent kind changes just the caption of the second button here: both captions lead to the
// same skip().
NewOrExisting::NewOrExisting(const AccountHash& accountHash, Parent parent, QWidget* container)
    : QWidget(container), accountHash_(accountHash), parent_(parent),
      titleField_(plainLabel(accountHash.name, this)),
      lastFourLabel_(plainLabel(accountHash.maskText(), this)),
      balanceLabel_(plainLabel(accountHash.balanceText(), this)),
      buttonForNew_(new QRadioButton(QStringLiteral("Add as a &new account named:"), this)),
      existingButton_(new QRadioButton(QStringLiteral("Link to an &existing account:"), this)),
      choice_(new QButtonGroup(this)), fieldForNew_(new QLineEdit(this)), existingPopUp_(new QComboBox(this)),
      skipOrCancelButton_(new QPushButton(parent == Parent::FinishLink ? QStringLiteral("&Skip this Account")
                                                                       : QStringLiteral("Cancel"),
                                          this)),
      continueButton_(new QPushButton(QStringLiteral("C&ontinue"), this)) {
    setObjectName(QStringLiteral("NewOrExisting"));
    titleField_->setObjectName(QStringLiteral("titleField"));
    lastFourLabel_->setObjectName(QStringLiteral("lastFourLabel"));
    balanceLabel_->setObjectName(QStringLiteral("balanceLabel"));
    buttonForNew_->setObjectName(QStringLiteral("buttonForNew"));
    existingButton_->setObjectName(QStringLiteral("existingButton"));
    fieldForNew_->setObjectName(QStringLiteral("fieldForNew"));
    existingPopUp_->setObjectName(QStringLiteral("existingPopUp"));
    skipOrCancelButton_->setObjectName(QStringLiteral("skipOrCancelButton"));
    continueButton_->setObjectName(QStringLiteral("continue"));
    SheetLabels::makeTitle(titleField_);
    balanceLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fieldForNew_->setPlaceholderText(QStringLiteral("New Account"));

    // Row n of the pop-up and entry n of existingAccounts_ must stay the same account, so both are
    // appended in one pass. Names may repeat, which is why the index, not the text, identifies the
    // choice. IDs are kept instead of pointers because an account may be gone by the time Continue
    // is pressed.
    for (Account* account : Account::sortedAccountsInContext(mainContext())) {
        existingPopUp_->addItem(account->name());
        existingAccounts_.append(account->objectID());
    }
    // These IDs arrive as the tag in radioButtonClicked: 0 for a new account, 1 for an existing
    // one.
    choice_->addButton(buttonForNew_, 0);
    choice_->addButton(existingButton_, 1);
    buttonForNew_->setChecked(true);
    // With no account to link to, only a new one can be made.
    existingButton_->setEnabled(!existingAccounts_.isEmpty());
    // idClicked reports clicks and not setChecked(), so the initial choice above reaches the
    // inputs through the updateUI() call that ends the constructor.
    connect(choice_, &QButtonGroup::idClicked, this, &NewOrExisting::radioButtonClicked);
    connect(continueButton_, &QPushButton::clicked, this, &NewOrExisting::continueClicked);
    connect(skipOrCancelButton_, &QPushButton::clicked, this, &NewOrExisting::skip);
    continueButton_->setDefault(true);
    continueButton_->setAutoDefault(true);

    auto* heading = new QHBoxLayout;
    heading->addWidget(titleField_, 1);
    heading->addWidget(lastFourLabel_);
    heading->addSpacing(12);
    heading->addWidget(balanceLabel_);
    auto* choices = new QGridLayout;
    choices->addWidget(buttonForNew_, 0, 0);
    choices->addWidget(fieldForNew_, 0, 1);
    choices->addWidget(existingButton_, 1, 0);
    choices->addWidget(existingPopUp_, 1, 1);
    choices->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(skipOrCancelButton_);
    buttons->addWidget(continueButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plainLabel(QStringLiteral("Where should this bank account's transactions go?"), this));
    layout->addLayout(heading);
    layout->addSpacing(8);
    layout->addLayout(choices);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(480);
    setTabOrder(buttonForNew_, fieldForNew_);
    setTabOrder(fieldForNew_, existingButton_);
    setTabOrder(existingButton_, existingPopUp_);
    setTabOrder(existingPopUp_, skipOrCancelButton_);
    setTabOrder(skipOrCancelButton_, continueButton_);
    updateUI();
}

// Looks the account up afresh on each call, whichever radio button is checked. An empty pop-up has
// index -1 and gives null; with three accounts, indexes 0 to 2 pass the check.
Account* NewOrExisting::existingAccount() const {
    const int chosen = existingPopUp_->currentIndex();
    if (chosen < 0 || chosen >= existingAccounts_.size())
        return nullptr;
    return Account::findByID(existingAccounts_[chosen], mainContext());
}

bool NewOrExisting::existingPopUpIsEnabled() const {
    return existingPopUp_->isEnabled();
}

// Derives both states from one radio button, so exactly one of the two inputs is enabled at a
// time.
void NewOrExisting::updateUI() {
    const bool isNew = buttonForNew_->isChecked();
    fieldForNew_->setEnabled(isNew);
    existingPopUp_->setEnabled(!isNew);
}

void NewOrExisting::radioButtonClicked(int tag) {
    qInfo().noquote() << (tag != 0 ? QStringLiteral("existing") : QStringLiteral("New Account"));
    // Has to come before the focus moves, because a disabled widget cannot take the focus.
    updateUI();
    (tag != 0 ? static_cast<QWidget*>(existingPopUp_) : fieldForNew_)->setFocus();
}

void NewOrExisting::continueClicked() {
    AppController* app = AppController::shared();
    if (buttonForNew_->isChecked()) {
        AppController::mixpanelTrack(QStringLiteral("BS: Create New Account"));
        // The name goes on as typed, even when blank; the placeholder "New Account" is not part of
        // text().
        AccountLinks::linkToNewAccount(accountHash_, fieldForNew_->text(), mainContext());
        // Saved before the sidebar reloads, and the reload is left out when there is no main
        // window.
        app->save();
        if (app->window())
            app->window()->sourceList()->reloadData();
    } else {
        AppController::mixpanelTrack(QStringLiteral("BS: Link Existing Account"));
        // Nothing chosen (every account gone meanwhile): nothing to link, and the walk goes on.
        if (Account* account = existingAccount()) {
            AccountLinks::linkToExistingAccount(accountHash_, *account);
            app->save();
        }
    }
    // Comes last, after the save, so that a listener finds the choice already stored.
    emit finished();
}

// Ends this account's turn without linking or saving; listeners get the same signal as after
// Continue.
void NewOrExisting::skip() {
    emit finished();
}
