/*
 * Checks how records report validation failures and how the entity classes reach their entities. A
 * failed check goes into an optional error slot: the first one is stored as it is, a second turns
 * the slot into an error of code 1560 that lists both, and later ones join that list at the front.
 * A failing save hands the same kind of error to its caller. Two tests build errors this way
 * through a real save, while the others call the merge, lookup and context functions directly.
 */
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/General.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"

using test::dec;

namespace {
// Builds a lone error whose text is the same each time, so the tests tell such errors apart by
// domain and code.
Error single(const char* domain, int code) {
    return Error::make(QString::fromLatin1(domain), code, "failed");
}

// A record check in the convention the entity classes follow: their own error, merged into any earlier one.
class CheckedAccount : public Account {
public:
    // The inherited check runs first and its result seeds ok, so a failure there survives even
    // when the name is fine. There is no early return: with both values blank, both errors are
    // reported, and this one, added last, leads the list.
    bool validateForInsert(std::optional<Error>& error) override {
        bool ok = Account::validateForInsert(error);
        if (name().isEmpty()) {
            reportError(error, single("DLDucatelErrorDomain", 0));
            ok = false;
        }
        return ok;
    }
};
} // namespace

class tst_EntityRules : public QObject {
    Q_OBJECT
private slots:
    void mergingErrorsKeepsNewestFirstAndEarlierEntries();
    void oneFailedCheckIsItsOwnErrorAndSeveralAreOneMultipleError_data();
    void oneFailedCheckIsItsOwnErrorAndSeveralAreOneMultipleError();
    void missingMandatoryValuesAreReportedByName();
    void entityClassesMapToTheirEntities();
    void generalGivesTheMainContextAndTheDummyNotification();
};

void tst_EntityRules::mergingErrorsKeepsNewestFirstAndEarlierEntries() {
    test::FixtureStore fixture;
    auto* record = Account::insertInContext(*fixture.context);
    const Error first = single("A", 1);
    const Error second = single("B", 2);
    // The second argument is the newer error and comes first in the list.
    const Error merged = record->errorFromOriginalError_dl(first, second);
    QCOMPARE(merged.code, 1560);
    QCOMPARE(merged.detailedErrors, (QList<Error>{second, first}));

    // The earlier error is itself a merged one now. The third error must join its list, giving
    // {third, second, first}, and not wrap it as a nested entry. Extra entries in its userInfo
    // have to survive that step.
    Error earlier = merged;
    earlier.userInfo.insert("NSValidationErrorObject", "kept");
    const Error third = single("C", 3);
    const Error again = record->errorFromOriginalError_dl(earlier, third);
    QCOMPARE(again.detailedErrors, (QList<Error>{third, second, first}));
    QCOMPARE(again.userInfo.value("NSValidationErrorObject").toString(), QString("kept"));

    // The same rules through the slot: empty, it takes the first error unwrapped; the second makes
    // it a merged error; the third only lengthens the list.
    std::optional<Error> slot;
    ManagedObject::reportError(slot, first);
    QCOMPARE(*slot, first);
    ManagedObject::reportError(slot, second);
    ManagedObject::reportError(slot, third);
    QCOMPARE(slot->detailedErrors, (QList<Error>{third, second, first}));
}

void tst_EntityRules::oneFailedCheckIsItsOwnErrorAndSeveralAreOneMultipleError_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("domains");
    // A single failure is not wrapped, so it has no detailed errors and the expected domain list
    // is empty.
    QTest::newRow("blank name") << ""
                                << "checking" << 0 << QStringList{};
    // Code 1 does not come from CheckedAccount, whose own check yields only code 0; it shows that
    // the inherited result gets through.
    QTest::newRow("no type") << "Cash"
                             << "" << 1 << QStringList{};
    QTest::newRow("both") << ""
                          << "" << 1560 << QStringList{"DLDucatelErrorDomain", "Ducatel.GeneralError"};
}

