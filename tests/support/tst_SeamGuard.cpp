/*
 * Checks that the process-wide settings a test replaces through a seam guard (clock, zone, locale,
 * defaults, stores, transports, palette) are put back when the guard ends, and that the fixture
 * store builds what its notation says. seamState() reads the settings through the same calls as
 * the application and turns them into a list of texts, which the first test compares before,
 * during and after a guard's life. Guards are made inside the tests, in blocks of their own,
 * because the closing brace is what is being tested and two may not overlap.
 */
#include "support/Appearance.h"
#include "support/AssertionCheck.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include "model/Account.h"
#include "model/ApplicationPassword.h"
#include "model/CategoryDL.h"
#include "model/CurrencyListDownloader.h"
#include "model/General.h"
#include "model/Global.h"
#include "model/Transaction.h"
#include "platform/analytics/Analytics.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserLocale.h"
#include "platform/keychain/InMemoryPasswordStore.h"
#include "platform/net/HttpTransport.h"
#include "store/CoreDataController.h"

#include <QtTest>

namespace {
// A type of its own, so that seamState() can recognise it by a dynamic cast. Its reply is a
// default one.
struct NoTransport : HttpTransport {
    Reply send(const Request&) override { return {}; }
};
struct NoAnalytics : Analytics {
    void track(const QString&, const QVariantMap&) override {}
};

const QString probeKey = QStringLiteral("SeamGuardProbe");

// What the seams answer, read as the code under test reads them.
QStringList seamState() {
    // Less than a minute from the system's time, either way, counts as the system clock. The exact
    // time can't go into the list: it moves on between two readings, and equal states would then
    // differ.
    const qint64 clockOffset = qAbs(Clock::now().secsTo(QDateTime::currentDateTimeUtc()));
    // One text for a setting, so a failed comparison names the one that differs. The password
    // store and transport are told by their type, and the main context and analytics by whether
    // there is one.
    return {
        QStringLiteral("clock %1").arg(clockOffset < 60 ? "system" : "fixed"),
        QStringLiteral("zone %1 TZ %2")
            .arg(QString::fromUtf8(Clock::localTimeZone().id()), QString::fromUtf8(qgetenv("TZ"))),
        QStringLiteral("locale ") + UserLocale::numbersIdentifier() + QStringLiteral(" ") +
            UserLocale::datesIdentifier() + QStringLiteral(" Qt ") + QLocale().name(),
        QStringLiteral("probe ") + UserDefaults::standard().stringForKey(probeKey),
        QStringLiteral("main context %1").arg(ObjectContext::mainContext() != nullptr),
        QStringLiteral("folder ") + CoreDataController::applicationSupportFolderPath(),
        QStringLiteral("password store %1")
            .arg(dynamic_cast<InMemoryPasswordStore*>(&ApplicationPassword::store()) != nullptr),
        QStringLiteral("transport %1")
            .arg(dynamic_cast<NoTransport*>(CurrencyListDownloader::transport().get()) != nullptr),
        QStringLiteral("home currency ") + General::homeCurrencyCode(),
        QStringLiteral("analytics %1").arg(Analytics::shared() != nullptr),
        QStringLiteral("window colour ") + QApplication::palette().color(QPalette::Window).name(),
    };
}
} // namespace

class TestSeamGuard : public QObject {
    Q_OBJECT
private slots:
    void everySeamComesBackWhenTheGuardEnds() {
        const QStringList before = seamState();
        // Declared outside the block, so it outlives the guard that is given its address.
        NoAnalytics analytics;
        {
            test::SeamGuard seams;
            seams.setNow(QDateTime(QDate(2001, 2, 3), QTime(4, 5), Qt::UTC));
            seams.setTimeZone("Asia/Tokyo");
            seams.setLocale(QStringLiteral("de_CH"));
            seams.setQtLocale(QLocale(QStringLiteral("fr_FR")));
            seams.setPalette(appearance::darkPalette());
            UserDefaults::standard().setObject(QStringLiteral("written"), probeKey);
            // Declared after the guard and therefore destroyed before it: the store gives back the
            // main context while the guard still lives, and the guard then restores the rest.
            test::FixtureStore store;
            seams.setMainContext(store.context.get());
            seams.setApplicationFolder(seams.filePath(QStringLiteral("elsewhere")));
            seams.setPasswordStore(std::make_shared<InMemoryPasswordStore>());
            seams.setCurrencyListTransport(std::make_shared<NoTransport>());
            seams.setHomeCurrencyCodeProvider([] { return QStringLiteral("JPY"); });
            seams.setAnalytics(&analytics);
            seams.silenceStore();
            seams.setRepairHooks({});
            // One differing entry is enough for this check, so the zone and the defaults are
            // looked at on their own below.
            QVERIFY(seamState() != before);
            QCOMPARE(Clock::localTimeZone().id(), QByteArray("Asia/Tokyo"));
            // Reads the offset through Qt's local time instead of Clock, to show that the process
            // itself changed zone. Tokyo is nine hours ahead: 32400 seconds.
            QCOMPARE(QDateTime::fromSecsSinceEpoch(0).offsetFromUtc(), 9 * 3600);
            QCOMPARE(UserDefaults::standard().stringForKey(probeKey), QStringLiteral("written"));
        }
        QCOMPARE(seamState(), before);
        // The same reading back at 0, as the test process starts in UTC.
        QCOMPARE(QDateTime::fromSecsSinceEpoch(0).offsetFromUtc(), 0);
    }

