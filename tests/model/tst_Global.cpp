/*
 * Tests the single Global record of a store and what depends on it: its identifier, the home
 * currency, the currency code that General uses and the password functions. A test gets a new
 * FixtureStore and works in its main context; a second context on the same store shows what a save
 * has really written. Currencies come from a one-entry property list, which is loaded before the
 * home currency is changed to its code.
 */
#include "model/Currency.h"
#include "model/General.h"
#include "model/Global.h"
#include "platform/keychain/InMemoryPasswordStore.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"

#include <QUuid>
#include <QtTest>

class TestGlobal : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;
    std::unique_ptr<test::FixtureStore> store_;

    // Builds a list with one currency at rate 1 and a fixed timestamp. The code goes into the XML
    // as it is, so it must not contain characters that need escaping.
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
        seams_.emplace();
        store_ = std::make_unique<test::FixtureStore>();
    }
    // The reverse of init: the store goes first, so the guard is in place for as long as the store
    // exists.
    void cleanup() {
        store_.reset();
        seams_.reset();
    }

    void theRecordIsMadeOnceWithAFixedDatabaseID() {
        QCOMPARE(Global::countInContext(*store_->context), qint64(0));
        Global* first = Global::sharedInstanceInContext(*store_->context);
        // The second call finds the first among the unsaved records.
        QCOMPARE(Global::sharedInstanceInContext(*store_->context), first);
        // Without an argument the main context is used, so this must be the very same object.
        QCOMPARE(Global::sharedInstance(), first);
        QCOMPARE(Global::countInContext(*store_->context), qint64(1));
        QCOMPARE(first->cloudID(), QStringLiteral("Global"));
        QVERIFY(first->homeCurrencyCode().isEmpty());

        const QString databaseID = first->databaseID();
        // The identifier is a UUID in capitals. 36 characters are 32 hex digits and 4 hyphens; the
        // braces that QUuid adds by default would make it 38.
        QVERIFY(!QUuid::fromString(databaseID).isNull());
        QCOMPARE(databaseID, databaseID.toUpper());
        QCOMPARE(databaseID.size(), 36);
        // Needed before the second context looks: it cannot see unsaved records and would make a
        // Global of its own with another identifier.
        QVERIFY(store_->context->save());

        // Another context on the store finds the saved record and its identifier.
        std::unique_ptr<ObjectContext> other = store_->freshContext();
        Global* again = Global::sharedInstanceInContext(*other);
        QCOMPARE(again->databaseID(), databaseID);
        QCOMPARE(Global::countInContext(*other), qint64(1));
    }

    void theHomeCurrencyIsLookedUpInTheRecordsContext() {
        Global* global = Global::sharedInstanceInContext(*store_->context);
        // A new record has an empty code, which gives a null currency and not an error.
        QVERIFY(!global->homeCurrency());
        // The call returns something that is false on success, hence the negation.
        QVERIFY(!Currency::updateCurrenciesInContext(*store_->context, oneCurrencyList("NZD")));
        Currency::changeUserHomeCurrencyTo(QStringLiteral("NZD"), *store_->context);
        QCOMPARE(global->homeCurrencyCode(), QStringLiteral("NZD"));
        QCOMPARE(global->homeCurrency(), Currency::withCode(QStringLiteral("NZD"), *store_->context));
        QVERIFY(store_->context->save());

        std::unique_ptr<ObjectContext> other = store_->freshContext();
        Currency* inOther = Global::sharedInstanceInContext(*other)->homeCurrency();
        QVERIFY(inOther);
        // The currency must belong to the context of the record that was asked, not to the one
        // where it was first loaded.
        QCOMPARE(inOther->managedObjectContext(), other.get());
        // A code whose currency is gone gives none rather than a stale record.
        global->setHomeCurrencyCode(QStringLiteral("XTS"));
        QVERIFY(!global->homeCurrency());
    }

    void theFormattersAskTheRecordForTheHomeCurrency() {
        // Connected before the currency changes. CHF still arrives below, so the code is read from
        // the record when it is asked for and not copied at this point.
        Global::connectHomeCurrencyToFormatters();
        QVERIFY(!Currency::updateCurrenciesInContext(*store_->context, oneCurrencyList("CHF")));
        Currency::changeUserHomeCurrencyTo(QStringLiteral("CHF"), *store_->context);
        QCOMPARE(General::homeCurrencyCode(), QStringLiteral("CHF"));
    }

    void passwordOperationsUseTheKeyring() {
        auto store = std::make_shared<InMemoryPasswordStore>();
        seams_->setPasswordStore(store);
        seams_->setPasswordHashIterations(1000);
        QVERIFY(!Global::hasPassword());
        // An empty optional means that it worked; a value would be the error. removePassword
        // follows the same convention.
        QVERIFY(!Global::setPassword(QStringLiteral("open sesame")).has_value());
        QVERIFY(Global::hasPassword());
        QVERIFY(Global::passwordMatches(QStringLiteral("open sesame")));
        // Differs only in the case of the first letter and must not match.
        QVERIFY(!Global::passwordMatches(QStringLiteral("Open sesame")));
        // The keys are pairs whose second part is the identifier. With an empty store value(0)
        // gives a default pair, so the comparison fails without reading past the end.
        QCOMPARE(store->items().keys().value(0).second, Global::passwordIdentifier());
        QVERIFY(!Global::removePassword().has_value());
        QVERIFY(!Global::hasPassword());
    }
};

QTEST_GUILESS_MAIN(TestGlobal)
#include "tst_Global.moc"
