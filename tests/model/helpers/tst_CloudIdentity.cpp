/*
 * Draws identifiers on two threads at once and checks the form and uniqueness of the combined
 * result.
 */
#include "model/helpers/CloudIdentity.h"

#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <QtTest>

#include <thread>

class TestCloudIdentity : public QObject {
    Q_OBJECT
private slots:
    // Identifiers are drawn in blocks: enough of them to span several blocks, on two threads at once,
    // are all well-formed random UUIDs and all different.
    void identifiersAreUpperCaseRandomUuidsNeverRepeated() {
        constexpr int kPerThread = 1000;
        QStringList here;
        QStringList there;
        std::thread other([&] {
            for (int i = 0; i < kPerThread; ++i)
                there.append(CloudIdentity::newCloudID());
        });
        for (int i = 0; i < kPerThread; ++i)
            here.append(CloudIdentity::newCloudID());
        // Only after the join may this thread read the other list. No check stands before it,
        // because a failing one would return and destroy a running std::thread, which ends the
        // program.
        other.join();

        // The fixed 4 marks a random UUID, and 8, 9, A or B are the digits whose top two bits are
        // 10, the variant.
        const QRegularExpression form(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
        QSet<QString> distinct;
        for (const QString& identifier : here + there) {
            QVERIFY2(form.match(identifier).hasMatch(), qPrintable(identifier));
            const QUuid uuid = QUuid::fromString(identifier);
            QCOMPARE(uuid.version(), QUuid::Random);
            QCOMPARE(uuid.variant(), QUuid::DCE);
            distinct.insert(identifier);
        }
        // A set drops repeats, so a single duplicate would leave 1999 instead of 2000.
        QCOMPARE(distinct.size(), 2 * kPerThread);
    }
};

QTEST_GUILESS_MAIN(TestCloudIdentity)
#include "tst_CloudIdentity.moc"
