/*
 * Feeds dictionaries built by hand, or read from QIF text, CSV rows and an OFX fixture, to
 * ActivityCleanup and checks the names, ids, check numbers and dates it leaves behind. The
 * clean-up works in place: it changes the dictionary it is given and may store a guessed date
 * order in the ImportAccountSettings passed with it. Tests that use one settings object for
 * several calls therefore depend on the order of those calls. The date order tests cover both
 * sides of an ambiguous file: preprocessActivityDictionary raises when it cannot decide, while
 * dateOrderToConfirm proposes an order and leaves its arguments as they were.
 */
#include "import/ActivityCleanup.h"
#include "import/CSVImportSettings.h"
#include "import/CSVReader.h"
#include "import/ImportException.h"
#include "import/ImportTestSupport.h"
#include "import/OFXReader.h"
#include "import/QIFReader.h"
#include "support/TestSupport.h"

#include <QtTest>

using test::dec;
using test::fixture;

namespace {
// Sets only the fields whose keys are in the map, so a row can tell an absent value from a zero or
// empty one: {"checkNumber", 0} gives a line with check number 0, {} a line with none. A misspelt
// key is passed over silently and leaves its field unset.
ActivityLine ofxLine(const QVariantMap& fields) {
    ActivityLine line;
    // The clean-up raises on a posting date it cannot read, so each line starts with a readable
    // one. shapesEveryLine expects exactly this day, 5 January 2023.
    line.DTPOSTED = QStringLiteral("20230105");
    line.amount = dec("-1");
    if (fields.contains("name"))
        line.name = fields.value("name").toString();
    if (fields.contains("memo"))
        line.memo = fields.value("memo").toString();
    if (fields.contains("fitID"))
        line.fitID = fields.value("fitID").toString();
    if (fields.contains("referenceNumber"))
        line.referenceNumber = fields.value("referenceNumber").toString();
    if (fields.contains("checkNumber"))
        line.checkNumber = fields.value("checkNumber").toLongLong();
    return line;
}

// An OFX dictionary of one line from a bank known by its sign-on and account values.
ActivityDictionary ofxFrom(const QVariantMap& bank, const ActivityLine& line) {
    // The bank rules look at the sign-on values on the dictionary and at the account values, so
    // the one bank map is spread over both.
    ActivityDictionary dictionary;
    dictionary.format = QStringLiteral("ofx");
    // A key missing from the map becomes nullopt, not an empty text, so a row names just the
    // values its rule depends on.
    auto text = [&](const char* key) -> std::optional<QString> {
        return bank.contains(key) ? std::optional<QString>(bank.value(key).toString()) : std::nullopt;
    };
    dictionary.LANGUAGE = text("LANGUAGE");
    dictionary.FI_ORG = text("FI_ORG");
    dictionary.FI_FID = text("FI_FID");
    ActivityAccount account;
    account.BANKID = text("BANKID");
    account.ACCTTYPE = text("ACCTTYPE");
    account.currency = text("currency");
    // The list is optional in an account, and the tests reach through it with ->, so it has to be
    // set even for a single line.
    account.transactions = QList<ActivityLine>{line};
    dictionary.accounts.append(account);
    return dictionary;
}

// Writes one record per date and runs the text through the real QIF reader: "31/01/2023" becomes
// the lines D31/01/2023, T-1 and ^. The records keep the order of the list, which the tests rely
// on when they pick a line by index. The dates are still unread text at this point; turning them
// into Date values is left to the clean-up.
ActivityDictionary qifWithDates(const QStringList& dates) {
    QString text = QStringLiteral("!Type:Bank\n");
    for (const QString& date : dates)
        text += QStringLiteral("D%1\nT-1\n^\n").arg(date);
    return QIFReader::parseForTransactions(text);
}
} // namespace

// Test columns carry their values by meta type, so ActivityLine must be declared before addColumn
// and QFETCH use it, and outside the unnamed namespace.
Q_DECLARE_METATYPE(ActivityLine)

