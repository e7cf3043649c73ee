/*
 * Checks how QIF text becomes activity lines or account records, and which named refusal comes
 * back when it cannot. Two routes are covered: a bank's own file, read into an ActivityDictionary,
 * and a file written by another application, read into AccountDictionary values that also carry
 * splits. The line-level helpers field and splits are held against regular expressions that serve
 * as the reference answer. A slot ending in _data fills the rows that QtTest hands one by one to
 * the slot of the same name. Failures are caught by test::raised and compared by exception name,
 * reason or both. The slots share no state, so they can run in any order.
 */
#include "import/ImportException.h"
#include "import/ImportTestSupport.h"
#include "import/QIFReader.h"
#include "import/ReaderPattern.h"
#include "support/TestSupport.h"

#include <QtTest>

using test::dec;
using test::fixture;

class TestQIFReader : public QObject {
    Q_OBJECT
private slots:
    // The first record is compared whole and the other two by the fields that set them apart.
    void readsABankFile() {
        const ActivityDictionary result = QIFReader::parseFileForTransactions(fixture("bank.qif"));
        QCOMPARE(result.format, QStringLiteral("qif"));
        QCOMPARE(result.accounts.size(), 1);
        const QList<ActivityLine>& lines = *result.accounts[0].transactions;
        // The last record has no closing "^" line and is not read.
        QCOMPARE(lines.size(), 3);

        // Built field by field and compared as a variant map, so whatever else that map holds must
        // have the same value in the parsed line as in a line nobody filled in. A new field that
        // the reader sets has to be added here as well.
        ActivityLine first;
        first.dateString = QStringLiteral("1/5/23");
        first.amount = dec("-12.50");
        first.name = QStringLiteral("CORNER STORE");
        first.memo = QStringLiteral("Ref 42");
        first.checkNumber = 101;
        first.isPending = false;
        QCOMPARE(lines[0].toVariantMap(), first.toVariantMap());

        // N is EFT, so the digits of C give the check number; a numeric C is not a cleared status.
        QCOMPARE(lines[1].checkNumber, 1234);
        // A record stays pending unless its C field holds a cleared status, so the number in C
        // leaves this one pending while still supplying the check number.
        QCOMPARE(lines[1].isPending, true);
        QCOMPARE(lines[1].amount, dec("1500"));
        // No P field: no name. C R: cleared.
        QCOMPARE(lines[2].name, std::nullopt);
        QCOMPARE(lines[2].isPending, false);
        QCOMPARE(lines[2].amount, dec("-45"));

        // The second fixture must give an equal dictionary, not merely equal values for the fields
        // checked above. A change to the records of one fixture therefore needs the same change in
        // the other.
        QCOMPARE(QIFReader::parseFileForTransactions(fixture("bank_cr.qif")), result);
    }

