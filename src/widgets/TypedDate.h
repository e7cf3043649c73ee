#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

// Reads a date as people type it into a date field: in the order of the locale's short form (day, month,
// year for en_GB, de_DE and fr_FR; month, day, year for en_US), with or without leading zeros, with a
// two- or four-digit year or none ("10.1.", "3/1": that day of the reference year), separated by the
// locale's own separator or by any of "/", ".", "-" and blanks; also as six or eight digits in a row, and
// in the international form with the year first (2026-03-12). The digits may be those of any script, as
// the locale writes them. A day the calendar does not have (31 February, month 13) is no date: it is never
// moved to another day.
class TypedDate {
public:
    // The day the text stands for, or nothing. referenceYear (the current year, in a field) is the year of
    // a day typed without one, and places two-digit years: the year within 80 years before and 19 years
    // after it that ends in those digits. displayFormat is the form the field
    // shows; a text in exactly that form (month names included) is read too.
    static std::optional<QDate> read(const QString& text, const QLocale& locale, const QString& displayFormat,
                                     int referenceYear);
};
