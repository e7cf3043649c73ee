/*
 * Checks the way of a CSV import from text to records. SimpleCSVParser turns text or a fixture
 * file into rows of strings, still uninterpreted, and CSVReader turns such rows, together with a
 * settings map that says which column holds what, into bank lines or account lines. Slots ending
 * in _data fill a table, and QtTest runs the slot of the same name once for each row of it.
 * Refusals are caught through test::raised and checked by their reason and by the details in
 * userInfo. The tests share nothing but constant column positions, so they can run in any order or
 * alone.
 */
#include "import/CSVImportSettings.h"
#include "import/CSVReader.h"
#include "import/ImportException.h"
#include "import/ImportTestSupport.h"
#include "import/SimpleCSVParser.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace CSVImportSettings;
using test::dec;
using test::fixture;

namespace {
// Builds the record CSVReader expects: the options at the top level and the column positions
// nested under CSVColumnMappingKey. The columns go in last, so they replace an entry of that key
// in the options.
QVariantMap settings(const QVariantMap& columns, const QVariantMap& options = {}) {
    QVariantMap record = options;
    record.insert(CSVColumnMappingKey, columns);
    return record;
}

// Positions count from zero. Rows written in the tests that use this mapping must keep the order
// date, payee, amount.
const QVariantMap bankColumns{{CSVDateKey, 0}, {CSVPayeeKey, 1}, {CSVAmountKey, 2}};
} // namespace

// Lets the test tables hold CSVRows as a column type. The macro specializes a Qt template, so it
// has to stand at global scope and before the class that uses it.
Q_DECLARE_METATYPE(CSVRows)

