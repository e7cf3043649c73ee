#pragma once

#include "transactions/sheets/AccountSheetValues.h"

#include <QList>
#include <QVariantMap>

class Account;
class Currency;
class ObjectContext;

// Makes the account the new-account sheet describes. The sheet shows an empty name, the first type, the
// first currency of currencies() (the home currency) and an empty starting balance.
class NewAccountController {
public:
    explicit NewAccountController(ObjectContext& context) : context_(context) {}

    // The currencies of the pop-up: the home currency first, then by name.
    QList<Currency*> currencies() const;
    // A new account after every other in sidebar order, of the values. An empty name gives the type's
    // display name; a name of blanks is kept as typed. The caller saves.
    Account* createAccount(const AccountSheetValues& values);
    // The properties of the "Account: New" event.
    static QVariantMap analyticsProperties(const Account& account);

private:
    ObjectContext& context_;
};
