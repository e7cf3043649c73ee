/*
 * Checks the dates a repeating item falls on, the wording of its repeat setting, and the detection
 * and repair of invalid settings. Rules are written as short text, which makeSchedule turns into a
 * schedule and oracleDates reads on its own to list the expected days by a plain daily walk. The
 * main table compares the two over ten years; smaller tests then cover limits, patterns that match
 * no day and the bound on the search. The repair tests run the check, the fix and the check again,
 * in that order.
 */
#include "model/helpers/RepeatSchedule.h"

#include <QtTest>

namespace {
Date day(const char* text) {
    return *Date::fromDayString(QString::fromLatin1(text));
}

// Rules written as "W1,W4" (Sunday, Wednesday) or "M31,M-1"; empty text for none.
std::optional<QList<RepeatRule>> parseRules(const QString& text) {
    // An absent list and an empty one mean different things: without a list the schedule takes its
    // rule from the due date, while an empty list matches no day. This parser never gives an empty
    // list, so tests that need one assign it themselves.
    if (text.isEmpty())
        return std::nullopt;
    QList<RepeatRule> rules;
    for (const QString& part : text.split(',')) {
        // Dropping the first letter keeps the sign, so M-1 gives -1. Text that isn't a number
        // gives 0, and any letter other than W makes a month rule.
        const int64_t number = part.mid(1).toLongLong();
        if (part.startsWith('W'))
            rules.append(DIWeek(number));
        else
            rules.append(DIMonth(number, DIMonth::dayUnit));
    }
    return rules;
}

// An empty type makes a one-off item, and the interval is then ignored. An endsAfter of 0 or less
// leaves the limit unset, so tests of a stored limit of 0, or of a repeating item without an
// interval, must set those fields directly.
RepeatSchedule makeSchedule(const QString& due, const QString& type, int interval, const QString& rules,
                            int endsAfter) {
    RepeatSchedule schedule;
    schedule.nextDueDate = *Date::fromDayString(due);
    if (!type.isEmpty()) {
        schedule.repeatType = type;
        schedule.repeatInterval = interval;
    }
    schedule.repeatRules = parseRules(rules);
    if (endsAfter > 0)
        schedule.endsAfter = endsAfter;
    return schedule;
}

// As text, the dates can be compared with the oracle's list, and a failure shows the day that
// differs.
QStringList texts(const QList<Date>& dates) {
    QStringList out;
    for (const Date& date : dates)
        out << date.toDayString();
    return out;
}

// An independent statement of the schedule: a day is an occurrence when it is on or after the due day, lies
// in an "on" block (a block counted from the due day's block, blocks being Sunday-to-Saturday weeks or
// calendar months, with every interval-th block on), and matches a pattern. Patterns are matched here from
// QDate fields directly, not through the pattern classes.
bool oracleMatches(const QString& type, const QString& rule, const QDate& due, const QDate& candidate) {
    // QDate counts Monday as 1 and Sunday as 7, the rules count Sunday as 1. The remainder turns
    // Sunday into 0 and adding 1 shifts all days: Sunday gives 1, Wednesday 3 gives 4, Saturday 6
    // gives 7.
    if (type == "Week")
        return candidate.dayOfWeek() % 7 + 1 == rule.mid(1).toInt();
    const int count = rule.mid(1).toInt();
    const int length = candidate.daysInMonth();
    // Count 31 in April exceeds the length of 30, so it matches 30 April just as -1 does. 0 and
    // values below -1 reach the last line and equal no day number.
    if (count == -1 || count > length)
        return candidate.day() == length;
    Q_UNUSED(due);
    return candidate.day() == count;
}

// Tries each day from the due day through last, both included, which is slow but needs none of the
// date stepping under test. An endsAfter of 0 means no limit.
QStringList oracleDates(const QString& dueText, const QString& type, int interval, const QString& rulesText,
                        int endsAfter, const QDate& last) {
    const QDate due = QDate::fromString(dueText, Qt::ISODate);
    QStringList rules = rulesText.isEmpty() ? QStringList() : rulesText.split(',');
    // Without rules the pattern comes from the due day alone and stays fixed for the whole walk:
    // 30 January gives M30, 31 January gives M-1, Wednesday gives W4.
    if (rules.isEmpty()) {
        if (type == "Week")
            rules << QStringLiteral("W%1").arg(due.dayOfWeek() % 7 + 1);
        else
            rules << (due.day() == due.daysInMonth() ? QStringLiteral("M-1")
                                                     : QStringLiteral("M%1").arg(due.day()));
    }
    // Goes back to the Sunday that starts the week: Wednesday 6 March goes back 3 days to 3 March,
    // and a Sunday stays where it is because 7 % 7 is 0.
    const auto sundayOf = [](const QDate& date) { return date.addDays(-(date.dayOfWeek() % 7)); };
    QStringList dates;
    for (QDate candidate = due; candidate <= last; candidate = candidate.addDays(1)) {
        // Weeks are counted between the Sundays, not from the due day itself. From Wednesday 6
        // March, Sunday 10 March is already block 1 although just four days later. Months count by
        // calendar, so 31 January to 1 February is also one block.
        const int block = type == "Week"
                              ? int(sundayOf(due).daysTo(sundayOf(candidate)) / 7)
                              : (candidate.year() - due.year()) * 12 + candidate.month() - due.month();
        if (block % interval != 0)
            continue;
        const bool matches = std::any_of(rules.begin(), rules.end(), [&](const QString& rule) {
            return oracleMatches(type, rule, due, candidate);
        });
        if (matches)
            dates << candidate.toString(Qt::ISODate);
        // Tested after the day was added, so a limit of 1 still yields the first occurrence.
        if (endsAfter > 0 && dates.size() == endsAfter)
            break;
    }
    return dates;
}
} // namespace

