#pragma once

#include <QString>

#include <optional>

// The seam through which the system asks in which regions the user reads numbers and dates, as ICU locale
// identifiers ("de_DE", "ar_EG", "en_US@cf=account"). A desktop sets each category on its own, so the two
// may differ: amounts follow LC_MONETARY and LC_NUMERIC, dates LC_TIME, each overridden by LC_ALL and
// falling back to LANG, as the C library takes them. The application follows the environment; tests fix
// both at once.
class UserLocale {
public:
    // Amounts, currency symbols and other numbers a person reads or types.
    static QString numbersIdentifier();
    // Calendar days a person reads or types.
    static QString datesIdentifier();
    static void setCurrentIdentifier(std::optional<QString> identifier);
};
