/*
 * Checks how TextHelper puts a count before a noun and how it makes random-looking hashes of a
 * given length.
 */
#include "model/helpers/TextHelper.h"

#include <QSet>
#include <QtTest>

class TestTextHelper : public QObject {
    Q_OBJECT
private slots:
    void pluralizes_data() {
        QTest::addColumn<qlonglong>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << 1LL << "1 account";
        QTest::newRow("two") << 2LL << "2 accounts";
        QTest::newRow("none") << 0LL << "0 accounts";
        // The singular is for exactly 1, not for a magnitude of 1.
        QTest::newRow("minus one") << -1LL << "-1 accounts";
    }

    void pluralizes() {
        QFETCH(qlonglong, count);
        QFETCH(QString, expected);
        QCOMPARE(TextHelper::pluralize(QStringLiteral("account"), count), expected);
    }

    void hashesAreDigitsAndLowerCaseLetters() {
        QCOMPARE(TextHelper::hashWithLength(0), QStringLiteral(""));
        const QString hash = TextHelper::hashWithLength(8);
        QCOMPARE(hash.size(), 8);
        // Every one of the 36 characters turns up, and nothing else does.
        QSet<QChar> seen;
        // If characters are drawn evenly, the chance that one of the 36 is absent from 20000 is
        // about 36 * (35/36)^20000, practically zero, so the count below does not fail by luck.
        for (const QChar c : TextHelper::hashWithLength(20000)) {
            QVERIFY2((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'), qPrintable(QString(c)));
            seen.insert(c);
        }
        QCOMPARE(seen.size(), 36);
    }
};

QTEST_GUILESS_MAIN(TestTextHelper)
#include "tst_TextHelper.moc"