    void eachGuardStartsFromFreshDefaultsAndItsOwnFolder() {
        QString firstFolder;
        {
            test::SeamGuard seams;
            firstFolder = CoreDataController::applicationSupportFolderPath();
            QVERIFY(firstFolder.startsWith(seams.folderPath()));
            UserDefaults::standard().setObject(QStringLiteral("left behind"), probeKey);
        }
        // Made after the first guard's block has closed. The value written under the first must
        // not be seen here, and the folder must be another one.
        test::SeamGuard seams;
        QVERIFY(UserDefaults::standard().objectForKey(probeKey).isNull());
        QVERIFY(CoreDataController::applicationSupportFolderPath() != firstFolder);
    }

    void aSecondLivingGuardIsAFault() {
        QVERIFY(test::endsInAssertion(
            [] {
                // Both are locals of one function, so the first still lives when the second is
                // constructed. The test itself holds no guard, which would set off the assertion
                // one step too early.
                test::SeamGuard first;
                test::SeamGuard second;
            },
            QStringLiteral("a second seam guard while one lives")));
    }

    void fixtureStoreSetsItsContextAsMainAndGivesTheOneBeforeBack() {
        test::FixtureStore outer;
        {
            // Nested on purpose: ending the inner store has to bring back the outer one's context,
            // not leave the main context empty.
            test::FixtureStore inner("EUR:1,USD:1.1");
            QCOMPARE(ObjectContext::mainContext(), inner.context.get());
            QCOMPARE(Global::sharedInstanceInContext(*inner.context)->homeCurrencyCode(),
                     QStringLiteral("EUR"));
        }
        QCOMPARE(ObjectContext::mainContext(), outer.context.get());
    }

    void splitNotationMakesTheTransactionItNames_data() {
        QTest::addColumn<QString>("notation");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("parts");
        // "-" stands for no category, so a bare amount reads back as one uncategorised part.
        QTest::newRow("bare amount") << "-30"
                                     << "-30" << false << "-:-30";
        QTest::newRow("one category") << "Food:-30"
                                      << "-30" << false << "Food:-30";
        // -30 - 20.5 + 5 = -45.5: parts of either sign are summed.
        QTest::newRow("split, amount is the sum") << "Food:-30,-:-20.5,Rent:5"
                                                  << "-45.5" << true << "Food:-30,-:-20.5,Rent:5";
    }
    void splitNotationMakesTheTransactionItNames() {
        QFETCH(QString, notation);
        QFETCH(QString, amount);
        QFETCH(bool, split);
        QFETCH(QString, parts);
        test::FixtureStore store("USD:1");
        // Made before the transaction, so that the lookup below shows the notation left "Food"
        // leading to this same object.
        CategoryDL* food = store.category(QStringLiteral("Food"));
        Transaction* made =
            store.transaction(store.account(QStringLiteral("Checking")), test::day("2024-02-29"), notation);
        QCOMPARE(made->amount(), test::dec(amount.toLatin1().constData()));
        // A single part categorises the transaction without making a split set, though splits()
        // still gives that part.
        QCOMPARE(made->splitSet() != nullptr, split);
        QCOMPARE(test::FixtureStore::notation(made->splits()), parts);
        QCOMPARE(CategoryDL::findByName(QStringLiteral("Food"), *store.context), food);
        QCOMPARE(made->date(), test::day(2024, 2, 29));
        QVERIFY(store.save());
    }
};

// Needs the full QApplication, as the palette is one of the settings read.
QTEST_MAIN(TestSeamGuard)
#include "tst_SeamGuard.moc"
