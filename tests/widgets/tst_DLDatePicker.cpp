/*
 * Checks that the date picker shows and returns the same calendar day whatever the local time zone
 * is, and that its calendar starts weeks on Monday. A guard made before each test function and
 * dropped after it holds the zone and locale, which are set before the picker is built.
 */
#include "support/SeamGuard.h"
#include "widgets/DLDatePicker.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QtTest>

class TestDLDatePicker : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    void init() { seams_.emplace(); }
    void cleanup() { seams_.reset(); }

    // Midnight UTC is 14:00 the same day at UTC+14 but 13:00 the day before at UTC-11, so a
    // conversion to local time would show March 27 there.
    void showsTheSameDayInEveryZone_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("UTC+14") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("UTC-11") << QByteArray("Pacific/Pago_Pago");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
    }

    void showsTheSameDayInEveryZone() {
        QFETCH(QByteArray, zone);
        seams_->setTimeZone(zone);
        const Date day = Date::dateWithYear_DL(2021, 3, 28); // Berlin changes its clocks that night

        seams_->setLocale(QStringLiteral("sv_SE")); // days shown as 2021-03-28
        DLDatePicker picker;
        picker.setDateValue(day);
        QCOMPARE(picker.lineEdit()->text(), QStringLiteral("2021-03-28"));
        QCOMPARE(picker.dateValue(), day);
        // An instant late in the UTC day shows that UTC day, even where it is already the next day.
        picker.setDateValue(Date::fromDateTime(day.toDateTime().addSecs(23 * 3600)));
        QCOMPARE(picker.lineEdit()->text(), QStringLiteral("2021-03-28"));
        QCOMPARE(picker.dateValue(), day);
        // The 23 hours added above are gone: the picker returns the start of the day, not the
        // instant it was given.
        QCOMPARE(picker.dateValue().toMSecsSinceEpoch(), day.toMSecsSinceEpoch());
    }

    void weeksStartOnMonday() {
        DLDatePicker picker;
        // Qt gives no calendar widget while the pop-up is off.
        picker.setCalendarPopup(true);
        QVERIFY(picker.calendarWidget());
        QCOMPARE(picker.calendarWidget()->firstDayOfWeek(), Qt::Monday);
    }
};

QTEST_MAIN(TestDLDatePicker)
#include "tst_DLDatePicker.moc"
