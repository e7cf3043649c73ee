/*
 * Checks how password records are made, compared and rejected, using only the text of the records.
 * One test pins a whole record against a known key; the others make records with low iteration
 * counts and hand them, or damaged variants of them, back to the matcher. Table-driven tests take
 * their rows from the slot of the same name that ends in _data.
 */
#include "platform/keychain/PasswordHash.h"

#include <QtTest>

class TestPasswordHash : public QObject {
    Q_OBJECT
private slots:
    void derivesPbkdf2WithSha256() {
        // The published PBKDF2-HMAC-SHA-256 vector for "passwd" / "salt" / 1 iteration (first 32 bytes).
        const QString record = PasswordHash::makeWithSalt(QStringLiteral("passwd"), "salt", 1);
        // The key field of a record is Base64 of the raw 32 bytes, so the hex vector is decoded
        // before it is encoded again.
        const QByteArray expected =
            QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
        QCOMPARE(record, QStringLiteral("pbkdf2-sha256$1$") +
                             QString::fromLatin1(QByteArray("salt").toBase64()) + QLatin1Char('$') +
                             QString::fromLatin1(expected.toBase64()));
    }

    void freshRecordsAreSaltedAndNeverHoldTheText() {
        // Text and iteration count are the same in both calls, so the records can differ only if
        // each call picks its own salt.
        const QString first = PasswordHash::make(QStringLiteral("hunter2"), 1000);
        const QString second = PasswordHash::make(QStringLiteral("hunter2"), 1000);
        QVERIFY(first != second);
        QVERIFY(!first.contains(QLatin1String("hunter2")));
        QVERIFY(PasswordHash::matches(first, QStringLiteral("hunter2")));
        QVERIFY(PasswordHash::matches(second, QStringLiteral("hunter2")));
    }

    void matchesOnlyTheSameCharacters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << QStringLiteral("Öl & Brot 7") << true;
        QTest::newRow("other case") << QStringLiteral("öl & brot 7") << false;
        QTest::newRow("trailing blank") << QStringLiteral("Öl & Brot 7 ") << false;
        QTest::newRow("leading blank") << QStringLiteral(" Öl & Brot 7") << false;
        QTest::newRow("prefix") << QStringLiteral("Öl & Brot") << false;
        QTest::newRow("empty") << QString() << false;
        // The same letter written as a base letter and a combining mark is a different text.
        QTest::newRow("decomposed umlaut") << QStringLiteral("O\u0308l & Brot 7") << false;
    }
    void matchesOnlyTheSameCharacters() {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        // Static, so the rows share one record instead of deriving a new one for each.
        static const QString record = PasswordHash::make(QStringLiteral("Öl & Brot 7"), 1000);
        QCOMPARE(PasswordHash::matches(record, typed), matches);
    }

    void damagedRecordsMatchNothing_data() {
        QTest::addColumn<QString>("record");
        // Splits into scheme, iterations, salt and key. The Base64 alphabet has no dollar sign, so
        // the separator cannot turn up inside a field.
        const QString good = PasswordHash::makeWithSalt(QStringLiteral("pw"), "0123456789abcdef", 10);
        const QStringList parts = good.split(QLatin1Char('$'));
        QTest::newRow("plain text") << QStringLiteral("pw");
        QTest::newRow("empty") << QString();
        QTest::newRow("other scheme")
            << QString(good).replace(QLatin1String("sha256"), QLatin1String("sha1"));
        QTest::newRow("zero iterations")
            << QStringList{parts[0], "0", parts[2], parts[3]}.join(QLatin1Char('$'));
        // 2000000000 still fits a signed 32-bit integer (at most 2147483647), so it has to be
        // refused for its size, not as an unreadable number.
        QTest::newRow("endless iterations")
            << QStringList{parts[0], "2000000000", parts[2], parts[3]}.join(QLatin1Char('$'));
        QTest::newRow("salt not base64")
            << QStringList{parts[0], parts[1], "***", parts[3]}.join(QLatin1Char('$'));
        // AAAA is valid Base64 but decodes to 3 bytes, where a key has 32.
        QTest::newRow("short key") << QStringList{parts[0], parts[1], parts[2], "AAAA"}.join(
            QLatin1Char('$'));
        QTest::newRow("extra field") << good + QStringLiteral("$x");
    }
    void damagedRecordsMatchNothing() {
        QFETCH(QString, record);
        QVERIFY(!PasswordHash::isWellFormed(record));
        QVERIFY(!PasswordHash::matches(record, QStringLiteral("pw")));
    }
};

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_PasswordHash.moc"
