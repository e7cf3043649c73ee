// The steps that bring a list of rows to a wanted order, replayed on a copy: they must lead there, move
// only upwards, and leave alone what needs no step.

#include "planning/panes/OrderedRows.h"

#include <QTest>

namespace {
// Replays each step on its own list and writes it down: "-2" removes row 2, "+1c" inserts c at row 1,
// "3>0" moves row 3 to row 0.
struct Recorder {
    QList<QString> rows;
    QStringList steps;
    void remove(int row) {
        steps.append(QStringLiteral("-%1").arg(row));
        rows.removeAt(row);
    }
    void insert(int row, const QString& key) {
        steps.append(QStringLiteral("+%1%2").arg(row).arg(key));
        rows.insert(row, key);
    }
    void move(int from, int to) {
        QVERIFY(to < from);
        steps.append(QStringLiteral("%1>%2").arg(from).arg(to));
        rows.move(from, to);
    }
};
} // namespace

class tst_OrderedRows : public QObject {
    Q_OBJECT

private slots:
    void stepsLeadToTheWantedOrder_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("nothing to do") << "abc"
                                       << "abc" << QStringList{};
        QTest::newRow("from nothing") << ""
                                      << "ab" << QStringList{"+0a", "+1b"};
        QTest::newRow("to nothing") << "ab"
                                    << "" << QStringList{"-1", "-0"};
        QTest::newRow("one renamed to sort first") << "abcd"
                                                   << "dabc" << QStringList{"3>0"};
        QTest::newRow("one renamed to sort last") << "abcd"
                                                  << "bcda" << QStringList{"1>0", "2>1", "3>2"};
        QTest::newRow("reversed") << "abc"
                                  << "cba" << QStringList{"2>0", "2>1"};
        QTest::newRow("removed, inserted and moved") << "abcde"
                                                     << "eaxc" << QStringList{"-3", "-1", "2>0", "+2x"};
    }
    void stepsLeadToTheWantedOrder() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, steps);
        auto keys = [](const QString& text) {
            QList<QString> list;
            for (QChar key : text)
                list.append(QString(key));
            return list;
        };
        Recorder recorder{keys(from), {}};
        OrderedRows::sync(keys(from), keys(to), recorder);
        QCOMPARE(recorder.rows, keys(to));
        QCOMPARE(recorder.steps, steps);
    }
};

QTEST_MAIN(tst_OrderedRows)
#include "tst_OrderedRows.moc"
