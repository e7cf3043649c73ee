/*
 * Runs OFXReader over fixture files, inline strings and raw bytes, and compares what it returns or
 * throws with expected values. A read yields an ActivityDictionary whose accounts each carry
 * balances and an optional list of transactions, so checks go from the dictionary down to single
 * lines. Refusals pass through test::raised, which hands the thrown ImportException back for a
 * look at its name and reason. Tests with many cases take their rows from a slot of the same name
 * ending in _data. The slots share no state and can run in any order or alone.
 */
#include "import/ImportException.h"
#include "import/ImportTestSupport.h"
#include "import/OFXReader.h"
#include "support/TestSupport.h"

#include <QtTest>

using test::dec;
using test::fixture;

namespace {
Date day(int year, int month, int dayOfMonth) {
    return Date::dateWithYear_DL(year, month, dayOfMonth);
}

// A statement around some STMTTRN content, for the element rules of a single line.
QString statementWith(const QString& transaction) {
    // The fragment needs no closing tag for its last leaf, as the STMTTRN end tag that follows
    // stops it. Whatever a statement requires outside the transaction is supplied here, so a
    // refusal can be put down to the fragment: passing only "<DTPOSTED>20230105" leaves TRNAMT as
    // the one element that is wanting.
    return QStringLiteral("<OFX><STMTRS><ACCTID>1<BANKTRANLIST><DTSTART>20230101<DTEND>20230131<STMTTRN>") +
           transaction +
           QStringLiteral(
               "</STMTTRN></BANKTRANLIST><LEDGERBAL><BALAMT>0<DTASOF>20230131</LEDGERBAL></STMTRS></OFX>");
}
} // namespace

// Qt Test calls the private slots by reflection, which is why Q_OBJECT is needed. It runs a slot
// ending in _data to fill the table for its namesake, not as a test of its own, so the two names
// must stay in step.
class TestOFXReader : public QObject {
    Q_OBJECT
private slots:
    void readsAnSgmlStatement() {
        const ActivityDictionary result = OFXReader::readFileForTransactions(fixture("sgml_checking.ofx"));
        QCOMPARE(result.format, QStringLiteral("ofx"));
        QCOMPARE(result.LANGUAGE, QStringLiteral("ENG"));
        QCOMPARE(result.FI_ORG, QStringLiteral("Harbour Bank"));
        QCOMPARE(result.FI_FID, QStringLiteral("4321"));
        QCOMPARE(result.accounts.size(), 1);
        const ActivityAccount& account = result.accounts[0];
        // The kind of account comes from the tag of the statement: STMTRS gives the bank type
        // here, CCSTMTRS the credit card type.
        QCOMPARE(account.aggregateType, OFXBankAggregateType);
        QCOMPARE(account.ACCTID, QStringLiteral("000123456789"));
        QCOMPARE(account.BANKID, QStringLiteral("021000021"));
        QCOMPARE(account.ACCTTYPE, QStringLiteral("CHECKING"));
        QCOMPARE(account.currency, QStringLiteral("USD"));
        QCOMPARE(account.startDate, day(2023, 1, 1));
        QCOMPARE(account.endDate, day(2023, 1, 10));
        QCOMPARE(account.ledgerBalance, dec("1237.50"));
        QCOMPARE(account.ledgerBalanceDate, day(2023, 1, 10));
        QCOMPARE(account.availableBalance, dec("1200"));
        QCOMPARE(account.availableBalanceDate, day(2023, 1, 10));

        // QVERIFY leaves the slot on failure, so the dereference below is reached only when a list
        // is there.
        QVERIFY(account.transactions);
        const QList<ActivityLine>& lines = *account.transactions;
        QCOMPARE(lines.size(), 3);
        // Time and zone stay in the text; the escaped ampersand is undone and the double space made one.
        ActivityLine first;
        first.DTPOSTED = QStringLiteral("20230105233000.000[-5:EST]");
        first.amount = dec("-12.50");
        first.fitID = QStringLiteral("123");
        first.name = QStringLiteral("CORNER STORE & DELI");
        first.transactionType = QStringLiteral("DEBIT");
        // Comparing whole maps, not chosen fields, also catches a field the reader fills in
        // although the expected line leaves it unset.
        QCOMPARE(lines[0].toVariantMap(), first.toVariantMap()); // the empty MEMO is no memo
        // A check number is held as a number, so the leading zeros go.
        QCOMPARE(lines[1].checkNumber, 123);                     // CHECKNUM 00123
        QCOMPARE(lines[1].memo, QStringLiteral("Rent for January"));
        QCOMPARE(lines[2].amount, dec("1500"));
        // Text that is not a number as a whole gives no check number; it is neither cut down to 12
        // nor a reason to refuse the transaction.
        QCOMPARE(lines[2].checkNumber, std::nullopt); // CHECKNUM 12A
        QCOMPARE(lines[2].referenceNumber, QStringLiteral("PAY-9"));
        QCOMPARE(lines[2].fitID, std::nullopt);
    }

