#pragma once

#include <QString>

#include <optional>

// The symbol a currency formatter shows for the ISO code, as the locale writes it ("$", "€", "CHF"):
// the text that comes before the digit one when one unit is written with the sign in front, without
// no-break spaces. Without a locale, the user's.
QString currencySymbolForCode_dl(const QString& currencyCode,
                                 const std::optional<QString>& localeIdentifier = std::nullopt);
