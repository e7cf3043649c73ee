/*
 * Checks the text side of amounts and check numbers: reading typed text, writing values back, what
 * a field shows when it gains the focus, and the amount finally taken from it. The tests are
 * table-driven: Qt Test calls the slot ending in _data first, then runs its partner once for each
 * row. A row names its locale and the partner builds a formatter from it, so no formatter state
 * passes from one row to the next. The functions under test take and return plain values, so no
 * widget is created. Results that may be absent are turned into text or a QVariant, which lets one
 * column hold both outcomes.
 */
#include "transactions/AmountEntry.h"
#include "transactions/CheckNumberFormatter.h"

#include "support/TestSupport.h"

#include <QtTest>

namespace {
// The group separator that the sv_SE rows expect. Built from its code point because in a literal
// it would look just like a plain space, and the rows need to tell the two apart.
const QString kNbsp = QString(QChar(0x00A0));
const QString kMinus = QString(QChar(0x2212)); // U+2212 MINUS SIGN, sv_SE's own

// "Value:12.5", "Empty", "Invalid".
QString describe(const AmountFormatter::Reading& reading) {
    // Folding kind and value into one string lets a single column state the expected outcome, and
    // a failed comparison prints both. The value is looked at only for Kind::Value.
    switch (reading.kind) {
    case AmountFormatter::Reading::Kind::Value:
        return QStringLiteral("Value:") + reading.value.toString();
    case AmountFormatter::Reading::Kind::Empty:
        return QStringLiteral("Empty");
    case AmountFormatter::Reading::Kind::Invalid:
        return QStringLiteral("Invalid");
    }
    // Reached only if kind holds none of the three enumerators. The null string matches no
    // expected text in reading_data, so such a row fails. Without a default label, the compiler
    // can warn when an enumerator is added.
    return {};
}
} // namespace

class tst_AmountEntry : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name. Renaming one of a pair without the other leaves its QFETCH
    // lines with no table to fetch from.
    void reading_data();
    void reading();
    void writing_data();
    void writing();
    void focus_data();
    void focus();
    void interpretedAmount_data();
    void interpretedAmount();
    void checkNumbers_data();
    void checkNumbers();
};

void tst_AmountEntry::reading_data() {
    // Columns have to be declared before the first row, and each row streams its values in this
    // order with exactly these types. QFETCH then looks them up by name.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("en: decimal point") << "en_US"
                                       << "12.5"
                                       << "Value:12.5";
    QTest::newRow("en: typed minus") << "en_US"
                                     << "-12.5"
                                     << "Value:-12.5";
    // Both minus characters are accepted whatever the locale writes itself, so an amount pasted
    // from elsewhere still reads as negative.
    QTest::newRow("en: U+2212 minus") << "en_US" << kMinus + "12.5"
                                      << "Value:-12.5";
    QTest::newRow("en: grouped") << "en_US"
                                 << "1,234,567.89"
                                 << "Value:1234567.89";
    QTest::newRow("en: leading point") << "en_US"
                                       << ".5"
                                       << "Value:0.5";
    QTest::newRow("en: plus sign and spaces") << "en_US"
                                              << "  +3 "
                                              << "Value:3";
    // In en_US the comma separates groups, and one digit after it is no group of three. The text
    // is refused rather than taken as 125 or 12.5, either of which would be a silent wrong amount.
    QTest::newRow("en: comma is not a decimal") << "en_US"
                                                << "12,5"
                                                << "Invalid";
    QTest::newRow("en: two points") << "en_US"
                                    << "1.2.3"
                                    << "Invalid";
    QTest::newRow("en: letters") << "en_US"
                                 << "12abc"
                                 << "Invalid";
    // A sign without digits counts as nothing entered, not as a mistake, because onFocus puts that
    // sign into an empty field before the user has typed.
    QTest::newRow("en: lone minus is empty") << "en_US"
                                             << "-"
                                             << "Empty";
    QTest::newRow("en: blank is empty") << "en_US"
                                        << "   "
                                        << "Empty";
    // Forty digits are well formed but too many. The reading has to be Invalid, not a rounded or
    // shortened number.
    QTest::newRow("en: far too many digits") << "en_US" << QString(40, u'9') << "Invalid";
    QTest::newRow("de: decimal comma") << "de_DE"
                                       << "12,5"
                                       << "Value:12.5";
    QTest::newRow("de: grouped") << "de_DE"
                                 << "1.234,56"
                                 << "Value:1234.56";
    // The point is the group separator here, so 12.50 is neither 12.5 nor 1250: a group needs
    // three digits after its separator.
    QTest::newRow("de: point then two digits is no amount") << "de_DE"
                                                            << "12.50"
                                                            << "Invalid";
    QTest::newRow("de: U+2212 minus") << "de_DE" << kMinus + "3,00"
                                      << "Value:-3";
    QTest::newRow("de: lone U+2212 is empty") << "de_DE" << kMinus << "Empty";
    QTest::newRow("sv: decimal comma") << "sv_SE"
                                       << "12,5"
                                       << "Value:12.5";
    QTest::newRow("sv: own minus") << "sv_SE" << kMinus + "12,50"
                                   << "Value:-12.5";
    QTest::newRow("sv: typed minus") << "sv_SE"
                                     << "-12,50"
                                     << "Value:-12.5";
    QTest::newRow("sv: grouped with no-break space") << "sv_SE"
                                                     << "1" + kNbsp + "234,56"
                                                     << "Value:1234.56";
    // The locale groups with a no-break space, but the space bar types a plain one, so both have
    // to give 1234.56.
    QTest::newRow("sv: grouped with a plain space") << "sv_SE"
                                                    << "1 234,56"
                                                    << "Value:1234.56";
    // Spaces are not simply stripped, which would give 1234.5. The group after the space has two
    // digits instead of three, so the text is refused.
    QTest::newRow("sv: misplaced group") << "sv_SE"
                                         << "12 34,5"
                                         << "Invalid";
    QTest::newRow("sv: point") << "sv_SE"
                               << "12.5"
                               << "Invalid";
}

