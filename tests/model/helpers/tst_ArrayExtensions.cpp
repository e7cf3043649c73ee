/*
 * Pins down the list helpers by small inputs with exact results: joining to a phrase, removing
 * duplicates, indexing, walking with an early stop, reversing and repeating. The first slot takes
 * its rows from its _data partner and runs once for each; the others hold their cases inline. No
 * slot leaves state behind for another, so they can run alone or in any order.
 */
#include "model/helpers/ArrayExtensions.h"
#include "model/helpers/NumberExtensions.h"
#include "support/AssertionCheck.h"

#include <QtTest>

class TestArrayExtensions : public QObject {
    Q_OBJECT
private slots:
    void naturalLanguageList_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("one") << QStringList{"a"} << "a";
        QTest::newRow("two") << QStringList{"a", "b"} << "a and b";
        QTest::newRow("three") << QStringList{"a", "b", "c"} << "a, b and c";
        QTest::newRow("four") << QStringList{"date", "amount", "title", "other"}
                              << "date, amount, title and other";
        // Elements that look like QString::arg markers must come through unchanged. Filling a
        // pattern by chained arg() calls could replace the "%2" just inserted with the second
        // element.
        QTest::newRow("placeholders stay text") << QStringList{"%2", "%1"} << "%2 and %1";
    }

    void naturalLanguageList() {
        QFETCH(QStringList, texts);
        QFETCH(QString, expected);
        QCOMPARE(naturalLanguageList_dl(texts), expected);
    }

    void naturalLanguageListOfOtherElements() {
        QCOMPARE(naturalLanguageList_dl(QVariantList{1, QStringLiteral("b"), 2.5}),
                 QStringLiteral("1, b and 2.5"));
    }

    void removesDuplicatesKeepingTheFirst() {
        // The extra parentheses around the expected list keep the commas in its braces from
        // splitting the macro's arguments.
        QCOMPARE(removeDuplicates_dl(QStringList{"b", "a", "b", "c", "a"}), (QStringList{"b", "a", "c"}));
        QCOMPARE(removeDuplicates_dl(QList<int>{}), QList<int>{});
    }

    // Negative indexes count from the end: in a list of three, -1 is index 2 and -3 is index 0.
    // The valid range is therefore -3 to 2, and the first index past either side, 3 or -4, must
    // assert.
    void indexesFromEitherEnd() {
        const QStringList list{"first", "middle", "last"};
        QCOMPARE(objectAtIndex_dl(list, -1), QStringLiteral("last"));
        QCOMPARE(objectAtIndex_dl(list, -3), QStringLiteral("first"));
        QCOMPARE(objectAtIndex_dl(list, 0), QStringLiteral("first"));
        QVERIFY(test::endsInAssertion([&] { objectAtIndex_dl(list, 3); }, "index beyond the list"));
        QVERIFY(test::endsInAssertion([&] { objectAtIndex_dl(list, -4); }, "index beyond the list"));
    }

    void walksStopEarly() {
        const QList<int> numbers{1, 2, 3, 4};
        // Each result is n * 10 plus the index, so 4 at index 3 gives 43; a wrong index or order
        // would show in the digits.
        QCOMPARE(map_dl(numbers, [](int n, qsizetype index, bool&) { return n * 10 + int(index); }),
                 (QList<int>{10, 21, 32, 43}));
        QCOMPARE(map_dl(numbers,
                        [](int n, qsizetype, bool& stop) {
                            // The flag is read after the call, so the element that sets it still
                            // counts: 2 stops the walk and "2" is in the result.
                            stop = n == 2;
                            return QString::number(n);
                        }),
                 (QStringList{"1", "2"}));
        QList<qsizetype> seen;
        each_dl(numbers, [&](int n, qsizetype index, bool& stop) {
            seen.append(index);
            stop = n == 3;
        });
        QCOMPARE(seen, (QList<qsizetype>{0, 1, 2}));

        // Counting the calls proves that the search ends at the first match: 1 and 2 are tested, 3
        // and 4 are not.
        int tested = 0;
        QVERIFY(any_dl(numbers, [&](int n) {
            ++tested;
            return n == 2;
        }));
        QCOMPARE(tested, 2);
        QVERIFY(!any_dl(QList<int>{}, [](int) { return true; }));
        QVERIFY(isEmpty_dl(QList<int>{}));
        QVERIFY(!isEmpty_dl(numbers));
    }

    void reverses() {
        QCOMPARE(reversedArray_xq(QList<int>{1, 2, 3}), (QList<int>{3, 2, 1}));
        QCOMPARE(reversedArray_xq(QList<int>{}), QList<int>{});
    }

    void repeats() {
        QList<int> calls;
        timesWithCount_dl(3, [&](int call) { calls.append(call); });
        QCOMPARE(calls, (QList<int>{0, 1, 2}));
        int count = 0;
        times_dl(0, [&] { ++count; });
        // A negative count acts like zero and makes no call.
        times_dl(-2, [&] { ++count; });
        QCOMPARE(count, 0);
        times_dl(2, [&] { ++count; });
        QCOMPARE(count, 2);
    }
};

QTEST_GUILESS_MAIN(TestArrayExtensions)
#include "tst_ArrayExtensions.moc"
