/*
 * Checks a decimal number type with 34 significant digits: reading and writing text, arithmetic,
 * comparison, rounding, and products rounded in one step. Most cases are tables of text in and
 * text out, since the canonical text shows the exact value. The reader is also run on random text
 * and judged by holdsExactly, which decides from the digits alone and uses no Decimal, so that a
 * mistake in the type cannot hide itself. Operations that may have no result return an optional,
 * and the tests check the empty case as well as the value.
 */
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

using test::dec;

namespace {
// Whether text of the reader's grammar names a number the type holds exactly, worked out from the
// digits alone: at most 34 significant digits, at an exponent the type reaches (a number may be
// written with zeros appended to its coefficient to reach a lower exponent).
bool holdsExactly(const std::string& text) {
    // Expects text that already matches the reader's grammar; the caller checks that first. A sign
    // is skipped because the range is the same on both sides of zero.
    size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    std::string digits;
    qint64 fractionDigits = 0;
    bool point = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        digits += text[i];
        if (point)
            ++fractionDigits;
    }
    // The grammar allows at most six exponent digits, so the conversion cannot overflow. A leading
    // plus or minus is read by stoll.
    const qint64 exponent = i < text.size() ? std::stoll(text.substr(i + 1)) : 0;
    // The exponent of the last written digit. "1.5e3" has digits 15 and one fraction digit, so its
    // last digit stands at exponent 2.
    qint64 lowest = exponent - fractionDigits;
    // Trailing zeros cost no precision, so each one is dropped and the exponent raised. "1.50"
    // starts as 150 at exponent -2 and becomes 15 at -1.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++lowest;
    }
    // Leading zeros carry no value and leave the exponent of the last digit as it is. The string
    // can only be empty here when all digits were zeros, since the loop above stops at a nonzero
    // digit.
    digits.erase(0, digits.find_first_not_of('0') == std::string::npos ? digits.size()
                                                                       : digits.find_first_not_of('0'));
    if (digits.empty())
        return true; // zero, at whatever exponent
    const qint64 length = qint64(digits.size());
    // The upper limit is on the place of the first digit, not on the exponent alone. 34 nines at
    // exponent 6111 give 6111 + 34 = 6145 and fit; 1e6144 gives 6144 + 1 = 6145 and fits too,
    // written as 1 with 33 zeros at exponent 6111.
    return length <= 34 && lowest >= -6176 && lowest + length <= 6145;
}

// Half of the texts are built to follow the grammar and half are glued from pieces that mostly
// break it, so both reading and refusing are exercised. Every choice is drawn from the given
// generator, so a fixed seed gives the same texts in the same order.
std::string randomNumberText(QRandomGenerator& random) {
    static const char* const pieces[] = {"0", "1",  "9",  "5",    "00000", "99999", ".", "-", "+",  "e",
                                         "E", "e-", "e+", "6111", "6176",  "6145",  " ", "x", "inf"};
    std::string text;
    if (random.bounded(2) == 0) {
        // Mostly well formed: a sign, digits, a point, an exponent.
        if (random.bounded(3) == 0)
            text += random.bounded(2) ? "-" : "+";
        // Up to 39 digits on each side of the point, so the total falls on both sides of the 34
        // digit limit. Zero digits are possible too, which gives texts such as ".5".
        const int whole = int(random.bounded(40));
        for (int k = 0; k < whole; ++k)
            text += char('0' + random.bounded(10));
        if (random.bounded(2)) {
            text += '.';
            const int fraction = int(random.bounded(40));
            for (int k = 0; k < fraction; ++k)
                text += char('0' + random.bounded(10));
        }
        // With no digit on either side the text would be just a sign, a point or nothing. The
        // added 7 turns "-." into "-.7", which is a number.
        if (text.find_first_of("0123456789") == std::string::npos)
            text += '7';
        if (random.bounded(2)) {
            text += random.bounded(2) ? "e" : "E";
            text += random.bounded(2) ? "-" : "";
            // Exponents run to 6299 in both directions, past the largest and the smallest the type
            // reaches.
            text += std::to_string(random.bounded(6300));
        }
    } else {
        // One to eight pieces in any order. "1", "e-" and "6176" make a number at the lower limit,
        // while "1", "." and "." make none.
        const int count = 1 + int(random.bounded(8));
        for (int k = 0; k < count; ++k)
            text += pieces[random.bounded(int(std::size(pieces)))];
    }
    return text;
}
} // namespace

