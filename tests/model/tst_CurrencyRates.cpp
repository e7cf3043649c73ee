/*
 * Pins down the arithmetic of CurrencyRates with tables of decimal strings: converting an amount,
 * refusing one, dividing two rates and ordering currency names. An amount becomes amount ×
 * destination rate / source rate, rounded to cents, unless the rates are equal, when it comes back
 * untouched. A conversion yields either an amount or an error, and the tests check that the other
 * one is absent. Expected values stay text, so none of them passes through binary floating point.
 */
#include "model/CurrencyRates.h"

#include "support/TestSupport.h"

#include <QtTest>

using test::dec;

class TestCurrencyRates : public QObject {
    Q_OBJECT
private slots:
    void exchangeRoundsPlainToCents_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("sourceRate");
        QTest::addColumn<QString>("destinationRate");
        QTest::addColumn<QString>("expected");
        // 10.00 × 3 / 2 = 15. The result carries no padding zeros, so the expected text is "15"
        // and not "15.00".
        QTest::newRow("rate 2 to rate 3") << "10.00"
                                          << "2"
                                          << "3"
                                          << "15";
        // 1.00 × 1 / 3 = 0.333…, which rounds down to 0.33; the next row, 2 / 3 = 0.666…, rounds
        // up to 0.67.
        QTest::newRow("rate 3 to rate 1") << "1.00"
                                          << "3"
                                          << "1"
                                          << "0.33";
        QTest::newRow("two thirds") << "2.00"
                                    << "3"
                                    << "1"
                                    << "0.67";
        // 0.67 / 2 is exactly 0.335, a tie between two cents, and it goes up to 0.34.
        QTest::newRow("half cent up") << "0.67"
                                      << "2"
                                      << "1"
                                      << "0.34";
        // The same tie below zero: -0.335 becomes -0.34. Rounding halves towards positive infinity
        // would give -0.33 here.
        QTest::newRow("half cent away from zero") << "-0.67"
                                                  << "2"
                                                  << "1"
                                                  << "-0.34";
        QTest::newRow("zero") << "0"
                              << "1.3243"
                              << "0.9052"
                              << "0";
        // The ratio keeps all its digits: rounded to 10 places it would give 333333333300.
        QTest::newRow("ratio at full precision") << "1000000000000"
                                                 << "3"
                                                 << "1"
                                                 << "333333333333.33";
        // 100 × 0.9052 / 1.3243 = 68.353…, so 68.35. Swapping the two rates would give about
        // 146.30.
        QTest::newRow("reference rates") << "100"
                                         << "1.3243"
                                         << "0.9052"
                                         << "68.35";
        // With equal rates there is nothing to convert, so the cent rounding is skipped as well;
        // otherwise this would come out as 1.23.
        QTest::newRow("equal rates keep every digit") << "1.23456"
                                                      << "0.9052"
                                                      << "0.9052"
                                                      << "1.23456";
        // 33 digits with their cents: the product of a rounded ratio still reaches the cent.
        QTest::newRow("cents at 33 digits") << "9999999999999999999999999999999.99"
                                            << "3"
                                            << "1"
                                            << "3333333333333333333333333333333.33";
        // The result has 41 digits before the point, so cents would need 43, more than the 34
        // available. It is accepted because doubling 1e40 is exact and no cent gets lost. The text
        // is written out in full, without an exponent.
        QTest::newRow("exact, past the cents that 34 digits hold") << "1e40"
                                                                   << "1"
                                                                   << "2"
                                                                   << "2" + QString(40, u'0');
        // 1.50 and 1.5 differ as text but not in value, so they must count as equal rates.
        // Comparing them by digits would send the amount through rounding and give -7.01.
        QTest::newRow("numerically equal rates") << "-7.005"
                                                 << "1.50"
                                                 << "1.5"
                                                 << "-7.005";
    }
    void exchangeRoundsPlainToCents() {
        QFETCH(QString, amount);
        QFETCH(QString, sourceRate);
        QFETCH(QString, destinationRate);
        QFETCH(QString, expected);
        // The amount is dereferenced, so the table must hold valid numbers there. The rates stay
        // optional, because exchange accepts a missing rate as input and answers it with an error.
        ExchangeResult result =
            CurrencyRates::exchange(*Decimal::fromString(amount), Decimal::fromString(sourceRate),
                                    Decimal::fromString(destinationRate), "AAA", "BBB");
        QVERIFY(result.ok());
        QVERIFY(!result.error.has_value());
        // Compares text rather than value, so a result with the right value but extra trailing
        // zeros fails too.
        QCOMPARE(result.amount->toString(), expected);
    }

    void exchangeReportsWhatItCannotConvert_data() {
        // The rate columns are optionals so that a row can express "no rate", which is a different
        // input from a rate of zero.
        QTest::addColumn<std::optional<Decimal>>("sourceRate");
        QTest::addColumn<std::optional<Decimal>>("destinationRate");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("code");
        // An absent, a zero and a negative rate share one code. The rows put the bad rate on the
        // source side or on the destination side, so both arguments need checking.
        QTest::newRow("no source rate")
            << std::optional<Decimal>() << std::optional(dec("1")) << "1" << int(CurrencyRates::UnusableRate);
        QTest::newRow("zero destination rate")
            << std::optional(dec("1")) << std::optional(dec("0")) << "1" << int(CurrencyRates::UnusableRate);
        QTest::newRow("negative rate")
            << std::optional(dec("-2")) << std::optional(dec("1")) << "1" << int(CurrencyRates::UnusableRate);
        // The product's cents lie beyond 34 digits: rounding would drop one.
        QTest::newRow("cents out of reach")
            << std::optional(dec("3")) << std::optional(dec("7")) << "12345678901234567890123456789012.34"
            << int(CurrencyRates::OutOfRange);
        // 1e20 / 1e-10 is a ratio of 1e30, which would take the amount to 1e6030; it is reported
        // and not returned.
        QTest::newRow("beyond the decimal range") << std::optional(dec("1e-10")) << std::optional(dec("1e20"))
                                                  << "1e6000" << int(CurrencyRates::OutOfRange);
    }
    void exchangeReportsWhatItCannotConvert() {
        QFETCH(std::optional<Decimal>, sourceRate);
        QFETCH(std::optional<Decimal>, destinationRate);
        QFETCH(QString, amount);
        QFETCH(int, code);
        ExchangeResult result =
            CurrencyRates::exchange(*Decimal::fromString(amount), sourceRate, destinationRate, "AAA", "BBB");
        QVERIFY(!result.ok());
        QVERIFY(result.error.has_value());
        // The domain is compared along with the code, since a code number identifies an error only
        // within its domain.
        QCOMPARE(result.error->domain, CurrencyRates::errorDomain);
        QCOMPARE(result.error->code, code);
        QVERIFY(!result.amount.has_value());
    }

    // A null code is written as "none" while the other code appears as given. The description is
    // compared whole, so any change of wording shows up here.
    void missingCurrencyErrorNamesBothCodes() {
        Error error = CurrencyRates::missingCurrencyError(QStringLiteral("XTS"), QString());
        QCOMPARE(error.code, int(CurrencyRates::MissingCurrency));
        QCOMPARE(error.localizedDescription,
                 QStringLiteral(
                     "Both source and destination currencies cannot be nil. Source: XTS, destination: none"));
    }

    void rateBasedOnRoundsToTenDigits_data() {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("expected");
        // 3 / 2 ends after one decimal and is not filled up to ten.
        QTest::newRow("exact") << "3"
                               << "2"
                               << "1.5";
        // Ten threes and no more. This rounding belongs to rateBasedOn alone; exchange works with
        // the unrounded ratio.
        QTest::newRow("third") << "1"
                               << "3"
                               << "0.3333333333";
        // The digits after the tenth are 66…, so the last one is rounded up to 7 instead of being
        // cut off.
        QTest::newRow("two thirds up") << "2"
                                       << "3"
                                       << "0.6666666667";
    }
    void rateBasedOnRoundsToTenDigits() {
        QFETCH(QString, rate);
        QFETCH(QString, other);
        QFETCH(QString, expected);
        std::optional<Decimal> result =
            CurrencyRates::rateBasedOn(*Decimal::fromString(rate), *Decimal::fromString(other));
        QVERIFY(result.has_value());
        QCOMPARE(result->toString(), expected);
        // Division by a zero rate gives an empty optional. This does not depend on the row and is
        // simply repeated with each of them.
        QVERIFY(!CurrencyRates::rateBasedOn(dec("1"), dec("0")).has_value());
    }

    void namesCompareIgnoringCaseOnly() {
        // The result is compared with exactly -1, 0 or 1, so an implementation that returns some
        // other negative or positive number fails.
        QCOMPARE(CurrencyRates::compareNames(QStringLiteral("euro"), QStringLiteral("Euro")), 0);
        QCOMPARE(CurrencyRates::compareNames(QStringLiteral("Euro"), QStringLiteral("US Dollar")), -1);
        QCOMPARE(CurrencyRates::compareNames(QStringLiteral("us dollar"), QStringLiteral("Euro")), 1);
        // Only case is ignored, so "ł" and "l" must stay different letters. The check asks for a
        // difference and leaves open which name comes first.
        QVERIFY(CurrencyRates::compareNames(QStringLiteral("Polish Złoty"), QStringLiteral("Polish Zloty")) !=
                0);
        // Letters before case: "a" sorts with "A", not after every capital.
        QCOMPARE(
            CurrencyRates::compareNames(QStringLiteral("afghan Afghani"), QStringLiteral("Bahraini Dinar")),
            -1);
    }
};

QTEST_GUILESS_MAIN(TestCurrencyRates)
#include "tst_CurrencyRates.moc"
