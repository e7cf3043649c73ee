#pragma once

#include "platform/foundation/Decimal.h"

#include <QString>

#include <optional>

// Reads the amount texts of QIF and CSV files into exact decimals, whatever the writer's convention:
// a point or a comma as decimal separator, either as grouping separator, currency signs and spaces,
// a negative written with a minus sign (ASCII or a Unicode dash) or in parentheses.
//
// Which separator is which: a point or comma followed by one or two digits at the end is the decimal
// separator; one followed by exactly three digits is a grouping separator ("1,234" is 1234, "1.234.567"
// is 1234567); a last separator followed by any other number of digits is the decimal separator, and
// every separator before the decimal one must then be followed by a group of exactly three digits.
// Amounts with more than two decimals (after dropping trailing zeros) are refused, as are texts whose
// groups do not fit: nothing is ever multiplied into a larger number.
class AmountParser {
public:
    // Raises DLParseException with "Missing amount in record." for no text and a reason for a text
    // that does not read.
    static Decimal readAmount(const std::optional<QString>& text);
};
