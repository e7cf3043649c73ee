/*
 * Checks that DLDateFormatter writes and reads calendar days in UTC whatever the local zone is. A
 * global data table repeats every test per zone, and init and cleanup put a fresh seam guard
 * around each run, so zone and locale are set before a formatter is made. Writing is checked by
 * locale, style and pattern, reading by which texts are accepted or refused, and a last test
 * checks that a copied formatter has settings of its own.
 */
#include "platform/foundation/DLDateFormatter.h"
#include "platform/foundation/Date.h"
#include "support/SeamGuard.h"

#include <QtTest>

// The formatter is fixed to UTC: every test runs in a far-east and a far-west zone as well, where a
// formatter that read local time would write or read the neighbouring day.
class TestDLDateFormatter : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    // Data for initTestCase is global in Qt Test: the whole set of tests runs once per row, and
    // init picks the row up with QFETCH_GLOBAL.
    void initTestCase_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("UTC+14") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("UTC-11") << QByteArray("Pacific/Pago_Pago");
    }

    // Runs before every test and every data row. The guard has to exist before zone and locale can
    // be set through it.
    void init() {
        QFETCH_GLOBAL(QByteArray, zone);
        seams_.emplace();
        seams_->setTimeZone(zone);
        seams_->setLocale(QStringLiteral("en_US"));
    }

    // Qt Test calls this after a failed test as well, so the guard's lifetime ends with the test
    // that used it.
    void cleanup() { seams_.reset(); }

    // A style of -1 and an empty pattern mean that the setter is not called, so those rows show
    // what the formatter does by itself.
    void writesDays_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("style"); // -1: the pattern column
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("medium style by default") << "en_US" << -1 << ""
                                                 << "Mar 28, 2021";
        QTest::newRow("medium style, German") << "de_DE" << -1 << ""
                                              << "28.03.2021";
        QTest::newRow("short style") << "en_US" << int(DLDateFormatter::Style::Short) << ""
                                     << "3/28/21";
        QTest::newRow("weekday name") << "en_US" << -1 << "EEEE"
                                      << "Sunday";
        QTest::newRow("weekday name, French") << "fr_FR" << -1 << "EEEE"
                                              << "dimanche";
        QTest::newRow("Thai locale keeps the Gregorian year") << "th_TH" << -1 << "yyyy"
                                                              << "2021";
        QTest::newRow("export day") << "en_US" << -1 << "MM/dd/yyyy"
                                    << "03/28/2021";
    }

    // Applies style and pattern only where the row gives one. No row gives both, so nothing here
    // depends on which of them wins.
    void writesDays() {
        QFETCH(QString, locale);
        QFETCH(int, style);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        DLDateFormatter formatter(locale);
        if (style >= 0)
            formatter.setDateStyle(DLDateFormatter::Style(style));
        if (!pattern.isEmpty())
            formatter.setDateFormat(pattern);
        // 28 March 2021 was a Sunday, which the weekday rows rely on. Its midnight in UTC is still
        // 27 March, 13:00, in the UTC-11 zone.
        const Date day = Date::dateWithYear_DL(2021, 3, 28);
        QCOMPARE(formatter.stringFromDate(day), expected);
        // The day's last instant in UTC is still that day.
        const Date lastMillisecond = Date::fromMSecsSinceEpoch(day.advanceDays_DL(1).toMSecsSinceEpoch() - 1);
        // 23:59:59.999 UTC is already 13:59:59.999 on 29 March in the UTC+14 zone, so a formatter
        // using local time would write the next day here.
        QCOMPARE(formatter.stringFromDate(lastMillisecond), expected);
    }

    void defaultFormatter() {
        const DLDateFormatter formatter = Date::defaultDateFormatter_DL();
        // A day below 10 shows the padding: the default formatter writes 05, not 5.
        QCOMPARE(formatter.stringFromDate(Date::dateWithYear_DL(2021, 3, 5)), QStringLiteral("Mar 05, 2021"));
    }

    void readsWholeTextsOnly_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: nothing read
        QTest::newRow("day") << "MM/dd/yyyy"
                             << "03/28/2021"
                             << "2021-03-28";
        QTest::newRow("day first") << "dd/MM/yyyy"
                                   << "28/03/2021"
                                   << "2021-03-28";
        QTest::newRow("month names") << "MMM dd, yyyy"
                                     << "Mar 28, 2021"
                                     << "2021-03-28";
        // Reading does not carry an excess month into the next year; the text is refused as a
        // whole.
        QTest::newRow("month 13") << "MM/dd/yyyy"
                                  << "13/28/2021"
                                  << "";
        QTest::newRow("no such day") << "MM/dd/yyyy"
                                     << "02/30/2021"
                                     << "";
        QTest::newRow("text left over") << "MM/dd/yyyy"
                                        << "03/28/2021 x"
                                        << "";
        QTest::newRow("another shape") << "MM/dd/yyyy"
                                       << "2021-03-28"
                                       << "";
        QTest::newRow("empty") << "MM/dd/yyyy"
                               << ""
                               << "";
    }

    // An empty expected text stands for a refusal, so the row's one column says both whether a
    // date is read and which.
    void readsWholeTextsOnly() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        DLDateFormatter formatter = Date::defaultDateFormatter_DL();
        formatter.setDateFormat(pattern);
        const std::optional<Date> read = formatter.dateFromString(text);
        QCOMPARE(read.has_value(), !expected.isEmpty());
        if (read) {
            QCOMPARE(read->toDayString(), expected);
            // utcDay cuts an instant down to the start of its UTC day, so a date equal to its own
            // utcDay lies exactly at midnight UTC.
            QCOMPARE(read->utcDay(), *read);
        }
    }

    // The pattern is changed after copying. If the two shared their settings, the original would
    // write just "2021" as well.
    void copiesAreIndependent() {
        DLDateFormatter original(QStringLiteral("en_US"));
        DLDateFormatter copy = original;
        copy.setDateFormat(QStringLiteral("yyyy"));
        QCOMPARE(original.stringFromDate(Date::dateWithYear_DL(2021, 3, 28)), QStringLiteral("Mar 28, 2021"));
        QCOMPARE(copy.stringFromDate(Date::dateWithYear_DL(2021, 3, 28)), QStringLiteral("2021"));
    }
};

QTEST_GUILESS_MAIN(TestDLDateFormatter)
#include "tst_DLDateFormatter.moc"
