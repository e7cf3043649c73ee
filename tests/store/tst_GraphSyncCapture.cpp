// Change capture from the object graph: a save through any context, while sync is on, leaves its
// changes in the engine's journal in the same transaction, every value in a form that the reading side
// accepts and turns back into the same value.

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Transaction.h"
#include "platform/sync/SyncDatabase.h"
#include "store/GraphSyncCapture.h"
#include "store/GraphSyncValues.h"
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {
// Reads through the context's own database connection, where its saves write the journal. A failed
// query gives -1, which no expected count equals, so it cannot pass for an empty journal.
int64_t journalCount(ObjectContext& context) {
    SqliteStatement statement(context.connection(), "SELECT COUNT(*) FROM sync_journal");
    return statement.step() == SQLITE_ROW ? statement.integer(0) : -1;
}
} // namespace

// The first test follows real saves into the journal and reads them back as the engine does, by
// claiming them. The other two test the conversion of single values in both directions: what is
// written must come back unchanged, and other forms must be refused.
class tst_GraphSyncCapture : public QObject {
    Q_OBJECT
private slots:
    void savesAreJournaledLosslessly() {
        test::FixtureStore fixture;
        QVERIFY(fixture.context);
        // The capture does the journaling; the observer set below connects it to the saves of the
        // whole store. It starts inactive, and its device must be set before journaled changes are
        // read back under that name.
        auto capture = std::make_shared<SyncCapture>(std::make_shared<HybridLogicalClock>());
        capture->setDevice("11111111-2222-3333-4444-555555555555");
        fixture.store->setChangeObserver(std::make_shared<GraphSyncCapture>(capture, fixture.store->model()));
        ObjectContext& context = *fixture.context;

        // Off: nothing is journaled.
        Currency::insertInContext(context)->setCode("JPY");
        QVERIFY(context.save());

        // Takes effect for later saves only. The currency saved before stays out, which is why the
        // next count is 3 and not 4.
        capture->setActive(true);
        auto* account = Account::insertInContext(context);
        account->setName("Checking");
        auto* category = CategoryDL::insertInContext(context);
        category->setName("Food");
        auto* transaction = Transaction::insertInContext(context);
        transaction->setAccount(account);
        transaction->setCategory(category);
        // Amounts are whole cents; this one needs all 34 digits of the decimal.
        transaction->setAmount(test::dec("-12345678901234567890123456789012.34"));
        // A leap day: a day that is shifted or rebuilt wrongly on the way would not come back as
        // 2024-02-29.
        transaction->setDate(Date::dateWithYear_DL(2024, 2, 29));
        Error saveError;
        const bool saved = context.save(&saveError);
        QVERIFY2(saved, qPrintable(saveError.localizedDescription));
        // One entry for each of the account, the category and the transaction, however many of
        // their attributes were set.
        QCOMPARE(journalCount(context), 3);

        const SyncSchema schema = GraphSyncValues::schemaFor(context.model());
        SyncDatabase database(context.connection());
        // The entries have to be claimed before they can be read, and both calls must give the
        // same claim number, here 1.
        QVERIFY(database.claimJournal(1, 100));
        const QList<SyncChange> journaled = database.claimedJournal(1, capture->device());
        QCOMPARE(journaled.size(), 3);
        for (const SyncChange& change : journaled) {
            // The same schema check that incoming changes must pass, so whatever is journaled here
            // can be applied on another computer.
            QCOMPARE(schema.checkValues(change.entity, change.values), std::nullopt);
            QVERIFY(change.stamp.time.wall > 0);
        }
        // Found by identity, because the order of the entries within one save is not something to
        // rely on.
        const auto t = std::find_if(journaled.begin(), journaled.end(),
                                    [&](const SyncChange& c) { return c.cloudId == transaction->cloudID(); });
        QVERIFY(t != journaled.end());
        QCOMPARE(t->operation, SyncChange::Operation::Insert);
        // A relationship is journaled as the cloudID of its target, even though the category was
        // inserted in the same save.
        QCOMPARE(t->values.value("category").toString(), category->cloudID());
        QCOMPARE(t->values.value("date").toString(), QString("2024-02-29"));
        // Decoded with the reading side's own function. The amount would not survive a passage
        // through a double, which holds about 17 significant digits.
        const auto amount = GraphSyncValues::fromJson(SyncAttributeType::Decimal, t->values.value("amount"));
        QVERIFY(amount);
        QCOMPARE(amount->value<Decimal>(), test::dec("-12345678901234567890123456789012.34"));

        // A delete carries only the identity; changes with capture off on a context stay out.
        context.deleteObject(category);
        QVERIFY(context.save());
        QCOMPARE(journalCount(context), 5); // the delete and the transaction's cleared category
        auto other = fixture.freshContext();
        // Turned off for this context alone while the capture itself stays active. The currency is
        // saved, but the count stays at 5.
        other->setChangeCaptureEnabled(false);
        Currency::insertInContext(*other)->setCode("CHF");
        QVERIFY(other->save());
        QCOMPARE(journalCount(context), 5);
    }

