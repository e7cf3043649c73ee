/*
 * Shows the closing step of the link flow, with two ways out. Both buttons run pullAndEndSheet,
 * which starts a fetch, empties the shared list of accounts being linked and ends the surrounding
 * dialog with 1. Linking another bank then reopens the link window with the country this view was
 * built with.
 */
#include "import/banksync/ui/FinishLink.h"

#include "import/banksync/BankSyncAPI.h"
#include "import/banksync/ui/BankLink.h"
#include "import/banksync/ui/SheetLabels.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FinishLink::FinishLink(const QString& countryCode, QWidget* parent)
    : QWidget(parent), countryCode_(countryCode), doneButton_(new QPushButton(QStringLiteral("&Done"), this)),
      linkAnotherBankButton_(new QPushButton(QStringLiteral("&Link Another Bank"), this)) {
    setObjectName(QStringLiteral("FinishLink"));
    // FinishLinkController::showView finds the button by this name to give it the focus, so the
    // two must change together.
    doneButton_->setObjectName(QStringLiteral("done"));
    linkAnotherBankButton_->setObjectName(QStringLiteral("linkAnotherBank"));
    doneButton_->setDefault(true);
    doneButton_->setAutoDefault(true);

    auto* title = SheetLabels::title(QStringLiteral("You're All Set"), this);
    auto* detail = SheetLabels::explanation(
        QStringLiteral("Tovalinder now fetches the new transactions of your linked accounts "
                       "each time you come back to it."),
        this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(linkAnotherBankButton_);
    buttons->addStretch(1);
    buttons->addWidget(doneButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(detail);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumSize(420, 160);
    connect(doneButton_, &QPushButton::clicked, this, &FinishLink::done);
    connect(linkAnotherBankButton_, &QPushButton::clicked, this, &FinishLink::linkAnotherBank);
}

void FinishLink::pullAndEndSheet() {
    // The pull's body is made now, so it still names the accounts just linked or skipped.
    BankSyncAPI::fetchFromBank();
    BankSyncAPI::plaidAccountIDsBeingLinked().clear();
    // This view is a plain widget inside the sheet, so the dialog to end is its top-level window.
    // If that window is no QDialog, the cast gives null and only the fetch and the clearing
    // happen.
    if (auto* sheet = qobject_cast<QDialog*>(window()))
        sheet->done(1);
}

void FinishLink::done() {
    pullAndEndSheet();
}

void FinishLink::linkAnotherBank() {
    // Copied first, so that nothing after the sheet's end reads a member of this view, which
    // belongs to that sheet.
    const QString country = countryCode_;
    pullAndEndSheet();
    BankLink::showLinkWindow(country);
}
