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
//
// Files in a currency of three decimals (a Jordanian dinar's "4.750") are read with a convention that a
// whole column settles: readingForColumn looks at every amount of a column, and a separator followed by
// three digits is then a decimal separator and three decimals are taken.
class AmountParser {
public:
    struct Convention {
        // "4.750" is four and three quarters, not four thousand seven hundred and fifty.
        bool threeDigitsAfterASeparatorAreDecimals = false;
        QChar decimalSeparator; // the one separator this holds for; none: either
        int mostDecimals = 2;
    };

    // Raises DLParseException with "Missing amount in record." for no text, and with "Amount could not
    // be parsed." or that text followed by the reason for a text that does not read.
    static Decimal readAmount(const std::optional<QString>& text);
    static Decimal readAmount(const std::optional<QString>& text, const Convention& convention);

    // How the amounts of one column are to be read. A separator followed by three digits is a decimal
    // separator when the column shows it: a value such as "0.000" (thousands are never grouped after a
    // lone 0), the same separator before one, two or four digits elsewhere, or three decimals after a
    // grouped whole part ("1,234.567"). It groups thousands when the column shows that: the separator
    // twice in one value ("1.234.567"), or before a decimal separator of the other kind ("1.234,56").
    // When the column shows neither, the currency's own number of decimals decides. A third decimal that
    // is not zero is taken only in a currency that has three ("93.215" into a dollar account is refused
    // with its reason, never rounded). Raises DLParseException with the reason when the column shows a
    // separator both ways.
    static Convention readingForColumn(const QStringList& texts, int currencyDecimals);
    // The number of decimals of a currency's minor unit: three for the dinars and rials that have
    // three, two for every other.
    static int currencyDecimals(const QString& currencyCode);

    // An amount as OFX writes it: an optional sign, digits, and a point or a comma as decimal separator,
    // with at most 34 significant digits and two decimals. Nothing else is taken; `problem` then says
    // why, in words that follow "could not read the amount ...: ".
    static std::optional<Decimal> readPlainAmount(const QString& text, QString& problem);
};
