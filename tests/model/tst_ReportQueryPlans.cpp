// The queries behind balances, reports and budgets reach transactions through a selective index (their
// day, their account and day, their category), never by reading the whole table: SQLite is asked for the
// plan of every statement an operation runs.
#include "model/Account.h"
#include "model/Budget.h"
#include "model/BudgetPeriodAmounts.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "platform/data/ChangeSet.h"
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTest>

#include <sqlite3.h>

#include <functional>

namespace {
// The distinct SELECT statements run on one connection while it lives.
class StatementTrace {
public:
    // SQLite keeps one trace callback per connection, so this replaces any earlier one. It holds
    // the address of this object, which therefore must stay where it is while the trace is on.
    explicit StatementTrace(sqlite3* db) : db_(db) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementTrace::record, this);
    }
    // An empty mask and a null callback end the trace. Without this the connection would go on
    // calling into a destroyed object.
    ~StatementTrace() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }

    // The reference is good only while the trace lives; the test copies the list before leaving
    // the scope.
    const QStringList& statements() const { return statements_; }

private:
    // For this event SQLite passes the SQL text as the last argument, with placeholders not yet
    // replaced by values. The same query run for three dates therefore gives one text and is
    // listed once.
    static int record(unsigned, void* self, void*, void* text) {
        auto* trace = static_cast<StatementTrace*>(self);
        const QString sql = QString::fromUtf8(static_cast<const char*>(text));
        // Inserts, updates and transaction control are passed over, and the rest stay in the order
        // in which they first ran.
        if (sql.startsWith(QLatin1String("SELECT")) && !trace->statements_.contains(sql))
            trace->statements_.append(sql);
        return 0;
    }

    sqlite3* db_;
    QStringList statements_;
};

// Asks SQLite how it would run a statement, without running it, so the placeholders can stay
// unbound. A statement that cannot be prepared gives one line starting with "cannot explain",
// which the test looks for, instead of an empty plan that would pass unnoticed.
QStringList planOf(sqlite3* db, const QString& sql) {
    QStringList lines;
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = "EXPLAIN QUERY PLAN " + sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return {QStringLiteral("cannot explain: ") + QString::fromUtf8(sqlite3_errmsg(db))};
    // Column 3 of each plan row is the readable detail, such as "SEARCH t0 USING INDEX ...". The
    // text belongs to the statement and is copied before the next step.
    while (sqlite3_step(statement) == SQLITE_ROW)
        lines.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3))));
    sqlite3_finalize(statement);
    return lines;
}

// Aliases of the Transaction table in a statement ("Transaction" t2).
QStringList transactionAliases(const QString& sql) {
    QStringList aliases;
    // Captures the alias only: a statement with "Transaction" t2 yields t2. A query that joins the
    // table twice yields two aliases, and each is checked.
    static const QRegularExpression table(QStringLiteral("\"Transaction\" (t\\d+)"));
    for (const QRegularExpressionMatch& match : table.globalMatch(sql))
        aliases.append(match.captured(1));
    return aliases;
}

// A small ledger in two currencies with a plain, an uncategorised and a split transaction. The
// base class is built first with its currencies, then the members in the order written, then the
// constructor body, so accounts and categories exist before the transactions that use them.
struct ReportFixture : test::FixtureStore {
    Account* checking = account("Checking", "USD", "100");
    Account* savings = account("Savings", "CHF", "50");
    CategoryDL* food = category("Food", group("Living"));
    CategoryDL* rent = category("Rent");

    ReportFixture() : FixtureStore(test::kLedgerCurrencies) {
        transaction(checking, test::day("2024-01-03"), "-12.50", food);
        transaction(savings, test::day("2024-02-10"), "200");
        splitTransaction(checking, test::day("2024-03-01"), {{food, "-20"}, {rent, "-700"}});
        save();
    }
};

using Operation = std::function<void(ReportFixture&)>;
} // namespace

// Lets QTest keep an Operation in a data column and hand it back through QFETCH. The macro
// specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class tst_ReportQueryPlans : public QObject {
    Q_OBJECT
private slots:
    void transactionsAreFoundByTheirDay_data();
    void transactionsAreFoundByTheirDay();
};