class TestRepeatSchedule : public QObject {
    Q_OBJECT
private slots:
    void occurrencesAgreeWithADayByDayOracle_data() {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<int>("endsAfter");
        // 2024-03-03 is a Sunday; weekly rows start on every day of that week.
        const char* weekdays[] = {"2024-03-03", "2024-03-04", "2024-03-05", "2024-03-06",
                                  "2024-03-07", "2024-03-08", "2024-03-09"};
        for (int index = 0; index < 7; ++index)
            QTest::newRow(qPrintable(QStringLiteral("every week, weekday %1").arg(index + 1)))
                << weekdays[index] << "Week" << 1 << "" << 0;
        // The due day need not match the rule. With W1 and a due Wednesday the first occurrence is
        // the following Sunday, 10 March, while W4 falls on the due day itself.
        for (int weekday = 1; weekday <= 7; ++weekday)
            QTest::newRow(qPrintable(QStringLiteral("rule weekday %1, due Wednesday").arg(weekday)))
                << "2024-03-06"
                << "Week" << 1 << QStringLiteral("W%1").arg(weekday) << 0;
        QTest::newRow("Sunday and Wednesday every 2 weeks") << "2024-03-06"
                                                            << "Week" << 2 << "W1,W4" << 0;
        // The two days look adjacent but belong to different weeks: after Saturday 9 March, Sunday
        // the 10th is in an off week, so the next dates are Sunday the 17th and Saturday the 23rd.
        QTest::newRow("Saturday and Sunday every 2 weeks") << "2024-03-09" << "Week" << 2 << "W7,W1" << 0;
        QTest::newRow("Mon Fri Sat every week") << "2024-03-05"
                                                << "Week" << 1 << "W2,W6,W7" << 0;
        QTest::newRow("Mon Fri Sat every 3 weeks") << "2024-03-09"
                                                   << "Week" << 3 << "W2,W6,W7" << 0;
        QTest::newRow("Wednesday every 2 weeks") << "2024-03-06"
                                                 << "Week" << 2 << "" << 0;
        QTest::newRow("Saturday every 4 weeks") << "2024-03-09"
                                                << "Week" << 4 << "" << 0;
        QTest::newRow("Sunday every 3 weeks, 5 times") << "2024-03-03"
                                                       << "Week" << 3 << "" << 5;
        // The limit leaves one expected date, yet the following occurrence must still be found,
        // because that lookup takes no notice of the limit.
        QTest::newRow("weekly, 1 time") << "2024-03-03"
                                        << "Week" << 1 << "" << 1;
        // A common and a leap year, so that counts 29 to 31 meet a February of 28 and of 29 days.
        // The due day of the 10th comes before each counted day, so the first occurrence lies
        // later in January.
        for (const char* year : {"2023", "2024"}) {
            for (const char* count : {"29", "30", "31", "-1"})
                QTest::newRow(qPrintable(QStringLiteral("day %1 from January %2").arg(count, year)))
                    << QStringLiteral("%1-01-10").arg(year) << "Month" << 1
                    << QStringLiteral("M%1").arg(count) << 0;
            // The next four starts differ by a day or so but not in kind: 31 January and the last
            // of February default to -1 and stay on month ends, while 30 and 29 January keep their
            // number and fall back only where February is too short.
            QTest::newRow(qPrintable(QStringLiteral("default rule, 31 January %1").arg(year)))
                << QStringLiteral("%1-01-31").arg(year) << "Month" << 1 << "" << 0;
            QTest::newRow(qPrintable(QStringLiteral("default rule, 30 January %1").arg(year)))
                << QStringLiteral("%1-01-30").arg(year) << "Month" << 1 << "" << 0;
            QTest::newRow(qPrintable(QStringLiteral("default rule, 29 January %1").arg(year)))
                << QStringLiteral("%1-01-29").arg(year) << "Month" << 1 << "" << 0;
            QTest::newRow(qPrintable(QStringLiteral("default rule, last of February %1").arg(year)))
                << (QString(year) == "2024" ? "2024-02-29" : "2023-02-28") << "Month" << 1 << "" << 0;
        }
        QTest::newRow("15th every 3 months") << "2024-01-15"
                                             << "Month" << 3 << "" << 0;
        // The due day is itself a shortened 31st. Later dates must go back to the full count where
        // it fits: 30 April, 30 June, then 31 August.
        QTest::newRow("31st every 2 months from February") << "2024-02-29"
                                                           << "Month" << 2 << "M31" << 0;
        // Both days have passed in January when the item falls due on the 20th, so nothing happens
        // in the first block and the first occurrence is 1 June.
        QTest::newRow("1st and 15th every 5 months") << "2024-01-20"
                                                     << "Month" << 5 << "M1,M15" << 0;
        QTest::newRow("1st and last every 2 months, 7 times") << "2024-01-01"
                                                              << "Month" << 2 << "M1,M-1" << 7;
        // Falls in February each time, so the 30th is always shortened: to 28 in 2023 and to 29 in
        // 2024.
        QTest::newRow("30th every 12 months") << "2023-02-28"
                                              << "Month" << 12 << "M30" << 0;
        QTest::newRow("monthly, 3 times") << "2024-01-15"
                                          << "Month" << 1 << "" << 3;
    }
    void occurrencesAgreeWithADayByDayOracle() {
        QFETCH(QString, due);
        QFETCH(QString, type);
        QFETCH(int, interval);
        QFETCH(QString, rules);
        QFETCH(int, endsAfter);
        const RepeatSchedule schedule = makeSchedule(due, type, interval, rules, endsAfter);
        // Ten years take in several leap years and let even the 12-month interval repeat often.
        const QDate last = QDate::fromString(due, Qt::ISODate).addYears(10);
        const QStringList expected = oracleDates(due, type, interval, rules, endsAfter, last);
        // Two empty lists would compare equal, so a row that expects nothing would prove nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(texts(schedule.upcomingDatesUntil(Date::fromQDate(last))), expected);

        // The first and the following occurrence are the first two dates of the unlimited walk.
        const QStringList unlimited = oracleDates(due, type, interval, rules, 0, last);
        QCOMPARE(schedule.firstOccurrence()->toDayString(), unlimited.at(0));
        QCOMPARE(schedule.followingOccurrence()->toDayString(), unlimited.at(1));
    }

