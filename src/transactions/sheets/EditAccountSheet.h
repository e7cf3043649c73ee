#pragma once

#include "transactions/sheets/EditAccountController.h"
#include "transactions/sheets/SheetFrame.h"

#include <QPointer>

class Account;
class AccountFields;
class AppController;

// The edit-account sheet: the account's name, type, currency, starting balance and whether it is active.
// Save writes what changed, saves, and refreshes every screen; making an account inactive for the very
// first time then tells how inactive accounts are hidden. Cancel changes nothing.
class EditAccountSheet : public SheetFrame {
    Q_OBJECT
public:
    static inline const QString kInactiveTipMessage = QStringLiteral("You have made an account inactive.");
    static inline const QString kInactiveTipDetail = QStringLiteral(
        "You can hide your inactive accounts by choosing View > Hide Inactive Accounts from the menu.");

    explicit EditAccountSheet(AppController& app, QWidget* parent = nullptr);

    void editAccount(Account* account, QWidget* window);

private:
    void sheetEnded(int returnCode);

    AppController& app_;
    EditAccountController controller_;
    AccountFields* fields_;
    QPointer<QWidget> parentWindow_;
};
