/*
 * Opens an empty account form on a window and, once it ends with code 1, turns the fields into a
 * new account. Control runs from newAccountOnWindow through the return code to sheetEnded, which
 * runs the stored callback, creates the account, saves, selects it in the sidebar and sends the
 * event.
 */
#include "transactions/sheets/NewAccountSheet.h"

#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/sidebar/SourceList.h"
#include "transactions/AmountField.h"
#include "transactions/sheets/AccountFields.h"
#include "transactions/sheets/AccountTypeTags.h"
#include "widgets/ModalTitleView.h"
#include "widgets/Sheets.h"

#include <QLineEdit>
#include <QVBoxLayout>

NewAccountSheet::NewAccountSheet(AppController& app, QWidget* parent)
    : SheetFrame(tr("New Account"), tr("Create"), parent), app_(app),
      controller_(*app.managedObjectContext()), fields_(new AccountFields(false, this)) {
    setObjectName(QStringLiteral("NewAccountSheet"));
    modalTitle()->setSubtitle(tr("Add an account to keep track of its transactions and balance."));
    contentLayout()->addWidget(fields_);
    connect(this, &SheetFrame::confirmRequested, this, [this] { done(1); });
}

void NewAccountSheet::newAccountOnWindow(QWidget* window, std::function<void()> onBeforeCreatingAccount) {
    // Replaces what an earlier opening left behind, since a cancelled sheet keeps its callback
    // until here.
    beforeCreating_ = std::move(onBeforeCreatingAccount);
    const QList<Currency*> currencies = controller_.currencies();
    AccountSheetValues empty;
    empty.type = AccountTypeTags::typeForTag(0);
    fields_->fill(empty, currencies, false);
    fields_->startBalanceField()->setShouldAssumeSign(false);
    Sheets::begin(this, window, [this](int returnCode) { sheetEnded(returnCode); });
    fields_->nameField()->setFocus(Qt::OtherFocusReason);
}

void NewAccountSheet::sheetEnded(int returnCode) {
    if (returnCode != 1)
        return;
    // Read before the callback runs, so nothing it does to the fields can alter the account.
    const AccountSheetValues values = fields_->values();
    // The exchange empties the member before the call, so the callback runs once at most, and one
    // stored by a reopening from inside it is not lost.
    if (beforeCreating_)
        std::exchange(beforeCreating_, {})();
    Account* account = controller_.createAccount(values);
    const ObjectID created = account->objectID();
    const QVariantMap properties = NewAccountController::analyticsProperties(*account);
    app_.save();
    if (MainWindow* window = app_.window()) {
        // Reloaded first, so that the list knows the new account before it is selected.
        window->sourceList()->reloadData();
        window->sourceList()->selectItem({SidebarItem::Kind::Account, created});
    }
    AppController::mixpanelTrack(QStringLiteral("Account: New"), properties);
}
