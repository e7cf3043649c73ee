#pragma once

#include "import/banksync/AccountHash.h"
#include "platform/data/ObjectID.h"

#include <QList>
#include <QWidget>

class Account;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// One bank account on its way to a local account: the person links it to a new account (named as typed)
// or to an existing one, or skips it. Shown in turn for each account of a newly connected bank (under the
// accounts-found sheet, where the third choice reads "Skip this Account"), or alone for one account from
// the settings (where it reads "Cancel"). A choice is saved at once; `finished` follows every choice.
class NewOrExisting : public QWidget {
    Q_OBJECT
public:
    enum class Parent { FinishLink, LinkAccount };

    NewOrExisting(const AccountHash& accountHash, Parent parent, QWidget* container = nullptr);

    const AccountHash& accountHash() const { return accountHash_; }
    Account* existingAccount() const;
    bool existingPopUpIsEnabled() const;

    void updateUI();
    void radioButtonClicked(int tag);
    void continueClicked();
    void skip();

    QLabel* titleField() const { return titleField_; }
    QRadioButton* buttonForNew() const { return buttonForNew_; }
    QRadioButton* existingButton() const { return existingButton_; }
    QLineEdit* fieldForNew() const { return fieldForNew_; }
    QComboBox* existingPopUp() const { return existingPopUp_; }
    QPushButton* skipOrCancelButton() const { return skipOrCancelButton_; }
    QPushButton* continueButton() const { return continueButton_; }

signals:
    void finished();

private:
    AccountHash accountHash_;
    Parent parent_;
    QList<ObjectID> existingAccounts_;
    QLabel* titleField_;
    QLabel* lastFourLabel_;
    QLabel* balanceLabel_;
    QRadioButton* buttonForNew_;
    QRadioButton* existingButton_;
    QButtonGroup* choice_;
    QLineEdit* fieldForNew_;
    QComboBox* existingPopUp_;
    QPushButton* skipOrCancelButton_;
    QPushButton* continueButton_;
};
