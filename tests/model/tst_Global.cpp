#include "model/Currency.h"
#include "model/General.h"
#include "model/Global.h"
#include "model/ModelSchema.h"

#include "model/ApplicationPassword.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/InMemoryPasswordStore.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

class TestGlobal : public QObject {
    Q_OBJECT
    QTemporaryDir folder_;
    std::shared_ptr<PersistentStore> store_;
    std::unique_ptr<ObjectContext> context_;
    int run_ = 0;

    QByteArray oneCurrencyList(const char* code) {
        return QByteArray(
                   "<plist version=\"1.0\"><dict><key>rates</key><array><dict><key>code</key><string>") +
               code +
               "</string><key>name</key><string>Some "
               "Currency</string><key>rate</key><real>1</real></dict></array>"
               "<key>timestamp</key><date>2024-01-02T00:00:00Z</date></dict></plist>";
    }

private slots:
    void init() {
        UserDefaults::useFileForTesting(folder_.filePath(QStringLiteral("defaults-%1.ini").arg(++run_)));
        Error error;
        store_ = PersistentStore::open(folder_.filePath(QStringLiteral("store-%1.sqlite").arg(run_)),
                                       ModelSchema::dataModel(), &error);
        QVERIFY(store_);
        context_ = store_->newContext(&error);
        ObjectContext::setMainContext(context_.get());
    }
    void cleanup() {
        ObjectContext::setMainContext(nullptr);
        context_.reset();
        store_.reset();
        UserDefaults::useFileForTesting(QString());
    }

    void theRecordIsMadeOnceWithAFixedDatabaseID() {
        QCOMPARE(Global::countInContext(*context_), qint64(0));
        Global* first = Global::sharedInstanceInContext(*context_);
        // The second call finds the first among the unsaved records.
        QCOMPARE(Global::sharedInstanceInContext(*context_), first);
        QCOMPARE(Global::sharedInstance(), first);
        QCOMPARE(Global::countInContext(*context_), qint64(1));
        QCOMPARE(first->cloudID(), QStringLiteral("Global"));
        QVERIFY(first->homeCurrencyCode().isEmpty());

        const QString databaseID = first->databaseID();
        QVERIFY(!QUuid::fromString(databaseID).isNull());
        QCOMPARE(databaseID, databaseID.toUpper());
        QCOMPARE(databaseID.size(), 36);
        QVERIFY(context_->save());

        // Another context on the store finds the saved record and its identifier.
        std::unique_ptr<ObjectContext> other = store_->newContext();
        Global* again = Global::sharedInstanceInContext(*other);
        QCOMPARE(again->databaseID(), databaseID);
        QCOMPARE(Global::countInContext(*other), qint64(1));
    }

    void theHomeCurrencyIsLookedUpInTheRecordsContext() {
        Global* global = Global::sharedInstanceInContext(*context_);
        QVERIFY(!global->homeCurrency());
        QVERIFY(!Currency::updateCurrenciesInContext(*context_, oneCurrencyList("NZD")));
        Currency::changeUserHomeCurrencyTo(QStringLiteral("NZD"), *context_);
        QCOMPARE(global->homeCurrencyCode(), QStringLiteral("NZD"));
        QCOMPARE(global->homeCurrency(), Currency::withCode(QStringLiteral("NZD"), *context_));
        QVERIFY(context_->save());

        std::unique_ptr<ObjectContext> other = store_->newContext();
        Currency* inOther = Global::sharedInstanceInContext(*other)->homeCurrency();
        QVERIFY(inOther);
        QCOMPARE(inOther->managedObjectContext(), other.get());
        // A code whose currency is gone gives none rather than a stale record.
        global->setHomeCurrencyCode(QStringLiteral("XTS"));
        QVERIFY(!global->homeCurrency());
    }

    void theFormattersAskTheRecordForTheHomeCurrency() {
        Global::connectHomeCurrencyToFormatters();
        QVERIFY(!Currency::updateCurrenciesInContext(*context_, oneCurrencyList("CHF")));
        Currency::changeUserHomeCurrencyTo(QStringLiteral("CHF"), *context_);
        QCOMPARE(General::homeCurrencyCode(), QStringLiteral("CHF"));
        General::setHomeCurrencyCodeProvider(nullptr);
    }

    void passwordOperationsUseTheKeyring() {
        auto store = std::make_shared<InMemoryPasswordStore>();
        ApplicationPassword::setStore(store);
        ApplicationPassword::setHashIterations(1000);
        QVERIFY(!Global::hasPassword());
        QVERIFY(!Global::setPassword(QStringLiteral("open sesame")).has_value());
        QVERIFY(Global::hasPassword());
        QVERIFY(Global::passwordMatches(QStringLiteral("open sesame")));
        QVERIFY(!Global::passwordMatches(QStringLiteral("Open sesame")));
        QCOMPARE(store->items().keys().value(0).second, Global::passwordIdentifier());
        QVERIFY(!Global::removePassword().has_value());
        QVERIFY(!Global::hasPassword());
        ApplicationPassword::setStore(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestGlobal)
#include "tst_Global.moc"
