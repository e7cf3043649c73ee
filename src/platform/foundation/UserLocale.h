#pragma once

#include <QString>

#include <optional>

// The seam through which the system asks which locale the user formats numbers and dates in, as an ICU
// locale identifier ("de_DE", "ar_EG", "en_US@cf=account"). The application follows the system locale;
// tests fix it.
class UserLocale {
public:
    static QString currentIdentifier();
    static void setCurrentIdentifier(std::optional<QString> identifier);
};
