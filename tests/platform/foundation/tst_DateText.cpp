// Days as people read them in their region: a day-first region never sees a month-first date, the year is
// written whole, and the field of a date shows the same text as every other place that writes a day.

#include "platform/foundation/Date.h"
#include "platform/foundation/DateText.h"
#include "platform/foundation/UserLocale.h"
#include "support/SeamGuard.h"

#include <QLocale>
#include <QtTest>

// Qt Test calls each slot whose name ends in _data first, to fill a table, and then runs the slot
// of the same name once per row. The column names and types declared there must match the QFETCH
// lines, or the row aborts.
class tst_DateText : public QObject {
    Q_OBJECT

private slots:
    void eachFormFollowsTheRegion_data() {
        QTest::addColumn<QString>("locale");
        // The form travels as an int, a type Qt's metatype system already knows, and is cast back
        // to DateText::Form where it is used.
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
        // What follows the @ must not change the result: the expected text is the one of plain
        // en_US.
        QTest::newRow("keywords are ignored") << "en_US@cf=account" << shortForm << "1/12/2026";
        QTest::newRow("en_US medium") << "en_US" << medium << "Jan 12, 2026";
        QTest::newRow("en_IE medium") << "en_IE" << medium << "12 Jan 2026";
        // German has the same numeric text for Medium as for Short, so a month name here would be
        // a failure.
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
        // The two zones lie at opposite ends of the clock, UTC+14 and UTC-11. A day turned into
        // midnight UTC and then read locally would slip in Pago_Pago, where 31 December would read
        // as 30 December.
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Pacific/Kiritimati") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("Pacific/Pago_Pago") << QByteArray("Pacific/Pago_Pago");
    }
    void theDayIsTheStoredDayInAnyZone() {
        QFETCH(QByteArray, zone);
        test::SeamGuard guard;
        guard.setTimeZone(zone);
        // shortDate and mediumDate take no locale argument, so the region they write for has to be
        // set before they are called.
        guard.setLocale(QStringLiteral("en_IE"));
        // Both days touch the new year, so a slip of one day in the wrong direction would change
        // the month and the year as well.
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
        // In a Qt date format yyyy is the whole year, while yy would show 1999 as 99.
        QVERIFY2(format.contains(QLatin1String("yyyy")), qPrintable(format));
        // The two days cover both paddings: 12 January has a one-digit month, 3 November a
        // one-digit day. A format with d where the Short text has dd differs on the second day
        // only.
        for (const Date& day : {Date::dateWithYear_DL(2026, 1, 12), Date::dateWithYear_DL(1999, 11, 3)})
            QCOMPARE(QLocale(locale).toString(day.toQDate(), format),
                     DateText(DateText::Form::Short, locale).text(day));
    }

    // The desktop's region sets the format categories apart from the language of the texts, and each
    // category on its own: amounts follow the monetary and numeric ones, dates the time one.
    void theRegionIsTheDesktopsFormats_data() {
        QTest::addColumn<QByteArrayList>("environment"); // name=value
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QString>("dates");
        QTest::newRow("formats apart from the language")
            << QByteArrayList{"LC_TIME=en_IE.UTF-8", "LC_NUMERIC=en_IE.UTF-8", "LANG=en_US.UTF-8"} << "en_IE"
            << "en_IE";
        // LC_ALL overrides every single category, so neither the Irish dates nor the French money
        // show through.
        QTest::newRow("LC_ALL wins") << QByteArrayList{"LC_ALL=de_DE.UTF-8", "LC_TIME=en_IE.UTF-8",
                                                       "LC_MONETARY=fr_FR.UTF-8", "LANG=en_US.UTF-8"}
                                     << "de_DE"
                                     << "de_DE";
        QTest::newRow("the language alone") << QByteArrayList{"LANG=fr_FR.UTF-8"} << "fr_FR"
                                            << "fr_FR";
        // The @euro part is dropped from the region. Nothing names a region for amounts here, so
        // they fall back to en_US.
        QTest::newRow("a modifier") << QByteArrayList{"LC_TIME=de_DE@euro"} << "en_US"
                                    << "de_DE";
        QTest::newRow("the C locale") << QByteArrayList{"LC_ALL=C.UTF-8"} << "en_US"
                                      << "en_US";
        // A category set to C is an answer, not a gap: dates become en_US and do not go on to the
        // German LANG.
        QTest::newRow("dates in C keep the amounts")
            << QByteArrayList{"LC_TIME=C", "LANG=de_DE.UTF-8"} << "de_DE"
            << "en_US";
        QTest::newRow("amounts in C keep the dates")
            << QByteArrayList{"LC_MONETARY=C", "LC_NUMERIC=C", "LANG=de_DE.UTF-8"} << "en_US"
            << "de_DE";
        // For amounts LC_MONETARY is asked before LC_NUMERIC, so fr_FR beats de_CH. Dates have
        // neither LC_TIME nor LANG and end at en_US.
        QTest::newRow("money before plain numbers")
            << QByteArrayList{"LC_MONETARY=fr_FR.UTF-8", "LC_NUMERIC=de_CH.UTF-8"} << "fr_FR"
            << "en_US";
        // With no monetary setting, amounts take LC_NUMERIC before LANG. Dates skip LC_NUMERIC
        // altogether and take LANG.
        QTest::newRow("plain numbers without money")
            << QByteArrayList{"LC_NUMERIC=de_CH.UTF-8", "LANG=en_GB.UTF-8"} << "de_CH"
            << "en_GB";
        QTest::newRow("an empty variable counts as unset")
            << QByteArrayList{"LC_ALL=", "LC_TIME=", "LANG=ja_JP.UTF-8"} << "ja_JP"
            << "ja_JP";
    }
    void theRegionIsTheDesktopsFormats() {
        QFETCH(QByteArrayList, environment);
        QFETCH(QString, numbers);
        QFETCH(QString, dates);
        const QList<QByteArray> names{"LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LANG"};
        // Holds the old values in the same order as names. All five variables are cleared, so that
        // a row sees its own settings and nothing from the machine running the test.
        QList<QByteArray> before;
        for (const QByteArray& name : names) {
            before.append(qgetenv(name.constData()));
            qunsetenv(name.constData());
        }
        // Splits at the first equals sign. "LC_ALL=" gives an empty value, so the variable is set
        // but empty, which is what the last row needs.
        for (const QByteArray& setting : environment)
            qputenv(setting.left(setting.indexOf('=')).constData(), setting.mid(setting.indexOf('=') + 1));
        // With no identifier chosen explicitly, the region has to come from the environment just
        // written.
        UserLocale::setCurrentIdentifier(std::nullopt);
        // The answers are kept in locals and compared after the environment is restored. A failing
        // QCOMPARE returns at once, and would otherwise leave this row's variables behind for the
        // next one.
        const QString numbersRegion = UserLocale::numbersIdentifier();
        const QString datesRegion = UserLocale::datesIdentifier();
        for (int index = 0; index < names.size(); ++index) {
            // qgetenv gives an empty array for an unset variable, so an empty entry is put back by
            // removing the name.
            if (before[index].isEmpty())
                qunsetenv(names[index].constData());
            else
                qputenv(names[index].constData(), before[index]);
        }
        QCOMPARE(numbersRegion, numbers);
        QCOMPARE(datesRegion, dates);
    }
};

QTEST_GUILESS_MAIN(tst_DateText)
#include "tst_DateText.moc"
