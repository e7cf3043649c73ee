#pragma once

#include "import/banksync/AccountHash.h"
#include "import/banksync/LinkedBankEntry.h"

#include <QString>
#include <QStringList>

class Account;
class ObjectContext;

// The ties between local accounts and bank accounts at the aggregator: an account is linked exactly when
// its plaidAccountID holds the bank account's ID. Nothing here saves; the caller does.
class AccountLinks {
public:
    // A new account for the bank account: named as typed ("New Account" when nothing is), of the type the
    // bank's kind of account suggests, in the home currency, with a start balance of zero.
    static Account* linkToNewAccount(const AccountHash& hash, const QString& typedName,
                                     ObjectContext& context);
    static void linkToExistingAccount(const AccountHash& hash, Account& account);
    // The local account tied to the bank account, or none.
    static Account* linkedAccount(const QString& plaidAccountID, ObjectContext& context);
    // Clears the link of every local account tied to one of the bank's accounts; answers their names.
    static QStringList unlinkBank(const LinkedBankEntry& bank, ObjectContext& context);
    // Clears the account's link; its ID stays in the list of IDs being linked until the settings close,
    // so that the server still hears of it meanwhile.
    static void unlinkAccount(Account& account);
};