void tst_EntityRules::oneFailedCheckIsItsOwnErrorAndSeveralAreOneMultipleError() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(int, code);
    QFETCH(QStringList, domains);
    // The model's Account entity, made as the checked subclass.
    QList<EntityDescription> entities = ModelSchema::dataModel().entities();
    // The factory has to be replaced before DataModel is built from this list. From then on
    // Account::insertInContext makes the checked subclass without knowing about it.
    for (EntityDescription& entity : entities)
        if (entity.name == "Account")
            entity.makeObject = [] { return new CheckedAccount; };
    const DataModel model(entities);
    // Declared before the store and the context, so the folder is deleted only after both have
    // been destroyed.
    QTemporaryDir folder;
    auto store = PersistentStore::open(folder.filePath("store"), model, nullptr);
    auto context = store->newContext();
    auto* account = Account::insertInContext(*context);
    // Guards the setup: with a plain Account the name check would never run, and the rows would
    // test something else.
    QVERIFY(dynamic_cast<CheckedAccount*>(account) != nullptr);
    account->setName(name);
    account->setType(type);
    Error error;
    QVERIFY(!context->save(&error));
    QCOMPARE(error.code, code);
    QStringList found;
    for (const Error& detail : error.detailedErrors)
        found.append(detail.domain);
    QCOMPARE(found, domains);
    // Counted in a new context, because the first one still holds the rejected account as a
    // pending record. Zero shows that the failed save wrote nothing to the store.
    QCOMPARE(Account::countInContext(*store->newContext()), 0);
}

void tst_EntityRules::missingMandatoryValuesAreReportedByName() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    context.insertNewObject<Transaction>(); // no date, no account
    Error error;
    QVERIFY(!context.save(&error));
    // Two missing values make a merged error; each detail has code 1570 and names its property
    // under NSValidationErrorKey.
    QCOMPARE(error.code, 1560);
    QStringList keys;
    for (const Error& detail : error.detailedErrors) {
        QCOMPARE(detail.code, 1570);
        QCOMPARE(detail.domain, DLDataErrorDomain);
        keys.append(detail.userInfo.value("NSValidationErrorKey").toString());
    }
    QCOMPARE(keys, (QStringList{"account", "date"})); // the newest first
    // The failed save leaves the record pending, so it can be validated again. Failures are
    // grouped by object: two missing values still give one entry.
    const QList<ObjectContext::ValidationFailure> failures = context.validatePendingChanges();
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().object->entity().name, QString("Transaction"));
}

void tst_EntityRules::entityClassesMapToTheirEntities() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    // The class name and the entity name differ here, so the mapping cannot be derived from the
    // class name.
    QCOMPARE(CategoryDL::entityName(), QString("Category"));
    auto* category = CategoryDL::insertInContext(context);
    QCOMPARE(category->entity().name, QString("Category"));
    QCOMPARE(CategoryDL::allInContext(context), QList<CategoryDL*>{category});
    // Takes no context and counts in the main one, which the fixture provides. The category has
    // not been saved, so pending records count too.
    QCOMPARE(CategoryDL::count_dl(), 1);
    QVERIFY(Account::findFirstByPredicate_dl("name == 'nothing'") == nullptr);
    QVERIFY(Account::findByPredicate_dl(nullptr).isEmpty());
    QVERIFY(Account::findByID(category, context) == nullptr); // an identifier of another entity
    // The request is only inspected and not run: it carries the mapped entity name and adds no
    // sorting of its own.
    const FetchRequest request = CategoryDL::fetchRequestForPredicate("isDefault == NO", context);
    QCOMPARE(request.entityName, QString("Category"));
    QVERIFY(request.sortDescriptors.isEmpty());
    QCOMPARE(request.fetchLimit, 0);
}

void tst_EntityRules::generalGivesTheMainContextAndTheDummyNotification() {
    // Has to exist before General::moc() is asked, since the main context is the fixture's.
    test::FixtureStore fixture;
    QCOMPARE(General::moc(), fixture.context.get());
    const NotificationCenter::Notification note = General::dummyNotification();
    QCOMPARE(note.name, QString("DummyNotification"));
    QVERIFY(note.object == nullptr);
}

QTEST_GUILESS_MAIN(tst_EntityRules)
#include "tst_EntityRules.moc"
