#pragma once

#include "platform/foundation/Decimal.h"

class Account;
class Currency;
class ObjectContext;

// Amounts of an account's currency in the home currency, for transactions and their splits.
// An account whose currency has no record (or whose rates cannot be used) is never a reason to stop: its
// amounts stay unconverted, as they are when the account has no currency at all, and a WARNING line says so.
class HomeCurrencyConversion {
public:
    // The Currency named by the settings record's home currency code, or nothing.
    static Currency* homeCurrencyInContext(ObjectContext& context);
    static Decimal toHomeCurrency(const Decimal& amount, const Account* account);
};
