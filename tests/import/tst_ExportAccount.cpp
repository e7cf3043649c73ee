/*
 * Checks the text an account export produces, how it is written to disk, and that the importers
 * take it back. A fixture supplies a store with an account; its transactions are exported as CSV
 * or QIF and compared with literal text, or read by CSVReader or QIFReader and merged by
 * BankMerge. The two formats differ in ways the tests rely on: CSV writes month first and one row
 * per split, QIF writes day first and keeps splits in one record. An account that takes a file
 * back is therefore given the matching date order before the merge.
 */
#include "import/AccountExport.h"
#include "import/BankMerge.h"
#include "import/CSVImportSettings.h"
#include "import/CSVReader.h"
#include "import/MergeFixture.h"
#include "import/OFXReader.h"
#include "import/QIFReader.h"
#include "import/SimpleCSVParser.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using test::day;
using test::dec;

namespace {
// An unopenable file and an empty one both give an empty array. The callers expect non-empty
// contents, so a missing file still fails their comparison.
QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A statement whose payees are already in capitalised form, as the imported titles will be.
const char* const statement =
    "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>22<ACCTTYPE>CHECKING"
    "</BANKACCTFROM><BANKTRANLIST><DTSTART>20230101<DTEND>20230131"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20230103<TRNAMT>-4.50<FITID>A1<NAME>Cafe Nord</STMTTRN>"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20230103<TRNAMT>-4.50<FITID>A2<NAME>Cafe Nord</STMTTRN>"
    "<STMTTRN><TRNTYPE>CHECK<DTPOSTED>20230105<TRNAMT>-800<FITID>A3<CHECKNUM>1001<NAME>Rent</STMTTRN>"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20230110<TRNAMT>2500.25<FITID>A4<NAME>Salary</STMTTRN>"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20230114<TRNAMT>-61<FITID>A5<NAME>Power Co</STMTTRN>"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>3000<DTASOF>20230131</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></"
    "OFX>";
} // namespace

class TestExportAccount : public QObject {
    Q_OBJECT
private slots:
    // One account holds the awkward cases together: quotes, line breaks, blank notes, splits, a
    // pending entry and two entries on one day. Both formats are then compared character by
    // character.
    void writesEveryTransactionNewestFirst() {
        test::MergeFixture store;
        store.account->setType(QStringLiteral("credit_card")); // still a bank QIF
        CategoryDL* food = store.category(QStringLiteral("Food"));
        Transaction* coffee = store.transaction(day(2023, 1, 5), "-3.50", QStringLiteral("Coffee"));
        coffee->setCategory(food);
        // Created with amount 0; the total comes from the splits added next, -10 and -5, which the
        // QIF shows as T-15. Being pending, it gets no C* line.
        Transaction* party = store.pending(day(2023, 1, 6), "0", QStringLiteral("Say \"hi\""));
        test::MergeFixture::split(party, {{food, "-10.00"}, {nullptr, "-5"}});
        // CSV can hold a line break inside quotes and keeps it. In QIF a line is a field, so the
        // break becomes a space.
        party->setNotes(QStringLiteral("two\nlines"));
        Transaction* bus = store.transaction(day(2023, 1, 4), "-2.00", QStringLiteral("Bus\r\nStop"));
        // Notes of blanks alone count as none: the CSV field stays empty and the QIF record has no
        // M line.
        bus->setNotes(QStringLiteral("  "));
        bus->setIsFlagged(true); // new from the bank: not pending
        bus->setOfxAmount(dec("-2"));
        Transaction* earlierSameDay = store.transaction(day(2023, 1, 6), "10", QStringLiteral("Refund"));
        // Both entries fall on 6 January, so the date cannot rank them. The early time in this key
        // puts Refund below the split entry in a list that runs newest first.
        earlierSameDay->setSortKey(QStringLiteral("08:00:00.000 aaaaaaaa"));

        // The split entry takes two rows that repeat date, title and note. The split without a
        // category leaves its field empty, and amounts lose their trailing zeros: -3.50 is written
        // as -3.5.
        QCOMPARE(AccountExport::exportTransactionsToCSV(*store.account),
                 QStringLiteral("Date,Title,Category,Note,Amount\n"
                                "01/06/2023,\"Say \"\"hi\"\"\",\"Food\",\"two\nlines\",-10\n"
                                "01/06/2023,\"Say \"\"hi\"\"\",,\"two\nlines\",-5\n"
                                "01/06/2023,\"Refund\",,,10\n"
                                "01/05/2023,\"Coffee\",\"Food\",,-3.5\n"
                                "01/04/2023,\"Bus\r\nStop\",,,-2\n"));
        // Each split is an S line followed by its $ line, with a bare S where there is no
        // category. The credit card type set above does not change the header.
        QCOMPARE(AccountExport::exportTransactionsToQIF(*store.account),
                 QStringLiteral("!Type:Bank\n"
                                "D06/01/2023\nT-15\nPSay \"hi\"\nSFood\n$-10\nS\n$-5\nMtwo lines\n^\n"
                                "D06/01/2023\nT10\nPRefund\nC*\n^\n"
                                "D05/01/2023\nT-3.5\nPCoffee\nC*\nLFood\n^\n"
                                "D04/01/2023\nT-2\nPBus Stop\nC*\n^\n"));
    }

