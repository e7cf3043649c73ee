#include "platform/data/CloudIdentity.h"

#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <QtTest>

#include <thread>

class TestCloudIdentity : public QObject {
    Q_OBJECT
private slots:
    // Identifiers are drawn in blocks: enough of them to span several blocks, on two threads at once,
    // are all well-formed time-ordered UUIDs and all different.
    void identifiersAreUpperCaseTimeOrderedUuidsNeverRepeated() {
        constexpr int kPerThread = 1000;
        QStringList here;
        QStringList there;
        std::thread other([&] {
            for (int i = 0; i < kPerThread; ++i)
                there.append(CloudIdentity::newCloudID());
        });
        for (int i = 0; i < kPerThread; ++i)
            here.append(CloudIdentity::newCloudID());
        other.join();

        const QRegularExpression form(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-7[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
        QSet<QString> distinct;
        for (const QString& identifier : here + there) {
            QVERIFY2(form.match(identifier).hasMatch(), qPrintable(identifier));
            const QUuid uuid = QUuid::fromString(identifier);
            // The version (7, time-ordered) is the first digit of the third group, checked above.
            QCOMPARE(uuid.variant(), QUuid::DCE);
            distinct.insert(identifier);
        }
        QCOMPARE(distinct.size(), 2 * kPerThread);
    }

    // The first 48 bits are the time of making: an identifier of a later millisecond sorts after one of
    // an earlier (which keeps the identity indexes written at their end), and the time is now's.
    void identifiersSortByTheMillisecondTheyWereMade() {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QString first = CloudIdentity::newCloudID();
        QTest::qWait(3);
        const QString second = CloudIdentity::newCloudID();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY2(first < second, qPrintable(first + QStringLiteral(" ") + second));
        const auto millisecondsOf = [](const QString& identifier) {
            return QStringView(identifier).left(8).toLongLong(nullptr, 16) << 16 |
                   QStringView(identifier).mid(9, 4).toLongLong(nullptr, 16);
        };
        QVERIFY(millisecondsOf(first) >= before);
        QVERIFY(millisecondsOf(second) <= after);
        QVERIFY(millisecondsOf(second) > millisecondsOf(first));
    }
};

QTEST_GUILESS_MAIN(TestCloudIdentity)
#include "tst_CloudIdentity.moc"
