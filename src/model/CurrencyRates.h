#pragma once

#include "model/ExchangeResult.h"

#include <QString>

#include <optional>

// The arithmetic of exchange rates. A rate says how many units of a currency one unit of the currency
// list's common base is worth; only ratios of rates mean anything.
class CurrencyRates {
public:
    static const QString errorDomain; // "DLCurrencyErrorDomain"
    enum ErrorCode {
        MissingCurrency = 1, // a currency of the conversion is not in the store
        UnusableRate = 2,    // a currency has no rate, or a rate of zero or less
        OutOfRange = 3,      // the converted amount does not fit in a decimal
    };

    // `amount` from a currency of `sourceRate` into one of `destinationRate`. Equal rates give the
    // amount unchanged (not rounded); otherwise amount × (destination ÷ source), the ratio at the full
    // precision of the decimal type, the product rounded plain to 2 fraction digits.
    // The codes name the currencies in error texts.
    static ExchangeResult exchange(const Decimal& amount, const std::optional<Decimal>& sourceRate,
                                   const std::optional<Decimal>& destinationRate, const QString& sourceCode,
                                   const QString& destinationCode);
    // The conversion's error when a currency is missing; empty codes show as "none".
    static Error missingCurrencyError(const QString& sourceCode, const QString& destinationCode);

    // rate ÷ otherRate rounded plain to 10 fraction digits; none when otherRate is zero.
    static std::optional<Decimal> rateBasedOn(const Decimal& rate, const Decimal& otherRate);

    // Names in the user's language, ignoring letter case: negative, zero or positive.
    static int compareNames(const QString& left, const QString& right);
};