    void anEmptyAccountGivesTheHeadersOnly() {
        test::MergeFixture store;
        QCOMPARE(AccountExport::exportTransactionsToCSV(*store.account),
                 QStringLiteral("Date,Title,Category,Note,Amount\n"));
        QCOMPARE(AccountExport::exportTransactionsToQIF(*store.account), QStringLiteral("!Type:Bank\n"));
    }

    void csvEscapedString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        // Null and empty text give nothing at all, not a pair of quotes, which is why the export
        // shows two commas in a row for a missing category.
        QTest::newRow("absent") << QString() << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("plain") << "Coffee"
                               << "\"Coffee\"";
        // A quote inside the text is doubled, and the whole is then wrapped in quotes of its own.
        QTest::newRow("quotes") << "a \"b\" c"
                                << "\"a \"\"b\"\" c\"";
        QTest::newRow("comma") << "Smith, J"
                               << "\"Smith, J\"";
        // A spreadsheet would evaluate these; the apostrophe keeps them text.
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                                 << "\"'=HYPERLINK(\"\"http://x\"\")\"";
        QTest::newRow("plus") << "+1 555"
                              << "\"'+1 555\"";
        // This applies to text fields. The amount column writes -3.5 bare, so a negative amount
        // stays a number.
        QTest::newRow("minus") << "-Refund"
                               << "\"'-Refund\"";
        QTest::newRow("at") << "@SUM(A1)"
                            << "\"'@SUM(A1)\"";
        QTest::newRow("tab") << "\tx"
                             << "\"'\tx\"";
        QTest::newRow("carriage return") << "\rx"
                                         << "\"'\rx\"";
        // What matters is the first character; a sign further in does not start a formula and gets
        // no apostrophe.
        QTest::newRow("sign inside") << "A=B"
                                     << "\"A=B\"";
    }
    void csvEscapedString() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(AccountExport::csvEscapedString(text), escaped);
    }

    void writesTheFileWhole() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Checking.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old file is far longer than the new text, so any of it left behind after the write
        // would show up in the comparison.
        old.write(QByteArray(4096, 'x'));
        old.close();

        Error error;
        QVERIFY(AccountExport::writeToFile(QStringLiteral("Café,-3.5\n"), path, &error));
        // The é must arrive as the two bytes C3 A9, that is, as UTF-8 whatever the locale of the
        // machine.
        QCOMPARE(contents(path), QByteArray("Caf\xc3\xa9,-3.5\n"));
        // The export must be alone in its folder, so a helper file used while writing may not stay
        // behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Checking.csv")});
    }

    void aFailedWriteIsReportedAndKeepsTheOldFile() {
        QTemporaryDir folder;
        // A plain file stands where the path needs a folder. Such a path cannot be opened by any
        // user, so this half also works for the superuser.
        const QString blocker = folder.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();

        Error error;
        QVERIFY(!AccountExport::writeToFile(QStringLiteral("text"), blocker + QStringLiteral("/Checking.qif"),
                                            &error));
        QCOMPARE(error.domain, DLFileErrorDomain);
        QCOMPARE(error.code, 256);
        QVERIFY(error.localizedDescription.contains(QStringLiteral("Checking.qif")));

        // The superuser may write into a read-only folder, so the second half would prove nothing.
        // The skip stands here so that the checks above have already run.
        if (geteuid() == 0)
            QSKIP("permissions do not bind the superuser");
        const QString locked = folder.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(locked));
        const QString target = locked + QStringLiteral("/Checking.qif");
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old export");
        existing.close();
        // The folder can be listed and entered but not changed, while the file in it stays
        // writable. Overwriting it in place would succeed, so the expected failure holds for a
        // writer that must first create a new file beside the old one.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(!AccountExport::writeToFile(QStringLiteral("new"), target, &error));
        // Write permission comes back before the last comparison, because the temporary folder
        // cannot delete its contents without it.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(contents(target), QByteArray("old export"));
    }

    // An import, its export and the export imported again into the same account add nothing.
    void anExportImportedAgainAddsNothing_data() {
        QTest::addColumn<bool>("asCSV");
        QTest::newRow("qif") << false;
        QTest::newRow("csv") << true;
    }
    // Import, export, import again: the second merge must recognise every transaction, including
    // the two Cafe Nord lines that share date, payee and amount, and the entry that is still
    // pending.
    void anExportImportedAgainAddsNothing() {
        QFETCH(bool, asCSV);
        test::MergeFixture store;
        store.pending(day(2023, 1, 14), "-61", QString()); // matched by Power Co, whose name it takes
        store.pending(day(2023, 1, 19), "-12.30", QStringLiteral("Books")); // still pending
        ActivityDictionary file = OFXReader::readTransactions(QString::fromLatin1(statement));
        // Of the five statement lines four are added and one, -61 on the 14th, meets the untitled
        // pending entry. The two equal cafe lines both count as new, since their FITIDs differ.
        QCOMPARE(BankMerge::importTransactions(*store.account, file), (ImportResult{0, 4, 1}));
        // The QIF begins with the start balance, which the account keeps as its own.
        store.account->setStartBalance(dec("100"));
        // Taken after the first merge and before the second. Two entries were there and four came
        // in, so six must be recognised below.
        const qint64 count = store.transactionCount();
        const Decimal balance = store.balance();
        // The account has to hold the order of the format about to be read. A date like 03/01/2023
        // gives 3 January or 1 March, and under the wrong one the transactions would not meet
        // their originals.
        store.account->setQifDateOrder(asCSV ? QStringLiteral("MDY") : QStringLiteral("DMY"));

        ActivityDictionary again;
        if (asCSV) {
            using namespace CSVImportSettings;
            // Column numbers follow the exported header: 0 is Date, 1 is Title, 4 is Amount.
            // Category and Note, 2 and 3, stay unmapped here.
            const QVariantMap settings{
                {CSVHasHeaderKey, true},
                {CSVColumnMappingKey, QVariantMap{{CSVDateKey, 0}, {CSVPayeeKey, 1}, {CSVAmountKey, 4}}}};
            const std::optional<CSVRows> rows =
                SimpleCSVParser::parseText(AccountExport::exportTransactionsToCSV(*store.account));
            QVERIFY(rows);
            again = CSVReader::readRows(*rows, settings);
        } else {
            again = QIFReader::parseForTransactions(AccountExport::exportTransactionsToQIF(*store.account));
        }
        const ImportResult result = BankMerge::importTransactions(*store.account, again);
        QCOMPARE(result.added, 0);
        // Whether a line is a duplicate or a match is left open; what counts is that the two add
        // up to every transaction in the store.
        QCOMPARE(result.duplicate + result.matched, count);
        QCOMPARE(store.transactionCount(), count);
        QCOMPARE(store.balance(), balance);
        // The QIF brought the 100 along as its first record. It must be neither added to the
        // balance a second time nor booked as a transaction.
        QCOMPARE(store.account->startBalance(), dec("100"));
    }

    // The start balance leads the QIF as the record QIF has for it; a bank import of the file into an
    // empty account takes it as its start balance, not as a transaction.
    void theQIFCarriesTheStartBalance() {
        test::MergeFixture store;
        store.account->setStartBalance(dec("1500.47"));
        store.account->setStartBalanceDate(day(2022, 12, 31));
        store.transaction(day(2023, 1, 5), "-3.50", QStringLiteral("REWE"));
        const QString qif = AccountExport::exportTransactionsToQIF(*store.account);
        // The opening record comes first although it is the oldest, and names the account itself
        // in brackets. This is the mark by which it differs from an ordinary payee of that name.
        QCOMPARE(qif,
                 QStringLiteral("!Type:Bank\nD31/12/2022\nT1500.47\nPOpening Balance\nC*\nL[Checking]\n^\n"
                                "D05/01/2023\nT-3.5\nPREWE\nC*\n^\n"));
        Account* copy = store.newAccount(QStringLiteral("Copy"));
        copy->setQifDateOrder(QStringLiteral("DMY"));
        ActivityDictionary file = QIFReader::parseForTransactions(qif);
        // The file has two records but one addition is counted, since the opening record goes into
        // the account's own fields.
        QCOMPARE(BankMerge::importTransactions(*copy, file), (ImportResult{0, 1, 0}));
        QCOMPARE(copy->startBalance(), dec("1500.47"));
        QCOMPARE(copy->startBalanceDate(), day(2022, 12, 31));
        // Both sides come to 1500.47 - 3.50 = 1496.97. Losing the opening record or booking it
        // twice would show here.
        QCOMPARE(copy->balance(), store.account->balance());
        QCOMPARE(copy->transactions().first()->title(), QStringLiteral("REWE"));
    }

    // The exports' own files are known by their layout, and their date order with them; a bank's file of
    // the same lines is not, once an amount shows its cents.
    void knowsItsOwnFiles_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("order"); // empty: not an export of this program
        QTest::newRow("export") << "!Type:Bank\nD05/01/2023\nT-3.5\nPCoffee\nC*\nLFood\n^\n"
                                   "D04/01/2023\nT-2\nP\n^\n"
                                << "DMY";
        QTest::newRow("splits and notes") << "!Type:Bank\nD06/01/2023\nT-15\nPParty\nSFood\n$-10\nS\n$-5\n"
                                             "Mshared\n^\n"
                                          << "DMY";
        QTest::newRow("crlf line ends") << "!Type:Bank\r\nD05/01/2023\r\nT-3\r\nPBus\r\n^\r\n"
                                        << "DMY";
        // The export would have written -3.5, so the trailing zero shows that another program made
        // the file.
        QTest::newRow("every amount with its cents") << "!Type:Bank\nD05/01/2023\nT-3.50\nPCoffee\n^\n"
                                                     << "";
        // The export would write -3.55 as well, but no amount in this file shows shortened cents.
        // Without that sign the file is not claimed.
        QTest::newRow("cents that end in no zero") << "!Type:Bank\nD05/01/2023\nT-3.55\nPCoffee\n^\n"
                                                   << "";
        // The remaining rows each hold one thing the export does not write, such as an N line, a
        // day without its leading zero or a thousands separator.
        QTest::newRow("a check number") << "!Type:Bank\nD05/01/2023\nT-3\nN101\nPCoffee\n^\n"
                                        << "";
        QTest::newRow("an unpadded day") << "!Type:Bank\nD5/1/2023\nT-3\nPCoffee\n^\n"
                                         << "";
        QTest::newRow("a grouped amount") << "!Type:Bank\nD05/01/2023\nT-1,234\nPCoffee\n^\n"
                                          << "";
        // The export gives a transaction with one category an L line; S and $ lines are for
        // several splits.
        QTest::newRow("a lone split") << "!Type:Bank\nD05/01/2023\nT-3\nPCoffee\nSFood\n$-3\n^\n"
                                      << "";
        QTest::newRow("another header") << "!Type:CCard\nD05/01/2023\nT-3\nPCoffee\n^\n"
                                        << "";
        QTest::newRow("no record") << "!Type:Bank\n"
                                   << "";
    }
    void knowsItsOwnFiles() {
        QFETCH(QString, text);
        QFETCH(QString, order);
        // YMD stands in for "not recognised", which works because the QIF export writes day first.
        // A row therefore cannot expect a real YMD.
        QCOMPARE(
            dateOrderText(QIFReader::parseForTransactions(text).exportDateOrder.value_or(DateOrder::YMD)),
            order.isEmpty() ? QStringLiteral("YMD") : order);
        // The full header in this order is the sign of a CSV export, and it brings MDY with it,
        // the opposite of the QIF.
        QCOMPARE(AccountExport::dateOrderOfExportedCSV({"Date", "Title", "Category", "Note", "Amount"}),
                 std::optional(DateOrder::MDY));
        QCOMPARE(AccountExport::dateOrderOfExportedCSV({"Date", "Payee", "Amount"}), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestExportAccount)
#include "tst_ExportAccount.moc"