void tst_AmountEntry::reading() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(describe(AmountFormatter(locale).read(text)), expected);
}

void tst_AmountEntry::writing_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("value");
    // Affects zero alone in the rows below: 0 is written as -0.00, while 5 is still 5.00.
    QTest::addColumn<bool>("assumesNegative");
    QTest::addColumn<int>("fractionDigits");
    QTest::addColumn<QString>("expected");

    QTest::newRow("en: grouped, two digits") << "en_US"
                                             << "1234.5" << false << 2 << "1,234.50";
    // Exactly half a cent moves away from zero, so -1.005 becomes -1.01. Rounding half to even
    // would give -1.00.
    QTest::newRow("en: rounded half away from zero") << "en_US"
                                                     << "-1.005" << false << 2 << "-1.01";
    QTest::newRow("en: zero") << "en_US"
                              << "0" << false << 2 << "0.00";
    QTest::newRow("en: negative zero when assuming negative") << "en_US"
                                                              << "0" << true << 2 << "-0.00";
    QTest::newRow("en: others unchanged when assuming negative") << "en_US"
                                                                 << "5" << true << 2 << "5.00";
    // The same rule with no fraction digits: 12.5 becomes 13, where half to even would give 12. No
    // decimal separator is left behind.
    QTest::newRow("en: whole units") << "en_US"
                                     << "12.5" << false << 0 << "13";
    QTest::newRow("de: grouped") << "de_DE"
                                 << "-1234.5" << false << 2 << "-1.234,50";
    QTest::newRow("de: negative zero") << "de_DE"
                                       << "0" << true << 2 << "-0,00";
    QTest::newRow("sv: grouped") << "sv_SE"
                                 << "1234.5" << false << 2 << "1" + kNbsp + "234,50";
    QTest::newRow("sv: own minus") << "sv_SE"
                                   << "-12.5" << false << 2 << kMinus + "12,50";
    QTest::newRow("sv: negative zero") << "sv_SE"
                                       << "0" << true << 2 << kMinus + "0,00";
}

void tst_AmountEntry::writing() {
    QFETCH(QString, locale);
    QFETCH(QString, value);
    QFETCH(bool, assumesNegative);
    QFETCH(int, fractionDigits);
    QFETCH(QString, expected);
    AmountFormatter formatter(locale);
    // Both settings belong to the formatter, so they must be in place before stringForValue is
    // called.
    formatter.setAssumesNegative(assumesNegative);
    formatter.setFractionDigits(fractionDigits);
    // The value goes from text straight to Decimal. A double cannot hold 1.005 exactly, and the
    // half-cent rows would then no longer test a true half.
    const QString text = formatter.stringForValue(Decimal::fromString(value));
    QCOMPARE(text, expected);
    // What it writes it reads back, except that a negative zero reads as zero.
    QCOMPARE(formatter.read(text).value, Decimal::fromString(value)->rounded(fractionDigits));
}

void tst_AmountEntry::focus_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("assumesSign");
    QTest::addColumn<QString>("shown");
    // Start and length count characters of the shown text. A length of 0 means a bare cursor at
    // the start position.
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");

    // The cursor stands behind the sign, so digits typed next make a negative amount without the
    // user typing a minus.
    QTest::newRow("empty: the pre-typed sign") << "en_US"
                                               << "" << true << "-" << 1 << 0;
    QTest::newRow("empty, positive by nature: stays empty") << "en_US"
                                                            << "" << false << "" << 0 << 0;
    // Of the six characters the selection covers the last five. Typing replaces 20.00 and leaves
    // the minus standing.
    QTest::newRow("negative: the digits after the sign") << "en_US"
                                                         << "-20.00" << true << "-20.00" << 1 << 5;
    QTest::newRow("positive: everything") << "en_US"
                                          << "20.00" << true << "20.00" << 0 << 5;
    // A zero is treated like an empty field when a sign is assumed: its digits go and the sign
    // takes their place.
    QTest::newRow("zero: the pre-typed sign") << "en_US"
                                              << "0.00" << true << "-" << 1 << 0;
    QTest::newRow("zero, positive by nature: everything, no sign") << "en_US"
                                                                   << "0.00" << false << "0.00" << 0 << 4;
    QTest::newRow("de: zero") << "de_DE"
                              << "0,00" << true << "-" << 1 << 0;
    QTest::newRow("sv: empty gets the locale's minus") << "sv_SE"
                                                       << "" << true << kMinus << 1 << 0;
    // The locale's minus is one QChar, so the positions are the same as for the ASCII sign: start
    // 1, length 5.
    QTest::newRow("sv: negative") << "sv_SE" << kMinus + "20,00" << true << kMinus + "20,00" << 1 << 5;
    QTest::newRow("sv: remembered zero of a transfer keeps its sign") << "sv_SE"
                                                                      << "0,00" << false << "0,00" << 0 << 4;
}

