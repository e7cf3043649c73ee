#include "model/helpers/ScheduledMoney.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/CurrencyRates.h"
#include "model/Global.h"
#include "model/Transaction.h"
#include "platform/data/Predicate.h"

namespace scheduled_money {
Currency* currencyWithCode(const QString& code, ObjectContext& context) {
    if (code.isEmpty())
        return nullptr;
    return Currency::findFirstByPredicate(Key(QStringLiteral("code")) == code, context);
}

Currency* currencyOf(const Account& account) {
    ObjectContext* context = account.managedObjectContext();
    return context == nullptr ? nullptr : currencyWithCode(account.currencyCode(), *context);
}

QString homeCurrencyCode(ObjectContext& context) {
    const Global* global = Global::findFirstByPredicate(nullptr, context);
    return global == nullptr ? QString() : global->homeCurrencyCode();
}

Currency* homeCurrency(ObjectContext& context) {
    return currencyWithCode(homeCurrencyCode(context), context);
}

std::optional<Decimal> exchange(const Decimal& amount, const Currency* from, const Currency* to,
                                Error* error) {
    const ExchangeResult result =
        from == nullptr || to == nullptr
            ? ExchangeResult::failure(CurrencyRates::missingCurrencyError(
                  from == nullptr ? QString() : from->code(), to == nullptr ? QString() : to->code()))
            : CurrencyRates::exchange(amount, from->rate(), to->rate(), from->code(), to->code());
    if (!result.ok() && error != nullptr)
        *error = *result.error;
    return result.amount;
}

std::optional<Decimal> exchangeBetween(const Decimal& amount, const Account& from, const Account& to,
                                       Error* error) {
    if (!haveDifferentCurrencies(from, to))
        return amount;
    return exchange(amount, currencyOf(from), currencyOf(to), error);
}

bool haveDifferentCurrencies(const Account& first, const Account& second) {
    return first.currencyCode() != second.currencyCode();
}

void recordTransaction(Account& account, const Date& date, const QString& title, const Decimal& amount,
                       CategoryDL* category, const QString& notes, std::optional<qint64> checkNumber) {
    Transaction* transaction = Transaction::insertInContext(*account.managedObjectContext());
    transaction->setIsFlagged(account.type() != QStringLiteral("cash"));
    transaction->setDate(date);
    transaction->setTitle(title);
    transaction->setNotes(notes);
    transaction->setCheckNumber(checkNumber);
    transaction->setAmount(amount);
    transaction->setCategory(category);
    transaction->setAccount(&account);
}
} // namespace scheduled_money
