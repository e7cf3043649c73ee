#include "support/TestSupport.h"

#include <QtTest>

using test::dec;

class TestDecimal : public QObject {
    Q_OBJECT
private slots:
    void parsesAndWritesCanonicalText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("integer") << "42" << "42";
        QTest::newRow("trailing zeros") << "1.50" << "1.5";
        QTest::newRow("zero cents") << "0.00" << "0";
        QTest::newRow("negative zero") << "-0.00" << "0";
        QTest::newRow("plus sign") << "+3.25" << "3.25";
        QTest::newRow("leading point") << ".5" << "0.5";
        QTest::newRow("exponent") << "1.5e3" << "1500";
        QTest::newRow("small exponent") << "12E-5" << "0.00012";
        QTest::newRow("eleven fraction digits") << "0.00000000001" << "0.00000000001";
        QTest::newRow("large") << "123456789012345678901234.56" << "123456789012345678901234.56";
    }
    void parsesAndWritesCanonicalText() {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        std::optional<Decimal> value = Decimal::withString_dl(text);
        QVERIFY(value.has_value());
        QCOMPARE(value->toString(), canonical);
    }

    void refusesTextThatSpellsNoNumber_data() {
        QTest::addColumn<QString>("text");
        for (const char* bad : {"", "-", ".", "abc", "1,5", "1.2.3", " 1", "1 ", "inf", "nan", "1e", "1e99999999",
                                "0x10", "--1"})
            QTest::newRow(bad) << QString::fromLatin1(bad);
    }
    void refusesTextThatSpellsNoNumber() {
        QFETCH(QString, text);
        QVERIFY(!Decimal::withString_dl(text).has_value());
    }

    void arithmeticIsExact() {
        QCOMPARE(dec("0.1") + dec("0.2"), dec("0.3"));
        QCOMPARE((dec("0.1") + dec("0.2")).toString(), QStringLiteral("0.3"));
        QCOMPARE(dec("19.99") * dec("3"), dec("59.97"));
        QCOMPARE(dec("100") - dec("0.01"), dec("99.99"));
        QCOMPARE(*dec("10").dividedBy(dec("4")), dec("2.5"));
        QVERIFY(!dec("1").dividedBy(dec("0")).has_value());
        QVERIFY(!dec("1").dividedBy(dec("0.00")).has_value());
        // A cent added 10 million times stays exact.
        Decimal sum;
        for (int i = 0; i < 100000; ++i)
            sum += dec("0.01");
        QCOMPARE(sum, dec("1000"));
    }

    void comparesNumerically() {
        QCOMPARE(dec("1.5"), dec("1.50"));
        QVERIFY(dec("-0") == dec("0"));
        QVERIFY(dec("-2") < dec("-1.99"));
        QVERIFY(dec("0.001") > dec("0"));
        QCOMPARE(qHash(dec("1.5")), qHash(dec("1.500")));
    }

    void signsAndTolerance() {
        QVERIFY(!dec("0").isIncome_dl());
        QVERIFY(dec("0").isExpense_dl());
        QVERIFY(dec("0.01").isIncome_dl());
        QVERIFY(!dec("0.01").isExpense_dl());
        QCOMPARE(dec("-3.50").absolute_dl(), dec("3.50"));
        QCOMPARE(dec("0").absolute_dl(), dec("0"));
        QCOMPARE(dec("2").absolute_dl(), dec("2"));
        QCOMPARE(dec("2").negate_dl(), dec("-2"));
        QVERIFY(dec("10.00").isEqualTo_dl(dec("10.004"), dec("0.01")));
        QVERIFY(!dec("10.00").isEqualTo_dl(dec("10.02"), dec("0.01")));
        QVERIFY(dec("5").isEqualTo_dl(dec("5.0"), dec("0")));
        QVERIFY(dec("1").isLessThanOrEqualTo_dl(dec("1")));
        QVERIFY(dec("1").isGreaterThanOrEqualTo_dl(dec("1")));
    }

    void rounds_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        const int plain = int(Decimal::RoundingMode::Plain);
        const int bankers = int(Decimal::RoundingMode::Bankers);
        const int up = int(Decimal::RoundingMode::Up);
        const int down = int(Decimal::RoundingMode::Down);
        QTest::newRow("plain half up") << "0.125" << 2 << plain << "0.13";
        QTest::newRow("plain half negative") << "-0.125" << 2 << plain << "-0.13";
        QTest::newRow("plain below half") << "2.004" << 2 << plain << "2";
        QTest::newRow("plain 1.005") << "1.005" << 2 << plain << "1.01";
        QTest::newRow("plain -1.005") << "-1.005" << 2 << plain << "-1.01";
        QTest::newRow("plain whole") << "7" << 2 << plain << "7";
        QTest::newRow("plain to units") << "-2.5" << 0 << plain << "-3";
        QTest::newRow("bankers half to even") << "0.125" << 2 << bankers << "0.12";
        QTest::newRow("bankers odd") << "0.135" << 2 << bankers << "0.14";
        QTest::newRow("up positive") << "1.231" << 2 << up << "1.24";
        QTest::newRow("up negative") << "-1.239" << 2 << up << "-1.23";
        QTest::newRow("down positive") << "1.239" << 2 << down << "1.23";
        QTest::newRow("down negative") << "-1.231" << 2 << down << "-1.24";
        QTest::newRow("tens") << "1234" << -2 << plain << "1200";
    }
    void rounds() {
        QFETCH(QString, value);
        QFETCH(int, scale);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        const Decimal result = Decimal::fromString(value)->rounded(scale, Decimal::RoundingMode(mode));
        QCOMPARE(result.toString(), expected);
    }

    void roundToNearestCent() {
        QCOMPARE(dec("1.005").roundToNearestCent_dl(), dec("1.01"));
        QCOMPARE(dec("-1.005").roundToNearestCent_dl(), dec("-1.01"));
        QCOMPARE(dec("7").roundToNearestCent_dl().toString(), QStringLiteral("7"));
        QCOMPARE(dec("12.3").toStringWithFractionDigits(2), QStringLiteral("12.30"));
        QCOMPARE(dec("131072.07").toStringWithFractionDigits(2), QStringLiteral("131072.07"));
        QCOMPARE(dec("-0.004").toStringWithFractionDigits(2), QStringLiteral("0.00"));
    }

    void fractionDigitsAndIntegers() {
        QCOMPARE(dec("12").fractionDigits(), 0);
        QCOMPARE(dec("0.05").fractionDigits(), 2);
        QCOMPARE(dec("1.50").fractionDigits(), 1);
        QCOMPARE(dec("-12.99").toInt64().value(), int64_t(-12));
        QVERIFY(!dec("1e30").toInt64().has_value());
    }
};

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_Decimal.moc"
