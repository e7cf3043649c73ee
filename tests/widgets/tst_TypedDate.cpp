// Typed days read as the region orders them: the edges of the two-digit year's window, the forms that are
// no day (years of three or five digits, a fourth number) and a separator that is not the region's own.
// The reference year is 2026, so two-digit years run from 1946 to 2045.

#include "widgets/TypedDate.h"

#include <QtTest>

class tst_TypedDate : public QObject {
    Q_OBJECT
private slots:
    void readsTheDayTheRegionMeans_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("day"); // invalid: no day

        QTest::newRow("exactly 80 years back") << "en_US"
                                               << "3/1/46" << QDate(1946, 3, 1);
        QTest::newRow("a year before that is 19 years ahead") << "en_US"
                                                              << "3/1/45" << QDate(2045, 3, 1);
        QTest::newRow("this century") << "en_GB"
                                      << "1/3/26" << QDate(2026, 3, 1);
        QTest::newRow("six digits at the window's edge") << "de_DE"
                                                         << "010346" << QDate(1946, 3, 1);

        QTest::newRow("three-digit year") << "en_US"
                                          << "3/1/202" << QDate();
        QTest::newRow("five-digit year") << "en_US"
                                         << "3/1/20261" << QDate();
        QTest::newRow("three-digit year, day first") << "de_DE"
                                                     << "1.3.202" << QDate();
        QTest::newRow("a fourth number") << "en_US"
                                         << "3/1/2026/5" << QDate();
        QTest::newRow("a fourth number, points") << "de_DE"
                                                 << "1.3.2026.5" << QDate();
        QTest::newRow("three-digit day") << "en_GB"
                                         << "001/3/2026" << QDate();

        // Any of the usual separators is read in the region's own order.
        QTest::newRow("month first, with points") << "en_US"
                                                  << "12.3.2026" << QDate(2026, 12, 3);
        QTest::newRow("month first, with points, no year") << "en_US"
                                                           << "12.3." << QDate(2026, 12, 3);
        QTest::newRow("day first, with points") << "de_DE"
                                                << "12.3.2026" << QDate(2026, 3, 12);
        QTest::newRow("day first, with slashes") << "fr_FR"
                                                 << "12/3/2026" << QDate(2026, 3, 12);
        QTest::newRow("month first, month 13 with points") << "en_US"
                                                           << "13.3.2026" << QDate();
    }
    void readsTheDayTheRegionMeans() {
        QFETCH(QString, region);
        QFETCH(QString, typed);
        QFETCH(QDate, day);
        const QLocale locale(region);
        const std::optional<QDate> read =
            TypedDate::read(typed, locale, locale.dateFormat(QLocale::ShortFormat), 2026);
        QCOMPARE(read.value_or(QDate()), day);
    }
};

QTEST_GUILESS_MAIN(tst_TypedDate)
#include "tst_TypedDate.moc"