class TestCSVReading : public QObject {
    Q_OBJECT
private slots:
    // The delimiter is not passed in: each text has to show it on its first line.
    void tokenizesTheDialect_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CSVRows>("rows");
        QTest::newRow("semicolons") << "Date;Payee;Amount\n1;a;2\n"
                                    << CSVRows{{"Date", "Payee", "Amount"}, {"1", "a", "2"}};
        // The separator that comes first on the line wins and the other one stays text, which
        // gives two fields here, "a" and "b,c". The next row is the mirror image.
        QTest::newRow("tab before comma") << "a\tb,c\n" << CSVRows{{"a", "b,c"}};
        QTest::newRow("comma before tab") << "a,b\tc\n" << CSVRows{{"a", "b\tc"}};
        // Later lines do not get a say: with nothing to split on in the first line, "a,b" in the
        // second stays one field.
        QTest::newRow("no delimiter on the first line")
            << "one field\na,b" << CSVRows{{"one field"}, {"a,b"}};
        // The semicolon in quotes is passed over, so the comma is the delimiter, and the later
        // semicolon outside the quotes is then plain text in "c;d".
        QTest::newRow("delimiter inside quotes on the first line") << "\"a;b\",c;d\n"
                                                                   << CSVRows{{"a;b", "c;d"}};
        QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",x" << CSVRows{{"say \"hi\"", "x"}};
        // A line feed inside quotes belongs to the field, while CR LF outside them ends one row
        // and does not leave an empty row between the two.
        QTest::newRow("line break in quotes") << "\"a\nb\",c\r\nd,e" << CSVRows{{"a\nb", "c"}, {"d", "e"}};
        // A lone CR ends a row too, and the one at the very end does not start another row.
        QTest::newRow("CR line ends") << "a,b\rc,d\r" << CSVRows{{"a", "b"}, {"c", "d"}};
        // Two delimiters make three fields. tokenize() keeps a row of empty fields; dropping blank
        // rows happens in parseText().
        QTest::newRow("empty fields") << ",,\n" << CSVRows{{"", "", ""}};
        QTest::newRow("no final line break") << "a,b" << CSVRows{{"a", "b"}};
        // A quote opens a quoted field only at the field's start. Otherwise the inch mark would
        // swallow the comma and the rest of the text.
        QTest::newRow("quote inside an unquoted field is text") << "5\" pipe,x\n"
                                                                << CSVRows{{"5\" pipe", "x"}};
    }
    void tokenizesTheDialect() {
        QFETCH(QString, text);
        QFETCH(CSVRows, rows);
        QCOMPARE(SimpleCSVParser::tokenize(text), rows);
    }

    // parseText() gives its rows one common width, so later code can index a column without
    // checking each row.
    void evensRowWidths() {
        // Lengths 3, 4 with a blank fourth text, and 2.
        const CSVRows rows = *SimpleCSVParser::parseText("a,b,c\nd,e,f, \ng,h\n");
        // The common width is 3, because a blank text at a row's end does not count. The second
        // row loses its fourth text and the third gains an empty one.
        QCOMPARE(rows, (CSVRows{{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", ""}}));
        QVERIFY(SimpleCSVParser::allRowsHaveSameNumberOfColumns(rows));
        QVERIFY(!SimpleCSVParser::allRowsHaveSameNumberOfColumns({{"a"}, {"a", "b"}}));
        // Trailing blanks are left out of the count, which is why the row of four above did not
        // widen the others.
        QCOMPARE(SimpleCSVParser::numberOfColumnsIn({"a", " "}), 1);
        // Text without content gives no result rather than an empty list, so a caller has to test
        // the result before dereferencing it. The other tests dereference at once because their
        // input is known to have rows.
        QVERIFY(!SimpleCSVParser::parseText(QString()));
        // Delimiters and white space alone count as no content as well.
        QVERIFY(!SimpleCSVParser::parseText(" ,\t\n,\n"));
    }

    void readsFilesInTheirEncodings() {
        const CSVRows semicolon = *SimpleCSVParser::parseFile(fixture("semicolon_latin1.csv"));
        QCOMPARE(semicolon.size(), 3);
        // The umlauts show that the bytes were decoded as Latin-1. The amount keeps its decimal
        // comma, since the parser does not interpret numbers.
        QCOMPARE(semicolon[1], (QStringList{"05.01.2023", "Bäckerei Müller", "-3,50"}));

        const CSVRows tabs = *SimpleCSVParser::parseFile(fixture("tabs_utf16.csv"));
        // The whole table is compared, so a byte order mark left in front of "Date" would fail as
        // surely as a wrong character.
        QCOMPARE(tabs, (CSVRows{{"Date", "Payee", "Amount"},
                                {"2023-01-05", "Café", "-4.20"},
                                {"2023-01-06", "東京 Store", "-10.00"}}));

        const CSVRows quoted = *SimpleCSVParser::parseFile(fixture("quoted.csv"));
        QCOMPARE(quoted.size(), 3);
        // The comma in the name does not split the field, and the break inside the quotes keeps
        // both of its characters, CR and LF.
        QCOMPARE(quoted[1], (QStringList{"01/05/2023", "Smith, John", "-12.50", "line one\r\nline two"}));
        // The empty last field is still there as the fourth text, which keeps the row as wide as
        // the one before it.
        QCOMPARE(quoted[2], (QStringList{"01/06/2023", "The \"Best\" Shop", "1,234.56", ""}));

        // A file that cannot be found gives no result and does not throw; an exception here would
        // fail the test.
        QVERIFY(!SimpleCSVParser::parseFile(fixture("no such file.csv")));
    }

    // A blank line at the end is no row: it neither fails the import nor becomes a line.
    void blankRowsAreLeftOut() {
        // Three rows are the header and two lines: the blank one is already gone when the parser
        // returns.
        const CSVRows rows = *SimpleCSVParser::parseFile(fixture("trailing_blank.csv"));
        QCOMPARE(rows.size(), 3);
        const ActivityDictionary result =
            CSVReader::readRows(rows, settings(bankColumns, {{CSVHasHeaderKey, true}}));
        QCOMPARE(result.accounts[0].transactions->size(), 2);
        // Rows handed over directly skip blank rows as well.
        const ActivityDictionary direct =
            CSVReader::readRows({{"1/2/23", "x", "1"}, {"", " ", ""}}, settings(bankColumns));
        QCOMPARE(direct.accounts[0].transactions->size(), 1);
    }

    // Blank lines before the header neither hide the delimiter nor become rows.
    void blankLinesBeforeTheHeader() {
        // The parser drops the leading blank lines itself, so the header is row 0, where
        // CSVHasHeaderKey expects it.
        const CSVRows rows = *SimpleCSVParser::parseFile(fixture("blank_lines_before_header.csv"));
        QCOMPARE(rows, (CSVRows{{"Date", "Payee", "Amount"}, {"01/09/2023", "Corner Shop", "-2.40"}}));
        // The first line holds one space and the second nothing, so the third is the first with
        // content and decides.
        QCOMPARE(SimpleCSVParser::detectDelimiter(" \n\n\"a;b\";c\n"), QLatin1Char(';'));
    }

    // An empty payee cell is an empty name, not a missing one: the bank line it gives can be stored.
    void anEmptyPayeeIsAnEmptyName() {
        const CSVRows rows = *SimpleCSVParser::parseFile(fixture("empty_payee.csv"));
        const ActivityDictionary result =
            CSVReader::readRows(rows, settings(bankColumns, {{CSVHasHeaderKey, true}}));
        // The reference points into result, which has to outlive it.
        const std::optional<QString>& name = result.accounts[0].transactions->at(0).name;
        // Three states are told apart: no value, a null string and an empty one. A null QString is
        // empty too, so only the last condition separates those two, and the first one guards the
        // dereferences.
        QVERIFY(name && name->isEmpty() && !name->isNull());
        QCOMPARE(result.accounts[0].transactions->at(0).amount, dec("-7.25"));
    }

    void unclosedQuoteNamesItsLine() {
        // raised() runs the function and returns the ImportException it threw, or nothing when
        // none was thrown, so the checks on the failure must follow a check that there is one.
        const std::optional<ImportException> failure =
            test::raised([] { SimpleCSVParser::parseFile(fixture("unbalanced_quote.csv")); });
        QVERIFY(failure);
        QCOMPARE(failure->name(), QStringLiteral("DLParseException"));
        // The line named is the one where the quote opens, not the end of the file, where the
        // missing quote is noticed.
        QCOMPARE(failure->reason(), QStringLiteral("Line 3 opens a quoted field that is never closed."));
    }

    void rowsHaveNoLengthLimit() {
        // Long enough to go past any usual fixed line buffer; the field must come back uncut.
        const QString longPayee(100000, QLatin1Char('x'));
        const CSVRows rows = *SimpleCSVParser::parseText("1/2/23,\"" + longPayee + "\",1\n");
        QCOMPARE(rows[0][1].size(), longPayee.size());
    }

    void readsABankImport() {
        const CSVRows rows{{"Date", "Payee", "Amount"},
                           {"2023-01-05", "Shop", "$1,234.56"},
                           {"2023-01-06", "Cafe", "(3.50)"}};
        const ActivityDictionary result =
            CSVReader::readRows(rows, settings(bankColumns, {{CSVHasHeaderKey, true}}));
        QCOMPARE(result.format, QStringLiteral("csv"));
        QCOMPARE(result.accounts.size(), 1);
        // The expected line sets three members and leaves the rest at their defaults. Comparing
        // the whole maps therefore also fails when the reader fills in something that no column
        // was mapped to.
        ActivityLine first;
        first.dateString = QStringLiteral("2023-01-05");
        first.amount = dec("1234.56");
        first.name = QStringLiteral("Shop");
        QCOMPARE(result.accounts[0].transactions->at(0).toVariantMap(), first.toVariantMap());
        // Parentheses mark a negative amount: "(3.50)" is -3.5.
        QCOMPARE(result.accounts[0].transactions->at(1).amount, dec("-3.5"));
        // Only the header row: no lines, but a list.
        QCOMPARE(CSVReader::readRows({rows[0]}, settings(bankColumns, {{CSVHasHeaderKey, true}}))
                     .accounts[0]
                     .transactions,
                 QList<ActivityLine>{});
    }

    void readsAmountColumns_data() {
        QTest::addColumn<QStringList>("row"); // withdrawal, deposit, sign, amount
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected"); // an amount, or "fail:" and the offending text
        // In split mode the withdrawal column holds positive numbers, and the reader puts the
        // minus before them.
        QTest::newRow("withdrawal") << QStringList{"12.50", "", "", ""} << "split"
                                    << "-12.50";
        QTest::newRow("deposit, empty withdrawal") << QStringList{"", "100", "", ""} << "split"
                                                   << "100";
        // Some files write a zero in the unused column. A zero withdrawal counts as an empty one,
        // so the deposit of 100 is the amount.
        QTest::newRow("deposit, zero withdrawal") << QStringList{"0.00", "100", "", ""} << "split"
                                                  << "100";
        // The zero has to be recognized as a number in either notation; comparing the text with
        // "0.00" would miss this one.
        QTest::newRow("deposit, zero withdrawal with comma")
            << QStringList{"0,00", "100,00", "", ""} << "split"
            << "100";
        QTest::newRow("withdrawal with grouping") << QStringList{"1,234.56", "", "", ""} << "split"
                                                  << "-1234.56";
        // Nothing after "fail:" means that the offending text reported is empty.
        QTest::newRow("both empty") << QStringList{"", "", "", ""} << "split"
                                    << "fail:";
        // The minus for a withdrawal goes before the cell's own, and "--12.50" is no number. The
        // failure reports this combined text, not the cell as it stands in the file.
        QTest::newRow("negative withdrawal") << QStringList{"-12.50", "", "", ""} << "split"
                                             << "fail:--12.50";
        QTest::newRow("sign column") << QStringList{"", "", "-", "12.50"} << "sign"
                                     << "-12.50";
        // Letters after the number refuse it, although a currency symbol such as the one in
        // "$1,234.56" is accepted.
        QTest::newRow("currency code") << QStringList{"", "", "", "12.50 USD"} << "plain"
                                       << "fail:12.50 USD";
        QTest::newRow("date in the amount column") << QStringList{"", "", "", "1/2/23"} << "plain"
                                                   << "fail:1/2/23";
        // Despite the row's name this is no failure: amountFromRow() sees one cell, and a single
        // separator before exactly three digits reads as a thousands separator, so "1.005" is
        // 1005. A whole column can settle it otherwise, as amountsKeepTheirScale() shows.
        QTest::newRow("too many decimals") << QStringList{"", "", "", "1.005"} << "plain"
                                           << "1005";
        QTest::newRow("float noise") << QStringList{"", "", "", "0.1000000001"} << "plain"
                                     << "fail:0.1000000001";
        // A space is a separator only before a group of three digits. Joining the parts regardless
        // would turn "1 5" into 15.
        QTest::newRow("digits split by a space") << QStringList{"", "", "", "1 5"} << "plain"
                                                 << "fail:1 5";
        QTest::newRow("space groups") << QStringList{"", "", "", "-1 234,50"} << "plain"
                                      << "-1234.5";
        // With both separators present the last one is the decimal one, so this has three real
        // decimals and is refused instead of being rounded.
        QTest::newRow("point and comma, three decimals")
            << QStringList{"", "", "", "1,000,000.999"} << "plain"
            << "fail:1,000,000.999";
    }
    void readsAmountColumns() {
        QFETCH(QStringList, row);
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        // "plain" leaves both switches off, so only column 3 is read and the other three cells are
        // ignored.
        const QVariantMap record = settings(
            {{CSVWithdrawal, 0}, {CSVDepositKey, 1}, {CSVAmountSignKey, 2}, {CSVAmountKey, 3}},
            {{CSVSeparateDepositWithdrawalKey, mode == "split"}, {CSVSeparateAmountSignKey, mode == "sign"}});
        if (expected.startsWith("fail:")) {
            const std::optional<ImportException> failure =
                test::raised([&] { CSVReader::amountFromRow(row, record); });
            QVERIFY(failure);
            QCOMPARE(failure->name(), QStringLiteral("DLCSVParseException"));
            QCOMPARE(failure->reason(), DLCSVParseExceptionInvalidAmountFormat);
            // mid(5) cuts off the five characters of "fail:".
            QCOMPARE(failure->userInfo().value("string").toString(), expected.mid(5));
        } else {
            QCOMPARE(CSVReader::amountFromRow(row, record), dec(expected.toLatin1().constData()));
        }
    }

    // A whole column decides whether a separator before three digits is a decimal one: a dinar file's
    // "4.750" is 4.75, never 4750.
    void amountsKeepTheirScale_data() {
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<int>("currencyDecimals");
        QTest::addColumn<QStringList>("expected"); // or one "fail:" and words of the reason
        // No thousands group follows a lone zero, so "0.000" proves the point to be decimal for
        // the whole column. The third decimals are all zero, so two currency decimals are enough
        // to hold "93.210".
        QTest::newRow("dinars, a zero shows three decimals")
            << QStringList{"4.750", "93.210", "0.000"} << 2 << QStringList{"4.75", "93.21", "0"};
        // Neither amount settles the separator by itself, so the three decimals of the currency
        // do.
        QTest::newRow("dinars, the account's currency decides")
            << QStringList{"4.750", "-93.215"} << 3 << QStringList{"4.75", "-93.215"};
        // Just as undecided as the column before, but with two currency decimals three digits
        // after a separator can only be a group.
        QTest::newRow("the same column in dollars groups thousands")
            << QStringList{"4,750", "93,215"} << 2 << QStringList{"4750", "93215"};
        // The comma comes before the point in the first amount, which makes the point decimal
        // there and in "0.250".
        QTest::newRow("grouped whole part and three decimals")
            << QStringList{"1,234.567", "0.250"} << 3 << QStringList{"1234.567", "0.25"};
        // One digit after the point cannot be a thousands group, so "1.250" is 1.25 as well.
        QTest::newRow("a short decimal settles the separator")
            << QStringList{"4.5", "1.250"} << 3 << QStringList{"4.5", "1.25"};
        // A separator that occurs twice in a number groups thousands. That evidence outweighs the
        // currency's three decimals, so "4.750" is 4750.
        QTest::newRow("thousands shown by a second group")
            << QStringList{"1.234.567", "4.750"} << 3 << QStringList{"1234567", "4750"};
        QTest::newRow("thousands before a decimal comma")
            << QStringList{"1.234,56", "4.750"} << 2 << QStringList{"1234.56", "4750"};
        // "0.500" needs a decimal point and "1.234.567" a grouping one. No reading fits both, so
        // the file is refused rather than one amount misread by a factor of a thousand.
        QTest::newRow("a separator both ways")
            << QStringList{"0.500", "1.234.567"} << 3 << QStringList{"fail:both as a decimal separator"};
        // "0.000" makes the point decimal, and the 5 in "93.215" does not fit two decimals.
        // Compare "93.210" in the first row, which loses nothing.
        QTest::newRow("a third decimal into a two-decimal currency")
            << QStringList{"0.000", "93.215"} << 2 << QStringList{"fail:93.215"};
        // "4.5" has settled the point as decimal, so "1.234" can no longer be read as 1234, and
        // its third decimal does not fit.
        QTest::newRow("three decimals in a two-decimal file")
            << QStringList{"4.5", "1.234"} << 2 << QStringList{"fail:1.234"};
    }
    void amountsKeepTheirScale() {
        QFETCH(QStringList, amounts);
        QFETCH(int, currencyDecimals);
        QFETCH(QStringList, expected);
        // The rows follow the order of bankColumns and have no header, so the settings leave
        // CSVHasHeaderKey out.
        CSVRows rows;
        for (const QString& amount : amounts)
            rows.append({QStringLiteral("2023-01-05"), QStringLiteral("Souk"), amount});
        if (expected.first().startsWith("fail:")) {
            const std::optional<ImportException> failure =
                test::raised([&] { CSVReader::readRows(rows, settings(bankColumns), currencyDecimals); });
            QVERIFY(failure);
            QCOMPARE(failure->reason(), DLCSVParseExceptionInvalidAmountFormat);
            // The expected words may be in the explanation or in the offending text. A key that is
            // absent adds an empty string, so both can simply be joined.
            const QString words =
                failure->userInfo().value("why").toString() + failure->userInfo().value("string").toString();
            QVERIFY2(words.contains(expected.first().mid(5)), qPrintable(words));
            return;
        }
        const ActivityDictionary read = CSVReader::readRows(rows, settings(bankColumns), currencyDecimals);
        QStringList got;
        for (const ActivityLine& line : *read.accounts[0].transactions)
            got.append(line.amount.toString());
        // The expected numbers go through dec() and toString() too, so a difference in notation
        // alone cannot fail the comparison.
        QStringList want;
        for (const QString& amount : expected)
            want.append(dec(amount.toLatin1().constData()).toString());
        QCOMPARE(got, want);
    }

    // No currency decimals are passed here, so the default applies, and still the amounts come out
    // as 4.75 and 93.21, not a thousand times as much.
    void readsADinarStatementAtItsScale() {
        const CSVRows rows = *SimpleCSVParser::parseFile(fixture("dinar_three_decimals.csv"));
        const ActivityDictionary read =
            CSVReader::readRows(rows, settings(bankColumns, {{CSVHasHeaderKey, true}}));
        QStringList amounts;
        for (const ActivityLine& line : *read.accounts[0].transactions)
            amounts.append(line.amount.toString());
        QCOMPARE(amounts, (QStringList{dec("-4.75").toString(), dec("1250").toString(), dec("0").toString(),
                                       dec("-93.21").toString()}));
    }

    // Some banks end the file with its header again: that row is no line and no bad date.
    void aRowRepeatingTheHeaderIsLeftOut() {
        const CSVRows rows = *SimpleCSVParser::parseFile(fixture("header_repeated.csv"));
        const ActivityDictionary read =
            CSVReader::readRows(rows, settings(bankColumns, {{CSVHasHeaderKey, true}}));
        // The header is left out twice, once as the first row and once where it is repeated.
        QCOMPARE(read.accounts[0].transactions->size(), 2);
        QCOMPARE(read.accounts[0].transactions->at(1).amount, dec("-2.00"));
        // Without a header the same row is a bad date, as any text that is no date.
        QVERIFY(test::raised([&] { CSVReader::readRows(rows, settings(bankColumns)); }));
    }

    void dateColumnMustLookLikeADate() {
        const std::optional<ImportException> failure = test::raised([] {
            CSVReader::readRows({{"Jan 5, 2023", "x", "1"}}, settings(bankColumns));
        });
        QVERIFY(failure);
        QCOMPARE(failure->reason(), DLCSVParseExceptionInvalidDateFormat);
        // The whole map is compared: a bad date reports the cell's text and nothing more, unlike a
        // bad sign, which also gives its row.
        QCOMPARE(failure->userInfo(), (QVariantMap{{"string", "Jan 5, 2023"}}));
        // The date comes back as written. One cell is enough, because only the date's column is
        // looked at.
        QCOMPARE(CSVReader::dateStringFromRow({"2023-01-05"}, settings(bankColumns)),
                 QStringLiteral("2023-01-05"));
    }

    // A sign column's words, in any letter case, say the side of the amount beside them; which side is
    // negative is the mapping's choice; a word it does not know refuses the file with its row's number.
    void readsTheSignColumnsWords_data() {
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("negative"); // the setting; empty: absent (debit)
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected"); // "row N": refused
        QTest::newRow("debit") << "debit"
                               << ""
                               << "12.50"
                               << "-12.5";
        QTest::newRow("Debit in capitals") << "DEBIT"
                                           << ""
                                           << "12.50"
                                           << "-12.5";
        QTest::newRow("DR") << "DR"
                            << ""
                            << "12.50"
                            << "-12.5";
        // White space around the word is ignored.
        QTest::newRow("dr, spaced") << " dr "
                                    << ""
                                    << "12.50"
                                    << "-12.5";
        QTest::newRow("D") << "D"
                           << ""
                           << "12.50"
                           << "-12.5";
        QTest::newRow("minus") << "-"
                               << ""
                               << "12.50"
                               << "-12.5";
        QTest::newRow("credit") << "credit"
                                << ""
                                << "12.50"
                                << "12.5";
        QTest::newRow("Cr") << "Cr"
                            << ""
                            << "12.50"
                            << "12.5";
        QTest::newRow("c") << "c"
                           << ""
                           << "12.50"
                           << "12.5";
        QTest::newRow("plus") << "+"
                              << ""
                              << "12.50"
                              << "12.5";
        QTest::newRow("debit is named negative") << "debit"
                                                 << "debit"
                                                 << "12.50"
                                                 << "-12.5";
        QTest::newRow("credit chosen negative") << "credit"
                                                << "credit"
                                                << "12.50"
                                                << "-12.5";
        // Choosing credit as the negative side turns debit positive; it does not merely add a
        // second negative word.
        QTest::newRow("debit when credit is negative") << "DR"
                                                       << "credit"
                                                       << "12.50"
                                                       << "12.5";
        // A known word replaces the sign of the amount instead of multiplying it, so credit beside
        // "-12.50" gives 12.5.
        QTest::newRow("the amount's own sign gives way") << "credit"
                                                         << ""
                                                         << "-12.50"
                                                         << "12.5";
        // For the same reason two minus signs do not cancel out.
        QTest::newRow("a minus on a minus") << "-"
                                            << ""
                                            << "-12.50"
                                            << "-12.5";
        // Without a word there is nothing to replace the sign with, so the amount's own minus
        // counts.
        QTest::newRow("blank: as written") << ""
                                           << ""
                                           << "-12.50"
                                           << "-12.5";
        QTest::newRow("a word of another language") << "Soll"
                                                    << ""
                                                    << "12.50"
                                                    << "row 3";
        // A near miss is not guessed at, since a wrong guess would turn the amount's sign around.
        QTest::newRow("debet") << "debet"
                               << ""
                               << "12.50"
                               << "row 3";
        // The cell as a whole has to be a known word; two known words in it are not one.
        QTest::newRow("two words") << "DR CR"
                                   << ""
                                   << "12.50"
                                   << "row 3";
    }
    void readsTheSignColumnsWords() {
        QFETCH(QString, sign);
        QFETCH(QString, negative);
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        const CSVRows rows{{"Date", "Payee", "Amount", "Transaction Type"},
                           {"01/05/2023", "Salary", "100.00", "credit"},
                           {"01/06/2023", "Shop", amount, sign}};
        QVariantMap options{{CSVHasHeaderKey, true}, {CSVSeparateAmountSignKey, true}};
        // An empty setting in the table means that the key is left out, so these rows check the
        // default and not how an empty value is treated.
        if (!negative.isEmpty())
            options.insert(CSVAmountSignNegativeKey, negative);
        const QVariantMap record =
            settings({{CSVDateKey, 0}, {CSVPayeeKey, 1}, {CSVAmountKey, 2}, {CSVAmountSignKey, 3}}, options);
        if (expected.startsWith("row ")) {
            const std::optional<ImportException> failure =
                test::raised([&] { CSVReader::readRows(rows, record); });
            QVERIFY(failure);
            QCOMPARE(failure->reason(), DLCSVParseExceptionInvalidAmountSign);
            QCOMPARE(failure->userInfo().value("string").toString(), sign);
            QCOMPARE(QStringLiteral("row %1").arg(failure->userInfo().value("row").toInt()), expected);
            return;
        }
        const ActivityDictionary read = CSVReader::readRows(rows, record);
        // The reference points into read, which must stay alive as long as lines is used.
        const QList<ActivityLine>& lines = *read.accounts.first().transactions;
        QCOMPARE(lines.size(), 2);
        // Compared as text without dec() on the expected side, so this also shows that toString()
        // drops trailing zeros: "12.50" becomes "12.5".
        QCOMPARE(lines.at(1).amount.toString(), expected);
        // The first row's credit goes the other way whenever credit is the negative side.
        QCOMPARE(lines.at(0).amount.toString(), negative == "credit" ? QStringLiteral("-100") : "100");
    }

    // The column a mapping proposes as the sign when Amount is placed: words of debit and credit beside
    // amounts that never carry a minus sign.
    void proposesASignColumn_data() {
        QTest::addColumn<CSVRows>("rows");
        // The position of the proposed column, or -1 when none is proposed.
        QTest::addColumn<int>("proposed");
        const QStringList header{"Date", "Payee", "Amount", "Type"};
        QTest::newRow("debit and credit words")
            << CSVRows{header, {"1/5/23", "Shop", "12.50", "debit"}, {"1/6/23", "Pay", "900", "Credit"}} << 3;
        // A blank cell does not speak against a column whose other cells hold known words.
        QTest::newRow("DR, CR and a blank")
            << CSVRows{header, {"1/5/23", "Shop", "12.50", "DR"}, {"1/6/23", "Pay", "900", ""}} << 3;
        // An amount that carries a minus already says its side, so a sign column beside it is not
        // proposed.
        QTest::newRow("an amount with a minus")
            << CSVRows{header, {"1/5/23", "Shop", "-12.50", "debit"}, {"1/6/23", "Pay", "900", "credit"}}
            << -1;
        // One unknown word is enough to rule the column out. Proposing it would lead to an import
        // that refuses that row.
        QTest::newRow("a word that is none")
            << CSVRows{header, {"1/5/23", "Shop", "12.50", "debit"}, {"1/6/23", "Pay", "900", "transfer"}}
            << -1;
        QTest::newRow("no words column")
            << CSVRows{{"Date", "Payee", "Amount"}, {"1/5/23", "Shop", "12.50"}} << -1;
        // A header alone has no words to judge by, so there is no proposal.
        QTest::newRow("only a header row") << CSVRows{header} << -1;
        // Both the blank row and the repeated header must be skipped: "Type" in the last row would
        // otherwise count as an unknown word and rule out column 3.
        QTest::newRow("the header again at the end")
            << CSVRows{header, {"1/5/23", "Shop", "12.50", "debit"}, {"", "", "", ""}, header} << 3;
    }
    void proposesASignColumn() {
        QFETCH(CSVRows, rows);
        QFETCH(int, proposed);
        // The 2 is the position of the amount column in every table above.
        QCOMPARE(CSVReader::proposedSignColumn(rows, 2), proposed);
    }

    // The mapping asks for column 2 and the row ends at column 1. Rows handed over directly have
    // not been evened by parseText(), so the reader has to catch this itself, and it does so
    // without naming a text.
    void columnBeyondTheRowIsAnUnknownFailure() {
        const std::optional<ImportException> failure = test::raised([] {
            CSVReader::readRows({{"1/2/23", "x"}}, settings(bankColumns));
        });
        QVERIFY(failure);
        QCOMPARE(failure->reason(), DLCSVParseExceptionUnknownReason);
        QVERIFY(failure->userInfo().isEmpty());
    }

    // accountDictionaryFromRows() takes the same rows and settings as a bank import but fills
    // account lines, which have a category, a memo and a check number.
    void readsAnImportOfAnotherApplication() {
        const CSVRows rows{{"2023-01-05", "Shop", "-5", "Food", "note", "1001"},
                           {"2023-01-06", "Bank", "7", "", "", "n/a"}};
        const AccountDictionary mapped =
            CSVReader::accountDictionaryFromRows(rows, settings({{CSVDateKey, 0},
                                                                 {CSVPayeeKey, 1},
                                                                 {CSVAmountKey, 2},
                                                                 {CSVCategoryKey, 3},
                                                                 {CSVMemoKey, 4},
                                                                 {CSVCheckNumberKey, 5}}));
        QCOMPARE(mapped.transactions.size(), 2);
        const AccountLine& shop = mapped.transactions[0];
        QCOMPARE(shop.payee, QStringLiteral("Shop"));
        QCOMPARE(shop.memo, QStringLiteral("note"));
        QCOMPARE(shop.checkNumber, 1001);
        QCOMPARE(shop.isPending, false);
        // The category becomes the single split of the line; the other two members of the split
        // stay unset.
        QCOMPARE(shop.splits, (QList<SplitRecord>{{QStringLiteral("Food"), std::nullopt, std::nullopt}}));
        // "n/a" is no number, so the check number stays unset and the row is still imported.
        QCOMPARE(mapped.transactions[1].checkNumber, std::nullopt);

        const AccountDictionary bare =
            CSVReader::accountDictionaryFromRows(rows, settings({{CSVDateKey, 0}, {CSVAmountKey, 2}}));
        // A line has its one split even when no category column is mapped; the category is then
        // empty.
        QCOMPARE(bare.transactions[0].splits, (QList<SplitRecord>{{QString(), std::nullopt, std::nullopt}}));
        // A column that is not mapped leaves the member without a value, whereas a mapped but
        // empty cell gives an empty text.
        QCOMPARE(bare.transactions[0].payee, std::nullopt);
        QCOMPARE(bare.transactions[0].memo, std::nullopt);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCSVReading)
#include "tst_CSVReading.moc"
