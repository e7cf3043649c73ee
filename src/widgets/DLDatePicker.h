#pragma once

#include "platform/foundation/Date.h"

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

// A date field: the day is typed whole, in the user's short date form or any form people type there (see
// TypedDate), or picked from a calendar (Gregorian, weeks from Monday) under the field's button. The value
// is the calendar day itself, never its reading in the machine's time zone. Up and Down step a day,
// Page Up and Page Down a month.
//
// Typed text is read when the typing ends (Return, Tab, leaving the field). A text that is no day is
// refused visibly: it stays in the field, marked in red, and the value keeps the last good day; the Return
// that ended it is kept from the window around the field.
class DLDatePicker : public QWidget {
    Q_OBJECT
public:
    explicit DLDatePicker(QWidget* parent = nullptr);
    ~DLDatePicker() override;

    // The shown day; an instant within a day shows that UTC day.
    Date dateValue() const;
    void setDateValue(const Date& day);
    QDate date() const { return date_; }
    void setDate(const QDate& day);

    // The form every date field shows its day in, for a locale.
    static QString displayFormatFor(const QLocale& locale);
    // Shows the day in the user's locale and its form (done at creation; again when the user's locale
    // may have changed).
    void showInTheUsersFormat();

    // The calendar button; shown unless turned off.
    void setCalendarPopup(bool enabled);
    QCalendarWidget* calendarWidget();
    void showCalendar();

    // A day standing for "no day": shown as specialText instead of a date.
    void setMinimumDate(const QDate& day) { minimumDate_ = day; }
    void setSpecialValueText(const QString& text);

    QLineEdit* lineEdit() const { return edit_; }
    // Reads what was typed; false (and the text marked) when it is no day.
    bool commitTypedText();
    // The same for every date field shown in a sheet or panel, before it confirms: false when one holds a
    // refused day, which then has the focus (the day shown before is never taken in its place).
    static bool commitTypedDaysIn(QWidget* container);

signals:
    void dateChanged(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showDate();
    void setRefused(bool refused);
    void step(int days, int months);

    QLineEdit* edit_;
    QToolButton* button_;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QDate date_;
    QDate minimumDate_;
    QString specialText_;
    QString displayFormat_;
    bool typed_ = false;
    bool refused_ = false;
};