// Each row pairs an operation with the index it should use. The operations run later, after this
// function has returned, so they capture the dates by value and receive the fixture as an
// argument.
void tst_ReportQueryPlans::transactionsAreFoundByTheirDay_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("expectedIndex"); // a pattern; used by at least one statement
    const Date from = test::day("2024-01-01");
    const Date to = test::day("2024-12-31");
    // By day alone, or by the day index that holds a period's lines.
    const QString byDay = QStringLiteral("INDEX Transaction_date_account_category_amount_splitSet");
    const QString byAccountAndDay = QStringLiteral("INDEX Transaction_account_date_amount_sortKey");
    const QString byCategory = QStringLiteral("INDEX Transaction_category");
    // A period's lines from the index alone, never from the table's rows.
    const QString periodLines =
        QStringLiteral("COVERING INDEX Transaction_date_account_category_amount_splitSet");
    QTest::newRow("balance of an account on a day")
        << Operation([to](ReportFixture& f) { f.checking->balanceOnDate(to); }) << byAccountAndDay;
    QTest::newRow("range total of an account")
        << Operation([from, to](ReportFixture& f) { f.checking->totalFromDate(from, to); })
        << byAccountAndDay;
    QTest::newRow("range total of all accounts")
        << Operation([from, to](ReportFixture& f) { Account::totalFromDate(from, to, *f.context); }) << byDay;
    QTest::newRow("overall balance on a day")
        << Operation([to](ReportFixture& f) { Account::overallBalanceOnDate(to, *f.context); }) << byDay;
    QTest::newRow("breakdown by category")
        << Operation([from, to](ReportFixture& f) { Account::breakdownFromDate(from, to, *f.context); })
        << byDay;
    QTest::newRow("breakdown by group") << Operation([from, to](ReportFixture& f) {
        Account::breakdownFromDate(from, to, nullptr, *f.context);
    }) << byDay;
    QTest::newRow("balance trend") << Operation([](ReportFixture& f) {
        Account::balanceTrendForMonths(
            {test::day("2024-01-31"), test::day("2024-02-29"), test::day("2024-03-31")}, *f.context);
    }) << byDay;
    QTest::newRow("amount of a category")
        << Operation([from, to](ReportFixture& f) { f.food->amountFromDate(from, to); }) << byCategory;
    QTest::newRow("uncategorised amount") << Operation([from, to](ReportFixture& f) {
        CategoryDL::uncategorizedAmountFromDate(from, to, *f.context);
    }) << byDay;
    // Within one account this index is ordered by day, so the earliest transaction can be found at
    // the start of the account's entries.
    QTest::newRow("earliest transaction of an account")
        << Operation([](ReportFixture& f) { f.checking->dateOfEarliestTransaction(); }) << byAccountAndDay;
    QTest::newRow("average amount per day")
        << Operation([to](ReportFixture& f) { f.food->averageAmountPerDay(to); }) << byDay;
    // This row asks for COVERING, which the byDay pattern leaves open: a plan that finds the lines
    // by this index but then fetches table rows would satisfy byDay and fail here.
    QTest::newRow("a budget period's amounts") << Operation([from, to](ReportFixture& f) {
        BudgetPeriodAmounts amounts;
        amounts.read(*f.context, from, to);
    }) << periodLines;
    QTest::newRow("the estimates of a new budget")
        << Operation([to](ReportFixture& f) { Budget::estimatedLimits(*f.context, to, 31); }) << periodLines;
    // The first read and the follow-up are both traced. The pattern is aimed at the latter, which
    // should fetch the one inserted transaction by its ID instead of reading the period again.
    QTest::newRow("a budget period's amounts after a change") << Operation([from, to](ReportFixture& f) {
        BudgetPeriodAmounts amounts;
        amounts.read(*f.context, from, to);
        Transaction* changed = f.transaction(f.checking, test::day("2024-05-02"), "-3", f.rent);
        ChangeSet changes;
        changes.inserted.insert(changed->objectID());
        amounts.follow(changes);
    }) << QStringLiteral("USING INTEGER PRIMARY KEY");
}

void tst_ReportQueryPlans::transactionsAreFoundByTheirDay() {
    QFETCH(Operation, operation);
    QFETCH(QString, expectedIndex);
    ReportFixture f;
    sqlite3* db = f.context->connection();
    QStringList statements;
    {
        // The trace starts after the fixture is built and ends before the plans are requested, so
        // the list holds only what the operation itself ran.
        StatementTrace trace(db);
        operation(f);
        statements = trace.statements();
    }
    // Transactions are reached by a range of days (alone or within an account), by category, or by row
    // from a line that was found so; a whole-table scan or the index of a link that most lines leave
    // empty (split set, scheduled item) reads nearly every row.
    static const QRegularExpression selective(QStringLiteral(
        "USING (COVERING )?INDEX "
        "Transaction_(date_account_category_amount_splitSet|account_date_amount_sortKey|category)\\b|"
        "USING INTEGER PRIMARY KEY"));
    // The name must end where the pattern ends, so that "INDEX Transaction_category" does not
    // accept a longer index name that merely begins that way.
    const QRegularExpression usesIndex(QStringLiteral("%1( |$|\\))").arg(expectedIndex));
    bool usedExpected = false;
    for (const QString& sql : statements) {
        const QStringList plan = planOf(db, sql);
        const QString shown = sql + u'\n' + plan.join(u'\n');
        for (const QString& alias : transactionAliases(sql)) {
            for (const QString& line : plan) {
                QVERIFY2(!line.startsWith(QLatin1String("cannot explain")), qPrintable(line));
                // The alias is compared as a whole word, which keeps t1 from matching "SCAN t10".
                // Lines about other tables or about sorting are skipped.
                if (line != QLatin1String("SCAN ") + alias &&
                    !line.startsWith(QLatin1String("SCAN ") + alias + u' ') &&
                    !line.startsWith(QLatin1String("SEARCH ") + alias + u' '))
                    continue;
                // A bare "SCAN t0" names no index and fails here, with the statement and its full
                // plan in the message.
                QVERIFY2(selective.match(line).hasMatch(), qPrintable(shown));
                usedExpected = usedExpected || usesIndex.match(line).hasMatch();
            }
        }
    }
    // Without this an operation that ran no query on transactions would pass, since the loops
    // above would have nothing to check.
    QVERIFY2(usedExpected, qPrintable(expectedIndex + u'\n' + statements.join(u'\n')));
}

QTEST_GUILESS_MAIN(tst_ReportQueryPlans)
#include "tst_ReportQueryPlans.moc"
