/*
 * Converts amounts through Currency's exchange and falls back to the amount as given when there is
 * no account or the exchange fails, so the returned value alone does not tell a caller whether it
 * was converted.
 */
#include "model/HomeCurrencyConversion.h"

#include "model/Account.h"
#include "model/Currency.h"

#include <QDebug>

Currency* HomeCurrencyConversion::homeCurrencyInContext(ObjectContext& context) {
    return Currency::homeCurrencyInContext(context);
}

Decimal HomeCurrencyConversion::toHomeCurrency(const Decimal& amount, const Account* account) {
    if (!account)
        return amount;
    // The account supplies the context, so it must belong to one.
    ObjectContext& context = *account->managedObjectContext();
    const Currency* source = Currency::withCode(account->currencyCode(), context);
    const ExchangeResult result = Currency::exchange(amount, source, homeCurrencyInContext(context));
    if (result.ok())
        return *result.amount;
    qWarning().noquote() << QStringLiteral("WARNING: amounts of account \"%1\" (%2) stay unconverted: %3")
                                .arg(account->name(), account->currencyCode(),
                                     result.error->localizedDescription);
    return amount;
}