class TestActivityCleanup : public QObject {
    Q_OBJECT
private slots:
    // No row names a bank, so what changes here is the shaping given to a line whatever bank it
    // comes from.
    void shapesEveryLine_data() {
        QTest::addColumn<ActivityLine>("line");
        QTest::addColumn<QVariantMap>("expected"); // the keys the clean-up decides
        QTest::newRow("neither name nor memo") << ofxLine({}) << QVariantMap{{"name", "Unknown"}};
        QTest::newRow("memo only") << ofxLine({{"memo", "Coffee"}})
                                   << QVariantMap{{"name", "Coffee"}, {"memo", "Coffee"}};
        // The reference number "1234" fills the empty fitID first. The check number 1234 then says
        // the same as the fitID and goes, which is why the expected map has no checkNumber.
        QTest::newRow("reference number for a missing fitID, equal check number dropped")
            << ofxLine({{"name", "A"}, {"referenceNumber", "1234"}, {"checkNumber", 1234}})
            << QVariantMap{{"name", "A"}, {"referenceNumber", "1234"}, {"fitID", "1234"}};
        QTest::newRow("check number equal to the fitID")
            << ofxLine({{"name", "A"}, {"fitID", "77"}, {"checkNumber", 77}})
            << QVariantMap{{"name", "A"}, {"fitID", "77"}};
        // Zero counts as having no check number, though the field is set.
        QTest::newRow("zero check number")
            << ofxLine({{"name", "A"}, {"checkNumber", 0}}) << QVariantMap{{"name", "A"}};
        QTest::newRow("other check number kept")
            << ofxLine({{"name", "A"}, {"fitID", "9"}, {"checkNumber", 12}})
            << QVariantMap{{"name", "A"}, {"fitID", "9"}, {"checkNumber", 12}};
    }
    // Compares the whole map of the line, so a key that should have been dropped fails the test
    // just as a wrong value does.
    void shapesEveryLine() {
        QFETCH(ActivityLine, line);
        QFETCH(QVariantMap, expected);
        ActivityDictionary dictionary = ofxFrom({}, line);
        ImportAccountSettings settings;
        ActivityCleanup::preprocessActivityDictionary(dictionary, settings);
        QVariantMap shaped = dictionary.accounts[0].transactions->at(0).toVariantMap();
        // take() removes the date while checking it. With DTPOSTED and amount removed as well,
        // only the keys the rows state are left to compare.
        QCOMPARE(shaped.take("date").value<Date>(), Date::dateWithYear_DL(2023, 1, 5));
        shaped.remove("DTPOSTED");
        shaped.remove("amount");
        QCOMPARE(shaped, expected);
    }

