#include "model/HomeCurrencyConversion.h"

#include "model/Account.h"
#include "model/Currency.h"
#include "model/CurrencyRates.h"
#include "model/Global.h"

#include <QDebug>

namespace {
Currency* currencyWithCode(const QString& code, ObjectContext& context) {
    if (code.isEmpty())
        return nullptr;
    return Currency::findFirstByPredicate(Key(QStringLiteral("code")) == code, context);
}

QString homeCurrencyCode(ObjectContext& context) {
    const Global* settings = Global::findFirstByPredicate(nullptr, context);
    return settings ? settings->homeCurrencyCode() : QString();
}
} // namespace

Currency* HomeCurrencyConversion::homeCurrencyInContext(ObjectContext& context) {
    return currencyWithCode(homeCurrencyCode(context), context);
}

Decimal HomeCurrencyConversion::toHomeCurrency(const Decimal& amount, const Account* account) {
    if (!account)
        return amount;
    ObjectContext& context = *account->managedObjectContext();
    const QString sourceCode = account->currencyCode();
    const QString homeCode = homeCurrencyCode(context);
    const Currency* source = currencyWithCode(sourceCode, context);
    const Currency* home = currencyWithCode(homeCode, context);
    const ExchangeResult result =
        source && home ? CurrencyRates::exchange(amount, source->rate(), home->rate(), sourceCode, homeCode)
                       : ExchangeResult::failure(CurrencyRates::missingCurrencyError(
                             source ? sourceCode : QString(), home ? homeCode : QString()));
    if (result.ok())
        return *result.amount;
    qWarning().noquote() << QStringLiteral("WARNING: amounts of account \"%1\" (%2) stay unconverted: %3")
                                .arg(account->name(), sourceCode, result.error->localizedDescription);
    return amount;
}
