// The widget-free state of the import sheets: which fields a CSV mapping needs and offers, what the
// options do to it, its instruction, its model; the summary's words and the statements' labels.

#include "import/CSVImportSettings.h"
#include "import/ImportException.h"
#include "import/ui/CSVRowsModel.h"
#include "import/ui/CSVSettingsController.h"
#include "import/ui/ImportAlerts.h"
#include "import/ui/ImportController.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// Test tables carry their cells through QMetaType, so addColumn and QFETCH can hold an
// ImportResult only once it is known there. The macro has to stand at global scope, ahead of the
// first use.
Q_DECLARE_METATYPE(ImportResult)

using namespace CSVImportSettings;

// Qt Test runs the private slots one by one, and a slot with a partner named _data runs once per
// row of that table. The class has no fields and each slot builds its own controller or record, so
// no row depends on what an earlier one left behind.
class TestImportControllers : public QObject {
    Q_OBJECT
private slots:
    // The sign option adds a field to Amount, while the separate option replaces Amount with two
    // fields. Payee is required only from a bank. The app rows end their instruction with "other"
    // because that import offers fields beyond the required ones.
    void requiredFieldsByImportAndOption_data() {
        QTest::addColumn<bool>("fromBank");
        QTest::addColumn<QString>("option"); // "", "sign" or "separate"
        QTest::addColumn<QStringList>("required");
        QTest::addColumn<QString>("instruction");
        QTest::newRow("bank") << true << "" << QStringList{CSVDateKey, CSVPayeeKey, CSVAmountKey}
                              << "date, payee and amount";
        QTest::newRow("bank, sign") << true << "sign"
                                    << QStringList{CSVDateKey, CSVPayeeKey, CSVAmountKey, CSVAmountSignKey}
                                    << "date, payee, amount and amount sign";
        QTest::newRow("bank, separate")
            << true << "separate" << QStringList{CSVDateKey, CSVPayeeKey, CSVDepositKey, CSVWithdrawal}
            << "date, payee, deposit and withdrawal";
        QTest::newRow("app") << false << "" << QStringList{CSVDateKey, CSVAmountKey}
                             << "date, amount and other";
        QTest::newRow("app, separate")
            << false << "separate" << QStringList{CSVDateKey, CSVDepositKey, CSVWithdrawal}
            << "date, deposit, withdrawal and other";
    }
    void requiredFieldsByImportAndOption() {
        QFETCH(bool, fromBank);
        QFETCH(QString, option);
        QFETCH(QStringList, required);
        QFETCH(QString, instruction);
        CSVSettingsController controller;
        controller.setIsImportFromBank(fromBank);
        // One row of four columns is enough: nothing gets mapped here, so the required fields
        // follow from the kind of import and the option alone.
        controller.setupWithRows({{"a", "b", "c", "d"}});
        if (option == QLatin1String("sign"))
            controller.setSeparateAmountSign(true);
        if (option == QLatin1String("separate"))
            controller.setSeparateDepositWithdrawal(true);
        QCOMPARE(controller.requiredFields(), required);
        QCOMPARE(controller.instructionText(),
                 QStringLiteral("Please identify the %1 fields below by clicking on their column headers.")
                     .arg(instruction));
        // Compares two truths: an import from an app must offer more fields than it requires, an
        // import from a bank must not. For "bank, sign" that means at most four fields on offer.
        QCOMPARE(controller.availableFields().size() > required.size(), !fromBank);
    }

    void optionsExcludeEachOtherAndDropWhatTheyNoLongerOffer() {
        CSVSettingsController controller;
        controller.setupWithRows({{"01/05/2023", "Shop", "-1"}});
        controller.mapColumn(0, CSVDateKey);
        controller.mapColumn(1, CSVPayeeKey);
        controller.mapColumn(2, CSVAmountKey);
        QVERIFY(controller.importEnabled());
        controller.setSeparateAmountSign(true);
        QCOMPARE(controller.fieldMappedToColumnIndex(2), CSVAmountKey); // still offered
        // Amount is still mapped, but the option now also requires the amount sign, which no
        // column carries, so the import that was possible a moment ago is blocked.
        QVERIFY(!controller.importEnabled());
        QVERIFY(!controller.separateDepositWithdrawalEnabled());
        controller.setSeparateDepositWithdrawal(true); // refused while the sign option is on
        QVERIFY(!controller.separateDepositWithdrawal());
        // The sign option has to go off first, otherwise the next call would be refused like the
        // one above.
        controller.setSeparateAmountSign(false);
        controller.setSeparateDepositWithdrawal(true);
        // Deposit and withdrawal take the place of Amount, so column 2 loses a field that is no
        // longer on offer.
        QCOMPARE(controller.fieldMappedToColumnIndex(2), std::nullopt);
        // A field moves to the column it is placed on; the blank item unmaps.
        controller.mapColumn(1, CSVDateKey);
        QCOMPARE(controller.fieldMappedToColumnIndex(0), std::nullopt);
        QCOMPARE(controller.fieldMappedToColumnIndex(1), CSVDateKey);
        controller.mapColumn(1, std::nullopt);
        // Amount went with the option, and Date took the place of Payee on column 1. That Date was
        // the last mapping left, so unmapping it empties the whole map.
        QVERIFY(controller.columnMapping().isEmpty());
    }

