// What the account export writes, Import from App reads back into a new account: the same dates,
// amounts, titles, notes, categories and splits, for every shape of account, as QIF and as CSV. Where the
// file's dates read in more than one order the import asks, and the answer the person would give (the
// export's own order) brings every date back.

#include "import/AccountExport.h"
#include "import/CSVImportSettings.h"
#include "import/CSVReader.h"
#include "import/OperationFixture.h"
#include "import/SimpleCSVParser.h"
#include "model/PlainSplit.h"

#include <QtTest>

using test::day;
using test::OperationFixture;
using test::Outcome;

namespace {

// An amount without the trailing zeros of its decimals, so that "-3.50" and "-3.5" compare equal.
QString plain(const Decimal& amount) {
    QString text = amount.toString();
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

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
        if (perSplit) {
            for (const PlainSplit& split : splits)
                lines.append(QStringLiteral("%1 | %2 %3")
                                 .arg(head, plain(split.amount()), categoryName(split.category())));
            continue;
        }
        QStringList parts;
        for (const PlainSplit& split : splits)
            parts.append(QStringLiteral("%1 %2").arg(plain(split.amount()), categoryName(split.category())));
        lines.append(
            QStringLiteral("%1 | %2 | %3").arg(head, plain(transaction->amount()), parts.join(", ")));
    }
    lines.sort();
    return lines;
}

enum class Shape { Empty, Categorised, Splits, AmbiguousDates, ThroughTheYear, CreditCard };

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
        add(day(2023, 1, 14), "-12.50", QStringLiteral("Bakery"))->setCategory(food);
        add(day(2023, 1, 15), "2500", QStringLiteral("Salary"));
        add(day(2023, 1, 28), "-1234.56", QStringLiteral("Roof, part 1"))->setCategory(home);
        add(day(2023, 1, 30), "0", QStringLiteral("Say \"hi\""))
            ->setNotes(QStringLiteral("a note; with, commas"));
        break;
    case Shape::Splits: {
        Transaction* party = add(day(2023, 2, 16), "0", QStringLiteral("Party"));
        OperationFixture::split(party, {{food, "-10.25"}, {home, "-5"}});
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
        for (int month = 1; month <= 12; ++month)
            add(day(2022, month, month + 12), "-1.01", QStringLiteral("Month %1").arg(month))
                ->setCategory(food);
        break;
    case Shape::CreditCard:
        account->setType(QStringLiteral("credit_card"));
        add(day(2023, 1, 3), "-45.99", QStringLiteral("Hardware"))->setCategory(home);
        add(day(2023, 1, 25), "45.99", QStringLiteral("Payment"));
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Shape)

class TestExportRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void everyAccountShapeReadsBackTheSame_data() {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<bool>("asCSV");
        QTest::addColumn<bool>("asked"); // the dates read in more than one order
        const QList<std::tuple<const char*, Shape, bool, bool>> rows{
            {"empty", Shape::Empty, false, false},
            {"categorised", Shape::Categorised, false, false},
            {"splits", Shape::Splits, false, false},
            {"ambiguous dates", Shape::AmbiguousDates, true, true},
            {"through the year", Shape::ThroughTheYear, false, false},
            {"credit card", Shape::CreditCard, false, false},
        };
        for (const auto& [name, shape, askedQIF, askedCSV] : rows) {
            QTest::addRow("%s, qif", name) << shape << false << askedQIF;
            QTest::addRow("%s, csv", name) << shape << true << askedCSV;
        }
    }
    void everyAccountShapeReadsBackTheSame() {
        QFETCH(Shape, shape);
        QFETCH(bool, asCSV);
        QFETCH(bool, asked);
        OperationFixture f;
        Account* source = f.newAccount(QStringLiteral("Source"));
        fill(f, source, shape);
        Account* target = f.newAccount(QStringLiteral("Target"));
        QVERIFY(f.save());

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
                const AccountDictionary read =
                    rows ? CSVReader::accountDictionaryFromRows(*rows, settings) : AccountDictionary();
                operation = std::make_unique<ImportOperation>(f.store, read);
            } else {
                const QByteArray text = AccountExport::exportTransactionsToQIF(*source).toUtf8();
                operation =
                    std::make_unique<ImportOperation>(f.store, f.write(QStringLiteral("Source.qif"), text));
            }
            operation->setTargetAccountID(target->objectID());
            operation->setUserSelectedDateFormat(answer);
            return operation;
        };

        std::unique_ptr<ImportOperation> first = importOperation(std::nullopt);
        Outcome outcome = f.run(*first);
        if (asked) {
            QVERIFY(outcome.failed);
            QCOMPARE(outcome.failed->name(), QStringLiteral("DateFormatException"));
            QCOMPARE(outcome.failed->reason(), QStringLiteral("AskForDateFormat"));
            QCOMPARE(target->transactions().size(), 0);
            std::unique_ptr<ImportOperation> answered =
                importOperation(asCSV ? DateOrder::MDY : DateOrder::DMY);
            outcome = f.run(*answered);
        }
        QVERIFY2(outcome.finished, qPrintable(outcome.failed ? outcome.failed->reason().value_or("")
                                                             : QStringLiteral("no end")));
        QCOMPARE(linesOf(*target, asCSV), linesOf(*source, asCSV));
    }
};

QTEST_GUILESS_MAIN(TestExportRoundTrip)
#include "tst_ExportRoundTrip.moc"
