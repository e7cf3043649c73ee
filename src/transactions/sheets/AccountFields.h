#pragma once

#include "transactions/sheets/AccountSheetValues.h"

#include <QList>
#include <QWidget>

class AmountField;
class Currency;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;

// The fields both account sheets share: the name, the type pop-up (each item tagged as AccountTypeTags
// numbers them), the currency pop-up and the starting balance; the edit sheet adds whether the account is
// active. The starting balance pre-types a minus sign only for a credit card.
class AccountFields : public QWidget {
    Q_OBJECT
public:
    explicit AccountFields(bool withActiveBox, QWidget* parent = nullptr);

    // Shows the values; the currency pop-up lists the currencies in order and selects the values' code
    // (the first currency when it is not among them).
    void fill(const AccountSheetValues& values, const QList<Currency*>& currencies, bool showStartBalance);
    AccountSheetValues values() const;
    int readTag() const;

    QLineEdit* nameField() const { return nameField_; }
    QComboBox* typeField() const { return typeField_; }
    QComboBox* currencyField() const { return currencyField_; }
    AmountField* startBalanceField() const { return startBalanceField_; }
    QCheckBox* isActiveButton() const { return isActiveButton_; }

private:
    void typeChanged();

    QLineEdit* nameField_;
    QComboBox* typeField_;
    QComboBox* currencyField_;
    AmountField* startBalanceField_;
    QCheckBox* isActiveButton_ = nullptr;
};