    void theRowsModelGreysWhatIsNotImported() {
        CSVSettingsController controller;
        controller.setupWithRows({{"Date", "Payee"}, {"01/05/2023", "Shop"}});
        CSVRowsModel model(controller);
        // The tester listens to the model's signals and turns any breach of the item model rules
        // into a test failure. It is declared after the model, so it is destroyed before it.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 2);
        // Row 1 is greyed because its column has no field yet; mapping column 0 clears it without
        // a reload of the model.
        QVERIFY(model.isGreyed(1, 0));
        controller.mapColumn(0, CSVDateKey);
        QVERIFY(!model.isGreyed(1, 0));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
        controller.setHasHeader(true);
        // Column 0 is still mapped, so only the header option can grey this cell: row 0 now counts
        // as titles, not as data.
        QVERIFY(model.isGreyed(0, 0));
        controller.setupWithRows({{"x"}});
        // New rows in the controller change the shape of the table, here from two columns to one,
        // and the model is told through reload().
        model.reload();
        QCOMPARE(model.columnCount(), 1);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable));
    }

    // Each row spoils one text and keeps the other readable, so the alert can only be about the
    // spoiled one. An amount followed by a currency code does not count as an amount.
    void aTextThatDoesNotReadIsNamed_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::newRow("date") << "Jan 5, 2023"
                              << "-1"
                              << "This text \"Jan 5, 2023\" does not look like a date.";
        QTest::newRow("amount") << "01/05/2023"
                                << "12.50 USD"
                                << "This text \"12.50 USD\" does not look like an amount.";
    }
    void aTextThatDoesNotReadIsNamed() {
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        CSVSettingsController controller;
        controller.setupWithRows({{date, "Shop", amount}});
        controller.mapColumn(0, CSVDateKey);
        controller.mapColumn(1, CSVPayeeKey);
        controller.mapColumn(2, CSVAmountKey);
        const CSVSettingsController::ImportAttempt attempt = controller.import();
        QVERIFY(attempt.alert);
        // A failed attempt carries an alert and no activity, so nothing half read can be passed
        // on.
        QVERIFY(!attempt.activity);
        QCOMPARE(attempt.alert->messageText, message);
    }

    void theRememberChoiceDecidesTheSettingsHandedOver() {
        CSVSettingsController controller;
        controller.setupWithRows({{"01/05/2023", "Shop", "-1"}});
        controller.mapColumn(0, CSVDateKey);
        controller.mapColumn(1, CSVPayeeKey);
        controller.mapColumn(2, CSVAmountKey);
        // The remember choice has not been touched yet, so this also fixes its default: settings
        // are handed over unless the person declines.
        QVERIFY(controller.import().settings);
        controller.setRememberSetting(false);
        const CSVSettingsController::ImportAttempt attempt = controller.import();
        // The activity is still there, which shows that the absent settings come from the choice
        // and not from a failed import.
        QVERIFY(attempt.activity);
        QVERIFY(!attempt.settings);
    }

    void summaryWords_data() {
        QTest::addColumn<ImportResult>("result");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("one matched") << ImportResult{0, 0, 1}
                                     << QStringList{"1 transaction was imported",
                                                    "1 matched pending transactions",
                                                    "0 were new transactions", ""};
        // The values stand for duplicates, new and matched, in that order. The title counts
        // matched and new together, 3 + 1 = 4, and leaves the 2 duplicates out.
        QTest::newRow("several") << ImportResult{2, 1, 3}
                                 << QStringList{"4 transactions were imported",
                                                "3 matched pending transactions", "1 was a new transaction",
                                                "2 duplicates were not imported"};
        // Zero takes the plural, and a single duplicate the singular. With no duplicates at all,
        // as in the first row, the label is empty.
        QTest::newRow("one duplicate")
            << ImportResult{1, 0, 0}
            << QStringList{"0 transactions were imported", "0 matched pending transactions",
                           "0 were new transactions", "1 duplicate was not imported"};
    }
    void summaryWords() {
        QFETCH(ImportResult, result);
        QFETCH(QStringList, words);
        // The extra parentheses keep the commas of the braced list from being taken as separate
        // arguments of the macro.
        QCOMPARE((QStringList{ImportController::summaryTitle(result), ImportController::matchedLabel(result),
                              ImportController::newLabel(result), ImportController::duplicateLabel(result)}),
                 words);
    }

    void everyStatementHasALabel_data() {
        QTest::addColumn<QString>("aggregate");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::newRow("checking") << OFXBankAggregateType << "CHECKING"
                                  << "123456789"
                                  << "Checking xxxx6789";
        // A label ends in the last four characters of the account's id; an id shorter than that,
        // such as "12", is shown whole.
        QTest::newRow("savings") << OFXBankAggregateType << "SAVINGS"
                                 << "12"
                                 << "Savings xxxx12";
        // A credit card statement has no account type here, so its name comes from the aggregate.
        QTest::newRow("credit card") << OFXCreditCardAggregateType << ""
                                     << "4111111111111111"
                                     << "Credit Card xxxx1111";
        QTest::newRow("money market") << OFXBankAggregateType << "MONEYMRKT"
                                      << "5555"
                                      << "Money Market xxxx5555";
        // A type without wording of its own is shown by its own name, with only the first letter a
        // capital.
        QTest::newRow("other type") << OFXBankAggregateType << "BROKERAGE"
                                    << "77"
                                    << "Brokerage xxxx77";
        QTest::newRow("no type") << OFXBankAggregateType << ""
                                 << "9876"
                                 << "Account xxxx9876";
    }
    void everyStatementHasALabel() {
        QFETCH(QString, aggregate);
        QFETCH(QString, type);
        QFETCH(QString, id);
        QFETCH(QString, label);
        ActivityAccount record;
        record.aggregateType = aggregate;
        record.ACCTID = id;
        // For an empty cell the field is left as constructed, which stands for a statement that
        // names no type, instead of being set to an empty text.
        if (!type.isEmpty())
            record.ACCTTYPE = type;
        QCOMPARE(ImportController::accountLabel(record), label);
    }

    // A technical reason of the reader gets a line in the person's words first; the reason stays whole.
    void alertsKeepTheReasonAndAddPlainWords_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("accountsFile");
        QTest::addColumn<QString>("plain"); // empty: none
        QTest::newRow("no closing balance")
            << "Expected 1 LEDGERBAL(s), got 0 instead" << false
            << "The bank's file lacks the closing balance, so it cannot be imported "
               "as a first statement.";
        // The reason says nothing of accounts; the flag passed beside it is what tells that the
        // file came from another application.
        QTest::newRow("accounts file")
            << "Missing date in record." << true
            << "This file holds the accounts of another application. Use File > Import "
               "from App to bring them in.";
        QTest::newRow("not a bank file") << "The file is not an OFX file: it has no OFX element." << false
                                         << "This is not a bank activity file.";
        QTest::newRow("plain already") << "The file holds no bank or credit card statement." << false << "";
    }
    void alertsKeepTheReasonAndAddPlainWords() {
        QFETCH(QString, reason);
        QFETCH(bool, accountsFile);
        QFETCH(QString, plain);
        const AlertRequest alert = ImportAlerts::bankParseError(DLParseException(reason), accountsFile);
        QCOMPARE(alert.messageText, QStringLiteral("The selected file could not be imported."));
        QVERIFY(alert.informativeText.endsWith(QStringLiteral("(Parse error: %1)").arg(reason)));
        // With no plain line expected, the prefix is just the two line breaks, so the check then
        // demands that the text does not open with an empty paragraph.
        QCOMPARE(alert.informativeText.startsWith(plain + QStringLiteral("\n\n")), !plain.isEmpty());
    }
};

// Supplies main(), which creates the application object and runs the slots. The moc file is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestImportControllers)
#include "tst_ImportControllers.moc"
