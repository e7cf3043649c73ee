#include "model/HomeCurrency.h"

#include "model/Currency.h"
#include "model/CurrencyRates.h"
#include "model/Global.h"

#include <QDebug>

QString HomeCurrency::codeInContext(ObjectContext& context) {
    Global* global = Global::findFirstByPredicate(nullptr, context);
    return global == nullptr ? QString() : global->homeCurrencyCode();
}

Currency* HomeCurrency::withCode(const QString& code, ObjectContext& context) {
    if (code.isEmpty())
        return nullptr;
    return Currency::findFirstByPredicate(Key(QStringLiteral("code")) == code, context);
}

Currency* HomeCurrency::inContext(ObjectContext& context) {
    return withCode(codeInContext(context), context);
}

Decimal HomeCurrency::convertRecords(const Decimal& amount, Currency* source, Currency* destination,
                                     const QString& fromCode, const QString& toCode, const char* what) {
    if (source == nullptr || destination == nullptr) {
        qWarning().noquote() << QStringLiteral(
                                    "WARNING: %1 in currency \"%2\" not converted into \"%3\": no such "
                                    "currency")
                                    .arg(QString::fromUtf8(what), fromCode, toCode);
        return amount;
    }
    if (source == destination)
        return amount;
    const ExchangeResult result =
        CurrencyRates::exchange(amount, source->rate(), destination->rate(), fromCode, toCode);
    if (!result.ok()) {
        qWarning().noquote() << QStringLiteral("WARNING: %1 in currency \"%2\" not converted into \"%3\": %4")
                                    .arg(QString::fromUtf8(what), fromCode, toCode,
                                         result.error->localizedDescription);
        return amount;
    }
    return *result.amount;
}

Decimal HomeCurrency::convert(const Decimal& amount, const QString& fromCode, const QString& toCode,
                              ObjectContext& context, const char* what) {
    return convertRecords(amount, withCode(fromCode, context), withCode(toCode, context), fromCode, toCode,
                          what);
}

HomeCurrency::HomeCurrency(ObjectContext& context) : context_(context), home_(codeInContext(context)) {}

Currency* HomeCurrency::cached(const QString& code) {
    auto found = currencies_.constFind(code);
    if (found != currencies_.constEnd())
        return found.value();
    Currency* currency = withCode(code, context_);
    currencies_.insert(code, currency);
    return currency;
}

Decimal HomeCurrency::convertBetween(const Decimal& amount, const QString& fromCode, const QString& toCode,
                                     const char* what) {
    if (fromCode == toCode && cached(fromCode) != nullptr)
        return amount;
    return convertRecords(amount, cached(fromCode), cached(toCode), fromCode, toCode, what);
}

Decimal HomeCurrency::toHome(const Decimal& amount, const QString& fromCode, const char* what) {
    return convertBetween(amount, fromCode, home_, what);
}

Decimal HomeCurrency::convertToHome(const Decimal& amount, const QString& fromCode, ObjectContext& context,
                                    const char* what) {
    return convert(amount, fromCode, codeInContext(context), context, what);
}
