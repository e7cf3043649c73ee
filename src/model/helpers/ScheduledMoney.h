#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QString>

#include <optional>

class Account;
class CategoryDL;

// What paying scheduled items needs of accounts beyond conversion (which is HomeCurrency's): whether a
// transfer crosses currencies, and recording a transaction in an account.
namespace scheduled_money {
// Whether two accounts keep different currencies.
bool haveDifferentCurrencies(const Account& first, const Account& second);

// Records one new transaction in the account: a cash account's is cleared, every other type's pending.
void recordTransaction(Account& account, const Date& date, const QString& title, const Decimal& amount,
                       CategoryDL* category, const QString& notes, std::optional<qint64> checkNumber);
} // namespace scheduled_money
