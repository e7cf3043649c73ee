// What the account export writes, Import from App reads back into a new account: the same dates,
// amounts, titles, notes, categories and splits, for every shape of account, as QIF and as CSV, and from
// QIF the start balance too. Where the file's dates read in more than one order the import asks, and the
// answer it preselects (the export's own order, known from the file) brings every date back in every
// region.

#include "import/AccountExport.h"
#include "import/CSVImportSettings.h"
#include "import/CSVReader.h"
#include "import/OperationFixture.h"
#include "import/SimpleCSVParser.h"
#include "model/PlainSplit.h"
#include "model/TransferSetting.h"

#include <QtTest>

using test::day;
using test::OperationFixture;
using test::Outcome;

namespace {

// An amount without the trailing zeros of its decimals, so that "-3.50" and "-3.5" compare equal.
QString plain(const Decimal& amount) {
    QString text = amount.toString();
    // The guard keeps whole numbers intact: without it 100 would lose its zeros and become 1.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        // For 5.00 the loop stops at "5.", so the point has to go as well.
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// A dash marks a missing category, so that losing one on the way shows up as a difference.
QString categoryName(const CategoryDL* category) {
    return category ? category->name() : QStringLiteral("-");
}

// One text per transaction (QIF, which keeps splits together) or per split (CSV, a row each).
QStringList linesOf(const Account& account, bool perSplit) {
    QStringList lines;
    for (const Transaction* transaction : account.orderedTransactions()) {
        const QString head =
            QStringLiteral("%1 | %2 | %3")
                .arg(transaction->date().toDayString(), transaction->title(), transaction->notes());
        const QList<PlainSplit> splits = transaction->splits();
        // The CSV does not say which rows belonged together, so a transaction with three splits
        // comes back as three transactions. Flattening both sides to splits makes them comparable.
        if (perSplit) {
            for (const PlainSplit& split : splits)
                lines.append(QStringLiteral("%1 | %2 %3")
                                 .arg(head, plain(split.amount()), categoryName(split.category())));
            continue;
        }
        // For QIF the splits stay joined in their own order, so a change in grouping or sequence
        // is noticed, and the total is compared beside them.
        QStringList parts;
        for (const PlainSplit& split : splits)
            parts.append(QStringLiteral("%1 %2").arg(plain(split.amount()), categoryName(split.category())));
        lines.append(
            QStringLiteral("%1 | %2 | %3").arg(head, plain(transaction->amount()), parts.join(", ")));
    }
    // Source and target may list entries of one day in a different order, so the lines are
    // compared as a sorted set that keeps repeats.
    lines.sort();
    return lines;
}

enum class Shape { Empty, Categorised, Splits, AmbiguousDates, ThroughTheYear, CreditCard };

// Fills the source account only; the target gets its data through the import. The days are chosen
// with care: except in AmbiguousDates, each shape with transactions has a day above 12, so its
// file reads in a single order.
void fill(OperationFixture& f, Account* account, Shape shape) {
    CategoryDL* food = f.category(QStringLiteral("Food"));
    CategoryDL* home = f.category(QStringLiteral("Home:Repairs"));
    auto add = [&](const Date& date, const char* amount, const QString& title) {
        return f.transaction(date, amount, title, account);
    };
    switch (shape) {
    case Shape::Empty:
        break;
    case Shape::Categorised:
        account->setStartBalance(*Decimal::fromString(QStringLiteral("1500.47")));
        account->setStartBalanceDate(day(2022, 12, 31));
        add(day(2023, 1, 14), "-12.50", QStringLiteral("REWE"))->setCategory(food);
        add(day(2023, 1, 15), "2500", QStringLiteral("Arbeitgeber GmbH"));
        add(day(2023, 1, 28), "-1234.56", QStringLiteral("Roof, part 1"))->setCategory(home);
        // An amount of zero must not make the entry vanish, and the commas and quotes test the
        // escaping of both text columns.
        add(day(2023, 1, 30), "0", QStringLiteral("Say \"hi\""))
            ->setNotes(QStringLiteral("a note; with, commas"));
        // An entry without a title has to come back without one.
        add(day(2023, 1, 31), "-4", QString());
        break;
    case Shape::Splits: {
        Transaction* party = add(day(2023, 2, 16), "0", QStringLiteral("Party"));
        // The splits set the total: -10.25 - 5 - 1.99 makes -17.24 in place of the 0 given above.
        OperationFixture::split(party, {{food, "-10.25"}, {home, "-5"}, {nullptr, "-1.99"}});
        party->setNotes(QStringLiteral("shared"));
        Transaction* mixed = add(day(2023, 2, 17), "0", QStringLiteral("Market"));
        OperationFixture::split(mixed, {{food, "-7.10"}, {nullptr, "-2.90"}});
        add(day(2023, 2, 18), "-3", QStringLiteral("Bus"));
        break;
    }
    case Shape::AmbiguousDates:
        // 1 February, 1 March, 1 April: "01/02/2023" reads day first and month first.
        add(day(2023, 2, 1), "-20", QStringLiteral("Rent share"))->setCategory(home);
        add(day(2023, 3, 1), "-20", QStringLiteral("Rent share"))->setCategory(home);
        add(day(2023, 4, 1), "-20", QStringLiteral("Rent share"))->setCategory(home);
        break;
    case Shape::ThroughTheYear:
        // The day is the month plus 12, from 13 January to 24 December, so every month occurs and
        // no day can be taken for a month.
        for (int month = 1; month <= 12; ++month)
            add(day(2022, month, month + 12), "-1.01", QStringLiteral("Month %1").arg(month))
                ->setCategory(food);
        break;
    case Shape::CreditCard:
        account->setType(QStringLiteral("credit_card"));
        account->setStartBalance(*Decimal::fromString(QStringLiteral("-200")));
        account->setStartBalanceDate(day(2022, 12, 1));
        // 3 January alone would read both ways; the entry on the 25th settles the order for the
        // file.
        add(day(2023, 1, 3), "-45.99", QStringLiteral("Hardware"))->setCategory(home);
        // A transfer is a line in the transfer category, and stays one.
        add(day(2023, 1, 25), "45.99", QStringLiteral("From Checking"))
            ->setCategory(TransferSetting::defaultCategoryInContext(*f.context));
        break;
    }
}

} // namespace

// Needed for the shape column, and placed after the anonymous namespace because the declaration
// must be at global scope.
Q_DECLARE_METATYPE(Shape)

class TestExportRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void everyAccountShapeReadsBackTheSame_data() {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<bool>("asCSV");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("asked"); // the dates read in more than one order
        const QList<std::tuple<const char*, Shape, bool>> shapes{
            {"empty", Shape::Empty, false},
            {"categorised", Shape::Categorised, false},
            {"splits", Shape::Splits, false},
            {"ambiguous dates", Shape::AmbiguousDates, true},
            {"through the year", Shape::ThroughTheYear, false},
            {"credit card", Shape::CreditCard, false},
        };
        // Month-first and day-first regions are both covered, so for either format at least one
        // region disagrees with the order of the file. The rows come to 6 shapes x 2 formats x 3
        // regions = 36.
        for (const char* region : {"en_US", "en_GB", "de_DE"})
            for (const auto& [name, shape, asked] : shapes) {
                QTest::addRow("%s, qif, %s", name, region) << shape << false << region << asked;
                QTest::addRow("%s, csv, %s", name, region) << shape << true << region << asked;
            }
    }
    void everyAccountShapeReadsBackTheSame() {
        QFETCH(Shape, shape);
        QFETCH(bool, asCSV);
        QFETCH(QString, region);
        QFETCH(bool, asked);
        OperationFixture f;
        // Set before the import, so that the region is in place when the operation works out which
        // order to offer.
        f.seams.setLocale(region);
        Account* source = f.newAccount(QStringLiteral("Source"));
        fill(f, source, shape);
        Account* target = f.newAccount(QStringLiteral("Target"));
        // The operation is handed the store and an object ID, not the account objects, so both
        // accounts are saved before it is built.
        QVERIFY(f.save());

        // Builds a fresh operation for each attempt from a fresh export of the source. An empty
        // answer means that nobody has chosen a date order yet.
        auto importOperation = [&](std::optional<DateOrder> answer) {
            std::unique_ptr<ImportOperation> operation;
            if (asCSV) {
                using namespace CSVImportSettings;
                const QVariantMap settings{{CSVHasHeaderKey, true},
                                           {CSVColumnMappingKey, QVariantMap{{CSVDateKey, 0},
                                                                             {CSVPayeeKey, 1},
                                                                             {CSVCategoryKey, 2},
                                                                             {CSVMemoKey, 3},
                                                                             {CSVAmountKey, 4}}}};
                const std::optional<CSVRows> rows =
                    SimpleCSVParser::parseText(AccountExport::exportTransactionsToCSV(*source));
                // A check macro cannot return from this lambda, so unreadable text becomes an
                // empty dictionary, and the comparison of lines shows the loss for accounts with
                // transactions.
                const AccountDictionary read =
                    rows ? CSVReader::accountDictionaryFromRows(*rows, settings) : AccountDictionary();
                operation = std::make_unique<ImportOperation>(f.store, read);
            } else {
                const QByteArray text = AccountExport::exportTransactionsToQIF(*source).toUtf8();
                // QIF goes in through a file on disk, CSV as rows already read with the column
                // mapping, so the two formats enter the operation by different constructors.
                operation =
                    std::make_unique<ImportOperation>(f.store, f.write(QStringLiteral("Source.qif"), text));
            }
            operation->setTargetAccountID(target->objectID());
            operation->setUserSelectedDateFormat(answer);
            return operation;
        };

        // The first attempt carries no answer. Files with a single reading must go through on it;
        // the others must stop and ask.
        std::unique_ptr<ImportOperation> first = importOperation(std::nullopt);
        Outcome outcome = f.run(*first);
        if (asked) {
            QVERIFY(outcome.failed);
            QCOMPARE(outcome.failed->name(), QStringLiteral("DateFormatException"));
            QCOMPARE(outcome.failed->reason(), QStringLiteral("AskForDateFormat"));
            // Asking must come before anything is stored, otherwise the second attempt would meet
            // the leftovers of the first.
            QCOMPARE(target->transactions().size(), 0);
            // The person takes the order the question offers.
            const QVariantMap& info = outcome.failed->userInfo();
            // The ground must be the file itself, not the region, since the region is wrong for
            // one of the two formats.
            QCOMPARE(info.value(QStringLiteral("ground")).toInt(),
                     int(DateOrderGround::WrittenByThisProgram));
            // The offered order is used unchanged. For 1 February the QIF says 01/02/2023 and the
            // CSV 02/01/2023, so a wrong offer would turn it into 2 January.
            std::unique_ptr<ImportOperation> answered =
                importOperation(dateOrderFromText(info.value(QStringLiteral("dateFormat")).toString()));
            outcome = f.run(*answered);
        }
        // On failure the message gives the reason of the exception, or "no end" if the operation
        // neither finished nor failed.
        QVERIFY2(outcome.finished, qPrintable(outcome.failed ? outcome.failed->reason().value_or("")
                                                             : QStringLiteral("no end")));
        QCOMPARE(linesOf(*target, asCSV), linesOf(*source, asCSV));
        // The CSV has no record for a start balance, so without it the balances of the two
        // accounts need not agree.
        if (!asCSV) {
            QCOMPARE(target->startBalance(), source->startBalance());
            // A start balance of zero puts no opening record in the QIF, so there is no date to
            // carry over.
            if (!source->startBalance().isZero())
                QCOMPARE(target->startBalanceDate(), source->startBalanceDate());
            QCOMPARE(target->balance(), source->balance());
        }
    }
};

QTEST_GUILESS_MAIN(TestExportRoundTrip)
#include "tst_ExportRoundTrip.moc"
