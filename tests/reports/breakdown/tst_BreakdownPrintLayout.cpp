/*
 * Checks the rows and the summary line that a printed breakdown is made of, without drawing
 * anything. Transactions are put into a fixture and saved, a BreakdownController built on the
 * fixture's context reloads them, and BreakdownPrintLayout turns its breakdown into rows. The rows
 * are flattened into strings, so one comparison covers their kind, order, text and bar width. The
 * summary test skips the controller and passes a net amount straight in.
 */
#include "BreakdownFixture.h"

#include "reports/breakdown/BreakdownController.h"
#include "reports/breakdown/BreakdownPrintLayout.h"

#include <QtTest>

namespace {
using Row = BreakdownPrintLayout::Row;
// The first arg call fills %1 to %3 in one pass, so the bar width, added by a second call, lands
// in %4. Bold rows get a leading asterisk.
QStringList describe(const QList<Row>& rows) {
    QStringList result;
    for (const Row& row : rows) {
        switch (row.kind) {
        case Row::Kind::Header:
            result.append(QStringLiteral("# %1 %2").arg(row.name, row.amount));
            break;
        case Row::Kind::Entry:
            result.append(QStringLiteral("%1%2 %3 bar %4")
                              .arg(row.bold ? QStringLiteral("*") : QString(), row.name, row.amount)
                              .arg(row.barWidth));
            break;
        case Row::Kind::Empty:
            result.append(row.name);
            break;
        case Row::Kind::Spacer:
            result.append(QStringLiteral("--"));
            break;
        }
    }
    return result;
}
} // namespace

class tst_BreakdownPrintLayout : public QObject {
    Q_OBJECT
private slots:
    void sectionsByGroupWithProportionalBars();
    void aSectionWhoseLargestAmountIsZeroDrawsEmptyBars();
    void summaryNamesTheNet_data();
    void summaryNamesTheNet();
};

void tst_BreakdownPrintLayout::sectionsByGroupWithProportionalBars() {
    BreakdownFixture f;
    f.group(QStringLiteral("Home"), {QStringLiteral("Rent"), QStringLiteral("Repairs")});
    f.on(2024, 3, 1, "-100", "Rent:-100");
    f.on(2024, 3, 2, "-50", "Repairs:-50");
    f.on(2024, 3, 3, "-80", "Books:-80");
    f.save();
    BreakdownController controller(f.context());
    controller.reload();
    const QStringList rows =
        describe(BreakdownPrintLayout::rows(controller.breakdownForPrint(), f.context()));
    // Integer division rounds down: with a full bar of 160, as expected for Home, 80 * 160 / 150
    // gives 85. Home's 150 is Rent's 100 plus Repairs' 50.
    const int bar = 80 * BreakdownPrintLayout::kBarWidth / 150; // floor
    QCOMPARE(rows,
             QStringList({"# INCOME $0.00", BreakdownPrintLayout::kNoTransactions, "--", "# EXPENSE $230.00",
                          "*Home $150.00 bar 160", QStringLiteral("Books $80.00 bar %1").arg(bar)}));
}

void tst_BreakdownPrintLayout::aSectionWhoseLargestAmountIsZeroDrawsEmptyBars() {
    BreakdownFixture f;
    f.on(2024, 3, 1, "0", "Books:0");
    f.on(2024, 3, 2, "0", "Toys:0");
    f.save();
    BreakdownController controller(f.context());
    controller.reload();
    const QStringList rows =
        describe(BreakdownPrintLayout::rows(controller.ungroupedBreakdownForPrint(), f.context()));
    // Income header, its empty note, spacer and expense header come first, so the two entries sit
    // at 4 and 5.
    QCOMPARE(rows.size(), 6);
    QVERIFY(rows[4].endsWith(QStringLiteral("$0.00 bar 0")));
    QVERIFY(rows[5].endsWith(QStringLiteral("$0.00 bar 0")));
}

void tst_BreakdownPrintLayout::summaryNamesTheNet_data() {
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("summary");
    QTest::newRow("income 2000, expenses -1500") << "500" << QStringLiteral("\u2B06 Net Income: $500.00");
    // The sign moves into the wording: a negative net is printed as an expense without its minus,
    // while zero counts as income.
    QTest::newRow("income 0, expenses -20") << "-20" << QStringLiteral("\u2B07 Net Expense: $20.00");
    QTest::newRow("nothing") << "0" << QStringLiteral("\u2B06 Net Income: $0.00");
    QTest::newRow("millions keep their cents")
        << "1111111.01" << QStringLiteral("\u2B06 Net Income: $1,111,111.01");
}

void tst_BreakdownPrintLayout::summaryNamesTheNet() {
    QFETCH(QString, net);
    QFETCH(QString, summary);
    BreakdownFixture f; // the locale and home currency
    QCOMPARE(BreakdownPrintLayout::summary(*Decimal::fromString(net)), summary);
}

QTEST_MAIN(tst_BreakdownPrintLayout)
#include "tst_BreakdownPrintLayout.moc"
