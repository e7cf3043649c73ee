/*
 * Pins down the patterns that say which days an item repeats on: the dates a week or month pattern
 * matches, how patterns compare and hash, how a list of them is stored as JSON, and which pattern
 * a date gets by default. The test functions share no state; a _data function fills the rows and
 * its namesake runs once for each. Storage is tested in both directions, so a rule that can't be
 * read must still be written back as it was found.
 */
#include "model/helpers/RepeatRule.h"
#include "model/helpers/RepeatSchedule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// The optional is dereferenced unchecked, so the text must be a valid day such as 2024-03-03.
Date day(const char* text) {
    return *Date::fromDayString(QString::fromLatin1(text));
}
} // namespace

class TestRepeatPatterns : public QObject {
    Q_OBJECT
private slots:
    // A count past the month's length falls on its last day: 31 gives 30 April and 28 February
    // 2023, but 29 February in the leap year 2024. A count that fits is matched exactly, so 30
    // does not match 31 May. -1 is the last day whatever the length.
    void monthPatternFallsOnTheMonthsLastDayWhenTheMonthIsShorter_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("dayText");
        QTest::addColumn<bool>("matches");
        QTest::newRow("15th on the 15th") << 15 << "2023-06-15" << true;
        QTest::newRow("15th on the 16th") << 15 << "2023-06-16" << false;
        QTest::newRow("31st on 30 April") << 31 << "2023-04-30" << true;
        QTest::newRow("31st on 29 April") << 31 << "2023-04-29" << false;
        QTest::newRow("31st on 28 Feb common") << 31 << "2023-02-28" << true;
        QTest::newRow("31st on 28 Feb leap") << 31 << "2024-02-28" << false;
        QTest::newRow("31st on 29 Feb leap") << 31 << "2024-02-29" << true;
        QTest::newRow("29th on 28 Feb common") << 29 << "2023-02-28" << true;
        QTest::newRow("29th on 28 Feb leap") << 29 << "2024-02-28" << false;
        QTest::newRow("30th on 31 May") << 30 << "2023-05-31" << false;
        QTest::newRow("last day on 30 April") << -1 << "2023-04-30" << true;
        QTest::newRow("last day on 28 Feb common") << -1 << "2023-02-28" << true;
        QTest::newRow("last day on 30 May") << -1 << "2023-05-30" << false;
        // -1 is the one special value below 1. 0 and -2 match nothing, not even on a month's last
        // day as tried here.
        QTest::newRow("zero matches nothing") << 0 << "2023-04-30" << false;
        QTest::newRow("below -1 matches nothing") << -2 << "2023-04-30" << false;
        // Counts above 31 aren't refused: 32 is longer than any month, so it acts as the last day.
        QTest::newRow("32 on the last day") << 32 << "2023-05-31" << true;
    }
    void monthPatternFallsOnTheMonthsLastDayWhenTheMonthIsShorter() {
        QFETCH(int, count);
        QFETCH(QString, dayText);
        QFETCH(bool, matches);
        DIMonth pattern;
        pattern.setCount(count);
        QCOMPARE(pattern.includes(*Date::fromDayString(dayText)), matches);
    }

    void weekPatternUsesSundayAsOne() {
        // 2024-03-03 is a Sunday.
        for (int weekday = 1; weekday <= 7; ++weekday) {
            // Each weekday is tried against the seven days from that Sunday and must match exactly
            // one. For weekday 4 that is offset 3, Wednesday 6 March.
            const DIWeek pattern(weekday);
            for (int offset = 0; offset < 7; ++offset)
                QCOMPARE(pattern.includes(day("2024-03-03").daysLater_DL(offset)), offset + 1 == weekday);
        }
        // 0 and 8 lie just outside the range 1 to 7, and the pattern can say so without being
        // tried on dates.
        QVERIFY(!DIWeek(0).matchesSomeDay());
        QVERIFY(!DIWeek(8).matchesSomeDay());
    }

    void equalityAndHashFollowTheFields() {
        QCOMPARE(DIWeek(3), DIWeek(3));
        QVERIFY(!(DIWeek(3) == DIWeek(4)));
        QCOMPARE(DIWeek(5).hash(), size_t{5});
        QCOMPARE(DIMonth(12, "Day"), DIMonth(12, "Day"));
        QVERIFY(!(DIMonth(12, "Day") == DIMonth(13, "Day")));
        DIMonth otherUnit(12, "Day");
        otherUnit.setUnit("Week");
        QVERIFY(!(DIMonth(12, "Day") == otherUnit));
        // The expected value fixes the formula: a count of 12 enters as 13, combined by XOR with
        // the hash of the unit text.
        QCOMPARE(DIMonth(12, "Day").hash(), qHash(QStringLiteral("Day")) ^ size_t{13});
        QCOMPARE(qHash(DIMonth(-1, "Day")), qHash(DIMonth(-1, "Day")));
        // A count that came from elsewhere hashes without stopping the program.
        DIMonth damaged;
        damaged.setCount(-7);
        QCOMPARE(damaged.hash(), damaged.hash());

        QCOMPARE(DIWeek(2).description(), QStringLiteral("DIWeek: 2"));
        QCOMPARE(DIMonth(-1, "Day").description(), QStringLiteral("DIMonth: -1 Day"));
    }

    void archiveUsesTheStoredKeysAndReadsBack() {
        const QList<RepeatRule> rules{DIWeek(1), DIWeek(4), DIMonth(-1, "Day")};
        const QJsonValue stored = repeat_rules::archive(rules);
        const QByteArray text = QJsonDocument(stored.toArray()).toJson(QJsonDocument::Compact);
        // QJsonObject keeps its keys sorted, so the compact text can be compared byte for byte:
        // $class comes before the DI keys, and DIMonthCount before DIMonthUnit. Changing a key
        // name would break the reading of data already stored under it.
        QCOMPARE(text,
                 QByteArray(R"([{"$class":"DIWeek","DIWeekWeekday":1},{"$class":"DIWeek","DIWeekWeekday":4},)"
                            R"({"$class":"DIMonth","DIMonthCount":-1,"DIMonthUnit":"Day"}])"));
        // Reads from the parsed text, not from the value built above, so the round trip includes
        // the JSON parser.
        QCOMPARE(repeat_rules::unarchive(QJsonDocument::fromJson(text).array()), rules);
    }

    void damagedArchiveElementsAreKeptAsUnreadable_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("readable");
        QTest::newRow("another class") << QByteArray(R"([{"$class":"DIYear","DIYearDay":3}])") << 0;
        QTest::newRow("no class") << QByteArray(R"([{"DIWeekWeekday":3}])") << 0;
        QTest::newRow("weekday as text") << QByteArray(R"([{"$class":"DIWeek","DIWeekWeekday":"3"}])") << 0;
        // Counts must be whole numbers that fit: 1.5 is not rounded and 1e300 is not clamped, as
        // either would quietly give the user another day.
        QTest::newRow("fractional count")
            << QByteArray(R"([{"$class":"DIMonth","DIMonthCount":1.5,"DIMonthUnit":"Day"}])") << 0;
        QTest::newRow("huge count")
            << QByteArray(R"([{"$class":"DIMonth","DIMonthCount":1e300,"DIMonthUnit":"Day"}])") << 0;
        QTest::newRow("missing unit") << QByteArray(R"([{"$class":"DIMonth","DIMonthCount":3}])") << 0;
        QTest::newRow("not an object, beside a good one")
            << QByteArray(R"([7,{"$class":"DIWeek","DIWeekWeekday":2}])") << 1;
    }
    void damagedArchiveElementsAreKeptAsUnreadable() {
        QFETCH(QByteArray, json);
        QFETCH(int, readable);
        const QJsonValue stored = QJsonDocument::fromJson(json).array();
        const QList<RepeatRule> rules = repeat_rules::unarchive(stored);
        // Counts the rules of a real class. In the row with 7 beside a good week rule this gives
        // 1, so one bad element must not spoil its neighbours.
        const auto readableCount = std::count_if(rules.begin(), rules.end(), [](const auto& rule) {
            return !std::holds_alternative<UnreadableRule>(rule);
        });
        QCOMPARE(readableCount, readable);
        // Writing back gives the stored form unchanged: nothing is lost before a repair decides.
        QCOMPARE(repeat_rules::archive(rules), stored);
    }

    void archiveThatIsNotAnArrayIsOneUnreadableElement() {
        // The whole value becomes one element, so a stored value of the wrong shape can't be
        // mistaken for an empty list.
        const QList<RepeatRule> rules = repeat_rules::unarchive(QJsonValue(QStringLiteral("garbage")));
        QCOMPARE(rules.size(), 1);
        QVERIFY(std::holds_alternative<UnreadableRule>(rules.first()));
    }

    // A week default takes the day's own weekday, with Sunday as 1. A month default takes the day
    // number, unless the day is the last of its month, which gives -1: 28 February is -1 in 2023
    // but 28 in leap 2024, and 30 March stays 30 because March has 31 days.
    void defaultRuleOfADay_data() {
        QTest::addColumn<QString>("dayText");
        QTest::addColumn<QString>("repeatType");
        QTest::addColumn<QString>("description");
        QTest::newRow("week, Wednesday") << "2024-03-06"
                                         << "Week"
                                         << "DIWeek: 4";
        QTest::newRow("week, Sunday") << "2024-03-03"
                                      << "Week"
                                      << "DIWeek: 1";
        QTest::newRow("month, 15th") << "2024-03-15"
                                     << "Month"
                                     << "DIMonth: 15 Day";
        QTest::newRow("month, 30th of 31") << "2024-03-30"
                                           << "Month"
                                           << "DIMonth: 30 Day";
        QTest::newRow("month, 31 March") << "2024-03-31"
                                         << "Month"
                                         << "DIMonth: -1 Day";
        QTest::newRow("month, 29 Feb leap") << "2024-02-29"
                                            << "Month"
                                            << "DIMonth: -1 Day";
        QTest::newRow("month, 28 Feb leap") << "2024-02-28"
                                            << "Month"
                                            << "DIMonth: 28 Day";
        QTest::newRow("month, 28 Feb common") << "2023-02-28"
                                              << "Month"
                                              << "DIMonth: -1 Day";
    }
    void defaultRuleOfADay() {
        QFETCH(QString, dayText);
        QFETCH(QString, repeatType);
        QFETCH(QString, description);
        const std::optional<RepeatRule> rule =
            RepeatSchedule::componentForDate(*Date::fromDayString(dayText), repeatType);
        QVERIFY(rule.has_value());
        QCOMPARE(repeat_rules::description(*rule), description);
    }
};

QTEST_APPLESS_MAIN(TestRepeatPatterns)
#include "tst_RepeatPatterns.moc"
