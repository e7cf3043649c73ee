#pragma once

#include "platform/foundation/DLDateFormatter.h"
#include "platform/foundation/UserLocale.h"

#include <QString>

class Date;

// The one way a calendar day becomes the text a person reads on screen or on paper: in the desktop's
// regional format, so that 12/01/2026 is never read as the wrong month. Only file formats (CSV and QIF
// export, the sync folder) keep fixed patterns of their own.
// A DateText keeps its formatter, so a list that writes many days makes one and asks it per row.
class DateText {
public:
    enum class Form {
        // The region's numeric form with the full year (3/10/2024, 10/03/2024, 10.03.2024): the form a
        // date field shows and a person types.
        Short,
        // The region's form with the month's abbreviated name (Mar 10, 2024; 10 Mar 2024).
        Medium,
        // Day and abbreviated month without a year, in the region's order (Mar 10; 10 Mar).
        DayAndMonth,
    };

    explicit DateText(Form form, const QString& localeIdentifier = UserLocale::datesIdentifier());

    QString text(const Date& day) const;

    static QString shortDate(const Date& day);
    static QString mediumDate(const Date& day);
    static QString dayAndMonth(const Date& day);

    // The Short form in the pattern language of Qt's date fields (QDateTimeEdit::setDisplayFormat).
    static QString shortFieldFormat(const QString& localeIdentifier = UserLocale::datesIdentifier());

private:
    DLDateFormatter formatter_;
};
