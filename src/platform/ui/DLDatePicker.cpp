#include "platform/ui/DLDatePicker.h"

#include <QCalendar>
#include <QCalendarWidget>
#include <QTimeZone>

DLDatePicker::DLDatePicker(QWidget* parent) : QDateEdit(parent) {
    setupTimeZone();
}

void DLDatePicker::setupTimeZone() {
    setCalendar(QCalendar(QCalendar::System::Gregorian));
    setTimeSpec(Qt::UTC);
    if (QCalendarWidget* popup = calendarWidget())
        popup->setFirstDayOfWeek(Qt::Monday);
}

Date DLDatePicker::dateValue() const {
    return Date::fromQDate(date());
}

void DLDatePicker::setDateValue(const Date& day) {
    setDate(day.toQDate());
}