    void defaultRuleFollowsTheDueDateAsItAdvances() {
        // Due on 30 January of a common year: 30 Jan, 28 Feb, 30 Mar.
        RepeatSchedule schedule = makeSchedule("2023-01-30", "Month", 1, "", 0);
        QCOMPARE(texts(schedule.upcomingDatesUntil(day("2023-03-31"))),
                 QStringList({"2023-01-30", "2023-02-28", "2023-03-30"}));
        // Once advanced to 28 February, that day is a month's last, and so is every later occurrence.
        schedule.nextDueDate = *schedule.followingOccurrence();
        QCOMPARE(schedule.nextDueDate, day("2023-02-28"));
        QCOMPARE(texts(schedule.upcomingDatesUntil(day("2023-05-31"))),
                 QStringList({"2023-02-28", "2023-03-31", "2023-04-30", "2023-05-31"}));
    }

    void skippedWeeksRunFromSundayToSaturday() {
        // Sunday and Wednesday every 2 weeks, due Wednesday 6 March 2024: the Sunday after is in an off week.
        const RepeatSchedule schedule = makeSchedule("2024-03-06", "Week", 2, "W1,W4", 0);
        // Counted from the week of 3 March, the weeks of the 10th and the 24th are off. The 17th
        // and 20th share week 2, and the 31st opens week 4.
        QCOMPARE(texts(schedule.upcomingDatesUntil(day("2024-03-31"))),
                 QStringList({"2024-03-06", "2024-03-17", "2024-03-20", "2024-03-31"}));
    }