    // The number that opens a row name is that of the bank rule it exercises. Several rules also
    // have a row that misses one condition, such as another account type, to show that the rule
    // then leaves the line alone.
    void appliesBankRules_data() {
        QTest::addColumn<QVariantMap>("bank");
        QTest::addColumn<ActivityLine>("line");
        QTest::addColumn<QVariantMap>("expected"); // name, fitID and checkNumber after the rules
        // Has a value in each field the rules may touch, so the effect of a rule shows as one
        // difference from "unchanged": rule 1 drops the fitID, rule 2 puts the memo "M" in place
        // of the name, rules 3 and 4 drop the check number.
        const ActivityLine plain =
            ofxLine({{"name", "N"}, {"memo", "M"}, {"fitID", "F"}, {"checkNumber", 5}});
        // The check number is an int here, whatever integer type the line's own map holds:
        // QVariant compares integers by value.
        const QVariantMap unchanged{{"name", "N"}, {"fitID", "F"}, {"checkNumber", 5}};
        QTest::newRow("1 Brazilian bank 0104")
            << QVariantMap{{"LANGUAGE", "POR"}, {"currency", "BRL"}, {"BANKID", "0104"}} << plain
            << QVariantMap{{"name", "N"}, {"checkNumber", 5}};
        QTest::newRow("2 Canadian bank") << QVariantMap{{"currency", "CAD"}, {"BANKID", "130000100"}} << plain
                                         << QVariantMap{{"name", "M"}, {"fitID", "F"}, {"checkNumber", 5}};
        QTest::newRow("2 US checking 296076301")
            << QVariantMap{{"currency", "USD"}, {"BANKID", "296076301"}, {"ACCTTYPE", "CHECKING"}} << plain
            << QVariantMap{{"name", "M"}, {"fitID", "F"}, {"checkNumber", 5}};
        // With no memo to take over, the name stays "N"; it is neither cleared nor turned into
        // "Unknown".
        QTest::newRow("2 without memo") << QVariantMap{{"currency", "CAD"}, {"BANKID", "130000100"}}
                                        << ofxLine({{"name", "N"}}) << QVariantMap{{"name", "N"}};
        QTest::newRow("3 Banco Leon") << QVariantMap{{"FI_ORG", "Banco Leon"}, {"FI_FID", "AVERAVER"}}
                                      << plain << QVariantMap{{"name", "N"}, {"fitID", "F"}};
        QTest::newRow("4 Banco do Brasil checking") << QVariantMap{{"FI_ORG", "Banco do Brasil"},
                                                                   {"LANGUAGE", "POR"},
                                                                   {"currency", "BRL"},
                                                                   {"ACCTTYPE", "CHECKING"}}
                                                    << plain << QVariantMap{{"name", "N"}, {"fitID", "F"}};
        // Differs from the row before only in the account type, so it is the savings account that
        // keeps its check number.
        QTest::newRow("4 Banco do Brasil savings") << QVariantMap{{"FI_ORG", "Banco do Brasil"},
                                                                  {"LANGUAGE", "POR"},
                                                                  {"currency", "BRL"},
                                                                  {"ACCTTYPE", "SAVINGS"}}
                                                   << plain << unchanged;
        // The name "DEBIT PURCHASE" says nothing about the payee, so the memo replaces it. The two
        // rows that follow change the account type and then the name, and the memo is not used.
        QTest::newRow("5 Citibank debit purchase")
            << QVariantMap{{"FI_ORG", "Citibank"}, {"FI_FID", "2102"}, {"ACCTTYPE", "CHECKING"}}
            << ofxLine({{"name", "DEBIT PURCHASE"}, {"memo", "GROCER"}}) << QVariantMap{{"name", "GROCER"}};
        QTest::newRow("5 Citibank not checking")
            << QVariantMap{{"FI_ORG", "Citibank"}, {"FI_FID", "2102"}, {"ACCTTYPE", "CREDITLINE"}}
            << ofxLine({{"name", "DEBIT PURCHASE"}, {"memo", "GROCER"}})
            << QVariantMap{{"name", "DEBIT PURCHASE"}};
        // The search ends at the matching bank even when its rule does nothing: rule 7's bank id is ignored.
        QTest::newRow("5 Citibank other name ends the search")
            << QVariantMap{{"FI_ORG", "Citibank"},
                           {"FI_FID", "2102"},
                           {"ACCTTYPE", "CHECKING"},
                           {"BANKID", "272484894"}}
            << ofxLine({{"name", "ATM"}, {"memo", "GROCER"}}) << QVariantMap{{"name", "ATM"}};
        // The name is replaced when digits follow the #, here 4411, and the text after them does
        // not prevent it.
        QTest::newRow("6 CMEFCU POS withdrawal")
            << QVariantMap{{"FI_ORG", "CMEFCU"}, {"FI_FID", "20586"}, {"ACCTTYPE", "CHECKING"}}
            << ofxLine({{"name", "POS Withdrawal #4411 X"}, {"memo", "DINER"}})
            << QVariantMap{{"name", "DINER"}};
        // Nothing follows the #, so the name does not match and stays.
        QTest::newRow("6 CMEFCU without digits")
            << QVariantMap{{"FI_ORG", "CMEFCU"}, {"FI_FID", "20586"}, {"ACCTTYPE", "CHECKING"}}
            << ofxLine({{"name", "POS Withdrawal #"}, {"memo", "DINER"}})
            << QVariantMap{{"name", "POS Withdrawal #"}};
        // The payee is cut out of the memo: everything up to "VISA DPS " and everything from "
        // CARD NBR:" on goes, which leaves "CORNER STORE".
        QTest::newRow("7 purchase memo")
            << QVariantMap{{"BANKID", "272484894"}, {"ACCTTYPE", "CHECKING"}}
            << ofxLine({{"name", "X"},
                        {"memo", "DBT PURCHASE ON 03/04 @ 12:30 VISA DPS CORNER STORE CARD NBR: -1234"}})
            << QVariantMap{{"name", "CORNER STORE"}};
        // A memo that is not of the purchase form becomes the name as a whole.
        QTest::newRow("7 other memo")
            << QVariantMap{{"BANKID", "272484894"}, {"ACCTTYPE", "CHECKING"}}
            << ofxLine({{"name", "X"}, {"memo", "ATM CASH"}}) << QVariantMap{{"name", "ATM CASH"}};
        // Two spaces count as no memo, otherwise the line would end up with a blank name.
        QTest::newRow("7 blank memo")
            << QVariantMap{{"BANKID", "272484894"}, {"ACCTTYPE", "CHECKING"}}
            << ofxLine({{"name", "X"}, {"memo", "  "}}) << QVariantMap{{"name", "X"}};
        QTest::newRow("unknown bank") << QVariantMap{{"BANKID", "1"}} << plain << unchanged;
    }
    // Checks the outcome of a rule and then that it is stable when the clean-up runs again on its
    // own result.
    void appliesBankRules() {
        QFETCH(QVariantMap, bank);
        QFETCH(ActivityLine, line);
        QFETCH(QVariantMap, expected);
        ActivityDictionary dictionary = ofxFrom(bank, line);
        ImportAccountSettings settings;
        ActivityCleanup::preprocessActivityDictionary(dictionary, settings);
        const QVariantMap after = dictionary.accounts[0].transactions->at(0).toVariantMap();
        // Picks out the three keys the rows state. The memo, date and amount are left out of this
        // comparison, so the rows need not repeat them.
        QVariantMap decided;
        for (const char* key : {"name", "fitID", "checkNumber"})
            if (after.contains(key))
                decided.insert(key, after.value(key));
        QCOMPARE(decided, expected);

        // A second run changes nothing.
        ActivityDictionary again = dictionary;
        ActivityCleanup::preprocessActivityDictionary(again, settings);
        // Compares the dictionaries, not just the picked keys. Under rule 2, for example, the
        // first run turns the name "N" into "M", and the second must find "M" and leave it.
        QCOMPARE(again, dictionary);
    }

