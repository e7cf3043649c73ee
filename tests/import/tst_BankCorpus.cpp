/*
 * Feeds a folder tree of bank files to the OFX, QIF and CSV readers, in three passes: each file is
 * read for a result or an accepted exception, chosen files have their figures compared, and
 * readable files are imported and saved. files() gathers them by name pattern, path() addresses
 * one known file, and resultOrRefusal() runs a read and hands a thrown ImportException to
 * checkRefusal(). initTestCase() runs first, and its skip ends the run, so the tests take the
 * folder as present. The figure tests name fixed relative paths and fail when the folder lacks
 * them.
 */
#include "import/BankFileImport.h"
#include "import/CSVImportSettings.h"
#include "import/CSVReader.h"
#include "import/ImportException.h"
#include "import/ImportTestSupport.h"
#include "import/OFXReader.h"
#include "import/QIFReader.h"
#include "import/SimpleCSVParser.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QtTest>

using test::dec;

// Bank files that other open-source projects keep as test data, read from the folder the build names
// (TOVALINDER_BANK_CORPUS); the whole test is skipped without it. Every file gives a result or a named
// exception with a reason, and a few files' figures are checked against what the files say.
class TestBankCorpus : public QObject {
    Q_OBJECT

    QString corpus = QStringLiteral(TOVALINDER_BANK_CORPUS);

    QString path(const QString& relative) const { return corpus + QLatin1Char('/') + relative; }