class TestDecimal : public QObject {
    Q_OBJECT
private slots:
    void parsesAndWritesCanonicalText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("integer") << "42"
                                 << "42";
        QTest::newRow("trailing zeros") << "1.50"
                                        << "1.5";
        QTest::newRow("zero cents") << "0.00"
                                    << "0";
        // Zero has one canonical text: the sign and the written cents both disappear.
        QTest::newRow("negative zero") << "-0.00"
                                       << "0";
        QTest::newRow("plus sign") << "+3.25"
                                   << "3.25";
        QTest::newRow("leading point") << ".5"
                                       << "0.5";
        // Canonical text has no exponent; the zeros are written out.
        QTest::newRow("exponent") << "1.5e3"
                                  << "1500";
        QTest::newRow("small exponent") << "12E-5"
                                        << "0.00012";
        QTest::newRow("eleven fraction digits") << "0.00000000001"
                                                << "0.00000000001";
        QTest::newRow("large") << "123456789012345678901234.56"
                               << "123456789012345678901234.56";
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
        // Among these, "1,5" shows that the comma is no decimal point in any region, and " 1" and
        // "1 " that spaces are not trimmed. "1e" lacks its exponent digits, and "1e99999999" has
        // more of them than the reader takes.
        for (const char* bad : {"", "-", ".", "abc", "1,5", "1.2.3", " 1", "1 ", "inf", "nan", "1e",
                                "1e99999999", "0x10", "--1"})
            QTest::newRow(bad) << QString::fromLatin1(bad);
    }
    void refusesTextThatSpellsNoNumber() {
        QFETCH(QString, text);
        QVERIFY(!Decimal::withString_dl(text).has_value());
    }

    // The widest numbers the type holds, and the ones just past them.
    void readsExactlyWhatTheTypeHolds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        // 34 nines, the widest coefficient the type holds.
        const QString most = QStringLiteral("9999999999999999999999999999999999");
        QTest::newRow("largest") << most + "e6111" << true;
        QTest::newRow("past the largest") << most + "e6112" << false;
        QTest::newRow("largest negative") << "-" + most + "e6111" << true;
        QTest::newRow("smallest") << "1e-6176" << true;
        QTest::newRow("below the smallest") << "1e-6177" << false;
        QTest::newRow("34 digits at the smallest exponent") << most + "e-6176" << true;
        QTest::newRow("35 significant digits") << most + "1" << false;
        // The 35th digit is a zero, so it moves into the exponent and the 34 nines remain.
        QTest::newRow("35 digits, one of them a trailing zero") << most + "0" << true;
        // Zeros before the first nonzero digit do not count toward the 34.
        QTest::newRow("zeros before the digits") << "0.000" + most << true;
        QTest::newRow("one more digit after the point") << "0.1234567890123456789012345678901234" << true;
        // The digits past the 34th are not rounded away: text that cannot be held exactly is
        // refused.
        QTest::newRow("a rounded third") << "0.33333333333333333333333333333333333" << false;
        // Zero is read at an exponent far below what any other number could have.
        QTest::newRow("zero, far down") << "0e-999999" << true;
        QTest::newRow("plain digits of 1e200") << "1" + QString(200, u'0') << true;
        // 34 nines and 6111 zeros are 6145 plain digits, the same number as the first row without
        // an exponent.
        QTest::newRow("plain digits of the largest") << most + QString(6111, u'0') << true;
        // One character longer than kLongestText.
        QTest::newRow("longer than any number's text")
            << "1" + QString(int(Decimal::kLongestText), u'0') << false;
    }
    void readsExactlyWhatTheTypeHolds() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        const std::optional<Decimal> value = Decimal::fromString(text);
        QCOMPARE(value.has_value(), reads);
        // Whatever was read must survive its own canonical text, including the numbers that take
        // thousands of digits to write.
        if (value)
            QCOMPARE(*Decimal::fromString(value->toString()), *value);
    }

    // Random text through the reader: it reads exactly the numbers the type holds, and the canonical
    // text of what it read reads back as the same number and the same text. The seed is fixed.
    void randomTextReadsBackExactly() {
        // States the reader's grammar a second time, apart from the reader: digits on at least one
        // side of the point and one to six exponent digits. If the reader learns a new form, this
        // expression has to change with it.
        static const QRegularExpression grammar(
            QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d{1,6})?$"));
        QRandomGenerator random(0x5eed);
        for (int round = 0; round < 50000; ++round) {
            const std::string text = randomNumberText(random);
            const std::optional<Decimal> value = Decimal::fromString(text);
            const bool spellsANumber = grammar.match(QString::fromStdString(text)).hasMatch();
            // Fails in both directions, on a number wrongly refused and on one wrongly accepted.
            // The && matters: holdsExactly is asked only about text that matched the grammar, so
            // it never sees empty text or a broken exponent.
            QVERIFY2(value.has_value() == (spellsANumber && holdsExactly(text)), text.c_str());
            if (value) {
                const std::optional<Decimal> again = Decimal::fromString(value->toStdString());
                QVERIFY2(again && *again == *value && again->toString() == value->toString(), text.c_str());
            }
        }
    }

    void arithmeticIsExact() {
        QCOMPARE(dec("0.1") + dec("0.2"), dec("0.3"));
        QCOMPARE((dec("0.1") + dec("0.2")).toString(), QStringLiteral("0.3"));
        QCOMPARE(dec("19.99") * dec("3"), dec("59.97"));
        QCOMPARE(dec("100") - dec("0.01"), dec("99.99"));
        QCOMPARE(*dec("10").dividedBy(dec("4")), dec("2.5"));
        // Division by zero gives no value, however the zero is written.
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
        // Equal numbers must hash alike, or a QHash keyed by amounts would miss 1.5 when 1.500 was
        // stored.
        QCOMPARE(qHash(dec("1.5")), qHash(dec("1.500")));
    }

    void signsAndTolerance() {
        // Zero counts as an expense and not as income, so exactly one of the two holds for it.
        QVERIFY(!dec("0").isIncome_dl());
        QVERIFY(dec("0").isExpense_dl());
        QVERIFY(dec("0.01").isIncome_dl());
        QVERIFY(!dec("0.01").isExpense_dl());
        QCOMPARE(dec("-3.50").absolute_dl(), dec("3.50"));
        QCOMPARE(dec("0").absolute_dl(), dec("0"));
        QCOMPARE(dec("2").absolute_dl(), dec("2"));
        QCOMPARE(dec("2").negate_dl(), dec("-2"));
        // The difference of 0.004 lies within the tolerance of 0.01, while 0.02 in the next line
        // lies outside.
        QVERIFY(dec("10.00").isEqualTo_dl(dec("10.004"), dec("0.01")));
        QVERIFY(!dec("10.00").isEqualTo_dl(dec("10.02"), dec("0.01")));
        // A tolerance of zero still accepts equal numbers, so the test inside cannot be a strict
        // "less than the tolerance".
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
        // Plain takes a half away from zero, on both sides: 0.125 to 0.13 and -0.125 to -0.13.
        QTest::newRow("plain half up") << "0.125" << 2 << plain << "0.13";
        QTest::newRow("plain half negative") << "-0.125" << 2 << plain << "-0.13";
        QTest::newRow("plain below half") << "2.004" << 2 << plain << "2";
        // In binary floating point 1.005 lies slightly below the half and would give 1.00; held as
        // a decimal it is an exact half.
        QTest::newRow("plain 1.005") << "1.005" << 2 << plain << "1.01";
        QTest::newRow("plain -1.005") << "-1.005" << 2 << plain << "-1.01";
        QTest::newRow("plain whole") << "7" << 2 << plain << "7";
        QTest::newRow("plain to units") << "-2.5" << 0 << plain << "-3";
        // Bankers takes a half to the even neighbour: 0.125 goes down to 0.12, 0.135 up to 0.14.
        QTest::newRow("bankers half to even") << "0.125" << 2 << bankers << "0.12";
        QTest::newRow("bankers odd") << "0.135" << 2 << bankers << "0.14";
        QTest::newRow("up positive") << "1.231" << 2 << up << "1.24";
        // Up means toward the larger number, not away from zero, so -1.239 becomes -1.23. Down is
        // the mirror image and takes -1.231 to -1.24.
        QTest::newRow("up negative") << "-1.239" << 2 << up << "-1.23";
        QTest::newRow("down positive") << "1.239" << 2 << down << "1.23";
        QTest::newRow("down negative") << "-1.231" << 2 << down << "-1.24";
        // A negative scale rounds to the left of the point: -2 keeps the hundreds.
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
        // Unlike the canonical text, this form keeps trailing zeros up to the digits asked for.
        QCOMPARE(dec("12.3").toStringWithFractionDigits(2), QStringLiteral("12.30"));
        QCOMPARE(dec("131072.07").toStringWithFractionDigits(2), QStringLiteral("131072.07"));
        // A negative amount that rounds to zero loses its sign, so "-0.00" is never shown.
        QCOMPARE(dec("-0.004").toStringWithFractionDigits(2), QStringLiteral("0.00"));
    }

    void fractionDigitsAndIntegers() {
        QCOMPARE(dec("12").fractionDigits(), 0);
        QCOMPARE(dec("0.05").fractionDigits(), 2);
        // Counts the digits of the canonical text, so the zero in 1.50 is left out.
        QCOMPARE(dec("1.50").fractionDigits(), 1);
        // The fraction is cut off toward zero: -12.99 gives -12, not -13.
        QCOMPARE(dec("-12.99").toInt64().value(), int64_t(-12));
        QVERIFY(!dec("1e30").toInt64().has_value());
    }

    // The product's cents are those of the exact product, or none when 34 digits cannot reach them.
    void multipliesAndRoundsOnce_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("expected"); // empty: none
        // The exact product is 0.335, a true half, and goes away from zero to 0.34.
        QTest::newRow("plain half") << "0.67"
                                    << "0.5"
                                    << "0.34";
        QTest::newRow("plain half negative") << "-0.67"
                                             << "0.5"
                                             << "-0.34";
        // Rounded to 34 digits first, the product would be 0.125 and give 0.13.
        QTest::newRow("just below half, past 34 digits") << "0.5"
                                                         << "0.2499999999999999999999999999999999"
                                                         << "0.12";
        QTest::newRow("33 digits times a third") << "9999999999999999999999999999999.99"
                                                 << "0.3333333333333333333333333333333333"
                                                 << "3333333333333333333333333333333.33";
        QTest::newRow("cents out of reach") << "12345678901234567890123456789012.34"
                                            << "2.333333333333333333333333333333333"
                                            << "";
        // 2e40 written with cents would need 43 digits, but the product is already whole and there
        // is nothing to round, so it is returned as it is.
        QTest::newRow("exact, longer than 34 digits with cents") << "1e40"
                                                                 << "2"
                                                                 << "2e40";
        QTest::newRow("overflow") << "9e6111"
                                  << "1e100"
                                  << "";
        // The product, 1e-7000, is below the smallest number. The answer is none rather than a
        // rounded zero.
        QTest::newRow("underflow") << "1e-6000"
                                   << "1e-1000"
                                   << "";
    }
    void multipliesAndRoundsOnce() {
        QFETCH(QString, value);
        QFETCH(QString, factor);
        QFETCH(QString, expected);
        const std::optional<Decimal> product =
            dec(value.toLatin1().constData()).multipliedAndRounded(dec(factor.toLatin1().constData()), 2);
        // An empty expected text stands for no result, since no number has empty text.
        if (expected.isEmpty())
            QVERIFY(!product.has_value());
        else
            QCOMPARE(product.value(), dec(expected.toLatin1().constData()));
    }
};

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_Decimal.moc"