    // Line ends, a byte-order mark, lower-case XML tags and the declared encodings read alike.
    void readsEveryFormOfTheFile() {
        // The result for plain line feeds is the yardstick for the slot: the CRLF copy and the
        // text read at the end must equal it as whole dictionaries.
        const ActivityDictionary lf = OFXReader::readFileForTransactions(fixture("sgml_checking.ofx"));
        QCOMPARE(OFXReader::readFileForTransactions(fixture("sgml_checking_crlf.ofx")), lf);

        const ActivityDictionary xml = OFXReader::readFileForTransactions(fixture("xml_bom_lowercase.ofx"));
        QCOMPARE(xml.LANGUAGE, QStringLiteral("GER"));
        QCOMPARE(xml.FI_ORG, QStringLiteral("Bergbank"));
        QCOMPARE(xml.accounts.size(), 1);
        QCOMPARE(xml.accounts[0].ACCTID, QStringLiteral("CH-55"));
        QCOMPARE(xml.accounts[0].ACCTTYPE, QStringLiteral("SAVINGS"));
        const ActivityLine& line = xml.accounts[0].transactions->at(0);
        QCOMPARE(line.name, QStringLiteral("Café Zürich"));
        QCOMPARE(line.memo, QStringLiteral("Kaffee & Kuchen"));
        QCOMPARE(line.amount, dec("-42.10"));

        const ActivityDictionary accents =
            OFXReader::readFileForTransactions(fixture("charset1252_accents.ofx"));
        const ActivityLine& french = accents.accounts[0].transactions->at(0);
        QCOMPARE(french.name, QStringLiteral("Crème brûlée"));
        // The curly quotes, the dash and the euro sign tell Windows-1252 from ISO-8859-1, which
        // has control characters at those byte values. Accented letters alone would read the same
        // under both.
        QCOMPARE(french.memo, QStringLiteral("Pâtisserie “Été” – 8€"));
        QCOMPARE(accents.LANGUAGE, QStringLiteral("FRA"));

        // The same text handed over as text.
        QFile file(fixture("sgml_checking.ofx"));
        // This path skips the decoding of bytes: fromLatin1 makes one character of each byte, and
        // readTransactions starts from the finished string.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(OFXReader::readTransactions(QString::fromLatin1(file.readAll())), lf);
    }

    void readsCreditCardAndSeveralStatements() {
        const ActivityDictionary card = OFXReader::readFileForTransactions(fixture("creditcard.qfx"));
        QCOMPARE(card.accounts.size(), 1);
        QCOMPARE(card.accounts[0].aggregateType, OFXCreditCardAggregateType);
        QCOMPARE(card.accounts[0].ACCTID, QStringLiteral("4111222233334444"));
        QCOMPARE(card.accounts[0].transactions->size(), 2);
        QCOMPARE(card.accounts[0].transactions->at(1).amount, dec("100"));
        QCOMPARE(card.accounts[0].ledgerBalance, dec("-319.99"));
        // A card statement is complete without a bank number; the field stays unset and is not an
        // empty string.
        QCOMPARE(card.accounts[0].BANKID, std::nullopt);

        const ActivityDictionary two = OFXReader::readFileForTransactions(fixture("two_statements.ofx"));
        QCOMPARE(two.accounts.size(), 2);
        // Both kinds of statement land in one list, so callers have to look at aggregateType to
        // tell them apart.
        QCOMPARE(two.accounts[0].aggregateType, OFXBankAggregateType);
        QCOMPARE(two.accounts[0].ACCTID, QStringLiteral("CHK-1"));
        QCOMPARE(two.accounts[1].aggregateType, OFXCreditCardAggregateType);
        QCOMPARE(two.accounts[1].ACCTID, QStringLiteral("CC-2"));
        // A statement without a BANKTRANLIST has no list, but its balance.
        QCOMPARE(two.accounts[1].transactions, std::nullopt);
        QCOMPARE(two.accounts[1].ledgerBalance, dec("-5"));
        // With no sign-on details to read, these fields are unset and the statements are still
        // accepted.
        QCOMPARE(two.LANGUAGE, std::nullopt);
        QCOMPARE(two.FI_ORG, std::nullopt);
    }

