/*
 * Checks the CSV text made from a breakdown and from a category's transactions, the escaping of
 * single fields, and the saving of the text to disk. The export tests go through a real store and
 * controller and compare the result byte for byte with fixture files. The saving test replaces the
 * file dialog and the alerts with functions that answer at once, so it runs without a user. Those
 * replacements are global and have to be taken back after each test.
 */
#include "BreakdownFixture.h"

#include "reports/breakdown/BreakdownController.h"
#include "reports/breakdown/BreakdownCsvExport.h"

#include "widgets/Alerts.h"
#include "widgets/FileDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A fixture that cannot be opened yields a message with its name, which then appears in the failed
// comparison. The file is read without text mode, so line endings are compared as they are stored.
QByteArray expected(const QString& name) {
    QFile file(QStringLiteral(TOVALINDER_TEST_SOURCE_DIR "/reports/breakdown/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return "missing fixture " + name.toUtf8();
    return file.readAll();
}
// Gives "missing" for a file that cannot be opened, so that it is not mistaken for an empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}
} // namespace

class tst_BreakdownCsvExport : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void categoryFiles_data();
    void categoryFiles();
    void transactionFileKeepsTheSplitsOfTheShownCategory();
    void fieldEscaping_data();
    void fieldEscaping();
    void saveReplacesAtomicallyAndReportsFailure();
};

// Qt Test calls this after each test function and each data row, even when one fails. The
// answerers capture local variables of a test by reference, so one left in place would point at
// variables that are gone.
void tst_BreakdownCsvExport::cleanup() {
    FileDialogs::setAnswererForTesting(nullptr);
    Alerts::setAnswererForTesting(nullptr);
}

void tst_BreakdownCsvExport::categoryFiles_data() {
    QTest::addColumn<QStringList>("transactions"); // "amount|category" (none: uncategorised)
    QTest::addColumn<bool>("income");
    QTest::addColumn<QString>("file");
    // The amounts are not given in order of size, so -300 before -120.50 in the file must come
    // from the export.
    QTest::newRow("largest first, no trailing zeros")
        << QStringList{"-120.50|Food", "-300|Travel", "20|Salary"} << false << "march-expense.csv";
    // The last item ends in "|" with nothing after it: the separator has to stay, since the test
    // reads the second field of every line.
    QTest::newRow("quotes, commas, formulas, uncategorised")
        << QStringList{"-12.34|=SUM(A1)", "-40|Say \"cheese\", please", "-3|"} << false << "quoted-names.csv";
    // The store has an expense but no income, so the income list handed to the export is empty.
    QTest::newRow("income side without entries") << QStringList{"-3|Food"} << true << "empty-income.csv";
}

void tst_BreakdownCsvExport::categoryFiles() {
    QFETCH(QStringList, transactions);
    QFETCH(bool, income);
    QFETCH(QString, file);
    BreakdownFixture f;
    for (const QString& line : transactions) {
        const QStringList fields = line.split(QLatin1Char('|'));
        Transaction* t = f.on(2024, 3, 5, fields[0].toLatin1().constData(), QString());
        // The category is set afterwards and not through the parts string, where a comma separates
        // parts and would break up the name that contains one.
        if (!fields[1].isEmpty())
            t->setSingleCategory(f.category(fields[1]));
    }
    f.save();
    BreakdownController controller(f.context());
    controller.reload();
    const BreakdownPrintContent content = controller.ungroupedBreakdownForPrint();
    const QString text =
        BreakdownCsvExport::categoryCsv(income ? content.income : content.expense, income, f.context());
    QCOMPARE(text.toUtf8(), expected(file));
    // The flags run opposite ways: categoryCsv takes true for income, while the file name takes
    // true for expense, hence the negation.
    QCOMPARE(BreakdownCsvExport::suggestedCategoryFileName(content.title, !income),
             income ? QStringLiteral("March, 2024 Income Breakdown")
                    : QStringLiteral("March, 2024 Expense Breakdown"));
}

void tst_BreakdownCsvExport::transactionFileKeepsTheSplitsOfTheShownCategory() {
    BreakdownFixture f;
    Account* euros = f.account(QStringLiteral("Euro"), QStringLiteral("EUR"));
    // Two parts in the shown category and one outside it, in euros while the fixture's own account
    // is in dollars.
    f.on(2024, 3, 7, "-35", "Gifts:-20,Gifts:-5,Food:-10", QStringLiteral("Shop"), euros);
    Transaction* cafe = f.on(2024, 3, 8, "-4.50", "Gifts:-4.50", QStringLiteral("+Cafe, \"Corner\""), euros);
    // Title and notes begin with a plus and a minus and contain commas, quotes and a line break,
    // so the escaping is tested within whole lines too.
    cafe->setNotes(QStringLiteral("-two, lines\nhere"));
    f.on(2024, 3, 9, "-99", "Food:-99", QStringLiteral("Elsewhere"), euros);
    f.save();
    BreakdownController controller(f.context());
    controller.reload();
    // The click opens the pane for Gifts; without an open pane there is no record to export. The
    // -99 transaction has no part in Gifts.
    controller.clickedItem(f.category(QStringLiteral("Gifts"))->objectID());
    const auto record = controller.transactionsForExport();
    QVERIFY(record);
    QCOMPARE(BreakdownCsvExport::transactionsCsv(*record).toUtf8(), expected("split-transactions.csv"));
    QCOMPARE(BreakdownCsvExport::suggestedTransactionsFileName(*record), QStringLiteral("Gifts"));
}

