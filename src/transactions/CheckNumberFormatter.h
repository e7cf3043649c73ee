#pragma once

#include "platform/foundation/UserLocale.h"

#include <QString>

#include <optional>

// Check numbers as the user types them: a whole number of at most 18 digits (the locale's digits or ASCII
// ones), with white space around it ignored. A blank text is a valid entry without a check number.
class CheckNumberFormatter {
public:
    struct Reading {
        bool valid = true;
        std::optional<qint64> number; // none for a blank entry
    };

    explicit CheckNumberFormatter(const QString& localeIdentifier = UserLocale::numbersIdentifier());

    Reading read(const QString& text) const;
    // Plain digits, no grouping; the empty text for none.
    QString stringForValue(const std::optional<qint64>& number) const;

private:
    QString digits_[10];
};
