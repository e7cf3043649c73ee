// Reminders of scheduled items as desktop notifications, in the running application: an item whose
// reminder period has begun is shown once, marked and saved; an item not yet in its period is not; a
// skipped item that falls in its period again reminds again.

#include "ScheduledFixture.h"

#include "planning/scheduled/ScheduledReminders.h"
#include "widgets/DesktopNotifications.h"

#include <QtTest>

using namespace scheduledtest;

class TestScheduledReminders : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { DesktopNotifications::setSenderForTesting({}); }
    void dueRemindersAreShownOnce();
};

void TestScheduledReminders::dueRemindersAreShownOnce() {
    ScheduledFixture f;
    QList<std::pair<QString, QString>> shown;
    DesktopNotifications::setSenderForTesting([&shown](const QString& title, const QString& body) {
        shown.append({title, body});
    });
    ScheduledItem* phone =
        f.item(QStringLiteral("Phone <Mobile>"), "-45", inDays(2), f.checking, QStringLiteral("Week"));
    phone->setReminderDays(3);
    ScheduledItem* later = f.item(QStringLiteral("Insurance"), "-300", inDays(10), f.checking);
    later->setReminderDays(3);
    f.save();
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first, QStringLiteral("Phone <Mobile>"));
    QCOMPARE(shown.first().second, QStringLiteral("-$45.00, due in 2 days"));
    QVERIFY(phone->hasReminded());
    QVERIFY(!later->hasReminded());
    QVERIFY(!f.context().hasChanges());

    // Checked again: nothing new.
    QCOMPARE(ScheduledReminders::shared()->checkReminders(), 0);
    QCOMPARE(shown.size(), 1);

    // Skipped to its next week, again within three days of it: a new reminder.
    phone->setReminderDays(9);
    phone->skip();
    f.save();
    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(shown.last().second, QStringLiteral("-$45.00, due Mar 24"));
}

QTEST_MAIN(TestScheduledReminders)
#include "tst_ScheduledReminders.moc"
