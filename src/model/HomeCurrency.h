#pragma once

#include "platform/foundation/Decimal.h"

#include <QString>

#include <optional>

class Currency;
class ObjectContext;

// Look-ups of the home currency and conversions into it, for the sums of accounts, transfers and
// category reports. A currency code without a record (or without a usable rate) converts nothing: the
// amount passes unchanged and one WARNING line names the code, instead of the program ending or the
// money vanishing from a total.
class HomeCurrency {
public:
    // The home currency code of the context's settings record; empty when there is none.
    static QString codeInContext(ObjectContext& context);
    // The currency of the code ("code = %@"); none when there is none.
    static Currency* withCode(const QString& code, ObjectContext& context);
    static Currency* inContext(ObjectContext& context);

    // `amount` from the currency of `fromCode` into that of `toCode`: unchanged when the codes or
    // the rates are equal, otherwise multiplied by the rate ratio and rounded plainly to cents.
    // `what` names the figure in the warning.
    static Decimal convert(const Decimal& amount, const QString& fromCode, const QString& toCode,
                           ObjectContext& context, const char* what);
    static Decimal convertToHome(const Decimal& amount, const QString& fromCode, ObjectContext& context,
                                 const char* what);
};
