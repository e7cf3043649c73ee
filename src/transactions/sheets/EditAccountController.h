#pragma once

#include "platform/data/ObjectID.h"
#include "transactions/sheets/AccountSheetValues.h"

class Account;
class ObjectContext;

// Changes an account as the edit-account sheet says. The account is held (by identity) only while the
// sheet is open; an account deleted meanwhile (by a merge) is changed no more.
class EditAccountController {
public:
    static inline const QString kShouldShowInactiveTipKey = QStringLiteral("DLShouldShowInactiveTip");

    explicit EditAccountController(ObjectContext& context) : context_(context) {}

    void editAccount(const Account* account);
    Account* account() const;
    // The account's values as the sheet shows them.
    AccountSheetValues values() const;
    // Writes the values into the account (the currency and the starting balance only when they changed,
    // so that an unchanged account is not written). Answers whether the tip about hiding inactive accounts
    // is due: the first time ever that the user makes an account inactive. The caller saves.
    bool save(const AccountSheetValues& values);
    void releaseAccount() { account_ = ObjectID(); }

private:
    ObjectContext& context_;
    ObjectID account_;
};
