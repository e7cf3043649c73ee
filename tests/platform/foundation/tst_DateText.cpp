// Days as people read them in their region: a day-first region never sees a month-first date, the year is
// written whole, and the field of a date shows the same text as every other place that writes a day.

#include "platform/foundation/Date.h"
#include "platform/foundation/DateText.h"
#include "platform/foundation/UserLocale.h"
#include "support/SeamGuard.h"

#include <QLocale>
#include <QtTest>

class tst_DateText : public QObject {
    Q_OBJECT

private slots:
    void eachFormFollowsTheRegion_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("text");
        const int shortForm = int(DateText::Form::Short);
        const int medium = int(DateText::Form::Medium);
        const int dayAndMonth = int(DateText::Form::DayAndMonth);
        // 12 January 2026: a day that reads as another one when the day and the month change places.
        QTest::newRow("en_US short") << "en_US" << shortForm << "1/12/2026";
        QTest::newRow("en_IE short") << "en_IE" << shortForm << "12/01/2026";
        QTest::newRow("en_GB short") << "en_GB" << shortForm << "12/01/2026";
        QTest::newRow("de_DE short") << "de_DE" << shortForm << "12.01.2026";
        QTest::newRow("fr_FR short") << "fr_FR" << shortForm << "12/01/2026";
        QTest::newRow("ja_JP short") << "ja_JP" << shortForm << "2026/01/12";
        QTest::newRow("keywords are ignored") << "en_US@cf=account" << shortForm << "1/12/2026";
        QTest::newRow("en_US medium") << "en_US" << medium << "Jan 12, 2026";
        QTest::newRow("en_IE medium") << "en_IE" << medium << "12 Jan 2026";
        QTest::newRow("de_DE medium") << "de_DE" << medium << "12.01.2026";
        QTest::newRow("en_US day and month") << "en_US" << dayAndMonth << "Jan 12";
        QTest::newRow("en_IE day and month") << "en_IE" << dayAndMonth << "12 Jan";
        QTest::newRow("de_DE day and month") << "de_DE" << dayAndMonth << "12. Jan.";
    }
    void eachFormFollowsTheRegion() {
        QFETCH(QString, locale);
        QFETCH(int, form);
        QFETCH(QString, text);
        QCOMPARE(DateText(DateText::Form(form), locale).text(Date::dateWithYear_DL(2026, 1, 12)), text);
    }

    // The day is the stored calendar day in every time zone, at both ends of the year.
    void theDayIsTheStoredDayInAnyZone_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Pacific/Kiritimati") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("Pacific/Pago_Pago") << QByteArray("Pacific/Pago_Pago");
    }
    void theDayIsTheStoredDayInAnyZone() {
        QFETCH(QByteArray, zone);
        test::SeamGuard guard;
        guard.setTimeZone(zone);
        guard.setLocale(QStringLiteral("en_IE"));
        QCOMPARE(DateText::shortDate(Date::dateWithYear_DL(2026, 12, 31)), QStringLiteral("31/12/2026"));
        QCOMPARE(DateText::mediumDate(Date::dateWithYear_DL(2027, 1, 1)), QStringLiteral("1 Jan 2027"));
    }

    // A date field shows its day with shortFieldFormat; that text must be the Short text of the same day.
    void theFieldShowsTheShortText_data() {
        QTest::addColumn<QString>("locale");
        for (const char* locale : {"en_US", "en_IE", "en_CA", "de_DE", "fr_FR", "nl_NL", "hu_HU", "ja_JP",
                                   "zh_CN", "ko_KR", "sv_SE", "ar_EG"})
            QTest::newRow(locale) << QString::fromLatin1(locale);
    }
    void theFieldShowsTheShortText() {
        QFETCH(QString, locale);
        const QString format = DateText::shortFieldFormat(locale);
        QVERIFY2(format.contains(QLatin1String("yyyy")), qPrintable(format));
        for (const Date& day : {Date::dateWithYear_DL(2026, 1, 12), Date::dateWithYear_DL(1999, 11, 3)})
            QCOMPARE(QLocale(locale).toString(day.toQDate(), format),
                     DateText(DateText::Form::Short, locale).text(day));
    }

    // The desktop's region sets the format categories apart from the language of the texts.
    void theRegionIsTheDesktopsFormats_data() {
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("formats apart from the language")
            << QByteArray() << QByteArray("en_IE.UTF-8") << QByteArray("en_US.UTF-8") << "en_IE";
        QTest::newRow("LC_ALL wins") << QByteArray("de_DE.UTF-8") << QByteArray("en_IE.UTF-8")
                                     << QByteArray("en_US.UTF-8") << "de_DE";
        QTest::newRow("the language alone")
            << QByteArray() << QByteArray() << QByteArray("fr_FR.UTF-8") << "fr_FR";
        QTest::newRow("a modifier") << QByteArray() << QByteArray("de_DE@euro") << QByteArray() << "de_DE";
        QTest::newRow("the C locale") << QByteArray("C.UTF-8") << QByteArray() << QByteArray() << "en_US";
    }
    void theRegionIsTheDesktopsFormats() {
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, time);
        QFETCH(QByteArray, lang);
        QFETCH(QString, identifier);
        const QList<QByteArray> names{"LC_ALL", "LC_TIME", "LANG"};
        QList<QByteArray> before;
        for (const QByteArray& name : names)
            before.append(qgetenv(name.constData()));
        const auto set = [](const char* name, const QByteArray& value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("LC_ALL", all);
        set("LC_TIME", time);
        set("LANG", lang);
        UserLocale::setCurrentIdentifier(std::nullopt);
        const QString region = UserLocale::currentIdentifier();
        for (int index = 0; index < names.size(); ++index)
            set(names[index].constData(), before[index]);
        QCOMPARE(region, identifier);
    }
};

QTEST_GUILESS_MAIN(tst_DateText)
#include "tst_DateText.moc"
