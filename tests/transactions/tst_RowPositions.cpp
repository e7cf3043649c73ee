#include "transactions/RowPositions.h"

#include <QtTest>

// Positions by row, whether the row falls in the array or far beyond it.
class tst_RowPositions : public QObject {
    Q_OBJECT
private slots:
    void positionsAreKeptWhereverTheRowFalls_data() {
        QTest::addColumn<qint64>("row");
        QTest::newRow("the first row") << qint64(1);
        QTest::newRow("row 0") << qint64(0);
        QTest::newRow("within a few times the rows expected") << qint64(300000);
        QTest::newRow("beyond the array") << qint64(5000000);
        QTest::newRow("numbered from afar") << (qint64(1) << 40);
        QTest::newRow("the largest row") << std::numeric_limits<qint64>::max();
        QTest::newRow("a negative row") << qint64(-7);
    }
    void positionsAreKeptWhereverTheRowFalls() {
        QFETCH(qint64, row);
        RowPositions positions;
        positions.reset(100000);
        for (qint64 listed = 1; listed <= 1000; ++listed)
            positions.set(listed * 3, int(listed));
        QCOMPARE(positions.positionOf(row), row > 0 && row <= 3000 && row % 3 == 0 ? int(row / 3) : -1);

        positions.set(row, 424242);
        QCOMPARE(positions.positionOf(row), 424242);
        positions.set(row, 7);
        QCOMPARE(positions.positionOf(row), 7);
        // The others are untouched, and the rows around it not listed.
        QCOMPARE(positions.positionOf(3000), row == 3000 ? 7 : 1000);
        if (row != std::numeric_limits<qint64>::max())
            QCOMPARE(positions.positionOf(row + 1),
                     (row + 1) % 3 == 0 && row + 1 > 0 && row + 1 <= 3000 ? int((row + 1) / 3) : -1);
        positions.remove(row);
        QCOMPARE(positions.positionOf(row), -1);
        QCOMPARE(positions.positionOf(3), row == 3 ? -1 : 1);

        // A reset forgets them all.
        positions.set(row, 5);
        positions.reset();
        QCOMPARE(positions.positionOf(row), -1);
        QCOMPARE(positions.positionOf(3), -1);
    }

    // A list made for a few rows (the newest days) takes in the older ones when told how many come.
    void aListThatGrowsKeepsEveryRow() {
        RowPositions positions;
        positions.reset(300);
        constexpr int kRows = 1000000;
        positions.expect(kRows);
        for (int row = kRows; row >= 1; --row)
            positions.set(row, kRows - row);
        for (int row : {1, 2, 66000, 500000, kRows})
            QCOMPARE(positions.positionOf(row), kRows - row);
        QCOMPARE(positions.positionOf(kRows + 1), -1);

        RowPositions other;
        other.swap(positions);
        QCOMPARE(other.positionOf(kRows), 0);
        QCOMPARE(positions.positionOf(kRows), -1);
    }
};

QTEST_APPLESS_MAIN(tst_RowPositions)
#include "tst_RowPositions.moc"