    // Uses the bank of rule 2, which would turn the name "N" into "M". Both choices of the account
    // switch that off, so "N" stays; they differ in the fitID, which 0 removes and 1 keeps.
    void accountChoiceOverridesTheBankRules() {
        const QVariantMap canadian{{"currency", "CAD"}, {"BANKID", "130000100"}};
        const ActivityLine line = ofxLine({{"name", "N"}, {"memo", "M"}, {"fitID", "F"}});

        ActivityDictionary ignoringFitIDs = ofxFrom(canadian, line);
        // The settings are filled by position, so a change in the order of the struct's members
        // changes what this test means.
        ImportAccountSettings zero{std::nullopt, 0};
        ActivityCleanup::preprocessActivityDictionary(ignoringFitIDs, zero);
        QCOMPARE(ignoringFitIDs.accounts[0].transactions->at(0).fitID, std::nullopt);
        QCOMPARE(ignoringFitIDs.accounts[0].transactions->at(0).name, QStringLiteral("N"));

        // Needs a fresh dictionary: the run above has already removed the fitID from the other
        // one.
        ActivityDictionary rulesOff = ofxFrom(canadian, line);
        ImportAccountSettings one{std::nullopt, 1};
        ActivityCleanup::preprocessActivityDictionary(rulesOff, one);
        QCOMPARE(rulesOff.accounts[0].transactions->at(0).fitID, QStringLiteral("F"));
        QCOMPARE(rulesOff.accounts[0].transactions->at(0).name, QStringLiteral("N"));
    }

    void datesOfAnOFXFile() {
        ActivityDictionary dictionary = OFXReader::readFileForTransactions(fixture("sgml_checking.ofx"));
        ImportAccountSettings settings;
        ActivityCleanup::preprocessActivityDictionary(dictionary, settings);
        QCOMPARE(dictionary.accounts[0].transactions->at(0).date, Date::dateWithYear_DL(2023, 1, 5));
        // The order of OFX dates is not a matter of guessing, so reading them must not store one
        // for the account's later QIF files.
        QCOMPARE(settings.qifDateOrder, std::nullopt);

        ActivityLine unreadable = ofxLine({});
        // Replaces the readable date that ofxLine put in. The clean-up must raise here instead of
        // leaving the line without a date.
        unreadable.DTPOSTED = QStringLiteral("yesterday");
        ActivityDictionary built = ofxFrom({}, unreadable);
        QVERIFY(test::raised([&] { ActivityCleanup::preprocessActivityDictionary(built, settings); }));
    }

