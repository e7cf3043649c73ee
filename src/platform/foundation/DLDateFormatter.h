#pragma once

#include "platform/foundation/UserLocale.h"

#include <QString>

#include <optional>

class Date;
typedef void* UDateFormat;

// A date formatter fixed to the Gregorian calendar and the time zone UTC, so that a day of the data model
// (00:00 UTC) is written and read as that very calendar day whatever the user's time zone is.
// It starts with the locale's medium date style; callers set another style or a pattern of their own
// (ICU date pattern syntax, "MMM dd, yyyy", "EEEE").
class DLDateFormatter {
public:
    enum class Style { None, Short, Medium, Long, Full };

    explicit DLDateFormatter(const QString& localeIdentifier = UserLocale::datesIdentifier());
    DLDateFormatter(const DLDateFormatter& other);
    DLDateFormatter& operator=(const DLDateFormatter& other);
    DLDateFormatter(DLDateFormatter&& other) noexcept;
    DLDateFormatter& operator=(DLDateFormatter&& other) noexcept;
    ~DLDateFormatter();

    // Replaces any pattern by the locale's pattern of that style (dates only, no time of day).
    void setDateStyle(Style style);
    void setDateFormat(const QString& pattern);

    QString stringFromDate(const Date& date) const;
    // The date that the whole text spells in the current pattern, read strictly; nothing when any of the
    // text is left over or does not fit the pattern. Without a time of day in the pattern, the result is a
    // day.
    std::optional<Date> dateFromString(const QString& text) const;

private:
    void open(Style style);
    UDateFormat* format_ = nullptr;
    QString localeIdentifier_;
};
