#pragma once

#include "model/ExchangeResult.h"
#include "platform/foundation/Decimal.h"

#include <QHash>
#include <QSet>
#include <QString>

class Account;
class Currency;
class ObjectContext;

// Every conversion of an amount into the home currency (or between two accounts' currencies) goes
// through here, on `Currency::exchange`, with one rule: an amount that cannot be converted (its currency
// or the other one has no record, or a rate cannot be used) stays as it is and one "WARNING:" line names
// the codes, instead of the program ending or the money vanishing from a total. Amounts of equal codes
// need no conversion and pass unchanged.
// Where rounding happens stays with the caller: each converts exactly the figures it adds (one line, one
// account's sum, one group's sum), and every conversion between different rates rounds to cents.
class HomeCurrency {
public:
    // A converter for many figures of one computation: the home code and each currency record are
    // looked up once, and each pair of codes that cannot be converted is logged once.
    explicit HomeCurrency(ObjectContext& context);
    const QString& homeCode() const { return home_; }

    // `what` names the figure in the warning.
    Decimal toHome(const Decimal& amount, const QString& fromCode, const char* what);
    // An amount of the account's currency; an amount of no account is in no currency and passes unchanged.
    Decimal toHome(const Decimal& amount, const Account* account, const char* what);
    Decimal convertBetween(const Decimal& amount, const QString& fromCode, const QString& toCode,
                           const char* what);
    // The conversion or why it cannot be made, for callers that must not fall back to the amount.
    ExchangeResult exchange(const Decimal& amount, const QString& fromCode, const QString& toCode);

    // The home currency code of the context's settings record; empty when there is none.
    static QString codeInContext(ObjectContext& context);
    // The currency of the code ("code = %@"); none when there is none.
    static Currency* withCode(const QString& code, ObjectContext& context);
    static Currency* inContext(ObjectContext& context);

    // One-off conversions, each with a converter of its own.
    static Decimal convert(const Decimal& amount, const QString& fromCode, const QString& toCode,
                           ObjectContext& context, const char* what);
    static Decimal convertToHome(const Decimal& amount, const QString& fromCode, ObjectContext& context,
                                 const char* what);
    // An amount of the account's currency in the home currency of the account's context.
    static Decimal accountAmountToHome(const Decimal& amount, const Account* account, const char* what);

private:
    Currency* cached(const QString& code);

    ObjectContext& context_;
    QString home_;
    QHash<QString, Currency*> currencies_;
    QSet<QString> warned_;
};
