#pragma once

#include "platform/foundation/Decimal.h"

#include <QString>

#include <optional>

// Reads the amount texts of bank and application files into exact decimals.
//
// readAmount takes QIF and CSV amounts whatever the writer's convention: a point or a comma as decimal
// separator, either (or a space or an apostrophe) as grouping separator, currency signs and words around
// the number, a negative written with a minus sign (ASCII or a Unicode dash) before it or in parentheses.
// Which separator is which: when both a point and a comma appear, the last one is the decimal separator
// and the others are of the other kind. With one kind only, a last separator followed by exactly three
// digits groups thousands ("1,234" is 1234, "1.234.567" is 1234567) and any other is the decimal
// separator. Every grouping separator is followed by a group of exactly three digits.
//
// Nothing is ever multiplied into a larger or smaller number: an exponent ("1e5"), a hexadecimal number
// ("0x10"), two signs ("+-5"), a sign after the number, digits split by anything but a grouping
// separator ("1/5"), groups that are not thousands ("1 5"), more than two decimals (after dropping
// trailing zeros) and more than 34 digits are refused, each with its reason. A text without any digit
// reads as zero.
class AmountParser {
public:
    // Raises DLParseException with "Missing amount in record." for no text, and with "Amount could not
    // be parsed." or that text followed by the reason for a text that does not read.
    static Decimal readAmount(const std::optional<QString>& text);

    // An amount as OFX writes it: an optional sign, digits, and a point or a comma as decimal separator,
    // with at most 34 significant digits and two decimals. Nothing else is taken; `problem` then says
    // why, in words that follow "could not read the amount ...: ".
    static std::optional<Decimal> readPlainAmount(const QString& text, QString& problem);
};