    // One settings object goes through all three runs: the first stores the order, the other two
    // are read with it. The parts cannot be reordered or given settings of their own.
    void guessesAndRemembersTheDateOrder() {
        ImportAccountSettings settings;
        // There is no month 31 and no month 15, so neither date can be read month first, and DMY
        // is stored.
        ActivityDictionary first = qifWithDates({"31/01/2023", "15/02/2023"});
        ActivityCleanup::preprocessActivityDictionary(first, settings);
        QCOMPARE(settings.qifDateOrder, DateOrder::DMY);
        QCOMPARE(first.accounts[0].transactions->at(1).date, Date::dateWithYear_DL(2023, 2, 15));

        // A later file is read with the stored order, even when alone it would suggest another.
        ActivityDictionary second = qifWithDates({"01/12/2023"});
        ActivityCleanup::preprocessActivityDictionary(second, settings);
        // Day first, 01/12/2023 is 1 December; month first it would be 12 January.
        QCOMPARE(second.accounts[0].transactions->at(0).date, Date::dateWithYear_DL(2023, 12, 1));

        // A date that does not read with the stored order.
        ActivityDictionary third = qifWithDates({"05/01/2023", "01/31/2023"});
        const std::optional<ImportException> failure =
            test::raised([&] { ActivityCleanup::preprocessActivityDictionary(third, settings); });
        QVERIFY(failure);
        QCOMPARE(failure->name(), QStringLiteral("DLParseAmbiguousDateException"));
        // The sample is the date that failed, not the first of the file. The parseFailed key tells
        // this case from an undecided order, which raises the same exception name with the sample
        // alone.
        QCOMPARE(failure->userInfo(), (QVariantMap{{"sampleText", "01/31/2023"}, {"parseFailed", ""}}));
        // The lines are worked through in order, so the one before the failure already has its
        // date: a failed run can leave a dictionary partly converted.
        QCOMPARE(third.accounts[0].transactions->at(0).date, Date::dateWithYear_DL(2023, 1, 5));
    }

    // Both dates read either way, 01/02 as 1 February or 2 January and 03/04 as 3 April or 4
    // March, and nothing favours one order. The clean-up then raises and stores no order.
    void undecidedOrderAsksTheUser() {
        ImportAccountSettings settings;
        ActivityDictionary dictionary = qifWithDates({"01/02/2023", "03/04/2023"});
        const std::optional<ImportException> failure =
            test::raised([&] { ActivityCleanup::preprocessActivityDictionary(dictionary, settings); });
        QVERIFY(failure);
        QCOMPARE(failure->name(), QStringLiteral("DLParseAmbiguousDateException"));
        QCOMPARE(failure->userInfo(), (QVariantMap{{"sampleText", "01/02/2023"}}));
        QCOMPARE(settings.qifDateOrder, std::nullopt);

        // The user's choice, then the same dictionary again.
        settings.qifDateOrder = DateOrder::MDY;
        // The failed run left the dictionary usable, so the caller only has to set the order and
        // call again; the file need not be read a second time. Month first, 03/04/2023 is 4 March.
        ActivityCleanup::preprocessActivityDictionary(dictionary, settings);
        QCOMPARE(dictionary.accounts[0].transactions->at(1).date, Date::dateWithYear_DL(2023, 3, 4));
    }

