/*
 * Checks the calendar arithmetic of Date: making days, stepping by days, weeks and months, finding
 * bounds, counting differences, and reading and writing text. Days are midnight UTC while "today",
 * timestamps and daysSince_DL follow local time, so the whole set is repeated in several zones,
 * where a mix-up of the two gives a neighbouring day. init installs the zone through a seam guard
 * before each test and cleanup drops it; tests that need a certain moment set the clock through
 * the same guard. Most tests take days as text and go through the helper that parses them.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "support/AssertionCheck.h"
#include "support/SeamGuard.h"

#include <QtTest>

#include <functional>

namespace {
// Turns a table's text into a Date. A text that is no day is a mistake in the test itself, so
// qFatal ends the program instead of passing on an empty optional.
Date day(const QString& text) {
    const std::optional<Date> parsed = Date::fromDayString(text);
    if (!parsed)
        qFatal("not a day: %s", qPrintable(text));
    return *parsed;
}

// Reads the wall-clock time in the zone Clock reports at the moment of the call, so it has to be
// called after init has set the zone.
QDateTime localTime(const QString& dayText, QTime time) {
    return QDateTime(QDate::fromString(dayText, Qt::ISODate), time, Clock::localTimeZone());
}
} // namespace

// Every test runs once per time zone: far east, far west, zones with daylight-saving changes inside the
// tested dates (Berlin: 28 March and 31 October 2021; St. John's: a half-hour offset), and UTC.
// The zone is the process's own and Clock's, so a day that shifts anywhere shows up.
class TestDate : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    // Global data: every test, with all its own rows, runs once for each of these zones.
    void initTestCase_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("UTC+14") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("UTC-11") << QByteArray("Pacific/Pago_Pago");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
        QTest::newRow("St_Johns") << QByteArray("America/St_Johns");
    }

    // The guard is made anew for each test and data row, so a clock or zone set inside one test is
    // not carried into the next.
    void init() {
        QFETCH_GLOBAL(QByteArray, zone);
        seams_.emplace();
        seams_->setTimeZone(zone);
    }

    void cleanup() { seams_.reset(); }

    void todayIsTheLocalDay_data() {
        QTest::addColumn<QString>("localDay");
        QTest::addColumn<QTime>("localTime");
        // At 23:30 in the UTC-11 zone it is already 10:30 UTC on the next day, so taking the UTC
        // day would be one too late.
        QTest::newRow("late evening") << "2021-03-05" << QTime(23, 30);
        // The opposite case: 00:30 on 6 March in the UTC+14 zone is 10:30 UTC on 5 March.
        QTest::newRow("just after midnight") << "2021-03-06" << QTime(0, 30);
        QTest::newRow("last second of the year") << "2021-12-31" << QTime(23, 59, 59);
        // Berlin skips from 02:00 to 03:00 on this day. The two rows lie on either side of the
        // gap, where the offset from UTC differs.
        QTest::newRow("day the clocks go forward, early") << "2021-03-28" << QTime(0, 30);
        QTest::newRow("day the clocks go forward, late") << "2021-03-28" << QTime(23, 30);
        // In Berlin 02:30 occurs twice on this date. Both instants belong to the same local day,
        // so the expected day holds whichever one is chosen.
        QTest::newRow("hour that happens twice") << "2021-10-31" << QTime(2, 30);
        QTest::newRow("leap day") << "2024-02-29" << QTime(0, 0);
    }

    void todayIsTheLocalDay() {
        QFETCH(QString, localDay);
        QFETCH(QTime, localTime);
        // The leading colons are needed: QFETCH has just declared a local variable localTime,
        // which hides the helper of that name.
        const QDateTime now = ::localTime(localDay, localTime);
        // The clock has to be set before today_DL and timestampNow_dl are called, as both take the
        // current moment from it.
        seams_->setNow(now);
        const Date today = Date::today_DL();
        QCOMPARE(today.toDayString(), localDay);
        // The local day is represented by midnight UTC of the same calendar date, not by local
        // midnight.
        QCOMPARE(today.utcDay(), today);
        QCOMPARE(Date::fromDateTime(now).utcDateFromLocalDate_DL(), today);
        // The first ten characters of a timestamp are its date, as in 2021-03-05.
        QCOMPARE(Date::timestampNow_dl().left(10), localDay);
    }

    void makesDays_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("dayOfMonth");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << 2021 << 3 << 28 << "2021-03-28";
        QTest::newRow("leap day") << 2024 << 2 << 29 << "2024-02-29";
        QTest::newRow("month 13 is January of the next year") << 2021 << 13 << 1 << "2022-01-01";
        QTest::newRow("day 0 is the last day of the month before") << 2021 << 3 << 0 << "2021-02-28";
        QTest::newRow("day 29 of a common February rolls over") << 2023 << 2 << 29 << "2023-03-01";
    }

    // Fields outside their range are carried over rather than refused: month 13 of 2021 becomes
    // January 2022, and day 0 of March becomes 28 February. fromDayString is stricter and rejects
    // such fields.
    void makesDays() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, dayOfMonth);
        QFETCH(QString, expected);
        const Date made = Date::dateWithYear_DL(year, month, dayOfMonth);
        QCOMPARE(made.toDayString(), expected);
        QCOMPARE(made.utcDay(), made);
    }

    // Here the result is the instant of local midnight. In Berlin that is 23:00 UTC on 27 March,
    // so reading its UTC day directly would give the 27th; utcDateFromLocalDate_DL has to bring
    // back the 28th.
    void localDateIsLocalMidnight() {
        const Date local = Date::localDateWithYear_dl(2021, 3, 28);
        const QDateTime inZone = local.toDateTime().toTimeZone(Clock::localTimeZone());
        QCOMPARE(inZone.date(), QDate(2021, 3, 28));
        QCOMPARE(inZone.time(), QTime(0, 0));
        QCOMPARE(local.utcDateFromLocalDate_DL(), day("2021-03-28"));
    }

    // Replaces the zone init has set, so this test does the same in every global row. Midnight
    // does not exist on that day, and the first instant of the day, 01:00, is expected instead.
    void localDateOnADayWithoutMidnight() {
        // São Paulo moved its clocks from 00:00 to 01:00 on 4 November 2018.
        seams_->setTimeZone("America/Sao_Paulo");
        const Date local = Date::localDateWithYear_dl(2018, 11, 4);
        const QDateTime inZone = local.toDateTime().toTimeZone(Clock::localTimeZone());
        QCOMPARE(inZone.date(), QDate(2018, 11, 4));
        QCOMPARE(inZone.time(), QTime(1, 0));
        QCOMPARE(local.utcDateFromLocalDate_DL(), day("2018-11-04"));
    }

    // The operation column is a key into the table of functions in steps, so a name used here must
    // be present there.
    void steps_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        // Berlin's 28 March has 23 hours and its 31 October 25. Steps are taken on UTC days, so
        // neither length may shift the result.
        QTest::newRow("a day into the clock change") << "2021-03-27"
                                                     << "days" << 1 << "2021-03-28";
        QTest::newRow("a day out of the clock change") << "2021-10-31"
                                                       << "days" << 1 << "2021-11-01";
        QTest::newRow("days back over a month end") << "2021-03-01"
                                                    << "daysAgo" << 1 << "2021-02-28";
        // 2024 is a leap year, so 366 days lead exactly to the next 1 January.
        QTest::newRow("a year of days") << "2024-01-01"
                                        << "daysLater" << 366 << "2025-01-01";
        QTest::newRow("a week back over the year end") << "2021-01-04"
                                                       << "weeks" << -1 << "2020-12-28";
        QTest::newRow("weeks later") << "2021-03-22"
                                     << "weeksLater" << 2 << "2021-04-05";
        QTest::newRow("weeks ago") << "2021-04-05"
                                   << "weeksAgo" << 2 << "2021-03-22";
        // Month steps stop at the end of a shorter month. 31 January plus one month is 29 February
        // 2024, not 2 March, as carrying the excess days over would give.
        QTest::newRow("31 January to a leap February") << "2024-01-31"
                                                       << "monthsLater" << 1 << "2024-02-29";
        QTest::newRow("31 January to a common February") << "2023-01-31"
                                                         << "monthsLater" << 1 << "2023-02-28";
        QTest::newRow("31 March back to February") << "2023-03-31"
                                                   << "monthsAgo" << 1 << "2023-02-28";
        QTest::newRow("leap day a year on") << "2024-02-29"
                                            << "months" << 12 << "2025-02-28";
        // Thirteen months back from January 2021 passes two year ends: twelve lead to January 2020
        // and one more to December 2019.
        QTest::newRow("months back over the year end") << "2021-01-15"
                                                       << "months" << -13 << "2019-12-15";
    }

    void steps() {
        QFETCH(QString, start);
        QFETCH(QString, operation);
        QFETCH(int, count);
        QFETCH(QString, expected);
        // Looked up by the row's operation name. QMap::value returns an empty function for an
        // unknown name, and calling that throws std::bad_function_call.
        const QMap<QString, std::function<Date(const Date&, int)>> operations = {
            {"days", [](const Date& d, int n) { return d.advanceDays_DL(n); }},
            {"daysLater", [](const Date& d, int n) { return d.daysLater_DL(n); }},
            {"daysAgo", [](const Date& d, int n) { return d.daysAgo_DL(n); }},
            {"weeks", [](const Date& d, int n) { return d.advanceWeeks_dl(n); }},
            {"weeksLater", [](const Date& d, int n) { return d.weeksLater_dl(n); }},
            {"weeksAgo", [](const Date& d, int n) { return d.weeksAgo_dl(n); }},
            {"months", [](const Date& d, int n) { return d.advanceMonths_DL(n); }},
            {"monthsLater", [](const Date& d, int n) { return d.monthsLater_DL(n); }},
            {"monthsAgo", [](const Date& d, int n) { return d.monthsAgo_DL(n); }},
        };
        const Date result = operations.value(operation)(day(start), count);
        QCOMPARE(result.toDayString(), expected);
        // A step from midnight UTC must land on midnight UTC again, which a change of only the day
        // text would not reveal.
        QCOMPARE(result.utcDay(), result);
    }

    // weeksLater_dl and weeksAgo_dl have their direction in the name and refuse a negative count,
    // while advanceWeeks_dl takes -1 as a step back, as a row of steps shows.
    void negativeWeekStepsAreAssertions() {
        QVERIFY(test::endsInAssertion([] { day("2021-03-22").weeksLater_dl(-1); },
                                      "Step needs to be a positive integer"));
        QVERIFY(test::endsInAssertion([] { day("2021-03-22").weeksAgo_dl(-1); },
                                      "Step needs to be a positive integer"));
    }

    // Two conventions meet in these rows: weeks run from Monday to Sunday, but weekday numbers
    // start with Sunday as 1 and end with Saturday as 7.
    void boundsAndFields_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("weekStart");
        QTest::addColumn<QString>("weekEnd");
        QTest::addColumn<QString>("monthEnd");
        QTest::addColumn<int>("weekday");
        // Sunday has the lowest number yet closes its week, so the week's start lies six days
        // before it, on 22 March.
        QTest::newRow("Sunday") << "2021-03-28"
                                << "2021-03-22"
                                << "2021-03-28"
                                << "2021-03-31" << 1;
        QTest::newRow("Monday") << "2021-03-22"
                                << "2021-03-22"
                                << "2021-03-28"
                                << "2021-03-31" << 2;
        QTest::newRow("Wednesday") << "2021-03-24"
                                   << "2021-03-22"
                                   << "2021-03-28"
                                   << "2021-03-31" << 4;
        QTest::newRow("Saturday") << "2021-03-27"
                                  << "2021-03-22"
                                  << "2021-03-28"
                                  << "2021-03-31" << 7;
        // The Friday 1 January 2021 belongs to a week that began in the old year, while its month
        // and year bounds stay in 2021.
        QTest::newRow("week across the year end") << "2021-01-01"
                                                  << "2020-12-28"
                                                  << "2021-01-03"
                                                  << "2021-01-31" << 6;
        QTest::newRow("leap February") << "2024-02-10"
                                       << "2024-02-05"
                                       << "2024-02-11"
                                       << "2024-02-29" << 7;
        // 2100 is divisible by 100 but not by 400, so its February has 28 days. 2000 in the next
        // row is divisible by 400 and has the 29th.
        QTest::newRow("February of a century year") << "2100-02-10"
                                                    << "2100-02-08"
                                                    << "2100-02-14"
                                                    << "2100-02-28" << 4;
        QTest::newRow("February of 2000") << "2000-02-10"
                                          << "2000-02-07"
                                          << "2000-02-13"
                                          << "2000-02-29" << 5;
        QTest::newRow("April") << "2021-04-30"
                               << "2021-04-26"
                               << "2021-05-02"
                               << "2021-04-30" << 6;
    }

    // The month, year and field expectations are cut from the date text, which works because it is
    // always yyyy-MM-dd: "2021-03-24" gives "2021-03-" plus "01" for the start of the month.
    void boundsAndFields() {
        QFETCH(QString, date);
        QFETCH(QString, weekStart);
        QFETCH(QString, weekEnd);
        QFETCH(QString, monthEnd);
        QFETCH(int, weekday);
        const Date d = day(date);
        QCOMPARE(d.beginningOfWeek_dl().toDayString(), weekStart);
        QCOMPARE(d.endOfWeek_dl().toDayString(), weekEnd);
        QCOMPARE(d.endOfMonth_dl().toDayString(), monthEnd);
        QCOMPARE(d.beginningOfMonth_dl().toDayString(), date.left(8) + "01");
        QCOMPARE(d.beginningOfYear_dl().toDayString(), date.left(4) + "-01-01");
        QCOMPARE(d.endOfYear_dl().toDayString(), date.left(4) + "-12-31");
        QCOMPARE(d.weekday_dl(), weekday);
        QCOMPARE(d.year_DL(), date.left(4).toInt());
        QCOMPARE(d.month_DL(), date.mid(5, 2).toInt());
        QCOMPARE(d.day_dl(), date.mid(8, 2).toInt());
    }

    void weekBoundsKeepTheTimeOfDayMonthBoundsDoNot() {
        // A Wednesday at 15:30 UTC. The week bounds move it by whole days, back two and on four,
        // and leave 15:30 in place; the month and year bounds give midnight.
        const Date afternoon =
            Date::fromDateTime(QDateTime(QDate(2021, 3, 24), QTime(15, 30), QTimeZone::utc()));
        QCOMPARE(afternoon.beginningOfWeek_dl().toDateTime(),
                 QDateTime(QDate(2021, 3, 22), QTime(15, 30), QTimeZone::utc()));
        QCOMPARE(afternoon.endOfWeek_dl().toDateTime(),
                 QDateTime(QDate(2021, 3, 28), QTime(15, 30), QTimeZone::utc()));
        QCOMPARE(afternoon.beginningOfMonth_dl(), day("2021-03-01"));
        QCOMPARE(afternoon.endOfMonth_dl(), day("2021-03-31"));
        QCOMPARE(afternoon.endOfYear_dl(), day("2021-12-31"));
        QCOMPARE(afternoon.utcDay(), day("2021-03-24"));
        // A month step keeps the time of day too.
        QCOMPARE(afternoon.advanceMonths_DL(1).toDateTime(),
                 QDateTime(QDate(2021, 4, 24), QTime(15, 30), QTimeZone::utc()));
    }

    // Days are counted exactly, but months are counted by calendar month and ignore the day, so
    // the two columns can look out of step.
    void differences_data() {
        QTest::addColumn<QString>("later");
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("months");
        QTest::newRow("February of a common year") << "2023-03-01"
                                                   << "2023-02-01" << 28 << 1;
        QTest::newRow("February of a leap year") << "2024-03-01"
                                                 << "2024-02-01" << 29 << 1;
        // One day apart, yet January and February are neighbouring months, so the month count is
        // 1.
        QTest::newRow("month end to the next month's start") << "2023-02-01"
                                                             << "2023-01-31" << 1 << 1;
        // 61 days, almost two months, still count as one, because only one month boundary lies
        // between December and January.
        QTest::newRow("across the year end") << "2024-01-31"
                                             << "2023-12-01" << 61 << 1;
        // In Berlin these days span 47 hours. Counting in UTC keeps the difference at two whole
        // days.
        QTest::newRow("over the clock change") << "2021-03-29"
                                               << "2021-03-27" << 2 << 0;
        QTest::newRow("same day") << "2021-03-28"
                                  << "2021-03-28" << 0 << 0;
        // Ten years of 365 days are 3650, and the leap days of 2024 and 2028 make it 3652.
        QTest::newRow("years apart") << "2031-03-28"
                                     << "2021-03-28" << 3652 << 120;
    }

    // Each pair is checked in both directions: the "after" counts change their sign, and
    // daysAwayFrom_dl gives the same distance either way.
    void differences() {
        QFETCH(QString, later);
        QFETCH(QString, earlier);
        QFETCH(int, days);
        QFETCH(int, months);
        QCOMPARE(day(later).numberOfDaysAfter_DL(day(earlier)), days);
        QCOMPARE(day(earlier).numberOfDaysAfter_DL(day(later)), -days);
        QCOMPARE(day(later).daysAwayFrom_dl(day(earlier)), days);
        QCOMPARE(day(earlier).daysAwayFrom_dl(day(later)), days);
        QCOMPARE(day(later).numberOfMonthsAfter_dl(day(earlier)), months);
        QCOMPARE(day(earlier).numberOfMonthsAfter_dl(day(later)), -months);
        QCOMPARE(day(later).isOnOrAfter_dl(day(earlier)), true);
        QCOMPARE(day(earlier).isOnOrBefore_dl(day(later)), true);
        // The rows put the later date first, so the difference is zero or positive. Only the row
        // with equal days has to make both strict comparisons false, while the "on or" forms above
        // hold for it too.
        QCOMPARE(day(later).isLaterThan_DL(day(earlier)), days != 0);
        QCOMPARE(day(earlier).isEarlierThan_DL(day(later)), days != 0);
    }

    // What counts is the change of local date, not the time elapsed: one hour across midnight is a
    // day, and 23 hours 40 minutes within one date are none.
    void daysSinceCountsLocalDays_data() {
        QTest::addColumn<QString>("fromDay");
        QTest::addColumn<QTime>("fromTime");
        QTest::addColumn<QString>("toDay");
        QTest::addColumn<QTime>("toTime");
        QTest::addColumn<int>("days");
        QTest::newRow("an hour over midnight")
            << "2021-03-05" << QTime(23, 30) << "2021-03-06" << QTime(0, 30) << 1;
        QTest::newRow("most of a day, same local day")
            << "2021-03-06" << QTime(0, 10) << "2021-03-06" << QTime(23, 50) << 0;
        // In Berlin 47 hours lie between these two noons. Dividing the elapsed time by 24 hours
        // and dropping the rest would give 1 instead of 2.
        QTest::newRow("over the short night")
            << "2021-03-27" << QTime(12, 0) << "2021-03-29" << QTime(12, 0) << 2;
        // The reverse case: Berlin's clocks go back that night, so 25 hours pass and still count
        // as one day.
        QTest::newRow("over the long night")
            << "2021-10-30" << QTime(23, 0) << "2021-10-31" << QTime(23, 0) << 1;
        QTest::newRow("backwards") << "2021-03-06" << QTime(0, 30) << "2021-03-05" << QTime(23, 30) << -1;
    }

    void daysSinceCountsLocalDays() {
        QFETCH(QString, fromDay);
        QFETCH(QTime, fromTime);
        QFETCH(QString, toDay);
        QFETCH(QTime, toTime);
        QFETCH(int, days);
        const Date from = Date::fromDateTime(localTime(fromDay, fromTime));
        const Date to = Date::fromDateTime(localTime(toDay, toTime));
        QCOMPARE(to.daysSince_DL(from), days);
    }

    // The series runs from the end of the start's month to the end of the month that holds the end
    // date, so its last entry may lie after that date: an end of 2 March still yields 31 March.
    void monthEndSeries_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("three months of a common year")
            << "2023-01-15"
            << "2023-03-02" << QStringList{"2023-01-31", "2023-02-28", "2023-03-31"};
        // Stepping a month at a time from 30 November would give 30 December. Every entry has to
        // be the true end of its own month.
        QTest::newRow("over the year end into a leap February")
            << "2023-11-30"
            << "2024-02-01" << QStringList{"2023-11-30", "2023-12-31", "2024-01-31", "2024-02-29"};
        QTest::newRow("one month") << "2023-04-01"
                                   << "2023-04-30" << QStringList{"2023-04-30"};
        // A start in a later month than the end gives an empty series, not an error or a series
        // running backwards.
        QTest::newRow("start after end") << "2023-05-01"
                                         << "2023-04-30" << QStringList{};
    }

    void monthEndSeries() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, expected);
        QStringList series;
        for (const Date& monthEnd : Date::monthsFromStartDate(day(start), day(end)))
            series.append(monthEnd.toDayString());
        QCOMPARE(series, expected);
    }

    // Only a real day in exactly the form yyyy-MM-dd is accepted. The refused rows are texts a
    // lenient number parser might let through: missing zeros, blanks, signs, and digits of another
    // script.
    void dayText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isDay");
        QTest::newRow("day") << "2021-03-28" << true;
        QTest::newRow("leap day") << "2024-02-29" << true;
        QTest::newRow("first day of the era") << "0001-01-01" << true;
        QTest::newRow("day before 1970") << "1969-12-31" << true;
        QTest::newRow("last four-digit year") << "9999-12-31" << true;
        QTest::newRow("no leap day in a common year") << "2023-02-29" << false;
        QTest::newRow("month 13") << "2021-13-01" << false;
        QTest::newRow("day 0") << "2021-01-00" << false;
        QTest::newRow("year 0") << "0000-01-01" << false;
        QTest::newRow("short fields") << "2021-3-28" << false;
        QTest::newRow("leading blank") << " 2021-03-28" << false;
        QTest::newRow("trailing text") << "2021-03-28T00:00" << false;
        QTest::newRow("other separators") << "2021/03/28" << false;
        QTest::newRow("signed field") << "2021-+3-28" << false;
        // These characters are decimal digits in Unicode, so a check that asks only whether a
        // character is a digit would accept them.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٢٠٢١-٠٣-٢٨") << false;
        QTest::newRow("empty") << "" << false;
    }

    void dayText() {
        QFETCH(QString, text);
        QFETCH(bool, isDay);
        const std::optional<Date> parsed = Date::fromDayString(text);
        QCOMPARE(parsed.has_value(), isDay);
        if (parsed) {
            QCOMPARE(parsed->utcDay(), *parsed);
            // Writing an accepted text back must give the same characters, so reading and writing
            // agree from year 1 to year 9999.
            QCOMPARE(parsed->toDayString(), text);
        }
    }

    void timestampIsLocalTime() {
        // One-digit hour, minute and second show the padding: 9:05:03 becomes 09-05-03. The text
        // keeps to the local clock; in Berlin the same instant is 07:05:03 UTC.
        const Date instant = Date::fromDateTime(localTime("2021-05-07", QTime(9, 5, 3)));
        QCOMPARE(instant.toTimestamp_dl(), QStringLiteral("2021-05-07_09-05-03"));
        // Two seconds before local midnight. In the UTC-11 zone UTC has already reached 1
        // November, so a timestamp made from UTC would carry the wrong date.
        seams_->setNow(localTime("2021-10-31", QTime(23, 59, 58)));
        QCOMPARE(Date::timestampNow_dl(), QStringLiteral("2021-10-31_23-59-58"));
    }
};

QTEST_GUILESS_MAIN(TestDate)
#include "tst_Date.moc"