    void laterListsAndBalancesReplaceEarlierOnes() {
        // Two lists with one and two transactions, and two available balances. Merging would give
        // three lines and a start date of 1 January; replacing gives the two lines and the dates
        // of the second list. The same elements repeated inside one list or balance would be
        // refused instead.
        const QString text = QStringLiteral(
            "<OFX><STMTRS><ACCTID>1"
            "<BANKTRANLIST><DTSTART>20230101<DTEND>20230115<STMTTRN><DTPOSTED>20230102<TRNAMT>-1</STMTTRN></"
            "BANKTRANLIST>"
            "<BANKTRANLIST><DTSTART>20230116<DTEND>20230131<STMTTRN><DTPOSTED>20230120<TRNAMT>-2</STMTTRN>"
            "<STMTTRN><DTPOSTED>20230121<TRNAMT>-3</STMTTRN></BANKTRANLIST>"
            "<LEDGERBAL><BALAMT>7<DTASOF>20230131</LEDGERBAL>"
            "<AVAILBAL><BALAMT>1<DTASOF>20230130</AVAILBAL><AVAILBAL><BALAMT>2<DTASOF>20230131</AVAILBAL>"
            "</STMTRS></OFX>");
        // The account is copied, because the dictionary it comes from is a temporary that is gone
        // after this statement. A reference would dangle.
        const ActivityAccount account = OFXReader::readTransactions(text).accounts.at(0);
        QCOMPARE(account.transactions->size(), 2);
        QCOMPARE(account.transactions->at(0).amount, dec("-2"));
        QCOMPARE(account.startDate, day(2023, 1, 16));
        QCOMPARE(account.availableBalance, dec("2"));
        QCOMPARE(account.availableBalanceDate, day(2023, 1, 31));
    }

