/*
 * Tests how a due date is classed, described and checked for a reminder, relative to a given day.
 * Each table states due dates as days ahead, negative for the past, and the slot of the same name
 * turns them into dates from one fixed day. That day is passed to each function as an argument, so
 * the results don't hang on the date of the run.
 */
#include "model/helpers/DueState.h"

#include <QtTest>

namespace {
// A constant built before main() runs and shared by the slots; none of them changes it.
const Date today = Date::dateWithYear_DL(2024, 3, 15);
} // namespace

class TestDueState : public QObject {
    Q_OBJECT
private slots:
    // The rows sit on both sides of each limit: 0 is still due and 1 is not, 7 and 8 part the
    // first two ranges, 30 and 31 the last two.
    void stateOnTheEdges_data() {
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<QString>("state");
        QTest::newRow("long overdue") << -40 << "DLScheduledItemStateDue";
        QTest::newRow("yesterday") << -1 << "DLScheduledItemStateDue";
        QTest::newRow("today") << 0 << "DLScheduledItemStateDue";
        QTest::newRow("tomorrow") << 1 << "DLScheduledItemStateWithin7Days";
        QTest::newRow("in 7 days") << 7 << "DLScheduledItemStateWithin7Days";
        QTest::newRow("in 8 days") << 8 << "DLScheduledItemStateWithin30Days";
        QTest::newRow("in 30 days") << 30 << "DLScheduledItemStateWithin30Days";
        QTest::newRow("in 31 days") << 31 << "defineDLScheduledItemStateLater";
    }
    void stateOnTheEdges() {
        QFETCH(int, daysAhead);
        QFETCH(QString, state);
        QCOMPARE(due_state::state(today.daysLater_DL(daysAhead), today), state);
    }

    // Only distances of two days or more are counted, and the count has no sign: -3 gives "days
    // ago" with 3. Ahead, counting ends at 7 days; from 8 on the type is "date".
    void descriptionOfDueDate_data() {
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("count"); // 0: no count
        QTest::newRow("3 days ago") << -3 << "days ago" << 3;
        QTest::newRow("2 days ago") << -2 << "days ago" << 2;
        QTest::newRow("yesterday") << -1 << "yesterday" << 0;
        QTest::newRow("today") << 0 << "today" << 0;
        QTest::newRow("tomorrow") << 1 << "tomorrow" << 0;
        QTest::newRow("in 2 days") << 2 << "in days" << 2;
        QTest::newRow("in 7 days") << 7 << "in days" << 7;
        QTest::newRow("in 8 days") << 8 << "date" << 0;
        QTest::newRow("next year") << 400 << "date" << 0;
    }
    void descriptionOfDueDate() {
        QFETCH(int, daysAhead);
        QFETCH(QString, type);
        QFETCH(int, count);
        const QVariantMap description = due_state::descriptionOfDueDate(today.daysLater_DL(daysAhead), today);
        QCOMPARE(description.value("type").toString(), type);
        // Compares presence in both directions: a row with count 0 demands that the key be absent,
        // not that it hold zero.
        QCOMPARE(description.contains("count"), count != 0);
        if (count != 0)
            QCOMPARE(description.value("count").toLongLong(), qint64{count});
    }

    // A reminder is on when the days ahead are no more than the reminder days: 3 against 3 is on,
    // 4 against 3 is off. Overdue items satisfy this too, but without a reminder even they stay
    // off.
    void reminderIsDueFromItsDaysAheadOn_data() {
        QTest::addColumn<int>("reminderDays"); // -1: no reminder
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<bool>("remind");
        QTest::newRow("3 days ahead, due in 3") << 3 << 3 << true;
        QTest::newRow("3 days ahead, due in 4") << 3 << 4 << false;
        QTest::newRow("3 days ahead, overdue") << 3 << -10 << true;
        QTest::newRow("0 days, due today") << 0 << 0 << true;
        QTest::newRow("0 days, due tomorrow") << 0 << 1 << false;
        QTest::newRow("no reminder, overdue") << -1 << -5 << false;
    }
    void reminderIsDueFromItsDaysAheadOn() {
        QFETCH(int, reminderDays);
        QFETCH(int, daysAhead);
        QFETCH(bool, remind);
        // The table's -1 becomes an empty optional here; it never reaches the function as a
        // number.
        const std::optional<int64_t> days =
            reminderDays < 0 ? std::nullopt : std::optional<int64_t>(reminderDays);
        QCOMPARE(due_state::shouldRemind(days, today.daysLater_DL(daysAhead), today), remind);
    }

    // The extremes of int64_t would overflow if added to or subtracted from a day number. The
    // largest value must still cover a date 5000 days ahead, and the smallest must not cover even
    // today.
    void hugeReminderFromElsewhereDoesNotOverflow() {
        QVERIFY(
            due_state::shouldRemind(std::numeric_limits<int64_t>::max(), today.daysLater_DL(5000), today));
        QVERIFY(!due_state::shouldRemind(std::numeric_limits<int64_t>::min(), today, today));
    }
};

QTEST_APPLESS_MAIN(TestDueState)
#include "tst_DueState.moc"
