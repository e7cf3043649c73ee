/*
 * Checks how AmountParser::readAmount turns the text of an amount into an exact decimal, and with
 * which reason it refuses a text. One table lists the notations that are accepted, the other those
 * that raise, and many rows are near neighbours across the two, so a change that loosens one rule
 * tends to show up in the other table. A missing text is tested apart, because it gets a reason of
 * its own.
 */
#include "import/AmountParser.h"
#include "import/ImportException.h"
#include "import/ImportTestSupport.h"
#include "support/TestSupport.h"

#include <QtTest>

using test::dec;

// An accepted text is compared by its amount, a refused one by the exact wording of the reason, so
// rewording a message in the parser means changing the table here too.
class TestAmountParser : public QObject {
    Q_OBJECT
private slots:
    // The expected amount is written as text and made a decimal in the test, so no row passes
    // through a double and its rounding.
    void readsWritersConventions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount");
        QTest::newRow("parentheses with grouping") << "(1,234.56)"
                                                   << "-1234.56";
        QTest::newRow("currency sign and space") << "$ -12.30"
                                                 << "-12.30";
        QTest::newRow("european grouping") << "1.234,56"
                                           << "1234.56";
        // One digit after a lone comma makes it a decimal mark; three digits, as in "1,234" below,
        // make it a grouping mark.
        QTest::newRow("decimal comma") << "0,5"
                                       << "0.5";
        QTest::newRow("trailing point") << "12."
                                        << "12";
        QTest::newRow("grouping comma only") << "1,234"
                                             << "1234";
        QTest::newRow("grouping and one decimal") << "1,234.5"
                                                  << "1234.5";
        // A mark that appears twice cannot be the decimal one, so both points group.
        QTest::newRow("several groups") << "1.234.567"
                                        << "1234567";
        // A text without digits is not an error but zero, so callers cannot tell it from a written
        // 0.
        QTest::newRow("no digits reads as zero") << "n/a"
                                                 << "0";
        // Trailing zeros do not count against the limit of two decimals; "1234.5678" in the other
        // table is refused.
        QTest::newRow("trailing zeros beyond cents") << "12.5000"
                                                     << "12.5";
        QTest::newRow("euro sign after") << "-8,40 €"
                                         << "-8.40";
        QTest::newRow("unicode minus sign") << QString::fromUtf8("\u22125.00") << "-5";
        QTest::newRow("en dash") << QString::fromUtf8("\u20133.10") << "-3.1";
        QTest::newRow("small hyphen-minus") << QString::fromUtf8("\uFE637") << "-7";
        QTest::newRow("fullwidth hyphen-minus") << QString::fromUtf8("\uFF0D1,00") << "-1";
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662.\u0665\u0660") << "12.5";
        QTest::newRow("leading decimal separator") << ",75"
                                                   << "0.75";
        QTest::newRow("plus sign") << "+5.25"
                                   << "5.25";
        QTest::newRow("space groups, decimal comma") << "1 234 567,89"
                                                     << "1234567.89";
        // U+00A0 stands before the number and U+202F between its groups, so both kinds of no-break
        // space have to be accepted.
        QTest::newRow("no-break space groups") << QString::fromUtf8("\u00a012\u202f345,00 \u20ac") << "12345";
        QTest::newRow("apostrophe groups") << "CHF 1'234.50"
                                           << "1234.5";
        QTest::newRow("point and comma: the last is decimal") << "1,000,000.99"
                                                              << "1000000.99";
        // After a point that groups, the comma is the decimal mark although three digits follow
        // it. Without its trailing zeros, 500 is a single decimal.
        QTest::newRow("point and comma, three decimal zeros") << "1.000,500"
                                                              << "1000.5";
        QTest::newRow("words around the number") << "Fr. 12.50 incl."
                                                 << "12.5";
        // The E has no digits after it, unlike the one in "1e5", which is refused as an exponent.
        QTest::newRow("a letter e that is no exponent") << "12.50 EUR"
                                                        << "12.5";
        // Having no digits outweighs having two signs: "+-" is zero, while "+-5" is refused.
        QTest::newRow("signs without digits") << "+-"
                                              << "0";
    }
    void readsWritersConventions() {
        QFETCH(QString, text);
        QFETCH(QString, amount);
        QCOMPARE(AmountParser::readAmount(text), dec(amount.toLatin1().constData()));
    }

    // Texts that are not one of the amount forms are refused with the reason, never read as another
    // number ("1e5" as 15, "1,000,000.999" as 1000000999).
    void refusesWhatDoesNotRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString notParsed = QStringLiteral("Amount could not be parsed.");
        // Builds the longer form of the message, with a colon and the cause. A minus after the
        // number gets only the short form.
        const auto because = [](const char* why) {
            return QStringLiteral("Amount could not be parsed: ") + QLatin1String(why);
        };
        const QString decimals = because("it has more than two decimals.");
        const QString groups = because("its digit groups are not thousands.");
        const QString split = because("its digits are split by something other than a grouping separator.");
        const QString signs = because("it has more than one sign.");
        QTest::newRow("minus after the number") << "12.50-" << notParsed;
        QTest::newRow("two minus signs") << "--12.50" << signs;
        QTest::newRow("plus and minus") << "+-5" << signs;
        // The parentheses already make the amount negative, so the minus counts as a second sign.
        QTest::newRow("minus in parentheses") << "(-5.00)" << signs;
        QTest::newRow("minus inside") << "12-34" << split;
        QTest::newRow("slash inside") << "1/5" << split;
        QTest::newRow("exponent") << "1e5" << because("it has an exponent.");
        QTest::newRow("signed exponent") << "-2.5E-3" << because("it has an exponent.");
        QTest::newRow("hexadecimal") << "0x10" << because("it is written in hexadecimal.");
        // A space may group digits, so the fault is the size of the group, one digit instead of
        // three, and not the separator as in "1/5".
        QTest::newRow("digits split by a space") << "1 5" << groups;
        QTest::newRow("four decimals") << "1234.5678" << decimals;
        QTest::newRow("float noise") << "-12.300000000000001" << decimals;
        // The last mark is the decimal one, which makes 999 three decimals that cannot be dropped
        // as zeros.
        QTest::newRow("point and comma: three decimals") << "1,000,000.999" << decimals;
        // The point would have to group and mark the decimals in the same number.
        QTest::newRow("decimal mark used to group") << "1.234,567.89" << groups;
        QTest::newRow("group of two") << "12,34,567" << groups;
        QTest::newRow("empty group") << "1,,234" << groups;
        // Forty nines exceed the 34 digits an amount may have; the text is refused, not rounded.
        QTest::newRow("more digits than an exact decimal holds")
            << QString(40, QLatin1Char('9')) << because("it has more than 34 digits.");
    }
    void refusesWhatDoesNotRead() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const std::optional<ImportException> failure = test::raised([&] { AmountParser::readAmount(text); });
        // Leaves the test when nothing was raised, so the empty optional is not dereferenced
        // below.
        QVERIFY(failure);
        QCOMPARE(failure->name(), QStringLiteral("DLParseException"));
        QCOMPARE(failure->reason(), reason);
    }

    // No text at all raises, unlike a text without digits, which reads as zero.
    void missingTextIsAMissingAmount() {
        const std::optional<ImportException> failure =
            test::raised([] { AmountParser::readAmount(std::nullopt); });
        QVERIFY(failure);
        QCOMPARE(failure->reason(), QStringLiteral("Missing amount in record."));
    }
};

QTEST_GUILESS_MAIN(TestAmountParser)
#include "tst_AmountParser.moc"