void tst_BreakdownCsvExport::fieldEscaping_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("alwaysQuote");
    QTest::addColumn<QString>("field");
    // Empty text stays bare unless quoting is demanded; in the other rows the text is quoted
    // although alwaysQuote is false.
    QTest::newRow("empty stays empty") << "" << false << "";
    QTest::newRow("empty name quoted") << "" << true << "\"\"";
    QTest::newRow("comma stays one field") << "a,b" << false << "\"a,b\"";
    QTest::newRow("quote doubled") << "5\" pipe" << false << "\"5\"\" pipe\"";
    // A spreadsheet may take a field starting with =, +, -, @, a tab or a carriage return for a
    // formula. An apostrophe inside the quotes, before that character, makes it plain text;
    // elsewhere in the text the character is left alone.
    QTest::newRow("equals") << "=1+2" << false << "\"'=1+2\"";
    QTest::newRow("plus") << "+1" << false << "\"'+1\"";
    QTest::newRow("minus") << "-1" << false << "\"'-1\"";
    QTest::newRow("at") << "@cmd" << false << "\"'@cmd\"";
    QTest::newRow("tab") << "\tx" << false << "\"'\tx\"";
    QTest::newRow("carriage return") << "\rx" << false << "\"'\rx\"";
    QTest::newRow("inner equals untouched") << "a=b" << false << "\"a=b\"";
}

void tst_BreakdownCsvExport::fieldEscaping() {
    QFETCH(QString, text);
    QFETCH(bool, alwaysQuote);
    QFETCH(QString, field);
    QCOMPARE(BreakdownCsvExport::csvEscapedString(text, alwaysQuote), field);
}

void tst_BreakdownCsvExport::saveReplacesAtomicallyAndReportsFailure() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.csv"));
    QList<FileDialogRequest> requests;
    QList<AlertRequest> alerts;
    // Set before the first save, so that a failure is recorded here and does not open an alert
    // that waits for an answer.
    Alerts::setAnswererForTesting([&](const AlertRequest& request) {
        alerts.append(request);
        return 0;
    });

    // Cancelled: nothing is written.
    FileDialogs::setAnswererForTesting([&](const FileDialogRequest& request) {
        requests.append(request);
        // An empty path is how the dialog reports that the user cancelled.
        return QString();
    });
    QVERIFY(!BreakdownCsvExport::saveWithPanel(QStringLiteral("a\n"),
                                               QStringLiteral("March, 2024 Expense Breakdown"), nullptr));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(requests.last().proposedName, QStringLiteral("March, 2024 Expense Breakdown"));
    QCOMPARE(requests.last().nameFieldLabel, QStringLiteral("Export As:"));
    QCOMPARE(requests.last().fileTypes, QStringList{QStringLiteral("csv")});

    FileDialogs::setAnswererForTesting([&](const FileDialogRequest&) { return path; });
    QVERIFY(BreakdownCsvExport::saveWithPanel(QStringLiteral("old\n"), QString(), nullptr));
    QVERIFY(BreakdownCsvExport::saveWithPanel(QStringLiteral("new ü\n"), QString(), nullptr));
    // The second save replaces the first and does not append to it, and ü is written as its two
    // UTF-8 bytes.
    QCOMPARE(contents(path), QByteArray("new \xc3\xbc\n"));
    QVERIFY(alerts.isEmpty());

    // A folder that cannot take the temporary file: an alert, and the old file stays whole.
    QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Some accounts, such as root, can write in spite of the permissions. The probe finds that
    // out, and the failure is then not expected.
    const bool writable = QFile(folder.filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly);
    if (!writable) {
        QVERIFY(!BreakdownCsvExport::saveWithPanel(QStringLiteral("lost\n"), QString(), nullptr));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(contents(path), QByteArray("new \xc3\xbc\n"));
    }
    // Write permission is given back so that the temporary folder can delete its contents when it
    // goes out of scope.
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A target that is a folder fails whatever the permissions.
    QString error;
    QVERIFY(!BreakdownCsvExport::writeFile(folder.path(), QStringLiteral("x"), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(tst_BreakdownCsvExport)
#include "tst_BreakdownCsvExport.moc"
