/*
 * Checks how the lines of a bank file are merged into an account. A dictionary of lines, built by
 * hand or read from OFX or QIF text, goes to BankMerge, which sorts each line into one of three
 * outcomes: a duplicate of a stored bank line, a match for a pending transaction, or a new
 * transaction. The tests compare those counts and then the stored fields, start balance and
 * categories. Further tests cover files that must be refused without any change, and
 * reconciliation, which reports differences but adds nothing.
 */
#include "import/BankFileImport.h"
#include "import/BankMerge.h"
#include "import/BankReconciliation.h"
#include "import/ImportException.h"
#include "import/ImportTestSupport.h"
#include "import/MergeFixture.h"
#include "import/OFXReader.h"
#include "import/QIFReader.h"

#include <QtTest>

using test::day;
using test::dec;
using test::ofxFile;
using test::ofxLine;

namespace {
// A bank line or an earlier imported transaction, in January 2023.
struct BankRow {
    // Only the day varies. Month and year are fixed in lineOf and in the tests that store rows, so
    // distances in days can be read straight off the data.
    int dayOfJanuary;
    const char* amount;
    QString name;
    // Empty means that the bank gave no ID, which sends the line to the comparison by title,
    // amount and day.
    std::optional<QString> fitID;
};
ActivityLine lineOf(const BankRow& row) {
    return ofxLine(day(2023, 1, row.dayOfJanuary), row.amount, row.name, row.fitID);
}
const QString coffee = QStringLiteral("COFFEE");
const std::optional<QString> noFitID;
} // namespace
// QTest columns hold their values as QVariant, which needs these types declared. The macro has to
// stand outside the anonymous namespace, hence its place here.
Q_DECLARE_METATYPE(BankRow)
Q_DECLARE_METATYPE(QList<BankRow>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestMergeImport : public QObject {
    Q_OBJECT
private slots:
    // Only an OFX file with a ledger balance going into an empty account sets the start balance;
    // in the other rows the account keeps its 7.
    void startBalance_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("accountHasTransaction");
        QTest::addColumn<QList<BankRow>>("lines");
        QTest::addColumn<Decimal>("startBalance");

        // The lines add up to -10.00 - 2.50 + 100 = 87.50, so a ledger of 500 gives a start
        // balance of 500 - 87.50 = 412.50.
        const QList<BankRow> three = {{3, "-10.00", "A", "1"}, {4, "-2.50", "B", "2"}, {5, "100", "C", "3"}};
        QTest::newRow("ofx into an empty account") << "ofx" << false << three << dec("412.50");
        QTest::newRow("ofx into an account with a transaction") << "ofx" << true << three << dec("7");
        // With nothing to subtract, the whole ledger balance becomes the start balance.
        QTest::newRow("ofx without lines") << "ofx" << false << QList<BankRow>{} << dec("500");
        // The repeated fitID is not imported, so it is not subtracted either.
        QTest::newRow("ofx with a repeated fitID")
            << "ofx" << false << QList<BankRow>{{3, "-10", "A", "1"}, {3, "-10", "A", "1"}} << dec("510");
        QTest::newRow("qif") << "qif" << false << three << dec("7");
        QTest::newRow("csv") << "csv" << false << three << dec("7");
    }
    void startBalance() {
        QFETCH(QString, format);
        QFETCH(bool, accountHasTransaction);
        QFETCH(QList<BankRow>, lines);
        QFETCH(Decimal, startBalance);

        test::MergeFixture store;
        // A value that none of the calculated results equals, so a start balance left alone can be
        // told from one that was set.
        store.account->setStartBalance(dec("7"));
        if (accountHasTransaction)
            store.transaction(day(2022, 12, 1), "-1", QStringLiteral("Earlier"));
        QList<ActivityLine> fileLines;
        for (const BankRow& row : lines) {
            ActivityLine line = lineOf(row);
            // Lines from QIF and CSV carry their date as text and have no fitID, so the OFX fields
            // are cleared to give the merge the shape it gets from those formats.
            if (format != QLatin1String("ofx")) {
                line.DTPOSTED.reset();
                line.fitID.reset();
                // The day is padded to two digits: 3 gives "01/03/2023".
                line.dateString = QStringLiteral("01/%1/2023").arg(row.dayOfJanuary, 2, 10, QLatin1Char('0'));
            }
            fileLines.append(line);
        }
        ActivityDictionary file = ofxFile(fileLines, "500");
        file.format = format;
        if (format != QLatin1String("ofx")) {
            file.accounts[0].ledgerBalance.reset();
            // "01/03/2023" fits both day orders. Setting the order on the account keeps these rows
            // from depending on a guess.
            store.account->setQifDateOrder(QStringLiteral("MDY"));
        }
        BankMerge::importTransactions(*store.account, file);
        QCOMPARE(store.account->startBalance(), startBalance);
        // Start balance and lines together must give the ledger again: 412.50 + 87.50 = 500. An
        // account that already had a transaction keeps its own start, so this does not hold there.
        if (format == QLatin1String("ofx") && !accountHasTransaction)
            QCOMPARE(store.balance(), dec("500")); // the bank's ledger balance
    }

    // Which lines of a file are already in the account. Earlier transactions carry the bank fields.
    void duplicates_data() {
        QTest::addColumn<QList<BankRow>>("stored");
        QTest::addColumn<QList<BankRow>>("lines");
        QTest::addColumn<std::optional<qint64>>("specialBank");
        QTest::addColumn<qint64>("duplicate");
        QTest::addColumn<qint64>("added");

        // Left empty, so the account has no special setting and fitIDs count; the row that holds 0
        // switches them off.
        const std::optional<qint64> rules;
        // The same fitID with an amount of equal value is a repeat, although the days differ and
        // one amount is written "-5.00".
        QTest::newRow("a fitID repeated in the file")
            << QList<BankRow>{} << QList<BankRow>{{3, "-5", coffee, "F1"}, {4, "-5.00", coffee, "F1"}}
            << rules << qint64(1) << qint64(1);
        // A bank that gives one fitID to two amounts has made two transactions.
        QTest::newRow("one fitID, two amounts in the file")
            << QList<BankRow>{}
            << QList<BankRow>{{3, "-5", coffee, "F1"}, {3, "400", QStringLiteral("DEPOSIT"), "F1"}} << rules
            << qint64(0) << qint64(2);
        // Without a fitID, equal lines of one file are separate purchases; only transactions
        // stored before the import can make them duplicates.
        QTest::newRow("two equal lines without fitID into an empty account")
            << QList<BankRow>{} << QList<BankRow>{{3, "-5", coffee, noFitID}, {3, "-5", coffee, noFitID}}
            << rules << qint64(0) << qint64(2);
        // Each stored transaction accounts for one line without fitID: two stored take two of the
        // three coffees, and the third is new.
        QTest::newRow("a third equal coffee against two stored")
            << QList<BankRow>{{3, "-5", coffee, noFitID}, {3, "-5", coffee, noFitID}}
            << QList<BankRow>{{3, "-5", coffee, noFitID},
                              {3, "-5", coffee, noFitID},
                              {3, "-5", coffee, noFitID}}
            << rules << qint64(2) << qint64(1);
        // A fitID with an equal amount is enough. Title and day both differ here, and the line is
        // still a duplicate.
        QTest::newRow("a stored fitID")
            << QList<BankRow>{{3, "-5", coffee, "F1"}}
            << QList<BankRow>{{9, "-5", QStringLiteral("OTHER"), "F1"}} << rules << qint64(1) << qint64(0);
        QTest::newRow("a stored fitID with another amount")
            << QList<BankRow>{{3, "-5", coffee, "F1"}}
            << QList<BankRow>{{3, "-7", QStringLiteral("OTHER"), "F1"}} << rules << qint64(0) << qint64(1);
        // Unlike the match by title, amount and day, a stored fitID is not used up by the first
        // line that names it.
        QTest::newRow("every line naming one stored fitID")
            << QList<BankRow>{{3, "-5", coffee, "F1"}}
            << QList<BankRow>{{3, "-5", coffee, "F1"}, {3, "-5", coffee, "F1"}} << rules << qint64(2)
            << qint64(0);
        // When only one side has a fitID the IDs cannot be compared, so title, amount and day
        // decide.
        QTest::newRow("a fitID line against a stored transaction without fitID")
            << QList<BankRow>{{3, "-5", coffee, noFitID}} << QList<BankRow>{{3, "-5", coffee, "F1"}} << rules
            << qint64(1) << qint64(0);
        // Two different fitIDs mean two transactions, even when everything else agrees.
        QTest::newRow("a new fitID with the title, amount and day of one stored with another fitID")
            << QList<BankRow>{{3, "-5", coffee, "F1"}} << QList<BankRow>{{3, "-5", coffee, "F2"}} << rules
            << qint64(0) << qint64(1);
        // With fitIDs ignored, the differing IDs no longer separate the two, and equal title,
        // amount and day make the line a duplicate.
        QTest::newRow("the same with fitIDs ignored on the account")
            << QList<BankRow>{{3, "-5", coffee, "F1"}} << QList<BankRow>{{3, "-5", coffee, "F2"}}
            << std::optional<qint64>(0) << qint64(1) << qint64(0);
        QTest::newRow("a line without fitID against one stored with a fitID")
            << QList<BankRow>{{3, "-5", coffee, "F1"}} << QList<BankRow>{{3, "-5", coffee, noFitID}} << rules
            << qint64(1) << qint64(0);
        // The stored transaction the fitID names is that line, so the fitID-less twin is a second one.
        QTest::newRow("a fitID line and its fitID-less twin against the one stored")
            << QList<BankRow>{{3, "-5", coffee, "F1"}}
            << QList<BankRow>{{3, "-5", coffee, noFitID}, {3, "-5", coffee, "F1"}} << rules << qint64(1)
            << qint64(1);
        // The fitID and amount stored again later, on a day outside the file's, still name the one within.
        QTest::newRow("the twins against the one stored, its fitID stored again on another day")
            << QList<BankRow>{{3, "-5", coffee, "F1"}, {20, "-5", coffee, "F1"}}
            << QList<BankRow>{{3, "-5", coffee, noFitID}, {3, "-5", coffee, "F1"}} << rules << qint64(1)
            << qint64(1);
        // The fitID has to be looked up beyond the file's days. Within them it is stored only with
        // -5, and the -7 that the line repeats lies on the 20th.
        QTest::newRow("a fitID stored within the days with another amount and outside them with the line's")
            << QList<BankRow>{{3, "-5", coffee, "F1"}, {20, "-7", QStringLiteral("OTHER"), "F1"}}
            << QList<BankRow>{{3, "-7", QStringLiteral("OTHER"), "F1"}} << rules << qint64(1) << qint64(0);
        // Titles are compared with their letter case here, although the search for a category
        // ignores it.
        QTest::newRow("titles differ in letter case")
            << QList<BankRow>{{3, "-5", coffee, noFitID}} << QList<BankRow>{{3, "-5", "Coffee", noFitID}}
            << rules << qint64(0) << qint64(1);
        QTest::newRow("amounts equal in value")
            << QList<BankRow>{{3, "-5.00", coffee, noFitID}} << QList<BankRow>{{3, "-5", coffee, noFitID}}
            << rules << qint64(1) << qint64(0);
        QTest::newRow("another day") << QList<BankRow>{{3, "-5", coffee, noFitID}}
                                     << QList<BankRow>{{4, "-5", coffee, noFitID}} << rules << qint64(0)
                                     << qint64(1);
    }
    void duplicates() {
        QFETCH(QList<BankRow>, stored);
        QFETCH(QList<BankRow>, lines);
        QFETCH(std::optional<qint64>, specialBank);
        QFETCH(qint64, duplicate);
        QFETCH(qint64, added);

        test::MergeFixture store;
        store.account->setSpecialBank(specialBank);
        for (const BankRow& row : stored)
            store.imported(day(2023, 1, row.dayOfJanuary), row.amount, row.name, row.fitID);
        QList<ActivityLine> fileLines;
        for (const BankRow& row : lines)
            fileLines.append(lineOf(row));
        ActivityDictionary file = ofxFile(fileLines);
        const ImportResult result = BankMerge::importTransactions(*store.account, file);
        QCOMPARE(result.duplicate, duplicate);
        QCOMPARE(result.added, added);
        QCOMPARE(result.matched, qint64(0));
        // Each line must end in exactly one of the three counts, so none is lost or counted twice.
        QCOMPARE(result.duplicate + result.added + result.matched, qint64(lines.size()));
        // Duplicates leave the account as it was, so only the added lines raise the number of
        // transactions.
        QCOMPARE(store.transactionCount(), qint64(stored.size()) + added);
    }

    // Stored lines are found by the bank's day and fitID over every account, and only the account's count;
    // the bank's day counts even where the person moved the transaction's own day.
    void onlyTheAccountsStoredLinesCountByTheirBankDay() {
        test::MergeFixture store;
        Account* savings = store.newAccount(QStringLiteral("Savings"));
        // The savings account gets exact twins of two lines of the file, one without and one with
        // a fitID, to show that neither hides a line meant for the other account.
        for (const std::optional<QString>& fitID : {std::optional<QString>(), std::optional<QString>("F1")})
            store.imported(day(2023, 1, 3), "-5", coffee, fitID)->setAccount(savings);
        // Moves only the user's date to February; the bank's day stays 4 January and is what the
        // third line is compared with.
        store.imported(day(2023, 1, 4), "-6", coffee)->setDate(day(2023, 2, 20));
        QVERIFY(store.context->save());
        ActivityDictionary file =
            ofxFile({lineOf({3, "-5", coffee, noFitID}), lineOf({3, "-5", coffee, "F1"}),
                     lineOf({4, "-6", coffee, noFitID})});
        // The three numbers are duplicate, added and matched. The -6 line is the duplicate, and
        // both -5 lines are new to this account.
        QCOMPARE(BankMerge::importTransactions(*store.account, file), (ImportResult{1, 2, 0}));
        QCOMPARE(savings->transactions().size(), 2);
    }

    // Three of the five lines share day, amount and name, and only one of those has a fitID. The
    // first import must keep all three, and the second must find a stored partner for each.
    void importingAFileTwiceChangesNothing() {
        test::MergeFixture store;
        const QString text = QStringLiteral(
            "<OFX><SIGNONMSGSRSV1><SONRS><LANGUAGE>ENG</SONRS></"
            "SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
            "<CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>22<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>"
            "<DTSTART>20230101<DTEND>20230131"
            "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20230103<TRNAMT>-4.50<FITID>A1<NAME>CAFE</STMTTRN>"
            "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20230103<TRNAMT>-4.50<NAME>CAFE</STMTTRN>"
            "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20230103<TRNAMT>-4.50<NAME>CAFE</STMTTRN>"
            "<STMTTRN><TRNTYPE>CHECK<DTPOSTED>20230105<TRNAMT>-800<FITID>A2<CHECKNUM>1001<NAME>RENT</STMTTRN>"
            "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20230110<TRNAMT>2500<REFNUM>R9<NAME>SALARY</STMTTRN>"
            "</BANKTRANLIST><LEDGERBAL><BALAMT>3000<DTASOF>20230131</LEDGERBAL></STMTRS></STMTTRNRS>"
            "</BANKMSGSRSV1></OFX>");
        ActivityDictionary first = OFXReader::readTransactions(text);
        QCOMPARE(BankMerge::importTransactions(*store.account, first), (ImportResult{0, 5, 0}));
        // The lines add up to 3 x -4.50 - 800 + 2500 = 1686.50, so the start balance has to be
        // 1313.50 for the total to reach the ledger's 3000.
        QCOMPARE(store.balance(), dec("3000"));
        QVERIFY(store.context->save());

        ActivityDictionary second = OFXReader::readTransactions(text);
        QCOMPARE(BankMerge::importTransactions(*store.account, second), (ImportResult{5, 0, 0}));
        // The first import was saved, so a second one that finds only duplicates must leave
        // nothing to save, not even a rewritten field.
        QVERIFY(!store.context->hasChanges());
    }

    // Lines of one file that share a fitID but not the amount are all imported, and the balance agrees
    // with the bank's; a repeat with the same amount stays a duplicate.
    void aSharedFitIDKeepsEveryAmount() {
        test::MergeFixture store;
        ActivityDictionary file = OFXReader::readFileForTransactions(test::fixture("fitid_shared.ofx"));
        QCOMPARE(BankMerge::importTransactions(*store.account, file), (ImportResult{1, 2, 0}));
        QCOMPARE(store.balance(), dec("885"));
        QVERIFY(store.context->save());
    }

    // A transaction list that is never closed gives its lines, so a first import's start balance is the
    // ledger's less those lines, not the whole ledger.
    void anUnclosedListGivesItsLines() {
        test::MergeFixture store;
        ActivityDictionary file = OFXReader::readFileForTransactions(test::fixture("unclosed_tranlist.ofx"));
        QCOMPARE(BankMerge::importTransactions(*store.account, file), (ImportResult{0, 2, 0}));
        // The two lines add up to 230, so a ledger of 530 leaves 530 - 230 = 300. If the lines
        // were lost, the start would be 530.
        QCOMPARE(store.account->startBalance(), dec("300"));
        QCOMPARE(store.balance(), dec("530"));
    }

    // Whatever a reader hands over can be stored: every fixture the readers take is imported into an
    // empty account and saved.
    void everyReadFixtureImportSaves() {
        const QDir folder(test::fixture(QString()));
        int imported = 0;
        // Sorted by name, so the files come in the same order on each run and a failure is easy to
        // repeat.
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files, QDir::Name)) {
            std::optional<ActivityDictionary> read;
            if (test::raised([&] { read = test::readBankFile(entry.filePath()); }) || !read)
                continue; // a named refusal; the readers' tests check its reason
            imported += test::importEachAccountAndSave(*read, entry.fileName());
            // A check that fails inside the helper returns only from the helper. Without this test
            // the loop would go on to the next files.
            if (QTest::currentTestFailed())
                return;
        }
        // Without a lower limit the test would pass when the folder is missing or the readers
        // refuse everything, as nothing would then be imported.
        QVERIFY(imported >= 10);
    }

    // A pending transaction matches a line of equal amount up to 15 days before or after it,
    // whatever the title; among several the nearest wins.
    void pendingMatch_data() {
        QTest::addColumn<QList<BankRow>>("pending"); // the names stay the user's titles
        QTest::addColumn<BankRow>("line");
        QTest::addColumn<int>("matchedIndex"); // -1: no match, the line is new

        const QList<BankRow> onFirst = {{1, "-25.00", "Groceries", noFitID}};
        // From day 1 to day 16 is 15 days, the last distance that matches; the next row lies one
        // day further and adds a new transaction.
        QTest::newRow("15 days later") << onFirst << BankRow{16, "-25", "SHOP", noFitID} << 0;
        QTest::newRow("16 days later") << onFirst << BankRow{17, "-25", "SHOP", noFitID} << -1;
        QTest::newRow("15 days earlier")
            << QList<BankRow>{{17, "-25", "Groceries", noFitID}} << BankRow{2, "-25", "SHOP", noFitID} << 0;
        QTest::newRow("a cent apart") << onFirst << BankRow{1, "-25.01", "SHOP", noFitID} << -1;
        // The nearer one, 3 days away against 5, stands second in the list, so taking the first
        // that fits would give index 0 and fail.
        QTest::newRow("the nearer of two")
            << QList<BankRow>{{15, "-25", "Five away", noFitID}, {13, "-25", "Three away", noFitID}}
            << BankRow{10, "-25", "SHOP", noFitID} << 1;
    }
    void pendingMatch() {
        QFETCH(QList<BankRow>, pending);
        QFETCH(BankRow, line);
        QFETCH(int, matchedIndex);

        test::MergeFixture store;
        QList<Transaction*> entered;
        for (const BankRow& row : pending)
            entered.append(store.pending(day(2023, 1, row.dayOfJanuary), row.amount, row.name));
        ActivityDictionary file = ofxFile({lineOf(line)});
        const ImportResult result = BankMerge::importTransactions(*store.account, file);
        QCOMPARE(result.matched, matchedIndex < 0 ? 0 : 1);
        QCOMPARE(result.added, matchedIndex < 0 ? 1 : 0);
        // Looks at every pending transaction, not just the expected one, so a flag cleared or a
        // bank amount written on the wrong one is noticed.
        for (int i = 0; i < entered.size(); ++i) {
            QCOMPARE(entered[i]->isFlagged(), i != matchedIndex);
            QCOMPARE(entered[i]->ofxAmount().has_value(), i == matchedIndex);
        }
    }

    void aMatchTakesTheBankFieldsAndKeepsTheUsers() {
        test::MergeFixture store;
        CategoryDL* food = store.category(QStringLiteral("Food"));
        // A title of blanks only counts as no title, so the match may replace it with the payee's
        // name.
        Transaction* blank = store.pending(day(2023, 1, 2), "-12.00", QStringLiteral("  "));
        blank->setCategory(food);
        blank->setNotes(QStringLiteral("for the party"));
        // Set so that the test can see it removed: the check number follows the bank line, even
        // when that line has none.
        blank->setCheckNumber(77);
        Transaction* named = store.pending(day(2023, 1, 2), "-30", QStringLiteral("Books"));

        ActivityLine store12 = ofxLine(day(2023, 1, 4), "-12", QStringLiteral("CORNER STORE 12"), "X1");
        ActivityLine books = ofxLine(day(2023, 1, 3), "-30", QStringLiteral("BOOKSHOP"));
        books.checkNumber = 1002;
        ActivityDictionary file = ofxFile({store12, books});
        QCOMPARE(BankMerge::importTransactions(*store.account, file), (ImportResult{0, 0, 2}));

        // File imports change the payee's capitals for the title, while the bank's own spelling
        // stays in ofxTitle.
        QCOMPARE(blank->title(), QStringLiteral("Corner Store 12"));
        // The user's day stays the 2nd although the bank says the 4th; the bank's day is kept
        // beside it.
        QCOMPARE(blank->date(), day(2023, 1, 2));
        QCOMPARE(blank->amount(), dec("-12"));
        QCOMPARE(blank->category(), food);
        QCOMPARE(blank->notes(), QStringLiteral("for the party"));
        QCOMPARE(blank->checkNumber(), std::nullopt); // the bank line has none
        QCOMPARE(blank->ofxTitle(), QStringLiteral("CORNER STORE 12"));
        QCOMPARE(blank->ofxDate(), day(2023, 1, 4));
        QCOMPARE(blank->ofxAmount(), dec("-12"));
        QCOMPARE(blank->ofxFitID(), QStringLiteral("X1"));
        QVERIFY(!blank->isFlagged());
        // A matched transaction was entered by the user, so having bank fields does not make it an
        // imported one.
        QVERIFY(!blank->isImported());

        QCOMPARE(named->title(), QStringLiteral("Books"));
        QCOMPARE(named->checkNumber(), 1002);
        QCOMPARE(named->ofxCheckNumber(), 1002);
        QVERIFY(named->ofxFitID().isNull());
    }

    void aNewTransactionIsFlaggedWithItsPayeesCategory() {
        test::MergeFixture store;
        // For this payee food has two votes, one in the other account and one with trailing
        // blanks, and rent has one. If the three titles ending in 123 counted, rent would win by
        // four to two.
        CategoryDL* food = store.category(QStringLiteral("Food"));
        CategoryDL* rent = store.category(QStringLiteral("Rent"));
        Account* other = store.newAccount(QStringLiteral("Savings"));
        // Titles equal ignoring case and trailing blanks count, in any account; "Corner Store 123" does not.
        store.transaction(day(2022, 12, 1), "-1", QStringLiteral("corner store 12"), other)
            ->setCategory(food);
        store.transaction(day(2022, 12, 2), "-1", QStringLiteral("Corner Store 12  "))->setCategory(food);
        store.transaction(day(2022, 12, 3), "-1", QStringLiteral("Corner Store 12"))->setCategory(rent);
        for (int i = 0; i < 3; ++i)
            store.transaction(day(2022, 12, 4), "-1", QStringLiteral("Corner Store 123"))->setCategory(rent);

        ActivityLine line = ofxLine(day(2023, 1, 5), "-8.25", QStringLiteral("CORNER STORE 12"), "N1");
        line.checkNumber = 55;
        ActivityLine unknown = ofxLine(day(2023, 1, 6), "-3", QStringLiteral("new place"));
        // Accented capitals fold too.
        store.transaction(day(2022, 12, 5), "-1", QStringLiteral("école été"), other)->setCategory(rent);
        ActivityLine school = ofxLine(day(2023, 1, 7), "-2", QStringLiteral("ÉCOLE ÉTÉ"), "S1");
        ActivityDictionary file = ofxFile({line, unknown, school});
        QCOMPARE(BankMerge::importTransactions(*store.account, file), (ImportResult{0, 3, 0}));

        Transaction* made = nullptr;
        Transaction* uncategorised = nullptr;
        for (Transaction* t : store.account->transactions()) {
            if (t->ofxFitID() == QLatin1String("N1"))
                made = t;
            if (t->ofxTitle() == QLatin1String("new place"))
                uncategorised = t;
            // This is reached only if the line was stored, which the count of three added lines
            // has already shown.
            if (t->ofxFitID() == QLatin1String("S1"))
                QCOMPARE(t->category(), rent);
        }
        // Both pointers are used below, so a line that was not found must end the test here.
        QVERIFY(made && uncategorised);
        QCOMPARE(made->title(), QStringLiteral("Corner Store 12"));
        QCOMPARE(made->amount(), dec("-8.25"));
        QCOMPARE(made->date(), day(2023, 1, 5));
        QCOMPARE(made->checkNumber(), 55);
        QCOMPARE(made->category(), food);
        QVERIFY(made->isImported());
        QVERIFY(made->isFlagged());
        QVERIFY(!made->sortKey().isEmpty());
        QCOMPARE(uncategorised->title(), QStringLiteral("New Place"));
        // No earlier transaction has this title, so the category stays empty instead of falling
        // back to some other payee's.
        QCOMPARE(uncategorised->category(), nullptr);
        QVERIFY(store.context->save());
    }

    // Each categorised part of a split transaction counts once; uncategorised parts count nothing.
    void splitPartsCountForThePayeesCategory() {
        test::MergeFixture store;
        CategoryDL* food = store.category(QStringLiteral("Food"));
        CategoryDL* home = store.category(QStringLiteral("Household"));
        // The two splits give food two votes, and the plain transaction below gives the other
        // category one. The four parts without category and the one uncategorised transaction must
        // not count, or "none" would win with five.
        for (int i = 0; i < 2; ++i)
            test::MergeFixture::split(store.transaction(day(2022, 12, 1), "0", QStringLiteral("Market")),
                                      {{food, "-5"}, {nullptr, "-1"}, {nullptr, "-2"}});
        store.transaction(day(2022, 12, 2), "-4", QStringLiteral("Market"))->setCategory(home);
        store.transaction(day(2022, 12, 3), "-4", QStringLiteral("Market"));
        ActivityDictionary file = ofxFile({ofxLine(day(2023, 1, 3), "-9", QStringLiteral("MARKET"))});
        QCOMPARE(BankMerge::importTransactions(*store.account, file), (ImportResult{0, 1, 0}));
        for (const Transaction* t : store.account->transactions())
            if (t->isImported())
                QCOMPARE(t->category(), food); // two against one
    }

    // Later lines see the transactions that earlier lines of the same file made.
    void laterLinesCountEarlierOnes() {
        test::MergeFixture store;
        CategoryDL* food = store.category(QStringLiteral("Food"));
        CategoryDL* fuel = store.category(QStringLiteral("Fuel"));
        store.transaction(day(2022, 12, 1), "-1", QStringLiteral("Station"))->setCategory(fuel);
        // Matching gives these blank titles the payee, and with it their category.
        store.pending(day(2023, 1, 3), "-9", QStringLiteral(""))->setCategory(food);
        // The first two lines match these two and give them the title Station. The third line then
        // finds food twice and fuel once; votes collected only before the import would give fuel.
        store.pending(day(2023, 1, 3), "-9", QStringLiteral(" "))->setCategory(food);
        ActivityDictionary file = ofxFile({ofxLine(day(2023, 1, 3), "-9", QStringLiteral("STATION")),
                                           ofxLine(day(2023, 1, 3), "-9", QStringLiteral("STATION")),
                                           ofxLine(day(2023, 1, 3), "-9", QStringLiteral("STATION"))});
        QCOMPARE(BankMerge::importTransactions(*store.account, file), (ImportResult{0, 1, 2}));
        for (const Transaction* t : store.account->transactions())
            if (t->isImported())
                QCOMPARE(t->category(), food); // two food against one fuel
    }

    // A refusal has to come before the first change, since part of a file must not end up in the
    // account.
    void refusals_data() {
        QTest::addColumn<int>("accounts");
        QTest::addColumn<QString>("secondAmount");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no account record") << 0 << "-1"
                                           << "The file holds no account to import.";
        QTest::newRow("two account records") << 2 << "-1"
                                             << "The file holds 2 accounts; choose one to import.";
        QTest::newRow("three decimals")
            << 1 << "-1.005"
            << "The amount -1.005 of the transaction \"B\" has more than two decimals.";
    }
    void refusals() {
        QFETCH(int, accounts);
        QFETCH(QString, secondAmount);
        QFETCH(QString, reason);

        test::MergeFixture store;
        // The first line would match this transaction. When the second line's amount is refused,
        // it shows whether the first had already been applied.
        store.pending(day(2023, 1, 3), "-2", QStringLiteral("Mine"));
        QVERIFY(store.context->save());
        ActivityLine second = ofxLine(day(2023, 1, 3), "0", QStringLiteral("B"));
        second.amount = *Decimal::fromString(secondAmount);
        ActivityDictionary file =
            ofxFile({ofxLine(day(2023, 1, 3), "-2", QStringLiteral("A")), second}, "100");
        // Brings the file to the number of account records the row asks for, by removing the only
        // one or by repeating it.
        while (file.accounts.size() > accounts)
            file.accounts.removeLast();
        while (file.accounts.size() < accounts)
            file.accounts.append(file.accounts.first());
        const std::optional<ImportException> raised =
            test::raised([&] { BankMerge::importTransactions(*store.account, file); });
        QVERIFY(raised);
        QCOMPARE(raised->name(), QStringLiteral("DLParseException"));
        QCOMPARE(raised->reason(), reason);
        // The state was saved just before the import, so any change here would come from the
        // refused file.
        QVERIFY(!store.context->hasChanges());
    }

    void anUnsettledDateOrderChangesNoTransaction() {
        test::MergeFixture store;
        store.pending(day(2023, 1, 3), "-3", QStringLiteral("Mine"));
        QVERIFY(store.context->save());
        // 01/02 and 02/01: either order fits and both have as many distinct values.
        ActivityDictionary file = QIFReader::parseForTransactions(
            QStringLiteral("!Type:Bank\nD01/02/2023\nT-2\nPA\n^\nD02/01/2023\nT-3\nPB\n^\n"));
        const std::optional<ImportException> raised =
            test::raised([&] { BankMerge::importTransactions(*store.account, file); });
        QVERIFY(raised);
        QCOMPARE(raised->name(), QStringLiteral("DLParseAmbiguousDateException"));
        QVERIFY(!store.context->hasChanges());

        // With the order chosen the same dictionary imports; a guessed order is remembered.
        store.account->setQifDateOrder(QStringLiteral("DMY"));
        // As day and month the lines fall on 1 February (-2) and 2 January (-3), and the second
        // matches the pending -3 of 3 January. Read the other way, the -3 would lie 29 days off
        // and nothing would match, so the counts prove which order was used.
        QCOMPARE(BankMerge::importTransactions(*store.account, file), (ImportResult{0, 1, 1}));
        Account* second = store.newAccount(QStringLiteral("Second"));
        // There is no month 25, so only day first fits and the order can be settled without
        // asking.
        ActivityDictionary guessable =
            QIFReader::parseForTransactions(QStringLiteral("!Type:Bank\nD25/01/2023\nT-2\nPA\n^\n"));
        BankMerge::importTransactions(*second, guessable);
        QCOMPARE(second->qifDateOrder(), QStringLiteral("DMY"));
    }

    // Reconciling compares both sides and only reports: it returns false here, adds no transaction
    // and leaves the start balance alone.
    void reconcileFindsTheLinesWithoutMatch() {
        test::MergeFixture store;
        ActivityDictionary file = ofxFile({ofxLine(day(2023, 1, 3), "-2", QStringLiteral("A"))}, "98");
        ReconcileFindings findings;
        QVERIFY(!BankReconciliation::reconcileTransactions(*store.account, file, &findings));
        QCOMPARE(store.account->startBalance(), dec("100"));
        QCOMPARE(store.transactionCount(), qint64(0));
        QCOMPARE(findings.unmatchedFileLines.size(), 1);
        QVERIFY((findings.unmatchedFileLines.first() ==
                 ReconcileFindings::Line{day(2023, 1, 3), QStringLiteral("A"), dec("-2")}));
        QVERIFY(findings.unmatchedTransactions.isEmpty());

        // One day from the file's line and equal in amount, so the two pair up although their
        // titles differ.
        store.transaction(day(2023, 1, 4), "-2", QStringLiteral("Cleared"));
        store.transaction(day(2023, 1, 5), "-9", QStringLiteral("Left over"));
        // This one and the pending one have the line's amount too, but neither may appear among
        // the unmatched transactions: one is too old, the other is not cleared.
        store.transaction(day(2018, 12, 31), "-2", QStringLiteral("Too old"));
        store.pending(day(2023, 1, 5), "-2", QStringLiteral("Pending"));
        ActivityDictionary again = ofxFile({ofxLine(day(2023, 1, 3), "-2", QStringLiteral("A"))}, "0");
        QVERIFY(!BankReconciliation::reconcileTransactions(*store.account, again, &findings));
        QCOMPARE(store.account->startBalance(), dec("100"));
        // The same findings object held one line after the first call, so an empty list shows that
        // each call replaces the earlier findings.
        QVERIFY(findings.unmatchedFileLines.isEmpty());
        QCOMPARE(findings.unmatchedTransactions.size(), 1);
        QCOMPARE(findings.unmatchedTransactions.first().name, QStringLiteral("Left over"));
        QCOMPARE(findings.unmatchedTransactions.first().amount, dec("-9"));
    }

    void capitalized_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("capitals") << "CORNER STORE 12"
                                  << "Corner Store 12";
        // Letters after the first of a word become small, an apostrophe starts no new word, and
        // the double space is kept as it is.
        QTest::newRow("mixed") << "mcDONALD's  cafe"
                               << "Mcdonald's  Cafe";
        // Capitals with accents must be lowered too, so a conversion limited to ASCII would fail
        // here.
        QTest::newRow("accents") << "ÉCOLE ÉTÉ"
                                 << "École Été";
        QTest::newRow("empty") << ""
                               << "";
    }
    void capitalized() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(BankMerge::capitalized(text), expected);
    }
};

// The merge needs no window, so a core application is enough. The moc include that follows belongs
// to the Q_OBJECT class above and must stay in this .cpp file.
QTEST_GUILESS_MAIN(TestMergeImport)
#include "tst_MergeImport.moc"
