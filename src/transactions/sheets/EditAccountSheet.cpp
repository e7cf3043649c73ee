/*
 * Runs one edit from opening to save: editAccount fills the fields from the controller and opens
 * the sheet, and sheetEnded receives the return code. Only code 1, sent by the confirm handler,
 * writes the fields back, and either way the account is released.
 */
#include "transactions/sheets/EditAccountSheet.h"

#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "store/CoreDataController.h"
#include "transactions/sheets/AccountFields.h"
#include "transactions/sheets/NewAccountController.h"
#include "widgets/Alerts.h"
#include "widgets/ModalTitleView.h"
#include "widgets/Sheets.h"

#include <QLineEdit>
#include <QVBoxLayout>

EditAccountSheet::EditAccountSheet(AppController& app, QWidget* parent)
    : SheetFrame(tr("Edit Account"), tr("Save"), parent), app_(app), controller_(*app.managedObjectContext()),
      fields_(new AccountFields(true, this)) {
    setObjectName(QStringLiteral("EditAccountSheet"));
    contentLayout()->addWidget(fields_);
    connect(this, &SheetFrame::confirmRequested, this, [this] { done(1); });
}

void EditAccountSheet::editAccount(Account* account, QWidget* window) {
    if (!account)
        return;
    // Kept for the tip, which appears on this window after the sheet has ended; the QPointer turns
    // null if the window is destroyed first.
    parentWindow_ = window;
    controller_.editAccount(account);
    modalTitle()->setSubtitle(tr("Change the details of \u201c%1\u201d.").arg(account->name()));
    fields_->fill(controller_.values(), NewAccountController(*app_.managedObjectContext()).currencies(),
                  true);
    Sheets::begin(this, window, [this](int returnCode) { sheetEnded(returnCode); });
    fields_->nameField()->setFocus(Qt::OtherFocusReason);
    fields_->nameField()->selectAll();
}

void EditAccountSheet::sheetEnded(int returnCode) {
    if (returnCode != 1) {
        controller_.releaseAccount();
        return;
    }
    const bool tipIsDue = controller_.save(fields_->values());
    // Released only after save, which finds the account through the held identity.
    controller_.releaseAccount();
    app_.save();
    CoreDataController::postRefreshViewsNotification(this);
    if (tipIsDue)
        Alerts::run({kInactiveTipMessage, kInactiveTipDetail, {QStringLiteral("OK")}, 0, false},
                    parentWindow_);
}
