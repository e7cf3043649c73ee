/*
 * Builds the form fields of an account and carries values into and out of them. A sheet calls
 * fill() to show an account and values() to read back what the user left there. The type and
 * currency pop-ups show readable names but keep the tag or the code as item data, and reading goes
 * by that data, not by the text. The starting balance's sign rule follows the type, both on
 * filling and when the user picks another.
 */
#include "transactions/sheets/AccountFields.h"

#include "model/Account.h"
#include "model/Currency.h"
#include "transactions/AmountField.h"
#include "transactions/sheets/AccountTypeTags.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

AccountFields::AccountFields(bool withActiveBox, QWidget* parent)
    : QWidget(parent), nameField_(new QLineEdit(this)), typeField_(new QComboBox(this)),
      currencyField_(new QComboBox(this)), startBalanceField_(new AmountField(this)) {
    nameField_->setObjectName(QStringLiteral("nameField"));
    nameField_->setPlaceholderText(tr("Account name"));
    typeField_->setObjectName(QStringLiteral("typeField"));
    for (const QString& type : AccountTypeTags::typeKeys())
        typeField_->addItem(Account::displayNameForType(type), AccountTypeTags::tagForType(type));
    currencyField_->setObjectName(QStringLiteral("currencyField"));
    startBalanceField_->setObjectName(QStringLiteral("startBalanceField"));
    startBalanceField_->setPlaceholderText(tr("0.00"));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(tr("Name:"), nameField_);
    form->addRow(tr("Type:"), typeField_);
    form->addRow(tr("Currency:"), currencyField_);
    form->addRow(tr("Starting balance:"), startBalanceField_);
    if (withActiveBox) {
        isActiveButton_ = new QCheckBox(tr("Active"), this);
        isActiveButton_->setObjectName(QStringLiteral("isActiveButton"));
        isActiveButton_->setToolTip(tr("Inactive accounts can be hidden from the sidebar."));
        form->addRow(QString(), isActiveButton_);
    }
    // Connected after the types are added, because adding the first item to an empty combo box
    // already changes its current index.
    connect(typeField_, &QComboBox::currentIndexChanged, this, &AccountFields::typeChanged);
}

void AccountFields::fill(const AccountSheetValues& values, const QList<Currency*>& currencies,
                         bool showStartBalance) {
    nameField_->setText(values.name);
    typeField_->setCurrentIndex(typeField_->findData(AccountTypeTags::tagForType(values.type)));
    currencyField_->clear();
    for (const Currency* currency : currencies) {
        const QString name = currency->name();
        // A currency named "Euro" with code "EUR" shows as "Euro (EUR)"; without a name of its own
        // it shows as plain "EUR".
        currencyField_->addItem(name.isEmpty() || name == currency->code()
                                    ? currency->code()
                                    : QStringLiteral("%1 (%2)").arg(name, currency->code()),
                                currency->code());
    }
    // findData answers -1 for a code not in the list, which would leave the pop-up with no
    // selection; max turns that into the first item.
    currencyField_->setCurrentIndex(std::max(0, currencyField_->findData(values.currencyCode)));
    // Set here as well as in typeChanged(), since the combo box sends no signal when the filled
    // type is the one already selected.
    startBalanceField_->setShouldAssumeSign(AccountTypeTags::startBalanceAssumesSign(values.type));
    startBalanceField_->setAmount(showStartBalance ? std::optional<Decimal>(values.startBalance)
                                                   : std::nullopt);
    if (isActiveButton_)
        isActiveButton_->setChecked(values.isActive);
}

int AccountFields::readTag() const {
    return typeField_->currentData().toInt();
}

// The braces fill AccountSheetValues by position, so their order must follow its fields. Without
// the active box the account reads as active.
AccountSheetValues AccountFields::values() const {
    return {nameField_->text(), AccountTypeTags::typeForTag(readTag()),
            currencyField_->currentData().toString(), startBalanceField_->interpretedAmount(),
            isActiveButton_ ? isActiveButton_->isChecked() : true};
}

void AccountFields::typeChanged() {
    startBalanceField_->setShouldAssumeSign(
        AccountTypeTags::startBalanceAssumesSign(AccountTypeTags::typeForTag(readTag())));
}
