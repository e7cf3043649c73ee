/*
 * Keeps a date editor on the Gregorian calendar in UTC and converts between its QDate and the
 * program's Date.
 */
#include "platform/ui/DLDatePicker.h"

#include "platform/foundation/DateText.h"

#include <QCalendar>
#include <QCalendarWidget>
#include <QTimeZone>

DLDatePicker::DLDatePicker(QWidget* parent) : QDateEdit(parent) {
    setupTimeZone();
}

void DLDatePicker::setupTimeZone() {
    setCalendar(QCalendar(QCalendar::System::Gregorian));
    // UTC has no daylight-saving changes, so every day has a midnight.
    setTimeSpec(Qt::UTC);
    setDisplayFormat(DateText::shortFieldFormat());
    if (QCalendarWidget* popup = calendarWidget())
        popup->setFirstDayOfWeek(Qt::Monday);
}

Date DLDatePicker::dateValue() const {
    return Date::fromQDate(date());
}

void DLDatePicker::setDateValue(const Date& day) {
    setDate(day.toQDate());
}