    // A field's value is the rest of the first line that starts with its code, with every line end the
    // field's regular expression knows: the reader finds exactly what that expression finds.
    void aFieldIsTheLineItsPatternFinds_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("record");
        // The first matching line wins: the expected value is "First" and the second P line is
        // ignored.
        QTest::newRow("first of two") << "P"
                                      << "D1/2/23\nPFirst\nPSecond\n^";
        // The carriage return belongs to the line end, so the value is "-12.50" with nothing after
        // it. A reader that split at "\n" alone would hand a trailing "\r" to the amount parser.
        QTest::newRow("crlf") << "T"
                              << "D1/2/23\r\nT-12.50\r\n^";
        QTest::newRow("lone cr") << "M"
                                 << "D1/2/23\rMmemo\r^";
        // Six fields are parted by vertical tab, form feed, next line, line separator and
        // paragraph separator. N starts after the first and stops at the second, which gives "7".
        QTest::newRow("other line ends")
            << "N" << QStringLiteral("D1\u000BN7\u000CPx\u0085Ly\u2028Ez\u2029^");
        // The L inside "PCall L" does not count because a code has to be the first character of
        // its line; the answer is "Food".
        QTest::newRow("not at a line start") << "L"
                                             << "PCall L\nLFood\n^";
        // The end of the text ends a value just as a line end does, so "$12" without a newline
        // still gives "12".
        QTest::newRow("last line without end") << "$"
                                               << "SHome\n$12";
        // The first M line is found and is blank, which means no value. The search does not go on
        // to "later".
        QTest::newRow("blank value") << "M"
                                     << "M   \nMlater\n^";
        QTest::newRow("empty value") << "P"
                                     << "P\n^";
        QTest::newRow("absent") << "C"
                                << "D1/2/23\n^";
        QTest::newRow("empty record") << "D"
                                      << "";
        // The code is not checked against a list of known ones: X gives "extra" like any other
        // letter.
        QTest::newRow("unknown code") << "X"
                                      << "D1\nXextra\n^";
    }
    void aFieldIsTheLineItsPatternFinds() {
        QFETCH(QString, code);
        QFETCH(QString, record);
        // A bare "$" in the pattern would mean the end of a line instead of the character. It is
        // the one code among the rows that needs escaping; a new row with another special
        // character would need the same treatment.
        const QString escaped = code == QLatin1String("$") ? QStringLiteral("\\$") : code;
        const std::optional<IcuRegex::Match> match =
            ReaderPattern(QStringLiteral("(?m)^%1(.*)$").arg(escaped)).firstMatch(record);
        // Group 1 is the text after the code, exactly as written. It is trimmed just to decide
        // whether it is blank, so spaces around a real value stay part of the expected result.
        std::optional<QString> expected = match ? std::optional<QString>(match->group(1)) : std::nullopt;
        if (expected && expected->trimmed().isEmpty())
            expected.reset();
        QCOMPARE(QIFReader::field(code, record), expected);
    }

    void splitGroupsAreThoseTheirPatternFinds_data() {
        QTest::addColumn<QString>("record");
        // Gives "SFood\nEcake\n$-3\n" and "SHome\n$-2\n". The line end after the amount belongs to
        // the group, and the closing "^" does not.
        QTest::newRow("two groups") << "D1/2/23\nT-5\nSFood\nEcake\n$-3\nSHome\n$-2\n^";
        QTest::newRow("no split") << "D1/2/23\nT-5\nLFood\n^";
        // The S characters here follow a P or an M, so no line starts a group. The "$-2" line
        // alone is not a split either, and the list is empty.
        QTest::newRow("S inside a line only") << "D1/2/23\nPS and $ Ltd\nMS\n$-2\n^";
        QTest::newRow("after a lone cr") << "T-5\rSFood\r$-5\r^";
        QTest::newRow("first line") << "SFood\n$-5";
    }
    void splitGroupsAreThoseTheirPatternFinds() {
        QFETCH(QString, record);
        QStringList expected;
        // A group is an S line, an optional E line and a "$" line, in that order. Each line may be
        // followed by up to two whitespace characters, enough for "\r\n"; the possessive "+" never
        // gives them back, which keeps the match from backtracking over line ends.
        const ReaderPattern group(QStringLiteral("(?m)(^S.*$\\s{0,2}+)(^E.*$\\s{0,2}+)?(^\\$.*$\\s{0,2}+)"));
        for (const IcuRegex::Match& match : group.allMatches(record))
            expected.append(match.group(0));
        QCOMPARE(QIFReader::splits(record), expected);
    }

    void pendingFlagFollowsTheClearedField_data() {
        QTest::addColumn<QString>("cleared"); // the C line, or empty for none
        QTest::addColumn<bool>("pending");
        QTest::newRow("no C line") << "" << true;
        // These four values mark a line as cleared, each tried in the letter case given here.
        for (const char* status : {"*", "c", "X", "R"})
            QTest::newRow(status) << QString::fromLatin1(status) << false;
        QTest::newRow("other text") << "?" << true;
    }
    void pendingFlagFollowsTheClearedField() {
        QFETCH(QString, cleared);
        QFETCH(bool, pending);
        // An empty value leaves the C line out altogether instead of writing a bare "C", so that
        // row tests an absent field and not a blank one.
        const QString text =
            QStringLiteral("!Type:Bank\nD1/1/23\nT1\n") +
            (cleared.isEmpty() ? QString() : QStringLiteral("C") + cleared + QLatin1Char('\n')) +
            QStringLiteral("^\n");
        QCOMPARE(QIFReader::parseForTransactions(text).accounts[0].transactions->at(0).isPending, pending);
    }

    // A bank's file in Windows-1252 is read with its letters, not dropped as an empty file.
    // The file's amounts settle the scale, as a CSV column's do: "-4.750" of a dinar bank is -4.75.
    void readsThreeDecimalAmountsAtTheirScale() {
        const ActivityDictionary result =
            QIFReader::parseFileForTransactions(fixture("bank_three_decimals.qif"));
        // Comparing as text makes a wrong scale plain: "-4.750" taken as a thousands group would
        // show as -4750 instead of -4.75. Both sides go through toString, so they are written the
        // same way.
        QStringList amounts;
        for (const ActivityLine& line : *result.accounts[0].transactions)
            amounts.append(line.amount.toString());
        QCOMPARE(amounts,
                 (QStringList{dec("-4.75").toString(), dec("1250").toString(), dec("-93.21").toString()}));
    }

    // Where every amount reads both ways ("1.250"), the account's currency decides: three decimals for a
    // dinar account, a thousands group for one of two decimals.
    void readsAmbiguousAmountsAsTheCurrencySays_data() {
        QTest::addColumn<QString>("amounts");
        QTest::addColumn<int>("currencyDecimals");
        QTest::addColumn<QStringList>("read");
        // With three currency decimals the point is a decimal point, so "-1.250" is -1.25. The
        // dollar row has the same text with two decimals, where three digits after the point can
        // only be a group, giving -1250.
        QTest::newRow("dinar") << "-1.250 2.500" << 3 << QStringList{"-1.25", "2.5"};
        QTest::newRow("dinar, comma") << "-1,250 2,500" << 3 << QStringList{"-1.25", "2.5"};
        QTest::newRow("dollar") << "-1.250 2.500" << 2 << QStringList{"-1250", "2500"};
        // "2,500.125" reads one way only: comma for groups, point for decimals. That settles
        // "-1,250" as -1250 even for a three-decimal currency, so the file's own evidence goes
        // before the currency.
        QTest::newRow("dinar, grouping shown elsewhere")
            << "-1,250 2,500.125" << 3 << QStringList{"-1250", "2500.125"};
    }
    void readsAmbiguousAmountsAsTheCurrencySays() {
        QFETCH(QString, amounts);
        QFETCH(int, currencyDecimals);
        QFETCH(QStringList, read);
        QString text = QStringLiteral("!Type:Bank\n");
        // Each amount becomes a record of its own within one text, because the reader has to judge
        // the amounts together for one to settle the reading of another.
        for (const QString& amount : amounts.split(' '))
            text += QStringLiteral("D1/2/23\nT%1\n^\n").arg(amount);
        const ActivityDictionary result = QIFReader::parseForTransactions(text, currencyDecimals);
        QStringList amountsRead;
        for (const ActivityLine& line : *result.accounts[0].transactions)
            amountsRead.append(line.amount.toString());
        QStringList expected;
        for (const QString& amount : read)
            expected.append(dec(qPrintable(amount)).toString());
        QCOMPARE(amountsRead, expected);
    }

    void readsABankFileInWindows1252() {
        const ActivityDictionary result = QIFReader::parseFileForTransactions(fixture("bank_1252.qif"));
        const QList<ActivityLine>& lines = *result.accounts[0].transactions;
        QCOMPARE(lines.size(), 2);
        // The curly quotes and the dash lie in the byte range where Windows-1252 has printable
        // characters and Latin-1 has control codes, so this name tells the two encodings apart.
        QCOMPARE(lines[0].name, QStringLiteral("Café “Crème” – Zoë"));
        QCOMPARE(lines[0].amount, dec("-8.40"));
        QCOMPARE(lines[1].amount, dec("1234.56"));

        // Bytes that fit no known encoding are still read as Windows-1252.
        QTemporaryFile file;
        QVERIFY(file.open());
        // 0xE9 followed by a space is not valid UTF-8, and 0x9D has no character assigned in
        // Windows-1252. The checks below therefore look at the start and the end of the name and
        // leave open what 0x9D turns into.
        file.write("!Type:Bank\nD1/2/23\nT-1.00\nPCaf\xe9 \x9d\x80\n^\n");
        // Closing writes the buffered bytes out before the reader opens the file by name. The file
        // itself stays on disk until the QTemporaryFile goes out of scope.
        file.close();
        // The list is copied, not bound by reference, because the dictionary it comes from is a
        // temporary that is gone after this statement.
        const QList<ActivityLine> undetected =
            *QIFReader::parseFileForTransactions(file.fileName()).accounts[0].transactions;
        QCOMPARE(undetected.size(), 1);
        QVERIFY(undetected[0].name->startsWith(QStringLiteral("Café ")));
        QVERIFY(undetected[0].name->endsWith(QStringLiteral("€")));
    }

    void bankFileFailures_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no date") << "!Type:Bank\nT-1.00\n^\n"
                                 << "Missing date in record.";
        QTest::newRow("no amount") << "!Type:Bank\nD1/1/23\n^\n"
                                   << "Missing amount in record.";
        QTest::newRow("amount that does not read") << "!Type:Bank\nD1/1/23\nT12.50-\n^\n"
                                                   << "Amount could not be parsed.";
        // An account block read as a bank file has a record without a date.
        QTest::newRow("account block") << "!Account\nNChecking\nTBank\n^\n!Type:Bank\nD1/1/23\nT1\n^\n"
                                       << "Missing date in record.";
        // Amounts that are not one of the amount forms are refused, never read as another number.
        const QString because = QStringLiteral("Amount could not be parsed: %1");
        // Puts one amount into an otherwise complete record, so the amount is the one thing that
        // can be refused.
        const auto amount = [](const char* text) {
            return QStringLiteral("!Type:Bank\nD1/1/23\nT%1\nPSHOP\n^\n").arg(QLatin1String(text));
        };
        QTest::newRow("exponent") << amount("1e5") << because.arg("it has an exponent.");
        QTest::newRow("hexadecimal") << amount("0x10") << because.arg("it is written in hexadecimal.");
        // The space is taken as a group separator, and "5" is not a group of three digits. Joining
        // the digits to 15 would be a silent misreading.
        QTest::newRow("digits split by a space")
            << amount("1 5") << because.arg("its digit groups are not thousands.");
        QTest::newRow("two signs") << amount("+-5") << because.arg("it has more than one sign.");
        QTest::newRow("point and comma, three decimals")
            << amount("1,000,000.999") << because.arg("it has more than two decimals.");
    }
    // The account block row also fixes the order of the checks: its "TBank" would not read as an
    // amount, yet the reason given is the date, so the date is looked at first.
    void bankFileFailures() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const std::optional<ImportException> failure =
            test::raised([&] { QIFReader::parseForTransactions(text); });
        // Fails the row when nothing was raised, and has to come before the optional is
        // dereferenced below.
        QVERIFY(failure);
        QCOMPARE(failure->name(), QStringLiteral("DLParseException"));
        QCOMPARE(failure->reason(), reason);
    }

    // The same refusal as the exponent row above, reached through a file, so the detail in the
    // reason survives the file route.
    void refusesABankFileWithAnExponent() {
        const std::optional<ImportException> failure =
            test::raised([] { QIFReader::parseFileForTransactions(fixture("bank_exponent.qif")); });
        QVERIFY(failure);
        QCOMPARE(failure->reason(), QStringLiteral("Amount could not be parsed: it has an exponent."));
    }

    // A record without any field (a "^" alone, a header with its "^") is passed over, in every kind of file.
    void skipsEmptyRecords() {
        const QList<ActivityLine> lines =
            *QIFReader::parseFileForTransactions(fixture("bank_empty_record.qif")).accounts[0].transactions;
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].name, QStringLiteral("NEWSAGENT"));
        QCOMPARE(lines[1].amount, dec("-1.50"));

        // The first "^" closes a record holding nothing after the header, and the second closes
        // one of spaces alone. Both are dropped before the check for a date, and one transaction
        // remains.
        const AccountDictionary transactionsOnly = QIFReader::parseTransactionsOnlyStringFromApp(
            QStringLiteral("!Type:Cash\n^\n  \n^\nD1/1/23\nT-2\n^\n"));
        QCOMPARE(transactionsOnly.transactions.size(), 1);
        const QList<AccountDictionary> accounts = QIFReader::parse(
            QStringLiteral("!Account\nNCash box\nTCash\n^\n!Type:Cash\n^\nD1/1/23\nT-2\n^\n"));
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts[0].transactions.size(), 1);
    }

    // A file that cannot be opened is reported under another name than records that do not parse,
    // which raise DLParseException, so a caller can tell the two apart.
    void unreadableBankFileIsAnEncodingFailure() {
        const std::optional<ImportException> failure =
            test::raised([] { QIFReader::parseFileForTransactions(fixture("no such file.qif")); });
        QVERIFY(failure);
        QCOMPARE(failure->name(), QStringLiteral("DLParseEncodingException"));
    }

    void readsAnAccountsFileOfAnotherApplication() {
        QVERIFY(!QIFReader::fileContainsOnlyTransactions(fixture("app_accounts.qif")));
        const QList<AccountDictionary> accounts =
            QIFReader::parseAccountsFileFromApp(fixture("app_accounts.qif"));
        QCOMPARE(accounts.size(), 2);
        QCOMPARE(accounts[0].name, QStringLiteral("Checking"));
        QCOMPARE(accounts[0].type, QStringLiteral("Bank"));
        QCOMPARE(accounts[0].balance, dec("1000"));
        QCOMPARE(accounts[0].transactions.size(), 2);
        const AccountLine& grocer = accounts[0].transactions[0];
        // Texts of another application are kept as written.
        QCOMPARE(grocer.payee, QStringLiteral("Grocer  Shop"));
        QCOMPARE(grocer.memo, QStringLiteral("Weekly  shop"));
        QCOMPARE(grocer.dateString, QStringLiteral("01/02/2023"));
        // A SplitRecord lists the category, the amount and an optional text, in that order. An
        // absent text is nullopt, not an empty string.
        QCOMPARE(grocer.splits, (QList<SplitRecord>{{QStringLiteral("Food"), dec("-20"), std::nullopt}}));
        // A blank P line is no payee; the transfer category stays in its brackets.
        QCOMPARE(accounts[0].transactions[1].payee, std::nullopt);
        QCOMPARE(accounts[0].transactions[1].splits[0].category, QStringLiteral("[Savings]"));
        // The category list between the accounts belongs to neither.
        QCOMPARE(accounts[1].name, QStringLiteral("Savings"));
        // An absent balance stays distinct from a balance of zero.
        QCOMPARE(accounts[1].balance, std::nullopt);
        QCOMPARE(accounts[1].transactions.size(), 1);
        QCOMPARE(accounts[1].transactions[0].amount, dec("100"));
    }

    void readsSplitsOfATransactionsOnlyFile() {
        // The check made before choosing a route: true leads to parseTransactionsOnlyFileFromApp,
        // false to parseAccountsFileFromApp as in the test before.
        QVERIFY(QIFReader::fileContainsOnlyTransactions(fixture("app_splits.qif")));
        const AccountDictionary account =
            QIFReader::parseTransactionsOnlyFileFromApp(fixture("app_splits.qif"));
        QCOMPARE(account.type, QStringLiteral("CCard"));
        // The type comes from the header line, but with no account block in the file nothing gives
        // a name.
        QCOMPARE(account.name, std::nullopt);
        QCOMPARE(account.transactions.size(), 2);
        QCOMPARE(account.transactions[0].splits,
                 (QList<SplitRecord>{{QStringLiteral("Home:Tools"), dec("-45"), QStringLiteral("Hammer")},
                                     {QStringLiteral("Home:Supplies"), dec("-15"), std::nullopt}}));
        // One split group says no more than the line: its L field and amount.
        QCOMPARE(account.transactions[1].splits,
                 (QList<SplitRecord>{{QStringLiteral("Food"), dec("-9"), std::nullopt}}));
        QCOMPARE(account.transactions[1].isPending, true);
    }

    // GnuCash writes the category of a one-split line in an "S" line only.
    void aSingleSplitGroupWithoutCategoryLineGivesTheCategory() {
        const AccountDictionary account =
            QIFReader::parseTransactionsOnlyFileFromApp(fixture("app_single_split.qif"));
        QCOMPARE(account.transactions.size(), 2);
        QCOMPARE(account.transactions[0].splits,
                 (QList<SplitRecord>{{QStringLiteral("Food:Bread"), dec("-12.50"), std::nullopt}}));
        QCOMPARE(account.transactions[1].splits,
                 (QList<SplitRecord>{{QStringLiteral("News"), dec("-3"), std::nullopt}}));
    }

    // The transactionsOnly column picks the parser. "ParseError" stands for a wrong file structure
    // and "DLParseException" for a record that lacks something it needs.
    void structureFailuresOfAnotherApplicationsFile_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("transactionsOnly");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The type header has to be the first line with content; the reader does not search past
        // another "!" line to find it.
        QTest::newRow("option line first") << "!Option:AutoSwitch\n!Type:Bank\nD1/1/23\nT1\n^\n"
                                           << true << "ParseError"
                                           << "Header line not found";
        // The header is matched by letter case, so "!TYPE:" is not taken for "!Type:".
        QTest::newRow("upper-case TYPE") << "!TYPE:Bank\nD1/1/23\nT1\n^\n"
                                         << true << "ParseError"
                                         << "Header line not found";
        QTest::newRow("unknown kind") << "!Type:Invst\nD1/1/23\nT1\n^\n"
                                      << true << "ParseError"
                                      << "Header line not found";
        // The second "$" line holds a space, and a blank value counts as none. The record has two
        // groups because a lone group takes its amount from the line itself and would not show
        // this failure.
        QTest::newRow("split without amount") << "!Type:Bank\nD1/1/23\nT-2\nSA\n$1\nSB\n$ \n^\n"
                                              << true << "DLParseException"
                                              << "Missing amount in record.";
        QTest::newRow("line without amount") << "!Account\nNA\nTBank\n^\n!Type:Bank\nD1/1/23\n^\n"
                                             << false << "DLParseException"
                                             << "Missing amount in record.";
    }
    void structureFailuresOfAnotherApplicationsFile() {
        QFETCH(QString, text);
        QFETCH(bool, transactionsOnly);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const std::optional<ImportException> failure = test::raised([&] {
            if (transactionsOnly)
                QIFReader::parseTransactionsOnlyStringFromApp(text);
            else
                QIFReader::parse(text);
        });
        QVERIFY(failure);
        QCOMPARE(failure->name(), name);
        QCOMPARE(failure->reason(), reason);
    }

    void accountBlockWithTwoRecordsFails() {
        const std::optional<ImportException> failure =
            test::raised([] { QIFReader::parseAccountsFileFromApp(fixture("app_block_two_records.qif")); });
        QVERIFY(failure);
        QCOMPARE(failure->name(), QStringLiteral("ParseError"));
        // The reason quotes the block's first line only.
        QCOMPARE(failure->reason(), QStringLiteral("Expected 1 records, but got 2:\n!Account\u2026"));
    }

    // Blank lines, here with "\r\n" ends, may come before the header, unlike the option line
    // refused above. The type keeps its inner space and must not pick up the carriage return.
    void leadingBlankLinesBeforeTheHeader() {
        const AccountDictionary account = QIFReader::parseTransactionsOnlyStringFromApp(
            QStringLiteral("\r\n\r\n!Type:Oth L\r\nD1/1/23\r\nT-5\r\n^\r\n"));
        QCOMPARE(account.type, QStringLiteral("Oth L"));
        QCOMPARE(account.transactions.size(), 1);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestQIFReader)
#include "tst_QIFReader.moc"
