// Whether the session bus answers, asked once before the first widget with a bounded wait: a bus that
// takes connections and says nothing is told apart from every other, which is left to D-Bus itself.

#include "support/MuteBus.h"
#include "support/StandInPortal.h"
#include "widgets/SessionBus.h"

#include <QtTest>

// Builds a bus address from each row's places, joined by semicolons, and checks what
// SessionBus::answers says of it. The answer is false only in the rows where every place is a
// listening socket that stays silent; one place of any other sort makes it true. Afterwards each
// mute socket must have taken exactly one connection, which shows that it was really tried, and
// tried once.
class tst_SessionBus : public QObject {
    Q_OBJECT

private slots:
    void aBusIsMuteOnlyWhenEveryPlaceItNamesSaysNothing_data() {
        QTest::addColumn<QStringList>("places"); // "mute", "daemon", or an address as it stands
        QTest::addColumn<bool>("answers");
        QTest::newRow("a bus daemon") << QStringList{"daemon"} << true;
        QTest::newRow("a socket that says nothing") << QStringList{"mute"} << false;
        // True means only "not mute" here: nothing listens at this path, yet that is not silence.
        QTest::newRow("no socket at the path")
            << QStringList{"unix:path=/nonexistent/tovalinder-bus"} << true;
        QTest::newRow("a mute socket, then a daemon") << QStringList{"mute", "daemon"} << true;
        QTest::newRow("two mute sockets") << QStringList{"mute", "mute"} << false;
        QTest::newRow("a place of another kind is not asked")
            << QStringList{"mute", "tcp:host=127.0.0.1,port=1"} << true;
        // The slashes are written as %2f, so the path must be decoded before the socket can be
        // reached.
        QTest::newRow("a path written with escapes") << QStringList{"mute escaped"} << false;
    }
    void aBusIsMuteOnlyWhenEveryPlaceItNamesSaysNothing() {
        QFETCH(QStringList, places);
        QFETCH(bool, answers);
        test::PrivateBus daemon;
        // Only rows that name the daemon are skipped without it; the others still run.
        if (places.contains(QStringLiteral("daemon")) && !daemon.isRunning())
            QSKIP("dbus-daemon is not installed (scripts/setup installs it)");
        // Holds the sockets open until the answer and their connection counts have been checked.
        std::vector<std::unique_ptr<test::MuteBus>> mute;
        QStringList address;
        for (const QString& place : places) {
            if (place.startsWith(QLatin1String("mute"))) {
                mute.push_back(std::make_unique<test::MuteBus>());
                QVERIFY(mute.back()->isListening());
                QString named = mute.back()->address();
                if (place.endsWith(QLatin1String("escaped")))
                    named.replace(QLatin1Char('/'), QLatin1String("%2f"));
                address.append(named);
            } else if (place == QLatin1String("daemon")) {
                address.append(daemon.address());
            } else {
                address.append(place);
            }
        }
        QCOMPARE(SessionBus::answers(address.join(QLatin1Char(';')).toUtf8(), 200), answers);
        for (const auto& bus : mute)
            QCOMPARE(bus->connectionsTaken(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_SessionBus)
#include "tst_SessionBus.moc"
