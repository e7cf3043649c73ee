/*
 * Compares the text that currency formatters from General produce for the screen and for print.
 * Both take the symbol, the digits and the separators from the locale and the currency; they
 * differ for negative amounts, which get a minus sign on screen and parentheses in print. The
 * large table drives one test body, and smaller tests cover the format strings, the home currency,
 * other value types and copying. The locale is set through the SeamGuard before General is asked
 * for a formatter.
 */
#include "model/General.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QtTest>

// Every row names the locale explicitly, so the results do not depend on the machine's settings.
class TestGeneral : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    // A guard per data row, made before the test body sets a locale through it.
    void init() { seams_.emplace(); }
    void cleanup() { seams_.reset(); }

    void formatsForScreenAndPrint_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("maximumFractionDigits"); // -1: as the formatter comes
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("print");

        // The tail of an amount in Egyptian pounds: a no-break space, the symbol's letters with
        // their points, and a right-to-left mark. Escapes keep the invisible characters visible in
        // the source.
        const QString egp = QString::fromUtf8("\u00A0\u062C.\u0645.\u200F");
        QTest::newRow("positive") << "en_US"
                                  << "USD"
                                  << "1234.5" << -1 << "$1,234.50"
                                  << "$1,234.50";
        QTest::newRow("minus-sign locale: print puts the amount in parentheses, without its minus")
            << "en_US"
            << "USD"
            << "-1234.5" << -1 << "-$1,234.50"
            << "($1,234.50)";
        // The cf=account part of the locale asks for accounting style, in which negative amounts
        // stand in parentheses. The screen formatter has to turn that back into a minus sign.
        QTest::newRow("parenthesised locale: screen shows a minus sign") << "en_US@cf=account"
                                                                         << "USD"
                                                                         << "-5" << -1 << "-$5.00"
                                                                         << "($5.00)";
        QTest::newRow("parenthesised locale, positive") << "en_US@cf=account"
                                                        << "USD"
                                                        << "5" << -1 << "$5.00"
                                                        << "$5.00";
        // The left-to-right marks are part of the expected text: on screen the minus stands
        // between two of them, in print one precedes the opening parenthesis. Adding a sign or
        // parentheses to the ends of the positive text would therefore not be enough.
        QTest::newRow("parentheses without sign and unlike the positive pattern")
            << "fa_AF@cf=account"
            << "AFN"
            << "-5" << -1
            << QString::fromUtf8("\u200E\u2212\u200E\u060B\u00A0\u06F5") // the locale's minus sign
            << QString::fromUtf8("\u200E(\u060B\u00A0\u06F5)");
        // The minus stands between symbol and digits. Print has to take it out of the middle and
        // then enclose the whole, so removing a leading minus would not do.
        QTest::newRow("minus inside the pattern")
            << "nl_NL"
            << "EUR"
            << "-5" << -1 << QString::fromUtf8("€\u00A0-5,00") << QString::fromUtf8("(€\u00A05,00)");
        QTest::newRow("zero") << "en_US"
                              << "USD"
                              << "0" << -1 << "$0.00"
                              << "$0.00";
        // The decimal's own trailing zeros must not change the text; the number of fraction digits
        // comes from the formatter.
        QTest::newRow("zero written with fraction digits") << "en_US"
                                                           << "USD"
                                                           << "0.00" << -1 << "$0.00"
                                                           << "$0.00";
        // A zero that carries a sign must show neither a minus on screen nor parentheses in print.
        QTest::newRow("negative zero") << "en_US"
                                       << "USD"
                                       << "-0" << -1 << "$0.00"
                                       << "$0.00";
        QTest::newRow("zero in whole units") << "en_US"
                                             << "USD"
                                             << "0" << 0 << "$0"
                                             << "$0";
        // Rounding and sign work together: 1234.6 becomes 1,235 in whole units, and the minus or
        // the parentheses go around the rounded number.
        QTest::newRow("whole units") << "en_US"
                                     << "USD"
                                     << "-1234.6" << 0 << "-$1,235"
                                     << "($1,235)";
        // Yen have no fraction digits, so with the limit left alone 1234.56 is rounded to 1,235.
        QTest::newRow("currency without fraction digits") << "en_US"
                                                          << "JPY"
                                                          << "1234.56" << -1 << "¥1,235"
                                                          << "¥1,235";
        // 22 significant digits, more than a double can hold. A detour through double would change
        // the last places.
        QTest::newRow("exact beyond binary floating point")
            << "en_US"
            << "USD"
            << "12345678901234567890.12" << -1 << "$12,345,678,901,234,567,890.12"
            << "$12,345,678,901,234,567,890.12";
        // The minus leads while the symbol trails; in print the parentheses enclose the symbol as
        // well.
        QTest::newRow("German") << "de_DE"
                                << "EUR"
                                << "-1234.5" << -1 << QString::fromUtf8("-1.234,50\u00A0€")
                                << QString::fromUtf8("(1.234,50\u00A0€)");
        QTest::newRow("Arabic-Indic digits")
            << "ar_EG"
            << "EGP"
            << "1" << -1 << QString::fromUtf8("\u200F\u0661\u066B\u0660\u0660") + egp
            << QString::fromUtf8("\u200F\u0661\u066B\u0660\u0660") + egp;
        // Zero has to use the locale's digits like any other amount; a fixed "0.00" would fail
        // here and in the Devanagari row.
        QTest::newRow("zero with Arabic-Indic digits")
            << "ar_EG"
            << "EGP"
            << "0" << -1 << QString::fromUtf8("\u200F\u0660\u066B\u0660\u0660") + egp
            << QString::fromUtf8("\u200F\u0660\u066B\u0660\u0660") + egp;
        QTest::newRow("zero with Devanagari digits in whole units")
            << "hi_IN@numbers=deva"
            << "INR"
            << "0" << 0 << QString::fromUtf8("₹०") << QString::fromUtf8("₹०");
        // Three letters are enough for a code to be accepted. Without a known symbol the code
        // itself is shown, set off by a no-break space.
        QTest::newRow("code the locale data lacks is shown as the code")
            << "en_US"
            << "XYZ"
            << "1" << -1 << QString::fromUtf8("XYZ\u00A01.00") << QString::fromUtf8("XYZ\u00A01.00");
        QTest::newRow("no code keeps the locale's currency")
            << "de_DE"
            << ""
            << "5" << -1 << QString::fromUtf8("5,00\u00A0€") << QString::fromUtf8("5,00\u00A0€");
        // Two letters do not make a currency code, so this behaves like the empty code above.
        QTest::newRow("malformed code keeps the locale's currency") << "en_US"
                                                                    << "US"
                                                                    << "5" << -1 << "$5.00"
                                                                    << "$5.00";
    }

    void formatsForScreenAndPrint() {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QFETCH(QString, amount);
        QFETCH(int, maximumFractionDigits);
        QFETCH(QString, screen);
        QFETCH(QString, print);
        // Must come before the formatters are made, because General gives them the locale that is
        // current at that moment.
        seams_->setLocale(locale);
        const Decimal value = test::dec(amount.toUtf8().constData());

        CurrencyFormatter screenFormatter = General::formatterForCurrency(code);
        CurrencyFormatter printFormatter = General::printFormatterForCurrency(code);
        // A negative value leaves the digits as General set them; 0 is a real setting and must
        // pass, hence >= and not >.
        if (maximumFractionDigits >= 0) {
            screenFormatter.setMaximumFractionDigits(maximumFractionDigits);
            printFormatter.setMaximumFractionDigits(maximumFractionDigits);
        }
        QCOMPARE(screenFormatter.stringFromNumber(value), screen);
        QCOMPARE(printFormatter.stringFromNumber(value), print);
    }

    void formatsAreReadable() {
        // The amount fields place the symbol by reading the format.
        seams_->setLocale(QStringLiteral("en_US@cf=account"));
        // The placeholder ¤ stands for the currency symbol, and the part after the semicolon
        // applies to negative amounts. The locale asks for parentheses, yet the screen format has
        // a minus there.
        QCOMPARE(General::formatterForCurrency("USD").format(), QStringLiteral("¤#,##0.00;-¤#,##0.00"));
        QCOMPARE(General::printFormatterForCurrency("USD").format(), QStringLiteral("¤#,##0.00;(¤#,##0.00)"));
        seams_->setLocale(QStringLiteral("de_DE"));
        // negativeFormat gives only the negative half. The no-break space before the symbol stays
        // inside the parentheses.
        QCOMPARE(General::printFormatterForCurrency("EUR").negativeFormat(),
                 QString::fromUtf8("(#,##0.00\u00A0¤)"));
    }

    void homeCurrencyComesFromTheProvider() {
        seams_->setLocale(QStringLiteral("en_US"));
        // No provider has been set in this test yet, so the dollar is the currency of the locale.
        QCOMPARE(General::formatterForHomeCurrency().stringFromNumber(test::dec("-2")),
                 QStringLiteral("-$2.00"));
        // Formatters made from here on use the provider's euro, while the layout stays that of
        // en_US: the symbol still comes first.
        seams_->setHomeCurrencyCodeProvider([] { return QStringLiteral("EUR"); });
        QCOMPARE(General::formatterForHomeCurrency().stringFromNumber(test::dec("-2")),
                 QStringLiteral("-€2.00"));
        QCOMPARE(General::printFormatterForHomeCurrency().stringFromNumber(test::dec("-2")),
                 QStringLiteral("(€2.00)"));
        QCOMPARE(General::formatterForHomeCurrency().currencyCode(), QStringLiteral("EUR"));
    }

    void objectValuesOfOtherKinds() {
        CurrencyFormatter formatter(QStringLiteral("en_US"));
        formatter.setCurrencyCode(QStringLiteral("USD"));
        QCOMPARE(formatter.stringForObjectValue(QVariant(0)), QStringLiteral("$0.00"));
        QCOMPARE(formatter.stringForObjectValue(QVariant(qlonglong(-3))), QStringLiteral("-$3.00"));
        // Text is not parsed, even when it reads like a number. The result is a null string, which
        // callers can tell from an empty one; an invalid QVariant gives the same.
        QVERIFY(formatter.stringForObjectValue(QVariant(QStringLiteral("12"))).isNull());
        QVERIFY(formatter.stringForObjectValue(QVariant()).isNull());
    }

    void copiesAreIndependent() {
        CurrencyFormatter original(QStringLiteral("en_US"));
        original.setCurrencyCode(QStringLiteral("USD"));
        CurrencyFormatter copy = original;
        copy.setMaximumFractionDigits(0);
        // Setting a code brings back that currency's own fraction digits and undoes the 0 from the
        // line before. So 1.25 appears below as €1.25 and not in whole euros. To limit the digits,
        // set the code first.
        copy.setCurrencyCode(QStringLiteral("EUR"));
        // The original keeps its dollar and its two digits although the copy has changed both.
        QCOMPARE(original.stringFromNumber(test::dec("1.5")), QStringLiteral("$1.50"));
        QCOMPARE(copy.stringFromNumber(test::dec("1.25")), QStringLiteral("€1.25"));
        // Set again after the code, the limit now holds, and zero is written without decimals.
        copy.setMaximumFractionDigits(0);
        QCOMPARE(copy.stringFromNumber(test::dec("0")), QStringLiteral("€0"));
    }
};

QTEST_GUILESS_MAIN(TestGeneral)
#include "tst_General.moc"
