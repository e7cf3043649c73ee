/*
 * Wraps a single NewOrExisting step in a dialog of its own, sized to that step, and ends when the
 * step reports that it has finished.
 */
#include "import/banksync/ui/LinkAccountController.h"

#include "import/banksync/ui/NewOrExisting.h"

#include <QPushButton>
#include <QVBoxLayout>

LinkAccountController::LinkAccountController(const AccountHash& plaidAccountHash, QWidget* parent)
    : QDialog(parent), plaidAccountHash_(plaidAccountHash),
      aNewOrExistingController_(
          new NewOrExisting(plaidAccountHash, NewOrExisting::Parent::LinkAccount, this)) {
    setObjectName(QStringLiteral("LinkAccount"));
    setWindowTitle(QStringLiteral("Link Account"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(aNewOrExistingController_);
    // The result is 1 however the step ends, so it doesn't tell a link from a cancelled step;
    // Escape ends the dialog with 0.
    connect(aNewOrExistingController_, &NewOrExisting::finished, this, [this] { done(1); });
    adjustSize();
    aNewOrExistingController_->continueButton()->setFocus();
}
