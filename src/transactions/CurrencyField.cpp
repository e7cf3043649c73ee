/*
 * Joins an amount field and a currency symbol in one row. Each change of currency lays the row out
 * again; the symbol comes from the field's own code, while its side comes from the home currency's
 * format.
 */
#include "transactions/CurrencyField.h"

#include "model/General.h"
#include "model/helpers/LocaleExtensions.h"
#include "transactions/AmountField.h"

#include <QHBoxLayout>
#include <QLabel>

CurrencyField::CurrencyField(QWidget* parent)
    : QWidget(parent), amountField_(new AmountField(this)), symbol_(new QLabel(this)) {
    symbol_->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    setFocusProxy(amountField_);
    layOut();
}

bool CurrencyField::symbolGoesFirst(const QString& format) {
    return format.startsWith(QChar(0x00A4));
}

void CurrencyField::setCurrencyCode(const QString& code) {
    currencyCode_ = code;
    layOut();
}

void CurrencyField::layOut() {
    auto* box = static_cast<QHBoxLayout*>(layout());
    // Both widgets leave the layout before they are added again, since the order of adding decides
    // which stands on the left. They stay children of this widget throughout.
    box->removeWidget(symbol_);
    box->removeWidget(amountField_);
    symbol_->setText(currencyCode_.isEmpty() ? QString() : currencySymbolForCode_dl(currencyCode_));
    if (symbolGoesFirst(General::formatterForHomeCurrency().positiveFormat())) {
        box->addWidget(symbol_);
        box->addWidget(amountField_, 1);
    } else {
        box->addWidget(amountField_, 1);
        box->addWidget(symbol_);
    }
}