    // The order the import sheet has the person confirm for dates that read in more than one order: the
    // order of a file this program wrote, else the region's, else the count's.
    void anAmbiguousOrderIsPreselectedAndConfirmed_data() {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written"); // the file is an export of this program
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("toConfirm"); // empty: nothing to confirm
        // Held as an int so that the enum needs no meta type. Rows with nothing to confirm put 0
        // here as a filler, which the test does not compare.
        QTest::addColumn<int>("ground");
        // Day first these are the first of February, March and April; month first they are three
        // days in a row in January. Both readings are valid, yet counting alone settles on MDY, so
        // a row that expects DMY shows that something else decided.
        const QStringList firsts{"01/02/2023", "01/03/2023", "01/04/2023"};
        const int written = int(DateOrderGround::WrittenByThisProgram);
        const int region = int(DateOrderGround::Region);
        const int counted = int(DateOrderGround::Counted);
        QTest::newRow("the region's order, day first") << firsts << "qif"
                                                       << ""
                                                       << ""
                                                       << "DMY"
                                                       << "DMY" << region;
        QTest::newRow("the region's order, month first") << firsts << "qif"
                                                         << ""
                                                         << ""
                                                         << "MDY"
                                                         << "MDY" << region;
        // The region says MDY, but the order the file was written with comes first.
        QTest::newRow("our own export over the region") << firsts << "qif"
                                                        << ""
                                                        << "DMY"
                                                        << "MDY"
                                                        << "DMY" << written;
        QTest::newRow("csv alike") << QStringList{"05/01/2023", "06/01/2023"} << "csv"
                                   << ""
                                   << ""
                                   << "MDY"
                                   << "MDY" << region;
        // None of these dates can be read year first, so the region's order is passed over and the
        // count decides.
        QTest::newRow("a region order that reads no date: counted") << firsts << "qif"
                                                                    << ""
                                                                    << ""
                                                                    << "YMD"
                                                                    << "MDY" << counted;
        // These are the dates on which undecidedOrderAsksTheUser raises. With a region given there
        // is still an order to propose.
        QTest::newRow("nothing counted: the region") << QStringList{"01/02/2023", "03/04/2023"} << "qif"
                                                     << ""
                                                     << ""
                                                     << "DMY"
                                                     << "DMY" << region;
        // 31/01/2023 can only be day first, so there is no question to ask, even in a region that
        // writes the month first.
        QTest::newRow("a day above 12 decides") << QStringList{"01/02/2023", "31/01/2023"} << "qif"
                                                << ""
                                                << ""
                                                << "MDY"
                                                << "" << 0;
        // Both dates are ambiguous, but the order stored for the account answers the question
        // before the region is looked at.
        QTest::newRow("the account knows its order") << QStringList{"01/02/2023", "01/03/2023"} << "qif"
                                                     << "DMY"
                                                     << ""
                                                     << "MDY"
                                                     << "" << 0;
        // The same dates as in the row before, with no stored order; the format alone is enough to
        // leave nothing to confirm.
        QTest::newRow("ofx dates") << QStringList{"01/02/2023", "01/03/2023"} << "ofx"
                                   << ""
                                   << ""
                                   << "MDY"
                                   << "" << 0;
    }
    void anAmbiguousOrderIsPreselectedAndConfirmed() {
        QFETCH(QStringList, dates);
        QFETCH(QString, format);
        QFETCH(QString, stored);
        QFETCH(QString, written);
        QFETCH(QString, region);
        QFETCH(QString, toConfirm);
        QFETCH(int, ground);
        // The dates come through the QIF reader in every row, and the format is relabelled
        // afterwards. The csv and ofx rows therefore test how the format is treated, not the
        // readers of those formats.
        ActivityDictionary dictionary = qifWithDates(dates);
        dictionary.format = format;
        dictionary.exportDateOrder = dateOrderFromText(written);
        ImportAccountSettings settings;
        settings.qifDateOrder = dateOrderFromText(stored);
        const std::optional<UnconfirmedDateOrder> guess =
            ActivityCleanup::dateOrderToConfirm(dictionary, settings, dateOrderFromText(region));
        QCOMPARE(guess ? dateOrderText(guess->order) : QString(), toConfirm);
        if (guess) {
            QCOMPARE(int(guess->ground), ground);
            QCOMPARE(guess->sampleText, dates.first());
            // At most the first two dates are offered as samples: the rows with three dates expect
            // the third to be left out.
            QCOMPARE(guess->samples, dates.mid(0, 2));
        }
        // Nothing of the dictionary or the settings changes on the way.
        QCOMPARE(settings.qifDateOrder, dateOrderFromText(stored));
        QVERIFY(!dictionary.accounts[0].transactions->at(0).date);
    }

    // A file with no lines has no dates to judge by. That is not an undecided order: the clean-up
    // must neither raise nor store a guess that would bind the next file.
    void csvWithoutLinesGuessesNothing() {
        using namespace CSVImportSettings;
        // The only row is declared to be the header, so the dictionary ends up with an account
        // layout but no lines.
        ActivityDictionary dictionary = CSVReader::readRows(
            {{"Date", "Payee", "Amount"}},
            {{CSVHasHeaderKey, true},
             {CSVColumnMappingKey, QVariantMap{{CSVDateKey, 0}, {CSVPayeeKey, 1}, {CSVAmountKey, 2}}}});
        ImportAccountSettings settings;
        ActivityCleanup::preprocessActivityDictionary(dictionary, settings);
        QCOMPARE(settings.qifDateOrder, std::nullopt);
    }
};

// Runs the tests with a QCoreApplication, without a display. The moc file has to be included after
// the class, since Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestActivityCleanup)
#include "tst_ActivityCleanup.moc"
