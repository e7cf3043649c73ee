#pragma once

#include "platform/text/NumberFormatter.h"

// A currency-style number formatter that writes zero as the locale writes one unit with its digit one
// turned to zero: "$0.00" where one unit is "$1.00", "$0" when no fraction digits are shown, "٠٫٠٠
// ج.م.‏" in a locale with Arabic-Indic digits. Negative zero is zero.
class CurrencyFormatter : public NumberFormatter {
public:
    explicit CurrencyFormatter(const QString& localeIdentifier = UserLocale::numbersIdentifier())
        : NumberFormatter(Style::Currency, localeIdentifier) {}

    QString stringForObjectValue(const QVariant& value) const override;
};
