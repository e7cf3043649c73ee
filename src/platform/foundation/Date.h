#pragma once

#include "platform/foundation/DLDateFormatter.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

// An instant, kept as milliseconds since 1970-01-01 00:00 UTC.
// A *day* of the data model is the instant 00:00:00 UTC of that calendar day: two days are equal exactly
// when their instants are equal, and all day arithmetic runs in the Gregorian calendar fixed to UTC with
// Monday as the first weekday, so a day never shifts when the user's time zone changes.
// Weekday numbers: 1 Sunday, 2 Monday, ..., 7 Saturday.
class Date {
public:
    Date() = default; // 1970-01-01 00:00 UTC
    static Date fromMSecsSinceEpoch(int64_t msecs) { return Date(msecs); }
    static Date fromDateTime(const QDateTime& instant) { return Date(instant.toMSecsSinceEpoch()); }
    int64_t toMSecsSinceEpoch() const { return msecs_; }
    QDateTime toDateTime() const { return QDateTime::fromMSecsSinceEpoch(msecs_, Qt::UTC); }

    // Making days.
    static Date dateWithYear_DL(int year, int month, int day);      // that day at 00:00 UTC
    static Date localDateWithYear_dl(int year, int month, int day); // 00:00 in the user's zone; not a day
    static Date today_DL();
    static Date now();
    Date utcDateFromLocalDate_DL() const; // the receiver's local day, as a day
    Date utcDay() const;                  // the UTC day the receiver falls on

    // Stored form of a day: "YYYY-MM-DD". Parsing is strict: nothing but a real calendar day passes.
    QString toDayString() const;
    static std::optional<Date> fromDayString(const QString& text);
    QDate toQDate() const; // the UTC calendar day
    static Date fromQDate(const QDate& day);

    // Steps, in the UTC calendar.
    Date advanceDays_DL(int64_t days) const;
    Date daysLater_DL(int64_t days) const { return advanceDays_DL(days); }
    Date daysAgo_DL(int64_t days) const { return advanceDays_DL(-days); }
    Date advanceWeeks_dl(int64_t weeks) const { return advanceDays_DL(weeks * 7); }
    Date weeksLater_dl(int64_t weeks) const;
    Date weeksAgo_dl(int64_t weeks) const;
    // A day number that the target month lacks becomes that month's last day.
    Date advanceMonths_DL(int months) const;
    Date monthsLater_DL(int months) const { return advanceMonths_DL(months); }
    Date monthsAgo_DL(int months) const { return advanceMonths_DL(-months); }

    // Bounds and fields. Month and year bounds are days; week bounds keep the time of day.
    Date beginningOfWeek_dl() const;
    Date endOfWeek_dl() const;
    Date beginningOfMonth_dl() const;
    Date endOfMonth_dl() const;
    Date beginningOfYear_dl() const;
    Date endOfYear_dl() const;
    int day_dl() const;
    int month_DL() const;
    int year_DL() const;
    int weekday_dl() const;

    // Differences and comparisons.
    int64_t numberOfDaysAfter_DL(const Date& other) const;
    int64_t daysAwayFrom_dl(const Date& other) const;
    int numberOfMonthsAfter_dl(const Date& other) const;
    int64_t daysSince_DL(const Date& other) const; // local days, in the user's zone
    bool isLaterThan_DL(const Date& other) const { return msecs_ > other.msecs_; }
    bool isEarlierThan_DL(const Date& other) const { return msecs_ < other.msecs_; }
    bool isOnOrAfter_dl(const Date& other) const { return !isEarlierThan_DL(other); }
    bool isOnOrBefore_dl(const Date& other) const { return !isLaterThan_DL(other); }

    // The last day of every month from start's month through end's month.
    static QList<Date> monthsFromStartDate(const Date& start, const Date& end);
    // A new formatter with the pattern "MMM dd, yyyy" in the user's locale, fixed to UTC.
    static DLDateFormatter defaultDateFormatter_DL();
    // "yyyy-MM-dd_HH-mm-ss" in the user's time zone.
    QString toTimestamp_dl() const;
    static QString timestampNow_dl();

    bool operator==(const Date& other) const = default;
    auto operator<=>(const Date& other) const = default;

private:
    explicit Date(int64_t msecs) : msecs_(msecs) {}
    int64_t msecs_ = 0;
};

inline size_t qHash(const Date& date, size_t seed = 0) {
    return qHash(date.toMSecsSinceEpoch(), seed);
}

Q_DECLARE_METATYPE(Date)