    void limitsAndOneOffItems_data() {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("endsAfter");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("dates");
        // With a last day a century away, it is the item's own limit that stops the list after two
        // dates.
        QTest::newRow("ends after 2, far last day")
            << "2024-01-15"
            << "Month" << 2 << "2124-01-01" << -2 << QStringList({"2024-01-15", "2024-02-15"});
        QTest::newRow("without end, every date to the last day")
            << "2024-01-15"
            << "Month" << 0 << "2024-04-15" << -2
            << QStringList({"2024-01-15", "2024-02-15", "2024-03-15", "2024-04-15"});
        QTest::newRow("limit 0") << "2024-01-15"
                                 << "Month" << 0 << "2025-01-01" << 0 << QStringList();
        // The argument replaces the item's limit of 5. The opposite preference would return five
        // dates.
        QTest::newRow("explicit limit 1 beats ends after")
            << "2024-01-15"
            << "Month" << 5 << "2025-01-01" << 1 << QStringList({"2024-01-15"});
        // One day short of the due day must give nothing, while the one-off row below shows that
        // the last day itself counts.
        QTest::newRow("last day before due day") << "2024-01-15"
                                                 << "Month" << 0 << "2024-01-14" << -2 << QStringList();
        QTest::newRow("one-off on the last day")
            << "2024-01-15"
            << "" << 0 << "2024-01-15" << -2 << QStringList({"2024-01-15"});
        QTest::newRow("one-off after the last day") << "2024-01-15"
                                                    << "" << 0 << "2024-01-14" << -2 << QStringList();
        // A limit of 0 means no dates, not no limit, for one-off items as well as for repeating
        // ones.
        QTest::newRow("one-off with limit 0") << "2024-01-15"
                                              << "" << 0 << "2024-02-14" << 0 << QStringList();
    }
    void limitsAndOneOffItems() {
        QFETCH(QString, due);
        QFETCH(QString, type);
        QFETCH(int, endsAfter);
        QFETCH(QString, last);
        QFETCH(int, limit);
        QFETCH(QStringList, dates);
        const RepeatSchedule schedule = makeSchedule(due, type, 1, "", endsAfter);
        // A limit of -2 in the table stands for "the item's own limit".
        const Date lastDay = *Date::fromDayString(last);
        // Leaving the argument out is the only way to reach the default, so the call has to be
        // chosen here and can't be a table value.
        const QList<Date> found =
            limit == -2 ? schedule.upcomingDatesUntil(lastDay) : schedule.upcomingDatesUntil(lastDay, limit);
        QCOMPARE(texts(found), dates);
    }

