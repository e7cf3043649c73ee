// The bar, the needle and the tooltip of a budget row, from exact amounts: the filled share (spending
// counts upward, a credit fills nothing, zero against zero is no division), the shortest visible bar,
// the month dots, the needle's place on the first and last day, and the limit editor's two forms.
#include "model/General.h"
#include "planning/budget/BudgetBarGeometry.h"
#include "planning/budget/BudgetController.h"
#include "planning/budget/EstimateEditController.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QTest>

// The slots share no state and pass plain numbers to static functions. Qt Test runs a slot once
// per row of the _data slot with the same name, and QFETCH finds columns by name and type, so a
// change to a column has to be made in both.
class tst_BudgetBarGeometry : public QObject {
    Q_OBJECT
private slots:
    void fill_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<double>("share");
        QTest::addColumn<bool>("red");
        // The share is actual divided by limit, held between 0 and 1: -25 / -100 = 0.25. The sign
        // of the limit tells whether the row is an expense or income.
        QTest::newRow("spent under the limit") << "-25"
                                               << "-100" << 0.25 << false;
        QTest::newRow("spent exactly the limit") << "-100"
                                                 << "-100" << 1.0 << false;
        // -101 / -100 is 1.01, but the share stops at 1, so only the red flag tells that the limit
        // is passed.
        QTest::newRow("one unit past the limit") << "-101"
                                                 << "-100" << 1.0 << true;
        // 20 / -100 is below zero and is cut to 0, as is -10 / 3000 in the income row further
        // down.
        QTest::newRow("a net credit on an expense row") << "20"
                                                        << "-100" << 0.0 << false;
        // There is no quotient with a zero limit: some spending counts as a full, overspent bar,
        // and no money as an empty one.
        QTest::newRow("zero limit and some spending") << "-5"
                                                      << "0" << 1.0 << true;
        QTest::newRow("zero limit and no money") << "0"
                                                 << "0" << 0.0 << false;
        QTest::newRow("income under plan") << "1500"
                                           << "3000" << 0.5 << false;
        // Going past an income plan is not overspending, so the full bar is not red.
        QTest::newRow("income past plan") << "3500"
                                          << "3000" << 1.0 << false;
        QTest::newRow("income row that lost money") << "-10"
                                                    << "3000" << 0.0 << false;
        // A float near 33 million moves in steps of 2, so this amount would become 33333334 and
        // the share would be off by about 7e-9, more than the 1e-9 that fill() allows.
        QTest::newRow("cents beyond float precision") << "-33333333.33"
                                                      << "-100000000" << 0.3333333333 << false;
    }
    void fill() {
        QFETCH(QString, actual);
        QFETCH(QString, limit);
        QFETCH(double, share);
        QFETCH(bool, red);
        const Decimal a = test::dec(actual.toLatin1().constData());
        const Decimal l = test::dec(limit.toLatin1().constData());
        QVERIFY(qAbs(BudgetBarGeometry::percentageToFill(a, l) - share) < 1e-9);
        QCOMPARE(BudgetBarGeometry::isOverspent(a, l), red);
    }

    void aBarThatShowsIsNeverNarrowerThanHigh() {
        // 0.001 * 300 is only 0.3 points, so the width is raised to the height of 10.
        QCOMPARE(BudgetBarGeometry::fillWidth(0.001, 300, 10), 10.0);
        // A share of exactly 0 is not raised, so a row without spending shows no bar.
        QCOMPARE(BudgetBarGeometry::fillWidth(0, 300, 10), 0.0);
        QCOMPARE(BudgetBarGeometry::fillWidth(0.5, 300, 10), 150.0);
        QCOMPARE(BudgetBarGeometry::fillWidth(1, 300, 10), 300.0);
    }

    void monthDots_data() {
        QTest::addColumn<qint64>("months");
        QTest::addColumn<QList<qreal>>("dots");
        QTest::newRow("one month") << qint64(1) << QList<qreal>{};
        QTest::newRow("two months") << qint64(2) << QList<qreal>{};
        // The rows fit a step of (204 - 2) / (months - 1) with no dot at either end: three months
        // give 202 / 2 = 101, five give 50.5 and its multiples up to 151.5.
        QTest::newRow("three months: one in the middle") << qint64(3) << QList<qreal>{101};
        QTest::newRow("five months") << qint64(5) << QList<qreal>{50.5, 101, 151.5};
    }
    void monthDots() {
        QFETCH(qint64, months);
        QFETCH(QList<qreal>, dots);
        QCOMPARE(BudgetBarGeometry::dotPositions(months, 204), dots);
        // 12 months make 11 steps, which leaves 10 points between the ends.
        QCOMPARE(BudgetBarGeometry::dotPositions(12, 204).size(), 10);
    }

    void needleStandsAtTheBarsEnds() {
        // The cell of 316 loses an inset of 8 on each side, so the bar runs from 408 to 708.
        const QRectF bar = BudgetBarGeometry::barRect(QRectF(400, 0, 316, 30));
        QCOMPARE(bar.width(), 300.0);
        // The 5 taken off is half the needle's width of 10, which centres it on the day's place.
        QCOMPARE(BudgetBarGeometry::needleX(bar.left(), bar.width(), 0.0f), bar.left() - 5);
        QCOMPARE(BudgetBarGeometry::needleX(bar.left(), bar.width(), 1.0f), bar.right() - 5);
        // The day's place is rounded up to a whole point.
        QCOMPARE(BudgetBarGeometry::needleX(0, 300, 0.501f), 151.0 - 5);
        const QRectF needle = BudgetBarGeometry::needleRect(bar.left(), bar.width(), 0.5f, 240);
        QCOMPARE(needle, QRectF(bar.left() + 150 - 5, 0, 10, 240));
    }

    // The amounts' room comes first, then a gap, then the bar to the cell's inset; a cell too narrow for
    // both leaves no bar rather than a negative one.
    void theAmountStandsBeforeTheBar() {
        const QRectF cell(400, 0, 316, 30);
        QCOMPARE(BudgetBarGeometry::amountRect(cell, 70), QRectF(408, 0, 70, 30));
        const QRectF bar = BudgetBarGeometry::barRect(cell, 70);
        QCOMPARE(bar.left(), 408.0 + 70 + BudgetBarGeometry::kAmountGap);
        QCOMPARE(bar.right(), cell.right() - BudgetBarGeometry::kCellInset);
        // A cell of 60 cannot hold the amounts' 70, and the width stops at 0.
        QCOMPARE(BudgetBarGeometry::barRect(QRectF(0, 0, 60, 30), 70).width(), 0.0);
    }

    void tooltipTitles_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("title");
        QTest::newRow("spending shows as a positive amount") << "-120.45"
                                                             << "-300"
                                                             << "$120.45";
        // A positive actual against a negative limit is money that came back, so the word credit
        // is added. Against a positive limit, as in the income row, the same sign is plain income.
        QTest::newRow("a credit on an expense row") << "20.10"
                                                    << "-100"
                                                    << "$20.10 credit";
        QTest::newRow("nothing spent") << "0"
                                       << "-100"
                                       << "$0.00";
        QTest::newRow("income") << "2500.01"
                                << "3000"
                                << "$2,500.01";
        // 16777217 is 2^24 + 1, the first whole number a float cannot hold.
        QTest::newRow("cents a float would lose") << "-16777217.01"
                                                  << "-20000000"
                                                  << "$16,777,217.01";
    }
    void tooltipTitles() {
        QFETCH(QString, actual);
        QFETCH(QString, limit);
        QFETCH(QString, title);
        test::SeamGuard seams;
        // The formatter's text depends on the locale and the home currency, so both are set before
        // formatterForHomeCurrency() is called.
        seams.setLocale(QStringLiteral("en_US"));
        seams.setHomeCurrencyCodeProvider([] { return QStringLiteral("USD"); });
        QCOMPARE(BudgetController::tooltipTitle(test::dec(actual.toLatin1().constData()),
                                                test::dec(limit.toLatin1().constData()),
                                                General::formatterForHomeCurrency()),
                 title);
    }

    void editorForms_data() {
        QTest::addColumn<qint64>("months");
        QTest::addColumn<QString>("overall");
        QTest::addColumn<QString>("monthly");
        QTest::addColumn<QString>("backToOverall");
        // The monthly amount is rounded to a whole number, so the way back is not exact: -1000 / 3
        // gives -333, and -333 * 3 is -999.
        QTest::newRow("three months") << qint64(3) << "-1000"
                                      << "-333"
                                      << "-999";
        // -250 / 4 = -62.5 becomes -63, and in the next row 62.5 becomes 63. Four times that is
        // 252 on either side, 2 more than was typed.
        QTest::newRow("four months, halves away from zero") << qint64(4) << "-250"
                                                            << "-63"
                                                            << "-252";
        QTest::newRow("income") << qint64(4) << "250"
                                << "63"
                                << "252";
        QTest::newRow("one month") << qint64(1) << "-40"
                                   << "-40"
                                   << "-40";
    }
    void editorForms() {
        QFETCH(qint64, months);
        QFETCH(QString, overall);
        QFETCH(QString, monthly);
        QFETCH(QString, backToOverall);
        const Decimal perMonth =
            EstimateEditController::monthlyAmountFor(test::dec(overall.toLatin1().constData()), months);
        QCOMPARE(perMonth, test::dec(monthly.toLatin1().constData()));
        // Starts from the rounded monthly amount, not from the overall one, so the rounding
        // difference shows.
        QCOMPARE(EstimateEditController::overallAmountFor(perMonth, months),
                 test::dec(backToOverall.toLatin1().constData()));
    }

    void editorSubtitles() {
        // 1 and 12 have wording of their own, "a month" and "a year"; 6 and 2 take the form with
        // the number.
        QCOMPARE(EstimateEditController::subtitleForMonths(1),
                 QStringLiteral("Set the estimated value for this category over the course of a month."));
        QCOMPARE(EstimateEditController::subtitleForMonths(12),
                 QStringLiteral("Set the estimated value for this category over the course of a year."));
        QCOMPARE(EstimateEditController::subtitleForMonths(6),
                 QStringLiteral("Set the estimated value for this category over the course of 6 months."));
        QCOMPARE(EstimateEditController::subtitleForMonths(2),
                 QStringLiteral("Set the estimated value for this category over the course of 2 months."));
    }
};

QTEST_GUILESS_MAIN(tst_BudgetBarGeometry)
#include "tst_BudgetBarGeometry.moc"
