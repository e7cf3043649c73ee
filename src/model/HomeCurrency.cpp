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

Decimal HomeCurrency::convert(const Decimal& amount, const QString& fromCode, const QString& toCode,
                              ObjectContext& context, const char* what) {
    Currency* source = withCode(fromCode, context);
    Currency* destination = withCode(toCode, context);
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

Decimal HomeCurrency::convertToHome(const Decimal& amount, const QString& fromCode, ObjectContext& context,
                                    const char* what) {
    return convert(amount, fromCode, codeInContext(context), context, what);
}