void tst_AmountEntry::focus() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, assumesSign);
    QFETCH(QString, shown);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    // onFocus is given the field's text and returns the new text and selection instead of changing
    // a widget, which is why plain comparisons are enough here.
    const AmountEntry::FocusEdit edit = AmountEntry::onFocus(text, assumesSign, AmountFormatter(locale));
    QCOMPARE(edit.text, shown);
    QCOMPARE(edit.selectionStart, selectionStart);
    QCOMPARE(edit.selectionLength, selectionLength);
}

void tst_AmountEntry::interpretedAmount_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noCents");
    QTest::addColumn<QString>("expected"); // "none": no amount

    QTest::newRow("digits typed after the pre-typed sign") << "en_US"
                                                           << "-12.5" << false << "-12.5";
    QTest::newRow("half a cent up") << "en_US"
                                    << "1.005" << false << "1.01";
    QTest::newRow("half a cent down") << "en_US"
                                      << "-1.005" << false << "-1.01";
    // Without cents the amount is rounded to whole units, again half away from zero: 12.5 gives
    // 13, and -12.5 in the next row gives -13.
    QTest::newRow("whole units up") << "en_US"
                                    << "12.5" << true << "13";
    QTest::newRow("whole units down") << "en_US"
                                      << "-12.5" << true << "-13";
    // If the user leaves the field with only the sign from onFocus in it, the amount is 0 and not
    // an error.
    QTest::newRow("only the sign is zero") << "en_US"
                                           << "-" << false << "0";
    QTest::newRow("empty is zero") << "en_US"
                                   << "" << false << "0";
    // Unreadable text has to stay distinct from zero, otherwise a typing mistake would be stored
    // as an amount of 0.
    QTest::newRow("no amount") << "en_US"
                               << "12,5" << false << "none";
    // The expected text comes from Decimal::toString, which writes a point even though the input
    // uses the locale's comma.
    QTest::newRow("de: comma") << "de_DE"
                               << "-1,005" << false << "-1.01";
    QTest::newRow("sv: own minus") << "sv_SE" << kMinus + "12,5" << false << "-12.5";
}

void tst_AmountEntry::interpretedAmount() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, noCents);
    QFETCH(QString, expected);
    const std::optional<Decimal> amount =
        AmountEntry::interpretedAmount(text, noCents, AmountFormatter(locale));
    QCOMPARE(amount ? amount->toString() : QStringLiteral("none"), expected);
}

void tst_AmountEntry::checkNumbers_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // An invalid QVariant means no number. Together with valid it separates a blank field (true,
    // none) from unusable text (false, none).
    QTest::addColumn<QVariant>("number");

    QTest::newRow("blank is none") << "en_US"
                                   << "" << true << QVariant();
    QTest::newRow("spaces are none") << "en_US"
                                     << "   " << true << QVariant();
    QTest::newRow("digits") << "en_US"
                            << " 1042 " << true << QVariant(qint64(1042));
    QTest::newRow("letters") << "en_US"
                             << "10a" << false << QVariant();
    QTest::newRow("negative") << "en_US"
                              << "-5" << false << QVariant();
    // Nineteen nines exceed the largest qint64, 9223372036854775807, although that also has
    // nineteen digits. The text has to be refused rather than wrap around.
    QTest::newRow("too long") << "en_US" << QString(19, u'9') << false << QVariant();
    // Digits of the locale's own script are converted: the three characters give the number 123.
    QTest::newRow("Arabic-Indic digits")
        << "ar_EG" << QString::fromUtf8("١٢٣") << true << QVariant(qint64(123));
}

void tst_AmountEntry::checkNumbers() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QVariant, number);
    const CheckNumberFormatter::Reading reading = CheckNumberFormatter(locale).read(text);
    QCOMPARE(reading.valid, valid);
    // The optional is turned into the column's form, so a missing number equals the invalid
    // QVariant of the table.
    QCOMPARE(reading.number ? QVariant(*reading.number) : QVariant(), number);
}

// Runs without a GUI application. A test added here that creates a widget would need QTEST_MAIN
// instead.
QTEST_GUILESS_MAIN(tst_AmountEntry)
#include "tst_AmountEntry.moc"
