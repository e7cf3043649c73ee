#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/Error.h"

#include <QString>

#include <optional>

class Account;
class CategoryDL;
class Currency;
class ObjectContext;

// The narrow services that scheduled items need from accounts and currencies: an account's currency, the
// home currency, conversion between two currencies and recording a transaction in an account. Conversion
// never guesses: a currency without a record or without a usable rate is an error value for the caller.
namespace scheduled_money {
// The Currency record of a code in the context, or none.
Currency* currencyWithCode(const QString& code, ObjectContext& context);
// The Currency record of the account's currency, or none.
Currency* currencyOf(const Account& account);
// The code of the home currency of the context's settings record (empty when there is none).
QString homeCurrencyCode(ObjectContext& context);
Currency* homeCurrency(ObjectContext& context);

// `amount` from one currency into another: unchanged when the two rates are equal, otherwise times the rate
// ratio, rounded plainly to two fraction digits. An error value when a currency or its rate is missing, or
// a rate is zero.
std::optional<Decimal> exchange(const Decimal& amount, const Currency* from, const Currency* to,
                                Error* error = nullptr);
// The same between two accounts' currencies; unchanged when both accounts share a currency code.
std::optional<Decimal> exchangeBetween(const Decimal& amount, const Account& from, const Account& to,
                                       Error* error = nullptr);
// Whether two accounts keep different currencies.
bool haveDifferentCurrencies(const Account& first, const Account& second);

// Records one new transaction in the account: a cash account's is cleared, every other type's pending.
void recordTransaction(Account& account, const Date& date, const QString& title, const Decimal& amount,
                       CategoryDL* category, const QString& notes, std::optional<qint64> checkNumber);
} // namespace scheduled_money
