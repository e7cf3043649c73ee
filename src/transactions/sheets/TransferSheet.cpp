/*
 * Shows a transfer form for a source account and hands the confirmed values on to be recorded.
 * showSheet gets the starting fields from the controller, fills the pop-up and calls apply;
 * choosing another destination fetches new fields and calls apply again; confirming leads to
 * transfer. The pop-up carries account identities as its data, not pointers, so a chosen account
 * is looked up when it is needed.
 */
#include "transactions/sheets/TransferSheet.h"

#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "store/CoreDataController.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"
#include "widgets/DLDatePicker.h"
#include "widgets/ModalTitleView.h"
#include "widgets/Sheets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TransferSheet::TransferSheet(AppController& app, QWidget* parent)
    : SheetFrame(tr("Transfer"), tr("Transfer"), parent), app_(app), controller_(*app.managedObjectContext()),
      currencyField_(new CurrencyField(this)), toAccountPopUp_(new QComboBox(this)),
      datePicker_(new DLDatePicker(this)), titleField_(new QLineEdit(this)),
      categoryField_(new CategoryField(*app.managedObjectContext(), this)),
      noDestinationLabel_(new QLabel(this)) {
    setObjectName(QStringLiteral("TransferSheet"));
    toAccountPopUp_->setObjectName(QStringLiteral("toAccountPopUp"));
    titleField_->setObjectName(QStringLiteral("titleField"));
    datePicker_->setCalendarPopup(true);
    noDestinationLabel_->setObjectName(QStringLiteral("noDestinationLabel"));
    noDestinationLabel_->setTextFormat(Qt::PlainText);
    noDestinationLabel_->setWordWrap(true);
    noDestinationLabel_->setText(kNoDestinationMessage);
    noDestinationLabel_->setForegroundRole(QPalette::PlaceholderText);

    auto* form = new QFormLayout;
    form->addRow(tr("Amount:"), currencyField_);
    form->addRow(tr("To:"), toAccountPopUp_);
    form->addRow(tr("Date:"), datePicker_);
    form->addRow(tr("Payee:"), titleField_);
    form->addRow(tr("Category:"), categoryField_);
    contentLayout()->addLayout(form);
    contentLayout()->addWidget(noDestinationLabel_);
    // The chain names the inner editors of the amount and category fields, as those are what the
    // user types in.
    setTabOrder(currencyField_->amountField(), toAccountPopUp_);
    setTabOrder(toAccountPopUp_, datePicker_);
    setTabOrder(datePicker_, titleField_);
    setTabOrder(titleField_, categoryField_->lineEdit());

    // QComboBox emits activated only for a choice made by the user, so filling the pop-up or
    // setting its index in apply does not come back here.
    connect(toAccountPopUp_, &QComboBox::activated, this, [this] { toAccountChanged(); });
    connect(this, &SheetFrame::confirmRequested, this, &TransferSheet::transfer);
}

void TransferSheet::showSheet(Account* source) {
    if (!source)
        return;
    modalTitle()->setSubtitle(tr("Move money from \u201c%1\u201d to another account.").arg(source->name()));
    // Has to come before the pop-up is filled, because destinations() leaves out the source that
    // this call stores.
    const TransferFields fields = controller_.showSheet(source);
    if (controller_.didCreateCategory())
        app_.save(); // the category "Transfer" made now waits for no one
    currencyField_->setCurrencyCode(source->currencyCode());
    // The amount moved is typed positive.
    currencyField_->amountField()->setShouldAssumeSign(false);
    // The sheet can be opened again for another source, so the previous entries must go.
    toAccountPopUp_->clear();
    // The currency code is added only where it differs from the source's: for a source in EUR, an
    // account in EUR reads "Savings" and one in USD "Savings (USD)".
    for (const Account* destination : controller_.destinations())
        toAccountPopUp_->addItem(
            destination->currencyCode() == source->currencyCode()
                ? destination->name()
                : QStringLiteral("%1 (%2)").arg(destination->name(), destination->currencyCode()),
            QVariant::fromValue(destination->objectID()));
    // With no other account the confirm button is disabled, which stops Return too, since
    // SheetFrame checks the button before pressing it.
    const bool anywhere = toAccountPopUp_->count() > 0;
    noDestinationLabel_->setVisible(!anywhere);
    toAccountPopUp_->setEnabled(anywhere);
    confirmButton()->setEnabled(anywhere);
    // Applied only after the pop-up has its entries, because apply selects the destination by
    // searching them.
    apply(fields);
    // The return code does not matter here: transfer records everything before it calls done, so
    // each ending just clears the controller.
    Sheets::begin(this, app_.window(), [this](int) { controller_.clear(); });
    currencyField_->amountField()->setFocus(Qt::OtherFocusReason);
}

void TransferSheet::apply(const TransferFields& fields) {
    if (fields.date)
        datePicker_->setDateValue(*fields.date);
    if (fields.setsAmount)
        currencyField_->amountField()->setAmount(fields.amount);
    // An account that is not in the pop-up gives -1, the same as no destination, and that index
    // leaves nothing selected.
    const int index =
        fields.toAccount ? toAccountPopUp_->findData(QVariant::fromValue(fields.toAccount->objectID())) : -1;
    toAccountPopUp_->setCurrentIndex(index);
    categoryField_->setCategoryValue(fields.category);
    titleField_->setText(fields.title);
    titleField_->setPlaceholderText(fields.titlePlaceholder);
    // Read back from the field and not formatted from the amount, so that later comparisons are
    // between texts of the same field. When the amount was not set this stores the user's own
    // text, which does no harm because the controller has already marked it as changed.
    controller_.setPresetAmountString(currencyField_->amountField()->text());
}

// With nothing selected, currentData is an invalid QVariant and the answer is null.
Account* TransferSheet::chosenDestination() const {
    const QVariant chosen = toAccountPopUp_->currentData();
    return chosen.isValid() ? Account::findByID(chosen.value<ObjectID>(), *app_.managedObjectContext())
                            : nullptr;
}

// The amount text is taken before apply refills the form, and is compared with the text the
// previous apply stored.
void TransferSheet::toAccountChanged() {
    apply(controller_.toAccountChanged(chosenDestination(), currencyField_->amountField()->text()));
}

void TransferSheet::transfer() {
    // A typed category is looked up (or offered for creation) before it is used.
    emit categoryField_->lineEdit()->editingFinished();
    // When the controller refuses, the sheet stays open with its fields as they are, and neither
    // the save nor the refresh happens.
    if (!controller_.transfer(currencyField_->amountField()->interpretedAmount(), titleField_->text(),
                              categoryField_->categoryValue(), datePicker_->dateValue()))
        return;
    // Saved before the other views are told to refresh, and before done, whose handler makes the
    // controller forget both accounts.
    app_.save();
    CoreDataController::postRefreshViewsNotification(this);
    done(1);
    AppController::mixpanelTrack(QStringLiteral("Transfer: Save"));
}
