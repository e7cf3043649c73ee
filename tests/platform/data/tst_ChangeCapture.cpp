#include "StoreFixture.h"
#include "support/TestSupport.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/Transaction.h"
#include "platform/data/ChangeObserver.h"
#include "platform/data/SqlConnection.h"

#include <sqlite3.h>

using test::dec;

namespace {
// Keeps every save's changes, and writes one journal row per change in the save's transaction.
class RecordingObserver : public ChangeObserver {
public:
    QList<QList<CapturedChange>> saves;
    bool refuse = false;

    bool captureChanges(ObjectContext& context, const QList<CapturedChange>& changes, Error* error) override {
        sqlite3* db = context.connection();
        sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS journal (cloudID TEXT)", nullptr, nullptr, nullptr);
        for (const CapturedChange& change : changes) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO journal VALUES (?)", -1, &statement, nullptr);
            const QByteArray id = change.cloudID.toUtf8();
            sqlite3_bind_text(statement, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_step(statement);
            sqlite3_finalize(statement);
        }
        if (refuse) {
            *error = Error::make("Journal", 1, "journal full");
            return false;
        }
        saves.append(changes);
        return true;
    }
};

int journalRows(ObjectContext& context) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(context.connection(), "SELECT count(*) FROM journal", -1, &statement, nullptr) !=
        SQLITE_OK)
        return 0;
    sqlite3_step(statement);
    const int count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

const CapturedChange* changeFor(const QList<CapturedChange>& changes, const QString& cloudID) {
    for (const CapturedChange& change : changes)
        if (change.cloudID == cloudID)
            return &change;
    return nullptr;
}
} // namespace

class tst_ChangeCapture : public QObject {
    Q_OBJECT
private slots:
    void observerSeesExactlyWhatWasSaved();
    void refusingObserverFailsTheSaveAndItsWritesRollBack();
    void changesAppliedWithCaptureOffAreNotCaptured();
};

void tst_ChangeCapture::observerSeesExactlyWhatWasSaved() {
    StoreFixture fixture;
    auto observer = std::make_shared<RecordingObserver>();
    fixture.store->setChangeObserver(observer);
    ObjectContext& context = *fixture.context;

    auto* account = Account::insertInContext(context);
    account->setName("Checking");
    auto* category = CategoryDL::insertInContext(context);
    category->setName("Food");
    auto* transaction = Transaction::insertInContext(context);
    transaction->setAccount(account);
    transaction->setCategory(category);
    transaction->setAmount(dec("-4.20"));
    transaction->setDate(Date::dateWithYear_DL(2024, 5, 6));
    auto* currency = Currency::insertInContext(context);
    currency->setCode("JPY");
    Global::insertInContext(context)->setHomeCurrencyCode("JPY");
    auto* scratch = CategoryDL::insertInContext(context); // inserted and deleted before the save: nothing
    context.deleteObject(scratch);
    QVERIFY(context.save());

    QCOMPARE(observer->saves.size(), 1);
    const QList<CapturedChange>& inserted = observer->saves.first();
    QCOMPARE(inserted.size(), 5);
    const CapturedChange* t = changeFor(inserted, transaction->cloudID());
    QVERIFY(t != nullptr);
    QCOMPARE(t->entityName, QString("Transaction"));
    QCOMPARE(t->operation, CapturedChange::Operation::Insert);
    QCOMPARE(t->objectID, transaction->objectID());
    QCOMPARE(t->values.value("amount").value<Decimal>(), dec("-4.2"));
    QCOMPARE(t->values.value("date").value<Date>(), Date::dateWithYear_DL(2024, 5, 6));
    QCOMPARE(t->values.value("isFlagged").toBool(), true);
    QVERIFY(t->values.contains("notes") && !t->values.value("notes").isValid());
    QVERIFY(!t->values.contains("cloudID"));
    QCOMPARE(t->relationships.value("account"), account->cloudID());
    QCOMPARE(t->relationships.value("category"), category->cloudID());
    QVERIFY(t->relationships.contains("splitSet") && t->relationships.value("splitSet").isNull());
    QVERIFY(changeFor(inserted, "JPY") != nullptr);
    QCOMPARE(changeFor(inserted, "Global")->values.value("homeCurrencyCode").toString(), QString("JPY"));
    QCOMPARE(journalRows(context), 5);

    // An update carries only what changed; a delete carries the identity.
    transaction->setTitle("Lunch");
    transaction->setCategory(nullptr);
    const QString categoryID = category->cloudID();
    context.deleteObject(category);
    QVERIFY(context.save());
    QCOMPARE(observer->saves.size(), 2);
    const QList<CapturedChange>& second = observer->saves.last();
    QCOMPARE(second.size(), 2);
    const CapturedChange* update = changeFor(second, transaction->cloudID());
    QCOMPARE(update->operation, CapturedChange::Operation::Update);
    QCOMPARE(update->values.keys(), QStringList{"title"});
    QCOMPARE(update->relationships.keys(), QStringList{"category"});
    QVERIFY(update->relationships.value("category").isNull());
    const CapturedChange* removal = changeFor(second, categoryID);
    QCOMPARE(removal->operation, CapturedChange::Operation::Delete);
    QCOMPARE(removal->entityName, QString("Category"));

    QVERIFY(context.save()); // nothing changed: the observer is not called
    QCOMPARE(observer->saves.size(), 2);
}

void tst_ChangeCapture::refusingObserverFailsTheSaveAndItsWritesRollBack() {
    StoreFixture fixture;
    auto observer = std::make_shared<RecordingObserver>();
    fixture.store->setChangeObserver(observer);
    ObjectContext& context = *fixture.context;
    Account::insertInContext(context);
    QVERIFY(context.save());
    QCOMPARE(journalRows(context), 1);

    observer->refuse = true;
    Account::insertInContext(context)->setName("Second");
    Error error;
    QVERIFY(!context.save(&error));
    QCOMPARE(error.domain, QString("Journal"));
    QVERIFY(context.hasChanges());
    std::unique_ptr<ObjectContext> other = fixture.freshContext();
    QCOMPARE(Account::countInContext(*other), 1);

    observer->refuse = false;
    QVERIFY(context.save());
    QCOMPARE(journalRows(context), 2); // the refused attempt left no row behind
    other = fixture.freshContext();
    QCOMPARE(Account::countInContext(*other), 2);
}

void tst_ChangeCapture::changesAppliedWithCaptureOffAreNotCaptured() {
    StoreFixture fixture;
    auto observer = std::make_shared<RecordingObserver>();
    fixture.store->setChangeObserver(observer);
    std::unique_ptr<ObjectContext> applying = fixture.freshContext();
    applying->setChangeCaptureEnabled(false);
    const QString remoteID = "11111111-2222-4333-8444-555555555555";
    applying->insertNewObject("Account", {{"cloudID", remoteID}, {"name", "From elsewhere"}, {"type", "checking"}, {"sortKey", "k"}});
    QVERIFY(applying->save());
    QVERIFY(observer->saves.isEmpty());
    auto* found = static_cast<Account*>(fixture.context->objectWithCloudID("Account", remoteID));
    QVERIFY(found != nullptr);
    QCOMPARE(found->name(), QString("From elsewhere"));
    found->setName("Edited here");
    QVERIFY(fixture.context->save());
    QCOMPARE(observer->saves.size(), 1);
}

QTEST_GUILESS_MAIN(tst_ChangeCapture)
#include "tst_ChangeCapture.moc"
