#pragma once

#include "platform/foundation/Decimal.h"
#include "platform/foundation/Error.h"

#include <optional>

// An amount converted from one currency into another, or why it could not be: a currency that is not
// in the currency list, a currency without a usable rate, or a result outside the decimal range.
// Callers show or skip the figure; a missing currency never ends the program.
struct ExchangeResult {
    std::optional<Decimal> amount;
    std::optional<Error> error; // set exactly when amount is not

    bool ok() const { return amount.has_value(); }

    static ExchangeResult success(const Decimal& value) { return {value, std::nullopt}; }
    static ExchangeResult failure(Error error) { return {std::nullopt, std::move(error)}; }
};