    void valuesRoundTrip_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << int(AttributeType::Text) << QVariant(QString::fromUtf8("Caf\u00e9\n\"x\""));
        QTest::newRow("decimal") << int(AttributeType::Decimal)
                                 << QVariant::fromValue(test::dec("-0.000001"));
        QTest::newRow("day") << int(AttributeType::Day)
                             << QVariant::fromValue(Date::dateWithYear_DL(1999, 12, 31));
        QTest::newRow("instant") << int(AttributeType::Instant)
                                 << QVariant::fromValue(Date::fromMSecsSinceEpoch(1709287200123));
        QTest::newRow("boolean") << int(AttributeType::Boolean) << QVariant(false);
        // This is 2^53 + 1. As a double it would become 9007199254740992, so it proves that
        // integers do not pass through a JSON number.
        QTest::newRow("integer") << int(AttributeType::Integer)
                                 << QVariant(qint64(9007199254740993)); // beyond double
        QTest::newRow("archived") << int(AttributeType::Archived)
                                  << QVariant(QVariantMap{{"a", QVariantList{1, "two"}}, {"b", true}});
        // An empty value is valid and must come back as an empty value, which is not the same as
        // being refused.
        QTest::newRow("absent") << int(AttributeType::Decimal) << QVariant();
    }
    // The comparison is made on the JSON form, which works alike for all types, including those a
    // QVariant holds as custom classes.
    void valuesRoundTrip() {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        const SyncAttributeType attributeType = GraphSyncValues::syncType(AttributeType(type));
        const QJsonValue json = GraphSyncValues::toJson(attributeType, value);
        const auto back = GraphSyncValues::fromJson(attributeType, json);
        QVERIFY(back);
        QCOMPARE(GraphSyncValues::toJson(attributeType, *back), json);
        // Needed besides the JSON comparison: if toJson() had already rounded the number, both
        // JSON forms would agree on the wrong value.
        if (attributeType == SyncAttributeType::Integer)
            QCOMPARE(back->toLongLong(), value.toLongLong());
        // An array is a proper value only for archived attributes, so the other types must refuse
        // even an empty one.
        QCOMPARE(GraphSyncValues::fromJson(attributeType, QJsonValue(QJsonArray{})).has_value(),
                 attributeType == SyncAttributeType::Json);
    }

    // What arrives from the shared folder in any other form than the one its type writes is refused,
    // never turned into some other value (or handed to a record as a value of the wrong type).
    void valuesOfTheWrongFormAreRefused_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QJsonValue>("json");
        QTest::newRow("text as a number") << int(AttributeType::Text) << QJsonValue(12);
        // The value is fine but its text is not: 1.5 has one canonical form, so that equal values
        // also have equal text.
        QTest::newRow("decimal not canonical") << int(AttributeType::Decimal) << QJsonValue("1.50");
        QTest::newRow("decimal as a number") << int(AttributeType::Decimal) << QJsonValue(1.5);
        QTest::newRow("decimal not a number") << int(AttributeType::Decimal) << QJsonValue("1,5");
        // 2023 is no leap year, so the text has the right pattern but names no day. It must not
        // roll over to 1 March.
        QTest::newRow("day that does not exist") << int(AttributeType::Day) << QJsonValue("2023-02-29");
        QTest::newRow("instant as a number") << int(AttributeType::Instant) << QJsonValue(1709287200123.0);
        QTest::newRow("boolean as text") << int(AttributeType::Boolean) << QJsonValue("true");
        // A lenient number parser would accept the plus sign, but the writing side never puts one
        // there.
        QTest::newRow("integer with a sign") << int(AttributeType::Integer) << QJsonValue("+5");
        // Twenty digits, while the largest signed 64-bit integer, 9223372036854775807, has
        // nineteen. It must be refused and not wrapped or clamped.
        QTest::newRow("integer beyond 64 bits")
            << int(AttributeType::Integer) << QJsonValue("99999999999999999999");
        // A string that contains JSON is still a string; an archived value has to arrive as the
        // JSON structure itself.
        QTest::newRow("archived as text") << int(AttributeType::Archived) << QJsonValue("{}");
        QTest::newRow("archived as a number") << int(AttributeType::Archived) << QJsonValue(3);
    }
    void valuesOfTheWrongFormAreRefused() {
        QFETCH(int, type);
        QFETCH(QJsonValue, json);
        // Asks whether there is a result at all, since an accepted null would be a result holding
        // an empty value and must not pass for a refusal.
        QCOMPARE(GraphSyncValues::fromJson(GraphSyncValues::syncType(AttributeType(type)), json).has_value(),
                 false);
    }
};

QTEST_GUILESS_MAIN(tst_GraphSyncCapture)
#include "tst_GraphSyncCapture.moc"