    void patternsThatMatchNoDayEndTheSearch_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("occurrences"); // found within the search bound
        // Patterns like these match no date, so the walk would have no natural end if nothing
        // bounded it.
        QTest::newRow("month day 0") << "Month"
                                     << "M0" << 1 << 0;
        QTest::newRow("month day -5") << "Month"
                                      << "M-5" << 1 << 0;
        QTest::newRow("weekday 9") << "Week"
                                   << "W9" << 1 << 0;
        QTest::newRow("weekday 0") << "Week"
                                   << "W0" << 1 << 0;
        // An unknown type gives no occurrence at all: even the due day is not returned, unlike for
        // an item without a type.
        QTest::newRow("unknown repeat type") << "Fortnight"
                                             << "" << 1 << 0;
        // 1300 months is a little over 108 years and 6000 weeks about 115, both past the
        // hundred-year bound. The due day is found and nothing after it.
        QTest::newRow("interval longer than the bound, months") << "Month"
                                                                << "" << 1300 << 1;
        QTest::newRow("interval longer than the bound, weeks") << "Week"
                                                               << "" << 6000 << 1;
        // The largest int in weeks is about 15 billion days, more than 32 bits can hold. Stepping
        // that far must end the search, not wrap round to a wrong date.
        QTest::newRow("enormous interval") << "Week"
                                           << "" << std::numeric_limits<int>::max() << 1;
    }
    void patternsThatMatchNoDayEndTheSearch() {
        QFETCH(QString, type);
        QFETCH(QString, rules);
        QFETCH(int, interval);
        QFETCH(int, occurrences);
        const RepeatSchedule schedule = makeSchedule("2024-01-15", type, interval, rules, 0);
        // The last day is put far out so that the search must end through its own bound.
        QCOMPARE(schedule.upcomingDatesUntil(day("9999-12-31")).size(), occurrences);
        QCOMPARE(schedule.firstOccurrence().has_value(), occurrences >= 1);
        // Holds for both kinds of row: those with no occurrence, and those where the second lies
        // past the bound.
        QVERIFY(!schedule.followingOccurrence().has_value());
    }

    void emptyRuleArrayMatchesNoDay() {
        RepeatSchedule schedule = makeSchedule("2024-01-15", "Month", 1, "", 0);
        // makeSchedule leaves the list absent, which would make the 15th match by default. The
        // empty list turns that default off, so even the due day is no occurrence.
        schedule.repeatRules = QList<RepeatRule>{};
        QVERIFY(!schedule.includes(schedule.nextDueDate));
        QVERIFY(!schedule.firstOccurrence().has_value());
    }

    void searchNeverGoesPastAHundredYears() {
        const RepeatSchedule schedule = makeSchedule("2024-01-15", "Month", 1, "", 0);
        const QList<Date> dates = schedule.upcomingDatesUntil(day("9999-12-31"));
        // Both ends count: 12 dates a year for 100 years plus the due day gives 1201, so the
        // anniversary itself is still included.
        QCOMPARE(dates.size(), RepeatSchedule::searchSpanYears * 12 + 1);
        QCOMPARE(dates.last(), day("2124-01-15"));
    }

    void repeatWording_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("text");
        QTest::newRow("one-off") << "" << 0 << ""
                                 << "Never";
        QTest::newRow("weekly") << "Week" << 1 << ""
                                << "Weekly";
        QTest::newRow("monthly") << "Month" << 1 << ""
                                 << "Monthly";
        // An interval of 0 must read as 1, not as Every 0 Months.
        QTest::newRow("interval 0 reads as 1") << "Month" << 0 << ""
                                               << "Monthly";
        QTest::newRow("every 2 weeks") << "Week" << 2 << ""
                                       << "Every 2 Weeks";
        QTest::newRow("every 3 months") << "Month" << 3 << ""
                                        << "Every 3 Months";
        // Own rules take precedence in the wording: the interval of 2 isn't mentioned, and the
        // rules themselves aren't listed.
        QTest::newRow("custom weekly") << "Week" << 2 << "W1,W4"
                                       << "Weekly (Custom)";
        QTest::newRow("custom monthly") << "Month" << 1 << "M1"
                                        << "Monthly (Custom)";
    }
    void repeatWording() {
        QFETCH(QString, type);
        QFETCH(int, interval);
        QFETCH(QString, rules);
        QFETCH(QString, text);
        QCOMPARE(makeSchedule("2024-01-15", type, interval, rules, 0).repeatDescription(), text);
    }

    void intervalAbsentReadsAsOnce() {
        RepeatSchedule schedule = makeSchedule("2024-01-15", "Week", 1, "", 0);
        // makeSchedule always sets an interval on a repeating item, so it has to be removed
        // afterwards. Absent then reads like 1.
        schedule.repeatInterval.reset();
        QCOMPARE(schedule.repeatDescription(), QStringLiteral("Weekly"));
    }

    // Each row damages one setting; the check names it, the fix makes the item valid again and keeps
    // as much of the user's schedule as can be kept.
    void invalidSettingsAreReportedAndRepaired_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("hasInterval");
        QTest::addColumn<int>("endsAfter"); // -100: absent
        QTest::addColumn<QString>("code");  // empty: valid
        QTest::addColumn<QString>("typeAfterFix");
        QTest::addColumn<QString>("rulesAfterFix");
        QTest::addColumn<int>("endsAfterAfterFix");
        QTest::newRow("valid weekly") << "Week"
                                      << "W2" << true << 3 << ""
                                      << "Week"
                                      << "W2" << 3;
        QTest::newRow("valid one-off") << ""
                                       << "" << false << -100 << ""
                                       << ""
                                       << "" << -100;
        // An item without a type may carry no other repeat setting. Rules, a limit or an interval
        // alone each give the same code, and the repair removes the setting and leaves the item a
        // one-off.
        QTest::newRow("one-off with rules") << ""
                                            << "W2" << false << -100 << "12FB1"
                                            << ""
                                            << "" << -100;
        QTest::newRow("one-off with ends after") << ""
                                                 << "" << false << 2 << "12FB1"
                                                 << ""
                                                 << "" << -100;
        QTest::newRow("one-off with interval") << ""
                                               << "" << true << -100 << "12FB1"
                                               << ""
                                               << "" << -100;
        QTest::newRow("no interval") << "Month"
                                     << "M3" << false << -100 << "12FB2"
                                     << "Month"
                                     << "M3" << -100;
        // Two faults at once show the order of the checks: the wrong rule class is reported before
        // the missing interval. The repair drops the whole list, W2 included, and the item goes
        // back to the default weekly rule.
        QTest::newRow("week with month rule, no interval") << "Week"
                                                           << "W2,M3" << false << -100 << "12FB3"
                                                           << "Week"
                                                           << "" << -100;
        QTest::newRow("month with week rule, no interval") << "Month"
                                                           << "W2" << false << -100 << "12FB4"
                                                           << "Month"
                                                           << "" << -100;
        // With a type that can't be interpreted there is no schedule to keep, so the item becomes
        // a one-off and loses its limit of 4 and its interval as well.
        QTest::newRow("unknown type") << "Fortnight"
                                      << "" << true << 4 << "12FB5"
                                      << ""
                                      << "" << -100;
        QTest::newRow("unknown type with rules") << "Year"
                                                 << "M3" << true << -100 << "12FB5"
                                                 << ""
                                                 << "" << -100;
        // Here the repair is finer than for a wrong class: M0 goes and M15 stays.
        QTest::newRow("rule matching no day beside a good one") << "Month"
                                                                << "M0,M15" << true << -100 << "12FB6"
                                                                << "Month"
                                                                << "M15" << -100;
        // When no rule is left, the list must become absent. Left empty it would match no day and
        // be reported again.
        QTest::newRow("only rules matching no day") << "Week"
                                                    << "W0,W8" << true << -100 << "12FB6"
                                                    << "Week"
                                                    << "" << -100;
        // A limit below 1 is raised to 1, not removed, so the item still ends and doesn't begin to
        // repeat for ever.
        QTest::newRow("ends after 0") << "Month"
                                      << "" << true << 0 << "12FB7"
                                      << "Month"
                                      << "" << 1;
        QTest::newRow("ends after -3") << "Week"
                                       << "" << true << -3 << "12FB7"
                                       << "Week"
                                       << "" << 1;
    }
    void invalidSettingsAreReportedAndRepaired() {
        QFETCH(QString, type);
        QFETCH(QString, rules);
        QFETCH(bool, hasInterval);
        QFETCH(int, endsAfter);
        QFETCH(QString, code);
        QFETCH(QString, typeAfterFix);
        QFETCH(QString, rulesAfterFix);
        QFETCH(int, endsAfterAfterFix);
        RepeatSchedule schedule;
        schedule.nextDueDate = day("2024-01-15");
        if (!type.isEmpty())
            schedule.repeatType = type;
        if (hasInterval)
            schedule.repeatInterval = 2;
        schedule.repeatRules = parseRules(rules);
        // The fields are set directly, because makeSchedule would drop a limit of 0 or -3 and
        // those rows would test nothing. For the same reason -100, which no row uses as a real
        // limit, marks an absent one.
        if (endsAfter != -100)
            schedule.endsAfter = endsAfter;

        QCOMPARE(schedule.invalidSettingsCode().value_or(QString()), code);
        schedule.fixRepeatSettings();
        // One repair must be enough: whatever it changes may not leave or create another fault.
        QVERIFY(!schedule.invalidSettingsCode().has_value());
        QCOMPARE(schedule.repeatType.value_or(QString()), typeAfterFix);
        // Used only to parse the rule text. Comparing the optionals makes empty text demand an
        // absent list, so a repair that left an empty list would fail.
        const RepeatSchedule expectedRules = makeSchedule("2024-01-15", "", 0, rulesAfterFix, 0);
        QCOMPARE(schedule.repeatRules, expectedRules.repeatRules);
        QCOMPARE(schedule.endsAfter.value_or(-100), int64_t{endsAfterAfterFix});
        // A repaired repeating item must have some interval, though its value isn't checked, and a
        // one-off must have none.
        if (schedule.repeats())
            QVERIFY(schedule.repeatInterval.has_value());
        else
            QVERIFY(!schedule.repeatInterval.has_value());
    }

    void emptyRuleArrayIsReportedAndRemoved() {
        RepeatSchedule schedule = makeSchedule("2024-01-15", "Month", 1, "", 0);
        schedule.repeatRules = QList<RepeatRule>{};
        QCOMPARE(schedule.invalidSettingsCode(), std::optional<QString>("12FB6"));
        schedule.fixRepeatSettings();
        QVERIFY(!schedule.repeatRules.has_value());
        // With the list gone the default rule applies again, so the due day is an occurrence once
        // more, which it was not with the empty list.
        QVERIFY(schedule.includes(schedule.nextDueDate));
    }

    void unreadableRuleIsOfTheWrongClass() {
        RepeatSchedule schedule = makeSchedule("2024-01-15", "Week", 1, "W2", 0);
        // The unreadable element stands beside a valid week rule, so the code can come from it
        // alone.
        schedule.repeatRules->append(UnreadableRule{QJsonValue(3)});
        QCOMPARE(schedule.invalidSettingsCode(), std::optional<QString>("12FB3"));
        schedule.repeatType = RepeatSchedule::month;
        // The list is replaced, not kept, because the week rule in it would give the month code by
        // itself and hide whether the unreadable element does.
        schedule.repeatRules = QList<RepeatRule>{UnreadableRule{QJsonValue(3)}};
        QCOMPARE(schedule.invalidSettingsCode(), std::optional<QString>("12FB4"));
    }
};

QTEST_APPLESS_MAIN(TestRepeatSchedule)
#include "tst_RepeatSchedule.moc"