    // One iterator walks the tree, so a file that matches several patterns is still listed once.
    // QDirIterator promises no order; sorting makes each run visit the files, and report the first
    // failure, in the same order.
    QStringList files(const QStringList& patterns) const {
        QStringList found;
        QDirIterator it(corpus, patterns, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        found.sort();
        return found;
    }

    // A named exception with a reason the user can read; an encoding failure carries none.
    static void checkRefusal(const QString& file, const ImportException& exception) {
        // A closed list: an ImportException with any other name fails the test, so a new kind of
        // refusal has to be added here.
        static const QStringList names{"DLParseException", "DLParseEncodingException", "DLCSVParseException",
                                       "ParseError"};
        QVERIFY2(names.contains(exception.name()), qPrintable(file + ": " + exception.what()));
        if (exception.name() != QLatin1String("DLParseEncodingException"))
            QVERIFY2(exception.reason() && !exception.reason()->trimmed().isEmpty(), qPrintable(file));
    }

    // Catches ImportException only; anything else thrown leaves the test. A failed QVERIFY inside
    // `read` returns from that lambda alone, so the caller's loop still goes on to the next file.
    template <typename Read> static void resultOrRefusal(const QString& file, Read read) {
        try {
            read();
        } catch (const ImportException& exception) {
            checkRefusal(file, exception);
        }
    }

private slots:
    void initTestCase() {
        if (corpus.isEmpty() || !QFileInfo(corpus).isDir())
            QSKIP("no bank-file corpus configured (TOVALINDER_BANK_CORPUS)");
        // Drops informational messages, which would swamp the output over a whole folder of files,
        // and prints the bare text of the rest.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtInfoMsg)
                fprintf(stderr, "%s\n", qPrintable(message));
        });
    }

    void everyFileGivesAResultOrANamedRefusal() {
        const QStringList ofx = files({"*.ofx", "*.qfx", "*.OFX", "*.QFX"});
        // Without this an empty list would pass, since the loop below would have nothing to check.
        QVERIFY(!ofx.isEmpty());
        for (const QString& file : ofx)
            resultOrRefusal(file,
                            [&] { QVERIFY(!OFXReader::readFileForTransactions(file).accounts.isEmpty()); });

        for (const QString& file : files({"*.qif", "*.QIF"})) {
            // Each QIF file is read by two routes, guarded separately, so a refusal by the first
            // does not keep the second from being tried.
            resultOrRefusal(file,
                            [&] { QCOMPARE(QIFReader::parseFileForTransactions(file).accounts.size(), 1); });
            // The check that picks the parser reads the file too, so it sits inside the guard with
            // the parser it picks.
            resultOrRefusal(file, [&] {
                if (QIFReader::fileContainsOnlyTransactions(file))
                    QIFReader::parseTransactionsOnlyFileFromApp(file);
                else
                    QIFReader::parseAccountsFileFromApp(file);
            });
        }

        using namespace CSVImportSettings;
        // One fixed mapping serves every CSV file, whatever its columns really hold. The figures
        // may therefore be meaningless; what counts is that a misfit ends in a result or a named
        // refusal.
        const QVariantMap settings{
            {CSVHasHeaderKey, true},
            {CSVColumnMappingKey, QVariantMap{{CSVDateKey, 0}, {CSVPayeeKey, 1}, {CSVAmountKey, 2}}}};
        for (const QString& file : files({"*.csv", "*.CSV"})) {
            resultOrRefusal(file, [&] {
                const std::optional<CSVRows> rows = SimpleCSVParser::parseFile(file);
                // No rows counts as an acceptable result here; the return leaves the lambda, not
                // the test.
                if (!rows)
                    return;
                QVERIFY(SimpleCSVParser::allRowsHaveSameNumberOfColumns(*rows));
                // The inner guards keep a refusal by readRows() from skipping
                // accountDictionaryFromRows(); the outer one is left to cover the parsing.
                resultOrRefusal(file, [&] { CSVReader::readRows(*rows, settings); });
                resultOrRefusal(file, [&] { CSVReader::accountDictionaryFromRows(*rows, settings); });
            });
        }
    }

    // Qt Test pairs this with statementFigures() by the _data suffix, and QFETCH finds the columns
    // by these names and types. Amounts travel as text and become decimals through dec(), so no
    // binary rounding enters the comparison.
    void statementFigures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("acctid");
        QTest::addColumn<QString>("aggregate");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("firstAmount");
        QTest::addColumn<QString>("lastAmount");
        QTest::addColumn<QString>("ledger");
        QTest::addColumn<QString>("available"); // empty: none
        QTest::newRow("checking, SGML") << "jseutter-ofxparse/tests/fixtures/checking.ofx"
                                        << "1452687~7" << OFXBankAggregateType << 3 << "0.01"
                                        << "-25.00"
                                        << "100.99"
                                        << "75.99";
        QTest::newRow("bank, SGML with zones") << "jseutter-ofxparse/tests/fixtures/bank_medium.ofx"
                                               << "12300 000012345678" << OFXBankAggregateType << 3 << "-6.60"
                                               << "-22.00"
                                               << "382.34"
                                               << "682.34";
        // With a single line in the statement, the first and the last amount are the same one,
        // here -10.
        QTest::newRow("credit card, QFX") << "jseutter-ofxparse/tests/fixtures/chase_cc.qfx"
                                          << "0123012301230123" << OFXCreditCardAggregateType << 1 << "-10"
                                          << "-10"
                                          << "-10"
                                          << "90";
        QTest::newRow("credit card, XML with open leaves")
            << "jseutter-ofxparse/tests/fixtures/anzcc.ofx"
            << "1234123412341234" << OFXCreditCardAggregateType << 1 << "-5.50"
            << "-5.50"
            << "-123.45"
            << "123.45";
        QTest::newRow("XML, one line") << "jseutter-ofxparse/tests/fixtures/suncorp.ofx"
                                       << "123456789" << OFXBankAggregateType << 1 << "-16.85"
                                       << "-16.85"
                                       << "1234.12"
                                       << "1234.12";
        QTest::newRow("written by a converter") << "reubano-csv2ofx/data/converted/schwab-checking.ofx"
                                                << "12345" << OFXBankAggregateType << 4 << "20"
                                                << "-57.27"
                                                << "878.47"
                                                << "";
    }
    void statementFigures() {
        QFETCH(QString, file);
        QFETCH(QString, acctid);
        QFETCH(QString, aggregate);
        QFETCH(int, lines);
        QFETCH(QString, firstAmount);
        QFETCH(QString, lastAmount);
        QFETCH(QString, ledger);
        QFETCH(QString, available);
        const ActivityDictionary result = OFXReader::readFileForTransactions(path(file));
        // Checked before accounts[0], because a failed QCOMPARE returns and so keeps the index in
        // range.
        QCOMPARE(result.accounts.size(), 1);
        const ActivityAccount& account = result.accounts[0];
        QCOMPARE(account.ACCTID, acctid);
        QCOMPARE(account.aggregateType, aggregate);
        // The count also protects first() and last(), which need a non-empty list; every row
        // expects at least one line.
        QCOMPARE(account.transactions->size(), lines);
        QCOMPARE(account.transactions->first().amount, dec(firstAmount.toLatin1().constData()));
        QCOMPARE(account.transactions->last().amount, dec(lastAmount.toLatin1().constData()));
        QCOMPARE(account.ledgerBalance, dec(ledger.toLatin1().constData()));
        // A missing available balance must be nullopt, not zero, so the two stay distinguishable.
        if (available.isEmpty())
            QCOMPARE(account.availableBalance, std::nullopt);
        else
            QCOMPARE(account.availableBalance, dec(available.toLatin1().constData()));
    }

    void otherFigures() {
        // UTF-8 under a header that names code page 1252.
        const ActivityDictionary chase =
            OFXReader::readFileForTransactions(path("jseutter-ofxparse/tests/fixtures/chase_cc.qfx"));
        // The broken bar is the two bytes C2 A6 in UTF-8, which code page 1252 would turn into
        // "Â¦", so this name matches only if the header's claim is overridden.
        QCOMPARE(chase.accounts[0].transactions->first().name, QStringLiteral("SQ *ECCO UN POCO ¦ NATURA"));

        const ActivityDictionary two = OFXReader::readFileForTransactions(
            path("jseutter-ofxparse/tests/fixtures/multiple_accounts2.ofx"));
        // The two accounts differ in number and balance, so a mix-up between them, or a changed
        // order, would show.
        QCOMPARE(two.accounts.size(), 2);
        QCOMPARE(two.accounts[0].ACCTID, QStringLiteral("9100"));
        QCOMPARE(two.accounts[0].ledgerBalance, dec("111"));
        QCOMPARE(two.accounts[1].ACCTID, QStringLiteral("9200"));
        QCOMPARE(two.accounts[1].ledgerBalance, dec("222"));

        const std::optional<ImportException> signOn = test::raised([&] {
            OFXReader::readFileForTransactions(path("jseutter-ofxparse/tests/fixtures/signon_fail.ofx"));
        });
        // `signOn` is empty when nothing was raised, so it is tested before its reason is read.
        QVERIFY(signOn && signOn->reason()->contains(QStringLiteral("code 15500")));

        const QList<AccountDictionary> accounts =
            QIFReader::parseAccountsFileFromApp(path("reubano-csv2ofx/data/converted/default.qif"));
        // Each account must keep its own transactions: two under Cash and six under Checking, not
        // eight under one.
        QCOMPARE(accounts.size(), 2);
        QCOMPARE(accounts[0].name, QStringLiteral("Cash"));
        QCOMPARE(accounts[0].transactions.size(), 2);
        QCOMPARE(accounts[0].transactions[0].payee, QStringLiteral("Tchênzema Tchênzema"));
        QCOMPARE(accounts[0].transactions[0].amount, dec("45000"));
        QCOMPARE(accounts[1].name, QStringLiteral("Checking"));
        QCOMPARE(accounts[1].transactions.size(), 6);

        // Latin-1, semicolons.
        const CSVRows gls = *SimpleCSVParser::parseFile(path("reubano-csv2ofx/data/test/gls.csv"));
        QCOMPARE(gls.size(), 2);
        // In Latin-1 the "ä" is the single byte E4, which is not valid UTF-8 before an "n", so the
        // heading comes out right only under the proper decoding.
        QCOMPARE(gls[0][3], QStringLiteral("Auftraggeber/Empfänger"));
        QCOMPARE(gls[1][3], QStringLiteral("Drillisch Online AG"));

        // Blank lines before the header.
        const CSVRows mint = *SimpleCSVParser::parseFile(path("reubano-csv2ofx/data/test/mint_extra.csv"));
        QCOMPARE(mint[0].size(), 9);
        QCOMPARE(mint[0][0], QStringLiteral("Date"));
        // The parser hands the cell over as text, its thousands comma included, without splitting
        // there; turning it into a number is left to the reader.
        QCOMPARE(mint[1][3], QStringLiteral("1,000.00"));

        // Positive amounts and a column of debit and credit: mapping Amount finds the sign column, and
        // the lines sum as the file means them.
        using namespace CSVImportSettings;
        // 3 is the amount column, the same index the mapping below gives to CSVAmountKey. value()
        // yields an empty string for an index out of range, so a failed proposal fails the
        // comparison instead of reading past the row.
        const int sign = CSVReader::proposedSignColumn(mint, 3);
        QCOMPARE(mint[0].value(sign), QStringLiteral("Transaction Type"));
        const ActivityDictionary signed_ = CSVReader::readRows(
            mint,
            {{CSVHasHeaderKey, true},
             {CSVSeparateAmountSignKey, true},
             {CSVColumnMappingKey,
              QVariantMap{{CSVDateKey, 0}, {CSVPayeeKey, 1}, {CSVAmountKey, 3}, {CSVAmountSignKey, sign}}}});
        Decimal sum;
        for (const ActivityLine& line : *signed_.accounts.first().transactions)
            sum += line.amount;
        // Amounts that are all positive in the file cannot sum to a negative figure, so -3000
        // shows that the sign column was applied.
        QCOMPARE(sum, dec("-3000"));
    }

    // What the readers take from files nobody here wrote can be stored.
    void everyReadFileImportsAndSaves() {
        // Counts what importEachAccountAndSave() returns, so that the test cannot pass by skipping
        // nearly every file.
        int imported = 0;
        for (const QString& file :
             files({"*.ofx", "*.qfx", "*.OFX", "*.QFX", "*.qif", "*.QIF", "*.csv", "*.CSV"})) {
            std::optional<ActivityDictionary> read;
            // A file that raises or gives no value is passed over; how it may be refused is judged
            // in the first test.
            if (test::raised([&] { read = test::readBankFile(file); }) || !read)
                continue;
            imported += test::importEachAccountAndSave(*read, file);
            // A check that fails inside a called helper returns only from that helper, so the
            // failure has to be asked for here to stop the loop.
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(imported > 10);
    }
};

QTEST_GUILESS_MAIN(TestBankCorpus)
#include "tst_BankCorpus.moc"
