#pragma once

#include "platform/foundation/Date.h"

#include <QDateEdit>

// A date editor fixed to the Gregorian calendar in UTC with Monday as the first weekday: the value it
// shows and returns is the calendar day itself (00:00 UTC), never its reading in the machine's time zone.
class DLDatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DLDatePicker(QWidget* parent = nullptr);

    // The shown day; an instant within a day shows that UTC day.
    Date dateValue() const;
    void setDateValue(const Date& day);

private:
    void setupTimeZone();
};
