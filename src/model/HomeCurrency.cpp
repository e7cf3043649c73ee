/*
 * Converts amounts between currencies given by code, looking up the currency records in one
 * context and leaving the arithmetic to Currency::exchange. The toHome functions supply the home
 * code and lead to convertBetween, which calls exchange and falls back to the unchanged amount
 * with a warning. The static one-off functions build a temporary converter and take the same path.
 */
#include "model/HomeCurrency.h"

#include "model/Account.h"
#include "model/Currency.h"
#include "model/Global.h"

#include <QDebug>

QString HomeCurrency::codeInContext(ObjectContext& context) {
    // A look-up only: a read-only computation (the sidebar's background context) must insert nothing.
    Global* global = Global::findFirstByPredicate(nullptr, context);
    return global == nullptr ? QString() : global->homeCurrencyCode();
}

Currency* HomeCurrency::withCode(const QString& code, ObjectContext& context) {
    // An empty code means no currency is chosen, so no query is made for it.
    if (code.isEmpty())
        return nullptr;
    return Currency::findFirstByPredicate(Key(QStringLiteral("code")) == code, context);
}

Currency* HomeCurrency::inContext(ObjectContext& context) {
    return withCode(codeInContext(context), context);
}

// The home code is read here once; a setting changed later is not seen, so a converter should last
// for one computation only. The context is held by reference and must outlive the converter.
HomeCurrency::HomeCurrency(ObjectContext& context) : context_(context), home_(codeInContext(context)) {}

Currency* HomeCurrency::cached(const QString& code) {
    auto found = currencies_.constFind(code);
    // A null result is stored too, so a code without a record is also searched for only once. The
    // stored pointers are not owned here.
    if (found == currencies_.constEnd())
        found = currencies_.insert(code, withCode(code, context_));
    return found.value();
}

ExchangeResult HomeCurrency::exchange(const Decimal& amount, const QString& fromCode, const QString& toCode) {
    // Tested before any look-up, so equal codes succeed even when no record has that code, or when
    // both are empty.
    if (fromCode == toCode)
        return ExchangeResult::success(amount);
    return Currency::exchange(amount, cached(fromCode), cached(toCode));
}

Decimal HomeCurrency::convertBetween(const Decimal& amount, const QString& fromCode, const QString& toCode,
                                     const char* what) {
    const ExchangeResult result = exchange(amount, fromCode, toCode);
    if (result.ok())
        return *result.amount;
    const QString pair = fromCode + QLatin1Char('>') + toCode;
    // The key has a direction: "EUR>USD" and "USD>EUR" each get their own warning. Only the first
    // failing figure of a pair is named in the log.
    if (!warned_.contains(pair)) {
        warned_.insert(pair);
        qWarning().noquote() << QStringLiteral("WARNING: %1 in \"%2\" stays unconverted into \"%3\": %4")
                                    .arg(QString::fromUtf8(what), fromCode, toCode,
                                         result.error->localizedDescription);
    }
    return amount;
}

Decimal HomeCurrency::toHome(const Decimal& amount, const QString& fromCode, const char* what) {
    return convertBetween(amount, fromCode, home_, what);
}

Decimal HomeCurrency::toHome(const Decimal& amount, const Account* account, const char* what) {
    if (account == nullptr)
        return amount;
    return toHome(amount, account->currencyCode(), what);
}

// Each call starts with an empty cache and an empty set of warned pairs, so a loop over it repeats
// the look-ups and the log lines; one shared converter avoids both.
Decimal HomeCurrency::convert(const Decimal& amount, const QString& fromCode, const QString& toCode,
                              ObjectContext& context, const char* what) {
    return HomeCurrency(context).convertBetween(amount, fromCode, toCode, what);
}

Decimal HomeCurrency::convertToHome(const Decimal& amount, const QString& fromCode, ObjectContext& context,
                                    const char* what) {
    return HomeCurrency(context).toHome(amount, fromCode, what);
}

Decimal HomeCurrency::accountAmountToHome(const Decimal& amount, const Account* account, const char* what) {
    // Without a context there is no settings record to give a home currency, so the amount passes
    // unchanged and without a warning.
    if (account == nullptr || account->managedObjectContext() == nullptr)
        return amount;
    return HomeCurrency(*account->managedObjectContext()).toHome(amount, account, what);
}