    // Each row pairs a fixture with the full text of the reason, so a change of wording in the
    // reader has to be made here too.
    void failsWithAReasonThatSaysWhatWasFound_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // "0 or 1" marks an element that may be left out but not repeated, while a bare "1" marks
        // a required one. Two candidates are refused, as choosing one could put the wrong name on
        // a transaction.
        QTest::newRow("payee aggregate: two NAMEs") << "payee_aggregate.ofx"
                                                    << "Expected 0 or 1 NAME(s), got 2 instead";
        // Two account numbers leave it open which one the statement belongs to, so the read stops.
        QTest::newRow("transfer: two ACCTIDs") << "transfer_acctto.ofx"
                                               << "Expected 1 ACCTID(s), got 2 instead";
        QTest::newRow("date not of eight digits") << "bad_dtposted.ofx"
                                                  << "Could not read the date \"2023-01-05\" in DTPOSTED.";
        QTest::newRow("amount with a currency sign")
            << "bad_trnamt.ofx"
            << "Could not read the amount \"$1,00\" in TRNAMT: it is not a plain decimal number.";
        QTest::newRow("balance in words")
            << "bad_balamt.ofx"
            << "Could not read the amount \"N/A\" in BALAMT: it is not a plain decimal number.";
        // An exponent has a reason of its own, apart from the general one for text that is no
        // plain decimal.
        QTest::newRow("amount with an exponent")
            << "exponent_trnamt.ofx"
            << "Could not read the amount \"-1e6144\" in TRNAMT: it has an exponent.";
        // The statement and the list are never closed, nor is there a balance: refused, not read as empty.
        QTest::newRow("file ends inside the statement") << "truncated_statement.ofx"
                                                        << "Expected 1 LEDGERBAL(s), got 0 instead";
        // The last three rows tell apart kinds of files that yield no statement: no OFX element at
        // all, a statement of a kind that is not read, and a sign-on the bank turned down. The
        // user gets the cause, not an empty import.
        QTest::newRow("html page") << "not_ofx_html.ofx"
                                   << "The file is not an OFX file: it has no OFX element.";
        QTest::newRow("investment only")
            << "investment_only.ofx"
            << "The file holds only an investment statement; it has no bank or credit card statement.";
        QTest::newRow("sign-on refused") << "signon_error.ofx"
                                         << "The bank refused the sign-on (code 15500: Wrong user ID or "
                                            "password). The file holds no statement.";
    }
    void failsWithAReasonThatSaysWhatWasFound() {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        // The result of the read is dropped, since only the exception matters. An empty optional
        // means that nothing was thrown, and the QVERIFY below then fails before the dereferences.
        const std::optional<ImportException> failure =
            test::raised([&] { OFXReader::readFileForTransactions(fixture(file)); });
        QVERIFY(failure);
        QCOMPARE(failure->name(), QStringLiteral("DLParseException"));
        QCOMPARE(failure->reason(), reason);
    }

    void failsOnMissingOrRepeatedElements_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // This text holds no statement either, yet the reason names LANGUAGE: the sign-on details
        // are checked before the search for statements is judged.
        QTest::newRow("two LANGUAGEs") << "<OFX><LANGUAGE>ENG<LANGUAGE>FRA</OFX>"
                                       << "Expected 0 or 1 LANGUAGE(s), got 2 instead";
        // The statement here is empty and would fail as well, so the row also fixes the order: FI
        // is read first, and once it is present its FID is required.
        QTest::newRow("FI without FID") << "<OFX><FI><ORG>Bank</FI><STMTRS></STMTRS></OFX>"
                                        << "Expected 1 FID(s), got 0 instead";
        // ACCTID is given so that the read gets as far as the balance. A ledger balance is
        // required, whereas an available balance may be left out.
        QTest::newRow("no LEDGERBAL") << "<OFX><STMTRS><ACCTID>1</STMTRS></OFX>"
                                      << "Expected 1 LEDGERBAL(s), got 0 instead";
        // The balance is absent here too; CURDEF is named because it is read earlier.
        QTest::newRow("two CURDEFs") << "<OFX><STMTRS><ACCTID>1<CURDEF>USD<CURDEF>EUR</STMTRS></OFX>"
                                     << "Expected 0 or 1 CURDEF(s), got 2 instead";
        // A BANKTRANLIST may be left out altogether, but one that is present must state both ends
        // of its period. It is read before the ledger balance, which this text also lacks.
        QTest::newRow("list without DTEND")
            << "<OFX><STMTRS><ACCTID>1<BANKTRANLIST><DTSTART>20230101</BANKTRANLIST></STMTRS></OFX>"
            << "Expected 1 DTEND(s), got 0 instead";
        QTest::newRow("line without TRNAMT")
            << statementWith("<DTPOSTED>20230105") << "Expected 1 TRNAMT(s), got 0 instead";
        QTest::newRow("two FITIDs") << statementWith("<DTPOSTED>20230105<TRNAMT>1<FITID>a<FITID>b")
                                    << "Expected 0 or 1 FITID(s), got 2 instead";
        QTest::newRow("balance without DTASOF")
            << "<OFX><STMTRS><ACCTID>1<LEDGERBAL><BALAMT>1</LEDGERBAL></STMTRS></OFX>"
            << "Expected 1 DTASOF(s), got 0 instead";
        // An OFX element with nothing in it gets a different reason from a file that has no such
        // element.
        QTest::newRow("empty OFX") << "OFXHEADER:100\n\n<OFX></OFX>"
                                   << "The file holds no bank or credit card statement.";
        // Code 0 in the sign-on status means success and is passed over, so the reason comes from
        // the status of the statement response, with its code 2000 and message.
        QTest::newRow("statement error")
            << "<OFX><SONRS><STATUS><CODE>0</STATUS></SONRS><STMTTRNRS><STATUS><CODE>2000<MESSAGE>General "
               "Server Error</STATUS></STMTTRNRS></OFX>"
            << "The bank sent an error instead of a statement (code 2000: General Server Error).";
    }
    void failsOnMissingOrRepeatedElements() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const std::optional<ImportException> failure =
            test::raised([&] { OFXReader::readTransactions(text); });
        QVERIFY(failure);
        QCOMPARE(failure->name(), QStringLiteral("DLParseException"));
        QCOMPARE(failure->reason(), reason);
    }

    // These helpers work on text, not on a parsed tree, and the reader's handling of unclosed tags
    // rests on them. In the first case the first NAME ends at its closing tag, the second at MEMO
    // and is trimmed to "b", and the third holds a blank and is dropped, which leaves two values.
    void findsElementsByTheReadingRule() {
        // Content runs to the closing tag, else to the next "<"; blank contents are absent; case is ignored.
        QCOMPARE(OFXReader::elements("name", "<NAME>a</name><Name>  b  <MEMO>m<NAME> <MEMO>"),
                 (QStringList{"a", "b"}));
        QCOMPARE(OFXReader::optionalElement("FITID", "<FITID>   <NAME>x"), std::nullopt);
        QCOMPARE(OFXReader::element("X", "<X>tail at the end"), QStringLiteral("tail at the end"));
        // A leaf's value never holds mark-up, wherever its closing tag stands.
        QCOMPARE(OFXReader::elements("A", "<A>1<B>2</A><A>3</A>"), (QStringList{"1", "3"}));
        // An aggregate holds its tags; one left open ends where the next of its name opens.
        QCOMPARE(OFXReader::elements("STMTTRN", "<STMTTRN>a<STMTTRN>b<NAME>x</STMTTRN>"),
                 (QStringList{"a", "b<NAME>x"}));
        // Matches come in the order of the text, not of the tag list: the card statement is first
        // although its tag is given second. Each is paired with the tag as the caller spelled it,
        // whatever the case in the text.
        QCOMPARE(
            OFXReader::elementsByTags({"STMTRS", "CCSTMTRS"}, "<ccstmtrs>c</ccstmtrs><STMTRS>s</STMTRS>"),
            (QList<QPair<QString, QString>>{{"CCSTMTRS", "c"}, {"STMTRS", "s"}}));
        // The third argument is the number of elements the caller insists on; any other count
        // throws.
        const std::optional<ImportException> failure =
            test::raised([] { OFXReader::elements("X", "<X>1<X>2", 1); });
        QVERIFY(failure);
        QCOMPARE(failure->reason(), QStringLiteral("Expected 1 X(s), got 2 instead"));
    }

    // A list or a transaction left open keeps what it holds: it runs to the next of its kind or to the end
    // of the aggregate around it.
    void anAggregateLeftOpenKeepsItsLines() {
        const ActivityDictionary result =
            OFXReader::readFileForTransactions(fixture("unclosed_tranlist.ofx"));
        const ActivityAccount& account = result.accounts.at(0);
        QVERIFY(account.transactions);
        QCOMPARE(account.transactions->size(), 2);
        QCOMPARE(account.transactions->at(0).name, QStringLiteral("GROCER"));
        QCOMPARE(account.transactions->at(1).amount, dec("250"));
        QCOMPARE(account.transactions->at(1).name, QStringLiteral("REFUND"));
        QCOMPARE(account.ledgerBalance, dec("530"));

        // The first transaction has no end tag and has to stop where the second opens. If it ran
        // on to the shared end tag, it would hold two TRNAMTs and be refused for the count.
        const QString openFirst = QStringLiteral(
            "<OFX><STMTRS><ACCTID>1<BANKTRANLIST><DTSTART>20230101<DTEND>20230131"
            "<STMTTRN><DTPOSTED>20230102<TRNAMT>-1<STMTTRN><DTPOSTED>20230103<TRNAMT>-2</STMTTRN>"
            "</BANKTRANLIST><LEDGERBAL><BALAMT>0<DTASOF>20230131</LEDGERBAL></STMTRS></OFX>");
        // Copies the list out of the temporary dictionary, so that it can be used in the lines
        // below.
        const QList<ActivityLine> lines = *OFXReader::readTransactions(openFirst).accounts.at(0).transactions;
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].amount, dec("-1"));
        QCOMPARE(lines[1].amount, dec("-2"));
    }

    // Files that other programs read: a decimal comma, no header and leaves closed out of place, CDATA.
    void readsWhatBanksWrite() {
        // The comma is read as the decimal sign in transactions and balances alike.
        const ActivityAccount comma =
            OFXReader::readFileForTransactions(fixture("decimal_comma.ofx")).accounts.at(0);
        QCOMPARE(comma.transactions->at(0).amount, dec("-200"));
        QCOMPARE(comma.transactions->at(1).amount, dec("12.5"));
        QCOMPARE(comma.ledgerBalance, dec("200.29"));
        QCOMPARE(comma.availableBalance, dec("150"));

        const ActivityDictionary bare = OFXReader::readFileForTransactions(fixture("headerless_closed.ofx"));
        QCOMPARE(bare.LANGUAGE, QStringLiteral("ENG"));
        const ActivityAccount& savings = bare.accounts.at(0);
        QCOMPARE(savings.ACCTID, QStringLiteral("NOHEAD-9"));
        QCOMPARE(savings.ACCTTYPE, QStringLiteral("SAVINGS"));
        QCOMPARE(savings.ledgerBalance, dec("3190.01"));
        QCOMPARE(savings.transactions->size(), 2);
        // The expected line is built in full and compared as a map, so that a stray closing tag
        // read into a value or an extra field would show.
        ActivityLine streaming;
        streaming.DTPOSTED = QStringLiteral("20230106");
        streaming.amount = dec("-9.99");
        streaming.fitID = QStringLiteral("H1");
        streaming.name = QStringLiteral("STREAMING");
        streaming.transactionType = QStringLiteral("DEBIT");
        QCOMPARE(savings.transactions->at(0).toVariantMap(), streaming.toVariantMap());
        QCOMPARE(savings.transactions->at(1).memo, QStringLiteral("January salary"));
        QCOMPARE(savings.transactions->at(1).amount, dec("1200"));

        const QList<ActivityLine> wrapped =
            *OFXReader::readFileForTransactions(fixture("cdata_payee.ofx")).accounts.at(0).transactions;
        // Inside CDATA, "<Harbour>" is part of the name. Taken as a tag, it would end the value
        // after "Chips".
        QCOMPARE(wrapped[0].name, QStringLiteral("Fish & Chips <Harbour>"));
        QCOMPARE(wrapped[0].memo, QStringLiteral("table 4"));
        QCOMPARE(wrapped[1].name, QStringLiteral("Kiosk")); // its closing tag left out
        QCOMPARE(wrapped[1].memo, QStringLiteral("open leaf"));
    }

    // Amounts are plain decimals that an exact decimal holds as they are; nothing is rounded or scaled.
    void amounts_data() {
        QTest::addColumn<QString>("trnamt");
        QTest::addColumn<QString>("amount"); // empty: refused
        QTest::addColumn<QString>("problem");
        // Amounts compare by value, so the trailing zero makes no difference.
        QTest::newRow("point") << "-12.50"
                               << "-12.5"
                               << "";
        QTest::newRow("comma") << "200,29"
                               << "200.29"
                               << "";
        QTest::newRow("plus, no whole digits") << "+.5"
                                               << "0.5"
                                               << "";
        // Written out, this amount has 36 digits, but the two zeros after the point do not count
        // towards the limit of 34. The row below has 35 digits that all count and is refused.
        QTest::newRow("34 digits") << QStringLiteral("-%1.00").arg(QString(34, QLatin1Char('9')))
                                   << QStringLiteral("-%1").arg(QString(34, QLatin1Char('9'))) << "";
        QTest::newRow("35 digits") << QString(35, QLatin1Char('1')) << ""
                                   << "it has more than 34 digits.";
        QTest::newRow("a huge exponent") << "-1e300"
                                         << ""
                                         << "it has an exponent.";
        // Refused, not rounded: either -1.00 or -1.01 would be an amount the bank did not state.
        QTest::newRow("three decimals") << "-1.005"
                                        << ""
                                        << "it has more than two decimals.";
        // Point and comma are each accepted as the decimal sign, but not together in one amount,
        // so thousands separators are not supported.
        QTest::newRow("grouping") << "1.234,56"
                                  << ""
                                  << "it is not a plain decimal number.";
        QTest::newRow("two signs") << "+-5"
                                   << ""
                                   << "it is not a plain decimal number.";
    }
    void amounts() {
        QFETCH(QString, trnamt);
        QFETCH(QString, amount);
        QFETCH(QString, problem);
        const QString text = statementWith(QStringLiteral("<DTPOSTED>20230105<TRNAMT>") + trnamt);
        // For a refused amount the exception leaves the lambda before the comparison, so dec is
        // not given the empty text. A QCOMPARE that fails in here returns from the lambda only;
        // the test is still recorded as failed and goes on below.
        const std::optional<ImportException> failure = test::raised([&] {
            const ActivityDictionary result = OFXReader::readTransactions(text);
            QCOMPARE(result.accounts.at(0).transactions->at(0).amount, dec(amount.toLatin1().constData()));
        });
        if (amount.isEmpty()) {
            QVERIFY(failure);
            // The expected text goes through excerpt as well, because the reader may shorten what
            // it quotes. Passing both values to one arg call keeps a percent sign in the first
            // from being taken as a place marker.
            QCOMPARE(failure->reason(), QStringLiteral("Could not read the amount \"%1\" in TRNAMT: %2")
                                            .arg(ImportException::excerpt(trnamt), problem));
        } else {
            QVERIFY(!failure);
        }
    }

    // A reason quotes at most a short piece of one line of the file, however much the element holds.
    void reasonsQuoteOneShortLine_data() {
        QTest::addColumn<QString>("transaction");
        // The final "x" makes sure that the amount is refused, whatever is checked about its
        // length.
        QTest::newRow("long amount") << "<DTPOSTED>20230105<TRNAMT>" + QString(5000, QLatin1Char('7')) + "x";
        QTest::newRow("amount over lines") << "<DTPOSTED>20230105<TRNAMT>12\n34\n56\n78 FOO";
        // The line feed falls within the first eight characters, so the date cannot be read and
        // its text ends up in the reason.
        QTest::newRow("date over lines") << "<DTPOSTED>2023\n0105\n\n\nlater<TRNAMT>1";
    }
    void reasonsQuoteOneShortLine() {
        QFETCH(QString, transaction);
        const std::optional<ImportException> failure =
            test::raised([&] { OFXReader::readTransactions(statementWith(transaction)); });
        QVERIFY(failure);
        // The rows fix only bounds, not the wording: no line feed, and under 120 characters for
        // the whole sentence, quote included. The reason itself is printed when a bound is broken.
        QVERIFY2(!failure->reason()->contains(QLatin1Char('\n')), qPrintable(*failure->reason()));
        QVERIFY2(failure->reason()->size() < 120, qPrintable(*failure->reason()));
    }

    void readsDatesByTheirFirstEightDigits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: no date
        QTest::newRow("date only") << "20230105"
                                   << "2023-01-05";
        // In UTC this moment is 04:30 on 6 January. The day the bank wrote is kept, as shifting by
        // the zone would move the transaction to another day.
        QTest::newRow("late evening west of UTC") << "20230105233000.000[-5:EST]"
                                                  << "2023-01-05";
        // The opposite shift: in UTC it is 14:30 on 4 January, and the day written is kept again.
        QTest::newRow("early morning east of UTC") << "20230105003000[+10:AEST]"
                                                   << "2023-01-05";
        QTest::newRow("time without zone") << "20231231235959"
                                           << "2023-12-31";
        QTest::newRow("leap day") << "20240229"
                                  << "2024-02-29";
        // Eight digits are not enough; they must name a day that exists in the calendar. 2023 has
        // no 29 February, and the date is not carried over to 1 March.
        QTest::newRow("not a leap day") << "20230229"
                                        << "";
        QTest::newRow("month 13") << "20231301"
                                  << "";
        QTest::newRow("separators") << "2023-01-05"
                                    << "";
        QTest::newRow("too short") << "202301"
                                   << "";
        QTest::newRow("year zero") << "00000101"
                                   << "";
    }
    void readsDatesByTheirFirstEightDigits() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // parseDate reports bad text with an empty optional and does not throw. The exception that
        // names the element, as for DTPOSTED above, is raised on the way through a full read.
        const std::optional<Date> date = OFXReader::parseDate(text);
        // No date becomes an empty string here, which matches the empty expected value of the
        // refused rows.
        QCOMPARE(date ? date->toDayString() : QString(), expected);
    }

    void cleansNames() {
        // The run of blanks, tab and line feed shrinks to one space. "&AMP;amp;" was escaped
        // twice: undoing it once, in any case, gives "&amp;", and undoing that gives "&".
        QCOMPARE(OFXReader::processName("A \t\n B&AMP;amp;C&amp; D"), QStringLiteral("A B&C& D"));
        QCOMPARE(OFXReader::processName("PLAIN NAME"), QStringLiteral("PLAIN NAME"));
    }

    void declaredEncodings() {
        // The character set decides here, and its bare number is turned into a full encoding name.
        QCOMPARE(OFXReader::declaredEncoding("OFXHEADER:100\nENCODING:USASCII\nCHARSET:1252\n\n<OFX>"),
                 QStringLiteral("windows-1252"));
        // With CHARSET:NONE the ENCODING line decides.
        QCOMPARE(OFXReader::declaredEncoding("OFXHEADER:100\r\nENCODING:UTF-8\r\nCHARSET:NONE\r\n\r\n<OFX>"),
                 QStringLiteral("UTF-8"));
        QCOMPARE(OFXReader::declaredEncoding("ENCODING:USASCII\nCHARSET:ISO-8859-1\n<OFX>"),
                 QStringLiteral("ISO-8859-1"));
        // USASCII without a character set counts as no declaration, so the caller has to settle on
        // an encoding itself.
        QCOMPARE(OFXReader::declaredEncoding("ENCODING:USASCII\nCHARSET:NONE\n<OFX>"), std::nullopt);
        // In the XML form the encoding comes from the XML declaration, and single quotes serve as
        // well as double ones.
        QCOMPARE(OFXReader::declaredEncoding("<?xml version=\"1.0\" encoding='ISO-8859-1'?><OFX>"),
                 QStringLiteral("ISO-8859-1"));
        // A header that says UTF-8 over Windows-1252 bytes is not believed.
        const QByteArray lying =
            "ENCODING:UTF-8\nCHARSET:NONE\n\n" +
            statementWith(QString::fromUtf8("<DTPOSTED>20230105<TRNAMT>1<NAME>Café")).toLatin1();
        // The é is the single byte E9, which in UTF-8 would have to be followed by continuation
        // bytes; here a "<" follows. That makes the bytes invalid as UTF-8, and the name comes out
        // right only if the reader falls back to another encoding.
        QCOMPARE(OFXReader::readData(lying).accounts[0].transactions->at(0).name, QStringLiteral("Café"));
    }

    // A file that cannot be opened fails under a different name from bad content and carries no
    // reason, so code that shows the reason must allow for its absence.
    void unreadableFileIsAnEncodingFailure() {
        const std::optional<ImportException> failure =
            test::raised([] { OFXReader::readFileForTransactions(fixture("no such file.ofx")); });
        QVERIFY(failure);
        QCOMPARE(failure->name(), QStringLiteral("DLParseEncodingException"));
        QCOMPARE(failure->reason(), std::nullopt);
    }
};

// Supplies main with a QCoreApplication, so no display is needed. The moc include below has to
// stay, since a class with Q_OBJECT in a .cpp file gets its meta-object code that way.
QTEST_GUILESS_MAIN(TestOFXReader)
#include "tst_OFXReader.moc"
