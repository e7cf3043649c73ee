/*
 * Does calendar arithmetic on an instant held as milliseconds since 1970-01-01 00:00 UTC. Month
 * and year rules are left to QDate: toQDate() gives the UTC day of the instant, and fromQDate()
 * returns that day's 00:00 UTC. The user's time zone enters only where a method asks Clock for it,
 * as when today_DL() turns the local calendar day into a UTC day.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"

namespace {
constexpr int64_t msecsPerDay = 24LL * 60 * 60 * 1000;

// Division in C++ rounds towards zero, which would put instants before 1970 on the wrong day. One
// millisecond before the epoch gives -1 / 86400000 = 0, corrected here to -1, which is 1969-12-31.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// A constant, not a computed static: days are made during static initialisation of other files too.
constexpr qint64 epochJulianDay = 2440588; // the Julian day of 1970-01-01
} // namespace

Date Date::fromQDate(const QDate& day) {
    return Date((day.toJulianDay() - epochJulianDay) * msecsPerDay);
}

QDate Date::toQDate() const {
    return QDate::fromJulianDay(floorDiv(msecs_, msecsPerDay) + epochJulianDay);
}

Date Date::dateWithYear_DL(int year, int month, int day) {
    // Components beyond their range roll over as a calendar would (month 13 is January of the next year).
    QDate first(year, 1, 1);
    // For 2024, month 14, day 0: 13 months after January 2024 is 2025-02-01, and going -1 day from
    // there gives 2025-01-31.
    first = first.addMonths(month - 1);
    return fromQDate(first).advanceDays_DL(day - 1);
}

Date Date::localDateWithYear_dl(int year, int month, int day) {
    // The day's first instant: 00:00, or the first time after it on a day whose midnight a clock change
    // skips. Components roll over as dateWithYear_DL does.
    const QDate local = dateWithYear_DL(year, month, day).toQDate();
    return fromDateTime(local.startOfDay(Clock::localTimeZone()));
}

Date Date::now() {
    return fromDateTime(Clock::now());
}

Date Date::today_DL() {
    return now().utcDateFromLocalDate_DL();
}

// Keeps the day the user's calendar shows and drops the time: 23:30 UTC on March 4 in a zone two
// hours ahead becomes March 5, 00:00 UTC.
Date Date::utcDateFromLocalDate_DL() const {
    const QDate local = toDateTime().toTimeZone(Clock::localTimeZone()).date();
    return fromQDate(local);
}

Date Date::utcDay() const {
    return Date(floorDiv(msecs_, msecsPerDay) * msecsPerDay);
}

QString Date::toDayString() const {
    // Written for every stored day, so formatted by hand where the form is plain digits.
    int year = 0;
    int month = 0;
    int day = 0;
    toQDate().getDate(&year, &month, &day);
    // The fixed ten characters below have room only for a year of four digits without a sign.
    if (year < 1 || year > 9999)
        return toQDate().toString(QStringLiteral("yyyy-MM-dd"));
    QString text(10, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    // Fills its field from the right, padding with zeros, then moves out past it: 7 with a count
    // of 2 gives "07".
    const auto digits = [&out](int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            out[i] = char16_t(u'0' + value % 10);
        out += count;
    };
    digits(year, 4);
    *out++ = u'-';
    digits(month, 2);
    *out++ = u'-';
    digits(day, 2);
    return text;
}

// ValueCodec::dayFromStoredText accepts the same form from raw column bytes; the two must be
// changed together.
std::optional<Date> Date::fromDayString(const QString& text) {
    // Read for every stored day, so parsed by hand: exactly "YYYY-MM-DD" in ASCII digits.
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    int fields[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (int i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            fields[f] = fields[f] * 10 + (c - u'0');
        }
    }
    const QDate day(fields[0], fields[1], fields[2]);
    if (!day.isValid())
        return std::nullopt;
    return fromQDate(day);
}

Date Date::advanceDays_DL(int64_t days) const {
    return Date(msecs_ + days * msecsPerDay);
}

Date Date::weeksLater_dl(int64_t weeks) const {
    DL_ASSERT(weeks >= 0, "Step needs to be a positive integer");
    return advanceWeeks_dl(weeks);
}

Date Date::weeksAgo_dl(int64_t weeks) const {
    DL_ASSERT(weeks >= 0, "Step needs to be a positive integer");
    return advanceWeeks_dl(-weeks);
}

// January 31, 2024, 18:00 plus one month is February 29, 18:00.
Date Date::advanceMonths_DL(int months) const {
    // QDate::addMonths clamps to the target month's last day; the time of day is kept.
    const int64_t timeOfDay = msecs_ - utcDay().msecs_;
    return Date(fromQDate(toQDate().addMonths(months)).msecs_ + timeOfDay);
}

// QDate counts Monday as 1 to Sunday as 7; the result counts Sunday as 1, Monday as 2 and Saturday
// as 7.
int Date::weekday_dl() const {
    return toQDate().dayOfWeek() % 7 + 1;
}

Date Date::beginningOfWeek_dl() const {
    const int weekday = weekday_dl();
    const int firstWeekday = 2;
    // Weeks begin on Monday, which is 2 here. Wednesday (4) goes back 2 days; Sunday (1) closes
    // its week and goes back 6. The time of day is kept, unlike at the beginning of a month or
    // year.
    const int back = weekday >= firstWeekday ? weekday - firstWeekday : 6;
    return advanceDays_DL(-back);
}

Date Date::endOfWeek_dl() const {
    return beginningOfWeek_dl().advanceWeeks_dl(1).advanceDays_DL(-1);
}

Date Date::beginningOfMonth_dl() const {
    const QDate day = toQDate();
    return fromQDate(QDate(day.year(), day.month(), 1));
}

Date Date::endOfMonth_dl() const {
    const QDate day = toQDate();
    return fromQDate(QDate(day.year(), day.month(), day.daysInMonth()));
}

Date Date::beginningOfYear_dl() const {
    return dateWithYear_DL(year_DL(), 1, 1);
}

Date Date::endOfYear_dl() const {
    return dateWithYear_DL(year_DL(), 12, 1).endOfMonth_dl();
}

int Date::day_dl() const {
    return toQDate().day();
}
int Date::month_DL() const {
    return toQDate().month();
}
int Date::year_DL() const {
    return toQDate().year();
}

// Compares UTC days and ignores the time of day; daysSince_DL() does the same with days in the
// user's zone.
int64_t Date::numberOfDaysAfter_DL(const Date& other) const {
    return toQDate().toJulianDay() - other.toQDate().toJulianDay();
}

int64_t Date::daysAwayFrom_dl(const Date& other) const {
    const int64_t days = numberOfDaysAfter_DL(other);
    return days < 0 ? -days : days;
}

// Days do not count: from January 31 to February 1 is one month.
int Date::numberOfMonthsAfter_dl(const Date& other) const {
    return (year_DL() - other.year_DL()) * 12 + (month_DL() - other.month_DL());
}

int64_t Date::daysSince_DL(const Date& other) const {
    // Asked once, so that both instants are judged in the same zone even if the setting changes in
    // between.
    const QTimeZone zone = Clock::localTimeZone();
    return toDateTime().toTimeZone(zone).date().toJulianDay() -
           other.toDateTime().toTimeZone(zone).date().toJulianDay();
}

// Gives the last day of each month from start's to end's, both included; the list is empty when
// end lies in an earlier month.
QList<Date> Date::monthsFromStartDate(const Date& start, const Date& end) {
    QList<Date> months;
    Date current = start.endOfMonth_dl();
    const Date last = end.endOfMonth_dl();
    while (!current.isLaterThan_DL(last)) {
        months.append(current);
        // Adding a month keeps the day number, so February 29 leads to March 29; endOfMonth_dl()
        // then moves it to March 31.
        current = current.advanceMonths_DL(1).endOfMonth_dl();
    }
    return months;
}

DLDateFormatter Date::defaultDateFormatter_DL() {
    DLDateFormatter formatter;
    formatter.setDateFormat(QStringLiteral("MMM dd, yyyy"));
    return formatter;
}

QString Date::toTimestamp_dl() const {
    return toDateTime().toTimeZone(Clock::localTimeZone()).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QString Date::timestampNow_dl() {
    return now().toTimestamp_dl();
}
