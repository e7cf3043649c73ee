/*
 * Exercises an object context on its SQLite store through inserting, saving, fetching, summing,
 * deleting, undoing, rolling back and looking up by identity. The usual path is to change records
 * in the fixture's context, save, and read the result through a second context on the same store,
 * so that the compared values come from the store and not from the first context's objects. Calls
 * that take no context, such as count_dl(), are expected to answer from the fixture's context.
 * Tests that need a different data model edit a copy of the entity descriptions and open a store
 * of their own in a temporary folder.
 */
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/Currency.h"
#include "model/General.h"
#include "model/Global.h"
#include "model/ModelSchema.h"
#include "model/PayeeRenameRule.h"
#include "model/ScheduledItem.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "model/TransferSetting.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>

#include <sqlite3.h>

using test::dec;

namespace {
// The store file with its write-ahead log: a commit lands in the log first.
QByteArray fileDigest(const QString& path) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Both files go into one digest, the main file first, so a write to either changes the result.
    for (const QString& name : {path, path + "-wal"}) {
        QFile file(name);
        // A file that cannot be opened, such as a log that does not exist, adds nothing to the
        // digest and is not an error.
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}

// Fills in the account, which a save demands, and gives the records the same title and day unless
// told otherwise. Tests build on this: one compares the shared title text of two fetched records,
// others read the day back. The context owns the result.
Transaction* newTransaction(ObjectContext& context, Account* account, const char* amount,
                            const char* title = "Payee") {
    auto* transaction = Transaction::insertInContext(context);
    transaction->setAccount(account);
    transaction->setAmount(dec(amount));
    transaction->setTitle(QString::fromUtf8(title));
    transaction->setDate(Date::dateWithYear_DL(2024, 3, 15));
    return transaction;
}
// Looks at its siblings when loaded, as behaviour code in awakeFromFetch may.
class CuriousAccount : public Account {
public:
    // Static because the context makes the objects itself and a test has no instance to ask
    // beforehand. The counts outlive a test: the first one to use them expects them at zero, and a
    // later one has to reset them.
    static inline int awakenings = 0;
    static inline qsizetype siblingsSeen = 0;
    // Starts a second fetch of the same entity while the first is still loading this record. The
    // number seen includes the record itself.
    void awakeFromFetch() override {
        ++awakenings;
        siblingsSeen = Account::allInContext(*managedObjectContext()).size();
    }
};
} // namespace

// Holds no members, so each test sets up its own store; what passes from one test to the next is
// confined to the static counters above.
class tst_ObjectContext : public QObject {
    Q_OBJECT
private slots:
    void everyEntityAndRelationshipSurvivesSaveAndFreshContext();
    void identityMapGivesOneObjectPerRow();
    void unsavedChangesAreSeenByCountsFetchesAndSums();
    void valuesFetchedWithoutRecordsAreTheRecordsValues();
    void distinctValuesSeeUnsavedChanges();
    void rowsReservedAtOnceAreNeverTakenByAnotherContext();
    void deletingAnAccountTakesItsTransactionsSplitsScheduledItemsAndTransferSettings();
    void deletingACategoryTakesItsLimitsAndLeavesItsTransactions();
    void deletingAGroupLeavesItsCategoriesWithoutGroup();
    void oneToOneRelationshipKeepsBothSidesInStep();
    void failedSaveLeavesFileUnchangedAndContextKeepsItsChanges();
    void rollbackDiscardsEveryChange();
    void cloudIDIsGivenOnlyWhenAbsent();
    void newRecordsGetACloudIDOnlyWhereTheirEntityGivesOne_data();
    void newRecordsGetACloudIDOnlyWhereTheirEntityGivesOne();
    void duplicateCloudIDFailsTheSave_data();
    void duplicateCloudIDFailsTheSave();
    void releasedRecordsAreFoundAgainInTheStore();
    void exactSumsAndGroupedSums();
    void exactSumsAcrossScalesAndSizes_data();
    void exactSumsAcrossScalesAndSizes();
    void maximumIsSixteenBit();
    void fetchingInsideAwakeFromFetchLeavesTheOuterFetchWhole();
    void lookupsByCloudIDSeeUnsavedChangesAndWakeLoadedRecordsOnce();
    void emptySlotsOfAFetchedRecordTakeValuesAndGiveThemUp();
};

// Fills one connected set of records, saves it in one go and reads it back through a fresh
// context, following relationships from both of their ends. A new attribute or relationship can be
// covered by setting it in the first half and comparing it in the second.
void tst_ObjectContext::everyEntityAndRelationshipSurvivesSaveAndFreshContext() {
    test::FixtureStore fixture;
    QVERIFY(fixture.context);
    ObjectContext& context = *fixture.context;

    auto* global = Global::insertInContext(context);
    global->setHomeCurrencyCode("EUR");
    global->setDatabaseID("0A1B2C3D-0000-4000-8000-000000000001");
    // Set by key name, while the check further down uses the typed getter; both must reach the
    // same value.
    global->setValueForKey("currencies", QVariantMap{{"EUR", 1}});
    auto* euro = Currency::insertInContext(context);
    euro->setCode("EUR");
    euro->setName("Euro");
    // Ten fraction digits that must come back exactly, which shows that the rate is kept as a
    // decimal number.
    euro->setRate(dec("1.0861234567"));
    auto* group = CategoryGroup::insertInContext(context);
    group->setName("Home");
    auto* food = CategoryDL::insertInContext(context);
    food->setName("Food");
    food->setEmoji("🍞");
    food->setIsDefault(true);
    food->setGroup(group);
    auto* rent = CategoryDL::insertInContext(context);
    rent->setName("Rent");

    auto* checking = Account::insertInContext(context);
    checking->setName("Checking");
    checking->setType("checking");
    checking->setCurrencyCode("EUR");
    checking->setStartBalance(dec("1000.01"));
    checking->setStartBalanceDate(Date::dateWithYear_DL(2024, 1, 31));
    checking->setIndex(3);
    checking->setSortKey("abcd1234");
    checking->setSpecialBank(7);
    checking->setQifDateOrder("DMY");
    // A list inside a map: the check below reads the inner list back and expects its two entries.
    checking->setCsvImportSettings(
        QVariantMap{{"delimiter", ";"}, {"columns", QVariantList{"Date", "Amount"}}});
    auto* savings = Account::insertInContext(context);
    savings->setName("Savings");
    savings->setIsClosed(true);

    auto* unsplit = newTransaction(context, checking, "-12.34", "Bakery");
    unsplit->setCategory(food);
    unsplit->setNotes("bread");
    unsplit->setCheckNumber(101);
    // A new transaction starts flagged, so false proves that the value set here was stored rather
    // than the default read again.
    unsplit->setIsFlagged(false);
    unsplit->setIsImported(true);
    unsplit->setOfxTitle("BAKERY 42");
    unsplit->setOfxAmount(dec("-12.34"));
    unsplit->setOfxDate(Date::dateWithYear_DL(2024, 3, 14));
    unsplit->setOfxCheckNumber(101);
    unsplit->setOfxFitID("FIT-1");
    unsplit->setSortKey("14:03:27.125 abcdefgh");

    // The parts add up to the whole: -60.5 and -39.5 make -100. The categories hang on the two
    // split lines, and the transaction itself gets none.
    auto* split = newTransaction(context, checking, "-100", "Market");
    auto* splitSet = SplitSet::insertInContext(context);
    // Linked from the transaction's side alone; the other side is filled in by the relationship
    // and read back later through the split set.
    split->setSplitSet(splitSet);
    auto* first = Split::insertInContext(context);
    first->setSplitSet(splitSet);
    first->setCategory(food);
    first->setAmount(dec("-60.5"));
    auto* second = Split::insertInContext(context);
    second->setSplitSet(splitSet);
    second->setCategory(rent);
    second->setAmount(dec("-39.5"));

    auto* budget = Budget::insertInContext(context);
    budget->setName("2024");
    budget->setStartDate(Date::dateWithYear_DL(2024, 1, 1));
    budget->setMonths(12);
    budget->setValueForKey("showIdealPace", true);
    auto* limit = CategoryLimit::insertInContext(context);
    limit->setBudget(budget);
    limit->setCategory(food);
    limit->setAmount(dec("-300"));
    limit->setNotes("groceries");
    limit->setShowMonthlyAmount(true);

    auto* scheduled = ScheduledItem::insertInContext(context);
    // One item with two different links to accounts. It must appear among the scheduled items of
    // the first account and among the toScheduledItems of the second, without the two being mixed
    // up.
    scheduled->setAccount(checking);
    scheduled->setToAccount(savings);
    scheduled->setCategory(rent);
    scheduled->setTitle("Move to savings");
    scheduled->setAmount(dec("-50"));
    scheduled->setNextDueDate(Date::dateWithYear_DL(2024, 4, 1));
    scheduled->setRepeatType("Month");
    scheduled->setRepeatInterval(1);
    // A list of maps with mixed value types and a key that begins with a dollar sign; it is
    // compared as a whole after reading, so nothing in it may be renamed or lost.
    scheduled->setRepeatRules(
        QVariantList{QVariantMap{{"$class", "DIMonth"}, {"DIMonthCount", 1}, {"DIMonthUnit", "Day"}}});
    scheduled->setEndsAfter(5);
    scheduled->setReminderDays(2);
    scheduled->setHasReminded(true);
    scheduled->setPaymentURL("https://bank.example/pay");
    // The link is set by its key here and read below through the typed getter and, from the other
    // end, through the item's transactions.
    split->setToOneForKey("scheduledItem", scheduled);

    auto* transfer = TransferSetting::insertInContext(context);
    transfer->setAccount(checking);
    transfer->setToAccount(savings);
    transfer->setCategory(rent);
    transfer->setAmount(dec("25.5"));
    transfer->setTitle("Transfer");
    // The account and the setting now refer to each other, a circle that the save has to be able
    // to write.
    checking->setLastTransferSetting(transfer);

    auto* rule = PayeeRenameRule::insertInContext(context);
    rule->setFrom("AMZN MKTP");
    rule->setTo("Amazon");

    Error error;
    // The error text is passed on so that a failing save says which rule was broken.
    QVERIFY2(context.save(&error), qPrintable(error.localizedDescription));

    // Id and identity are plain values and are valid in the other context, unlike the record
    // pointers.
    const ObjectID checkingID = checking->objectID();
    const QString splitCloudID = split->cloudID();
    std::unique_ptr<ObjectContext> fresh = fixture.freshContext();
    auto* account = Account::findByID(checkingID, *fresh);
    QVERIFY(account != nullptr);
    // The same row gives a different object in each context, so the values read below cannot be
    // those still in memory.
    QVERIFY(account != checking);
    QCOMPARE(account->name(), QString("Checking"));
    QCOMPARE(account->type(), QString("checking"));
    QCOMPARE(account->startBalance(), dec("1000.01"));
    QCOMPARE(account->startBalanceDate(), Date::dateWithYear_DL(2024, 1, 31));
    QCOMPARE(account->index(), 3);
    // Not set before the save: the default must read as false and not as a missing value.
    QCOMPARE(account->isClosed(), false);
    QCOMPARE(account->specialBank(), std::optional<qint64>(7));
    // Also not set. QCOMPARE treats a null and an empty string as equal, so this line does not
    // tell the two apart.
    QCOMPARE(account->plaidAccountID(), QString());
    QCOMPARE(account->csvImportSettings().value("columns").toList().size(), 2);
    // The list is found from the transactions' side of the link: the bakery and the market.
    QCOMPARE(account->transactions().size(), 2);
    QCOMPARE(account->scheduledItems().size(), 1);
    QCOMPARE(account->transferSettings().size(), 1);
    QCOMPARE(account->lastTransferSetting()->title(), QString("Transfer"));
    QCOMPARE(account->lastTransferSetting()->toAccount()->name(), QString("Savings"));
    QCOMPARE(account->lastTransferSetting()->toAccount()->toScheduledItems().size(), 1);
    QCOMPARE(account->lastTransferSetting()->toAccount()->isClosed(), true);

    auto* bakery = Transaction::findFirstByPredicate(Key("title") == "Bakery", *fresh);
    QVERIFY(bakery != nullptr);
    QCOMPARE(bakery->amount(), dec("-12.34"));
    QCOMPARE(bakery->date(), Date::dateWithYear_DL(2024, 3, 15));
    QCOMPARE(bakery->category()->name(), QString("Food"));
    QCOMPARE(bakery->category()->emoji(), QString("🍞"));
    QCOMPARE(bakery->category()->group()->name(), QString("Home"));
    QCOMPARE(bakery->checkNumber(), std::optional<qint64>(101));
    QCOMPARE(bakery->isFlagged(), false);
    QCOMPARE(bakery->isImported(), true);
    QCOMPARE(bakery->ofxAmount(), std::optional<Decimal>(dec("-12.34")));
    QCOMPARE(bakery->ofxDate(), std::optional<Date>(Date::dateWithYear_DL(2024, 3, 14)));
    QCOMPARE(bakery->ofxFitID(), QString("FIT-1"));
    QCOMPARE(bakery->sortKey(), QString("14:03:27.125 abcdefgh"));
    // A to-one link that was not set gives a null pointer.
    QVERIFY(bakery->splitSet() == nullptr);

    // Found by its identity instead of its title, which also tests the lookup of a saved cloudID
    // by predicate.
    auto* market = Transaction::findOnlyByPredicate_dl(Key("cloudID") == splitCloudID, *fresh);
    // Coming back to the very same pointer needs both the stored inverse and the rule of one
    // object per row.
    QCOMPARE(market->splitSet()->transaction(), market);
    QCOMPARE(market->splitSet()->splits().size(), 2);
    QCOMPARE(market->scheduledItem()->title(), QString("Move to savings"));
    QCOMPARE(market->isFlagged(), true); // a new transaction starts flagged

    // all_dl() asks the fixture's context, the second call the fresh one. A null predicate sets no
    // condition, and with a single item stored the first is the one wanted.
    auto* item =
        ScheduledItem::all_dl().isEmpty() ? nullptr : ScheduledItem::findFirstByPredicate(nullptr, *fresh);
    QVERIFY(item != nullptr);
    QCOMPARE(item->repeatRules(),
             (QVariantList{QVariantMap{{"$class", "DIMonth"}, {"DIMonthCount", 1}, {"DIMonthUnit", "Day"}}}));
    QCOMPARE(item->endsAfter(), std::optional<qint64>(5));
    QCOMPARE(item->reminderDays(), std::optional<qint64>(2));
    QCOMPARE(item->hasReminded(), true);
    QCOMPARE(item->paymentInstructions(), QString());
    QCOMPARE(item->category()->name(), QString("Rent"));
    QCOMPARE(item->transactions().size(), 1);

    // The predicate is given as text here, with the value in single quotes. One transaction and
    // one split line belong to the category: the bakery, and the -60.5 part of the market.
    auto* freshFood = CategoryDL::findOnlyByPredicate_dl("name == 'Food'", *fresh);
    QCOMPARE(freshFood->transactions().size(), 1);
    QCOMPARE(freshFood->splits().size(), 1);
    QCOMPARE(freshFood->categoryLimits().size(), 1);
    QCOMPARE(freshFood->categoryLimits().first()->budget()->months(), 12);
    QCOMPARE(freshFood->categoryLimits().first()->amount(), dec("-300"));
    QCOMPARE(freshFood->isDefault(), true);
    QCOMPARE(CategoryGroup::allInContext(*fresh).first()->categories().size(), 1);

    QCOMPARE(Currency::findOnlyByPredicate_dl("code == 'EUR'", *fresh)->rate(),
             std::optional<Decimal>(dec("1.0861234567")));
    QCOMPARE(Global::allInContext(*fresh).first()->homeCurrencyCode(), QString("EUR"));
    QCOMPARE(Global::allInContext(*fresh).first()->currencies().value("EUR").toInt(), 1);
    QCOMPARE(PayeeRenameRule::allInContext(*fresh).first()->to(), QString("Amazon"));
    QCOMPARE(PayeeRenameRule::allInContext(*fresh).first()->from(), QString("AMZN MKTP"));
    QCOMPARE(Budget::allInContext(*fresh).first()->showIdealPace(), true);
}

// Pointers are compared, not values. Whether a record is reached by a fetch, through a
// relationship, by its id or by an id turned into a URI and back, the context must return the
// object that the insertion gave.
void tst_ObjectContext::identityMapGivesOneObjectPerRow() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    account->setName("A");
    newTransaction(context, account, "1");
    QVERIFY(context.save());
    QCOMPARE(Account::all_dl().first(), account);
    QCOMPARE(Transaction::allInContext(context).first()->account(), account);
    QCOMPARE(Account::findByID(account, context), account);
    QCOMPARE(
        context.existingObject(*ObjectID::fromURIRepresentation(account->objectID().uriRepresentation())),
        account);
}

void tst_ObjectContext::unsavedChangesAreSeenByCountsFetchesAndSums() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    // Starts from an empty table: the count is 0 and a search gives null instead of failing.
    QCOMPARE(Transaction::count_dl(), 0);
    QVERIFY(Transaction::findFirstByPredicate_dl(Key("amount") > Decimal(0)) == nullptr);
    auto* account = Account::insertInContext(context);
    newTransaction(context, account, "10.10");
    auto* later = newTransaction(context, account, "-0.10");
    // Nothing is saved in this test, so the numbers have to come from pending changes: 10.10 and
    // -0.10 are two records, one of them negative, with the sum 10.
    QCOMPARE(Transaction::countInContext(context), 2);
    QCOMPARE(Transaction::countWithPredicate(Key("amount") < Decimal(0), context), 1);
    QCOMPARE(context.sum("Transaction", "amount"), dec("10"));
    later->setAmount(dec("-5.05"));
    // After the change the sum is 10.10 - 5.05 = 5.05. The account in the condition is itself
    // unsaved, so it must already have a row to compare with.
    QCOMPARE(context.sum("Transaction", "amount", Key("account") == account), dec("5.05"));
    context.deleteObject(later);
    QCOMPARE(Transaction::count_dl(), 1);
    // The relationship list has to drop the deleted record at once, not at the save.
    QCOMPARE(account->transactions().size(), 1);
    // Nothing of it is in the file yet.
    std::unique_ptr<ObjectContext> other = fixture.freshContext();
    // A second context sees what was committed, and that is nothing so far.
    QCOMPARE(Transaction::countInContext(*other), 0);
}

// A fetch of values sees what a fetch of records sees (unsaved insertions, changes and deletions), in
// the record's own value forms, and makes no record.
void tst_ObjectContext::valuesFetchedWithoutRecordsAreTheRecordsValues() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    auto* other = Account::insertInContext(context);
    auto* saved = newTransaction(context, account, "-12.50", "Saved");
    saved->setOfxAmount(dec("-12.50"));
    saved->setOfxTitle("SAVED");
    saved->setOfxDate(Date::dateWithYear_DL(2024, 3, 14));
    saved->setOfxFitID("F1");
    auto* doomed = newTransaction(context, account, "3");
    newTransaction(context, other, "99");
    QVERIFY(context.save());

    // One unsaved insertion, one change and one deletion on top of the saved rows, so the fetch
    // meets the three kinds of pending change together.
    auto* unsaved = newTransaction(context, account, "0.10", "Unsaved");
    saved->setTitle("Renamed");
    context.deleteObject(doomed);
    // Text, decimal and date values; the result rows hold their values in the order of this list.
    const QStringList keys{"title", "amount", "ofxDate", "ofxFitID"};
    const QList<ObjectContext::ValueRow> rows =
        context.fetchValues(FetchRequest::forEntity("Transaction", Key("account") == account), keys);
    // Four transactions were made. The deleted one and the one of the other account fall away.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].rowID, saved->rowID()); // in the order of their rows unless sorted
    QCOMPARE(rows[1].rowID, unsaved->rowID());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ManagedObject* record = i == 0 ? static_cast<ManagedObject*>(saved) : unsaved;
        // The record's own answer is the measure, so the type inside the variant is checked along
        // with the value.
        for (qsizetype k = 0; k < keys.size(); ++k)
            QCOMPARE(rows[i].values[k], record->valueForKey(keys[k]));
    }
    QCOMPARE(rows[0].values[0].toString(), QStringLiteral("Renamed"));
    // Decimals compare by value: the amount was given as -12.50.
    QCOMPARE(rows[0].values[1].value<Decimal>(), dec("-12.5"));
    QVERIFY(!rows[1].values[2].isValid()); // no bank day
    // Weaker than the line above: an invalid variant also turns into a null string, so both forms
    // of absence pass.
    QVERIFY(rows[1].values[3].toString().isNull());

    // A to-one relationship answers its target's row, or nothing when empty.
    unsaved->setAccount(nullptr);
    const QList<ObjectContext::ValueRow> links = context.fetchValues(
        FetchRequest::forEntity("Transaction", Predicate::selfIn({saved->objectID(), unsaved->objectID()})),
        {"account"});
    QCOMPARE(links.size(), 2);
    // Fetched values give the row number of the target and not a record, in keeping with the rule
    // that this kind of fetch makes none.
    QCOMPARE(links[0].values[0], QVariant(account->rowID()));
    QVERIFY(!links[1].values[0].isValid());

    FetchRequest sorted = FetchRequest::forEntity("Transaction");
    // The second argument false asks for descending order, so with a limit of one the largest of
    // -12.5, 0.10 and 99 comes back.
    sorted.sortDescriptors = {SortDescriptor::by("amount", false)};
    sorted.fetchLimit = 1;
    const QList<ObjectContext::ValueRow> largest = context.fetchValues(sorted, {"amount"});
    QCOMPARE(largest.size(), 1);
    QCOMPARE(largest[0].values[0].value<Decimal>(), dec("99"));

    // Read in any order, the same rows come back, unsaved ones among them; a limit keeps one of them.
    const auto rowsOf = [](const QList<ObjectContext::ValueRow>& found) {
        QSet<qint64> ids;
        for (const ObjectContext::ValueRow& row : found)
            ids.insert(row.rowID);
        return ids;
    };
    FetchRequest anyOrder = FetchRequest::forEntity("Transaction");
    anyOrder.inAnyOrder = true;
    const QSet<qint64> everyRow =
        rowsOf(context.fetchValues(FetchRequest::forEntity("Transaction"), {"amount"}));
    // Checked before the comparison, because two results that both missed the unsaved row would be
    // equal too.
    QVERIFY(everyRow.contains(unsaved->rowID()));
    QCOMPARE(rowsOf(context.fetchValues(anyOrder, {"amount"})), everyRow);
    anyOrder.fetchLimit = 1;
    const QList<ObjectContext::ValueRow> one = context.fetchValues(anyOrder, {"amount"});
    QCOMPARE(one.size(), 1);
    // Which row the limit keeps is left open when no order is asked for, so the test demands
    // membership alone.
    QVERIFY(everyRow.contains(one[0].rowID));
}

void tst_ObjectContext::distinctValuesSeeUnsavedChanges() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    newTransaction(context, account, "1", "Bakery");
    newTransaction(context, account, "2", "Bakery");
    auto* renamed = newTransaction(context, account, "3", "Kiosk");
    newTransaction(context, account, "4", "bakery");
    QVERIFY(context.save());
    // This was the one record titled Kiosk, so the name must vanish from the distinct values
    // although the saved row still holds it.
    renamed->setTitle(QString());
    newTransaction(context, account, "5", "Garage");

    // The order of distinct values is not relied on. Sorting puts the invalid value first and the
    // rest by character code, which is why Bakery and Garage come before the lower-case bakery.
    const auto sorted = [](QVariantList values) {
        std::sort(values.begin(), values.end(), [](const QVariant& a, const QVariant& b) {
            return a.isValid() != b.isValid() ? !a.isValid() : a.toString() < b.toString();
        });
        return values;
    };
    // Exact values: letter case counts; a record without a value gives none, once.
    QCOMPARE(sorted(context.distinctValues("Transaction", "title")),
             (QVariantList{QVariant(), "Bakery", "Garage", "bakery"}));
    // Amounts above 3 are 4 and 5. The record whose title was taken away has exactly 3 and is left
    // out, so no empty value appears.
    QCOMPARE(sorted(context.distinctValues("Transaction", "title", Key("amount") > Decimal(3))),
             (QVariantList{"Garage", "bakery"}));
}

// Rows taken for a large insert in one write are this context's: another context inserting meanwhile gets
// other rows, and both saves keep every record.
void tst_ObjectContext::rowsReservedAtOnceAreNeverTakenByAnotherContext() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    // Saved first because the other context can find the account only once it is in the store.
    QVERIFY(context.save());
    context.reserveRowsForInserts("Transaction", 50);
    std::unique_ptr<ObjectContext> other = fixture.freshContext();
    // Inserted after the reservation but before this context uses it, which is when a clash of
    // rows could arise. The account is looked up again since the link must stay within one
    // context.
    auto* elsewhere =
        newTransaction(*other, static_cast<Account*>(other->existingObject(account->objectID())), "2");
    QList<qint64> rows;
    // Ten more than were reserved, so the last ones have to get rows outside the block, and these
    // must avoid the other context's row as well.
    for (int i = 0; i < 60; ++i)
        rows.append(newTransaction(context, account, "1")->rowID());
    QVERIFY(!rows.contains(elsewhere->rowID()));
    // With 50 reserved rows the first and the last are 49 apart, provided nobody else took one in
    // between.
    QCOMPARE(rows.at(49) - rows.at(0), 49); // the reserved rows, in order
    // The other context saves while this one still holds sixty unsaved records.
    QVERIFY(other->save());
    QVERIFY(context.save());
    // Sixty from here and one from the other context.
    QCOMPARE(Transaction::countInContext(*fixture.freshContext()), 61);
}

// Surrounds the account with records that must go with it and similar ones that must stay, deletes
// the account alone, and counts what a fresh context finds.
void tst_ObjectContext::deletingAnAccountTakesItsTransactionsSplitsScheduledItemsAndTransferSettings() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* doomed = Account::insertInContext(context);
    auto* kept = Account::insertInContext(context);
    auto* category = CategoryDL::insertInContext(context);
    auto* split = newTransaction(context, doomed, "-3");
    auto* set = SplitSet::insertInContext(context);
    split->setSplitSet(set);
    // Two lines, -1 and -2, under one split set. They are three links away from the account, so
    // the deletion has to pass from account to transaction to split set to line.
    for (const char* amount : {"-1", "-2"}) {
        auto* line = Split::insertInContext(context);
        line->setSplitSet(set);
        line->setAmount(dec(amount));
        line->setCategory(category);
    }
    newTransaction(context, kept, "7");
    // Three items: one from the doomed account, one towards it and one that has nothing to do with
    // it. The third alone may remain.
    auto* fromDoomed = ScheduledItem::insertInContext(context);
    fromDoomed->setAccount(doomed);
    auto* toDoomed = ScheduledItem::insertInContext(context);
    toDoomed->setAccount(kept);
    toDoomed->setToAccount(doomed);
    auto* keptItem = ScheduledItem::insertInContext(context);
    keptItem->setAccount(kept);
    // One setting in each direction; either link to the account is enough to take the setting
    // along.
    for (auto [from, to] : {std::pair{doomed, kept}, std::pair{kept, doomed}}) {
        auto* setting = TransferSetting::insertInContext(context);
        setting->setAccount(from);
        setting->setToAccount(to);
    }
    QVERIFY(context.save());

    context.deleteObject(doomed);
    Error error;
    QVERIFY2(context.save(&error), qPrintable(error.localizedDescription));
    std::unique_ptr<ObjectContext> fresh = fixture.freshContext();
    QCOMPARE(Account::countInContext(*fresh), 1);
    // The transaction of the kept account.
    QCOMPARE(Transaction::countInContext(*fresh), 1);
    QCOMPARE(SplitSet::countInContext(*fresh), 0);
    QCOMPARE(Split::countInContext(*fresh), 0);
    QCOMPARE(ScheduledItem::countInContext(*fresh), 1);
    QCOMPARE(ScheduledItem::allInContext(*fresh).first()->objectID(), keptItem->objectID());
    QCOMPARE(TransferSetting::countInContext(*fresh), 0);
    // Deleting the split lines must not reach the category they pointed to.
    QCOMPARE(CategoryDL::countInContext(*fresh), 1);
    // The objects can still be asked after the save that removed their rows; they are marked as
    // deleted and not destroyed.
    QVERIFY(doomed->isDeleted());
    QVERIFY(split->isDeleted());
}

// The same deletion treats two relationships differently: a limit goes with its category, while a
// transaction stays and loses the link.
void tst_ObjectContext::deletingACategoryTakesItsLimitsAndLeavesItsTransactions() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    auto* category = CategoryDL::insertInContext(context);
    auto* transaction = newTransaction(context, account, "-4");
    transaction->setCategory(category);
    auto* budget = Budget::insertInContext(context);
    auto* limit = CategoryLimit::insertInContext(context);
    limit->setBudget(budget);
    limit->setCategory(category);
    QVERIFY(context.save());

    context.deleteObject(category);
    QVERIFY(context.save());
    // The transaction loaded in memory must lose its link too, not just the stored row.
    QVERIFY(transaction->category() == nullptr);
    QVERIFY(limit->isDeleted());
    std::unique_ptr<ObjectContext> fresh = fixture.freshContext();
    QCOMPARE(CategoryLimit::countInContext(*fresh), 0);
    // The budget was linked to the deleted limit, and the deletion must not travel on to it.
    QCOMPARE(Budget::countInContext(*fresh), 1);
    // Looks at the store itself: the row is kept, with an empty category.
    QCOMPARE(Transaction::countWithPredicate(Key("category").isNull(), *fresh), 1);
}

// Here the link is just emptied. The category is checked in memory and then again in the store
// through a fresh context.
void tst_ObjectContext::deletingAGroupLeavesItsCategoriesWithoutGroup() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* group = CategoryGroup::insertInContext(context);
    auto* category = CategoryDL::insertInContext(context);
    category->setGroup(group);
    QVERIFY(context.save());
    context.deleteObject(group);
    QVERIFY(context.save());
    QVERIFY(category->group() == nullptr);
    QVERIFY(!category->isDeleted());
    std::unique_ptr<ObjectContext> fresh = fixture.freshContext();
    QCOMPARE(CategoryDL::countWithPredicate(Key("group").isNull(), *fresh), 1);
}

// Works without a save: setting either side has to change the other one in memory straight away.
void tst_ObjectContext::oneToOneRelationshipKeepsBothSidesInStep() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    auto* first = newTransaction(context, account, "1");
    auto* second = newTransaction(context, account, "2");
    auto* set = SplitSet::insertInContext(context);
    first->setSplitSet(set);
    QCOMPARE(set->transaction(), first);
    // Moves the set to another transaction from the far side. Three records are affected, and the
    // former owner must let go or two transactions would claim one set.
    set->setTransaction(second);
    QVERIFY(first->splitSet() == nullptr);
    QCOMPARE(second->splitSet(), set);
    // Emptying one side empties the other.
    second->setSplitSet(nullptr);
    QVERIFY(set->transaction() == nullptr);
}

void tst_ObjectContext::failedSaveLeavesFileUnchangedAndContextKeepsItsChanges() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    account->setName("Kept");
    QVERIFY(context.save());

    account->setName("Changed");
    auto* orphan = Transaction::insertInContext(context); // no account: a mandatory relationship
    orphan->setDate(Date::dateWithYear_DL(2024, 1, 1));
    // A second incomplete record of another entity, so that the save has two faults to report and
    // cannot stop at the first.
    auto* orphanLine = Split::insertInContext(context); // neither its split set
    QCOMPARE(Transaction::countInContext(context), 1);  // written into the open transaction
    // Taken after the count above has written the pending rows, so a difference later on can come
    // only from the failed save.
    const QByteArray before = fileDigest(fixture.path);
    Error error;
    QVERIFY(!context.save(&error));
    QCOMPARE(error.code, 1560);
    // One error sums up the failure and carries a detailed one for each incomplete record: the
    // transaction without an account and the split line without a split set.
    QCOMPARE(error.detailedErrors.size(), 2);
    for (const Error& single : error.detailedErrors) {
        QCOMPARE(single.domain, DLDataErrorDomain);
        QCOMPARE(single.code, 1570);
    }
    QCOMPARE(fileDigest(fixture.path), before);
    std::unique_ptr<ObjectContext> other = fixture.freshContext();
    // The changed name must not have become visible to others.
    QCOMPARE(Account::allInContext(*other).first()->name(), QString("Kept"));
    QCOMPARE(Transaction::countInContext(*other), 0);

    // The failed save keeps no lock: another context saves meanwhile, on rows of its own.
    auto* elsewhere = Account::insertInContext(*other);
    elsewhere->setName("Elsewhere");
    QVERIFY(other->save());
    QVERIFY(elsewhere->objectID() != account->objectID());

    // The refused changes remain pending, so the user's work can be repaired and saved instead of
    // being entered again.
    QVERIFY(context.hasChanges());
    QCOMPARE(account->name(), QString("Changed"));
    QCOMPARE(Transaction::countInContext(context), 1);
    // Mended, the same changes save.
    orphan->setAccount(account);
    // The two faults are mended in different ways: the transaction gets its account, the line is
    // deleted.
    context.deleteObject(orphanLine);
    QVERIFY2(context.save(&error), qPrintable(error.localizedDescription));
    // The old context goes away here, and with it the pointer elsewhere. A fresh one is needed to
    // read what has been saved in the meantime.
    other = fixture.freshContext();
    QCOMPARE(Account::findByID(account->objectID(), *other)->name(), QString("Changed"));
    // The account of this test and the one saved by the other context.
    QCOMPARE(Account::countInContext(*other), 2);
    QCOMPARE(Transaction::countInContext(*other), 1);
    QCOMPARE(Transaction::allInContext(*other).first()->account()->name(), QString("Changed"));
}

void tst_ObjectContext::rollbackDiscardsEveryChange() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    account->setName("Saved");
    auto* saved = newTransaction(context, account, "1");
    QVERIFY(context.save());
    // One change, one insertion and one deletion, so the rollback has to reverse each kind.
    account->setName("Unsaved");
    auto* inserted = newTransaction(context, account, "2");
    context.deleteObject(saved);
    context.rollback();
    QCOMPARE(account->name(), QString("Saved"));
    // The object of the undone insertion can still be asked, but it no longer stands for a record.
    QVERIFY(!inserted->isValid());
    QVERIFY(!saved->isDeleted());
    // The list has to regain the deleted transaction and lose the inserted one.
    QCOMPARE(account->transactions(), QList<Transaction*>{saved});
    QVERIFY(!context.hasChanges());
    // The context is usable afterwards.
    newTransaction(context, account, "3");
    QVERIFY(context.save());
    // The restored transaction and the one added after the rollback; the discarded insertion must
    // not come in with this save.
    QCOMPARE(Transaction::count_dl(), 2);
}

void tst_ObjectContext::cloudIDIsGivenOnlyWhenAbsent() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    const QString given = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    // Values handed over with the insertion are there from the beginning, so the context finds an
    // identity and makes none.
    auto* keeps = static_cast<Account*>(context.insertNewObject("Account", {{"cloudID", given}}));
    QCOMPARE(keeps->cloudID(), given);
    auto* fresh = Account::insertInContext(context);
    auto* other = Split::insertInContext(context);
    for (const QString& id : {fresh->cloudID(), other->cloudID()}) {
        // 32 hexadecimal digits and four hyphens make 36 characters, which rules out a form with
        // braces.
        QCOMPARE(id.size(), 36);
        QCOMPARE(id, id.toUpper());
        QVERIFY(!QUuid::fromString(id).isNull());
    }
    QVERIFY(fresh->cloudID() != other->cloudID());
    auto* currency = Currency::insertInContext(context);
    currency->setCode("CHF");
    // A currency has no identity of its own: its code serves as one, so the answer follows the
    // code that was set.
    QCOMPARE(currency->cloudID(), QString("CHF"));
    QCOMPARE(Global::insertInContext(context)->cloudID(), QString("Global"));
    // None of these records has been saved, so the lookup has to find them among the pending
    // changes, by a given identity, a code or a fixed name.
    QCOMPARE(context.objectWithCloudID("Account", given), keeps);
    QCOMPARE(context.objectWithCloudID("Currency", "CHF"), currency);
    QVERIFY(context.objectWithCloudID("Global", "Global") != nullptr);
    QVERIFY(context.objectWithCloudID("Account", "nothing") == nullptr);
}

void tst_ObjectContext::newRecordsGetACloudIDOnlyWhereTheirEntityGivesOne_data() {
    QTest::addColumn<QString>("entityName");
    QTest::addColumn<bool>("gives");
    // The constants of the classes are used, so a renamed entity changes the rows along with it.
    for (const char* name : {Account::kEntityName, Transaction::kEntityName, SplitSet::kEntityName,
                             Split::kEntityName, CategoryDL::kEntityName, CategoryGroup::kEntityName,
                             Budget::kEntityName, CategoryLimit::kEntityName, ScheduledItem::kEntityName,
                             TransferSetting::kEntityName, PayeeRenameRule::kEntityName})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    // Identified by their code, or the only one of their kind.
    QTest::newRow(Currency::kEntityName) << QString::fromLatin1(Currency::kEntityName) << false;
    // The expected value false leads the test into its other branch, where the entity must lack
    // the attribute altogether.
    QTest::newRow(Global::kEntityName) << QString::fromLatin1(Global::kEntityName) << false;
}

// The entity's description decides: the same entity with the flag taken off gives its new records none,
// though it keeps the attribute.
void tst_ObjectContext::newRecordsGetACloudIDOnlyWhereTheirEntityGivesOne() {
    QFETCH(QString, entityName);
    QFETCH(bool, gives);
    const DataModel& schema = ModelSchema::dataModel();
    QVERIFY(schema.entity(entityName) != nullptr);
    QCOMPARE(schema.entity(entityName)->givesCloudID, gives);
    QCOMPARE(schema.entity(entityName)->hasCloudIDAttribute(), gives);
    // Works on a copy of the descriptions, so the program's own model keeps its flags for the
    // tests that follow.
    QList<EntityDescription> entities = schema.entities();
    for (EntityDescription& entity : entities)
        entity.givesCloudID = false;
    const DataModel withoutFlags(entities);
    QTemporaryDir folder;
    // Two stores, one for each model, show the same entity with and without the flag side by side.
    auto store = PersistentStore::open(folder.filePath("store"), schema, nullptr);
    auto bare = PersistentStore::open(folder.filePath("bare"), withoutFlags, nullptr);
    auto context = store->newContext();
    auto bareContext = bare->newContext();

    // Two records, since a single one could not show that the identities differ.
    ManagedObject* record = context->insertNewObject(entityName);
    ManagedObject* other = context->insertNewObject(entityName);
    if (gives) {
        const QString id = record->valueForKey("cloudID").toString();
        QCOMPARE(id.size(), 36);
        QCOMPARE(id, id.toUpper());
        QVERIFY(!QUuid::fromString(id).isNull());
        QVERIFY(other->cloudID() != id);
        // An identity made at insertion must count as a change like a value set by hand.
        QVERIFY(record->changedKeys().contains("cloudID"));
        // The attribute is still in this model but has no value, which shows that the flag decides
        // and not the presence of the attribute.
        QVERIFY(!bareContext->insertNewObject(entityName)->valueForKey("cloudID").isValid());
    } else {
        QVERIFY(record->entity().attribute("cloudID") == nullptr);
    }
}

void tst_ObjectContext::duplicateCloudIDFailsTheSave_data() {
    // A save that gives few records their identities looks each one up; one that gives many (against
    // what the table holds) reads the whole index once.
    // An identity given after the insertion (as sync gives a record its peer's) counts as one given with
    // it: only an identity made for the record when it was inserted is known to be new.
    QTest::addColumn<int>("others");
    // True sets the identity on a record that already exists, false passes it with the insertion.
    QTest::addColumn<bool>("givenAfterInsertion");
    QTest::newRow("small table") << 0 << false;
    // The second save brings two groups. The table then holds 201 records here and a single one in
    // the row above, which puts the two rows on different sides of the choice described above.
    QTest::newRow("large table") << 200 << false;
    QTest::newRow("identity given after insertion") << 0 << true;
}

void tst_ObjectContext::duplicateCloudIDFailsTheSave() {
    QFETCH(int, others);
    QFETCH(bool, givenAfterInsertion);
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    const QString id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    for (int i = 0; i < others; ++i)
        context.insertNewObject("CategoryGroup");
    context.insertNewObject("CategoryGroup", {{"cloudID", id}});
    // The identity is in the store from here on. This save has to succeed, so what fails below is
    // the repetition.
    QVERIFY(context.save());
    // A harmless record in the same save, with an identity made for it, so the check has to pick
    // out the right one of two.
    context.insertNewObject("CategoryGroup");
    // In this case the insertion first gives the record an identity of its own, which is then
    // overwritten with the one already in use.
    if (givenAfterInsertion)
        context.insertNewObject("CategoryGroup")->setValueForKey("cloudID", id);
    else
        context.insertNewObject("CategoryGroup", {{"cloudID", id}});
    // The same identity in another entity is no conflict.
    context.insertNewObject("Budget", {{"cloudID", id}});
    Error error;
    QVERIFY(!context.save(&error));
    QCOMPARE(error.code, ObjectContext::kErrorDuplicateCloudID);
    // The error names the entity in which the clash occurred. The budget carries the same identity
    // and must not be blamed.
    QCOMPARE(error.userInfo.value("entity").toString(), QString("CategoryGroup"));
}

// A context that let its saved records go (to be destroyed elsewhere) holds none, and reads them again
// from the store as new ones when asked.
void tst_ObjectContext::releasedRecordsAreFoundAgainInTheStore() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    account->setName("Kept");
    QVERIFY(context.save());
    // The id is copied while the record exists; the pointer must not be followed after the records
    // are destroyed.
    const ObjectID id = account->objectID();
    // Ownership passes to the caller: from here on the vector decides how long the records live,
    // and the context no longer knows them.
    std::vector<std::unique_ptr<ManagedObject>> records = context.releaseRecords();
    // Compares addresses, to be sure that the record in question was handed over and not kept
    // back.
    QVERIFY(std::any_of(records.begin(), records.end(),
                        [account](const auto& record) { return record.get() == account; }));
    // Destroys the records. From this line on account points to nothing.
    records.clear();
    QVERIFY(!context.hasChanges());
    // The context has to read the row again and make a new object, even though it held one for
    // that row before.
    auto* again = static_cast<Account*>(context.existingObject(id));
    QVERIFY(again != nullptr);
    QCOMPARE(again->name(), QString("Kept"));
    // The new object must be a full member of the context, whose changes are noticed and saved.
    again->setName("Changed");
    QVERIFY(context.save());
    QCOMPARE(static_cast<Account*>(fixture.freshContext()->existingObject(id))->name(), QString("Changed"));
}

void tst_ObjectContext::exactSumsAndGroupedSums() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* a = Account::insertInContext(context);
    a->setCurrencyCode("EUR");
    auto* b = Account::insertInContext(context);
    b->setCurrencyCode("USD");
    auto* food = CategoryDL::insertInContext(context);
    // 0.1 added ten times is exactly 1 here; in binary floating point it is not.
    for (int i = 0; i < 10; ++i)
        newTransaction(context, a, "0.1")->setCategory(food);
    // Twenty digits before the point are more than a double can hold exactly, and counted in
    // hundredths the amount exceeds 64 bits as well. Together with -0.12 it gives a whole number,
    // in which a lost digit would show.
    newTransaction(context, b, "12345678901234567890.12");
    newTransaction(context, b, "-0.12");
    QVERIFY(context.save());
    QCOMPARE(context.sum("Transaction", "amount", Key("account") == a), dec("1"));
    QCOMPARE(context.sum("Transaction", "amount", Key("account") == b), dec("12345678901234567890"));
    // The condition passes through the account to its currency. Only the second account uses USD,
    // so the result equals the one above.
    QCOMPARE(context.sum("Transaction", "amount", Key("account.currencyCode") == "USD"),
             dec("12345678901234567890"));
    // With no matching record the sum is zero, not a missing value.
    QCOMPARE(context.sum("Transaction", "amount", Key("title") == "none"), dec("0"));

    // The records without a category form a group of their own, whose key is an invalid variant.
    // The groups are recognised by their key since their order is not relied on.
    QList<GroupedSum> byCategory = context.sumGroupedBy("Transaction", "amount", {"category"});
    QCOMPARE(byCategory.size(), 2);
    for (const GroupedSum& group : byCategory) {
        if (group.keys.first().isValid()) {
            // A to-one key is given as the record itself, unlike in fetchValues(), which answers
            // with its row.
            QCOMPARE(group.keys.first().value<ManagedObject*>(), food);
            QCOMPARE(group.sum, dec("1"));
            QCOMPARE(group.count, 10);
        } else {
            QCOMPARE(group.sum, dec("12345678901234567890"));
            QCOMPARE(group.count, 2);
        }
    }
    // The condition removes the -0.12, but both currencies still have a positive amount, so two
    // groups remain.
    QList<GroupedSum> byCurrency =
        context.sumGroupedBy("Transaction", "amount", {"account.currencyCode"}, Key("amount") > Decimal(0));
    QCOMPARE(byCurrency.size(), 2);
}

void tst_ObjectContext::exactSumsAcrossScalesAndSizes_data() {
    // Stored amounts, each added `times` times, and their exact sum. Text of up to 18 digits is added as
    // whole units per number of fraction digits; longer text, exponents and totals past 64 bits must
    // give the same exact number.
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("sum");
    // One round gives 0.1 + 0.02 - 0.003 + 5 - 0.117 = 5, three rounds 15. The amounts have from
    // zero to three fraction digits.
    QTest::newRow("mixed fraction digits")
        << QStringList{"0.1", "0.02", "-0.003", "5", "-0.117"} << 3 << "15";
    // 0.10 and 0.1, like 7 and 7.000, differ in their text but must cancel out exactly.
    QTest::newRow("cancelling") << QStringList{"-0.10", "0.1", "-7", "7.000"} << 2 << "0";
    // Twenty times 999999999999999999 is 19999999999999999980, and twenty halves add 10. The total
    // lies above 18446744073709551615, the largest unsigned 64-bit number.
    QTest::newRow("whole units past 64 bits")
        << QStringList{"999999999999999999", "0.5"} << 20 << "19999999999999999990";
    // Counted in tenths the total is -11999999999999999988, below the smallest signed 64-bit
    // number, although a single amount still fits.
    QTest::newRow("negative units past 64 bits")
        << QStringList{"-99999999999999999.9"} << 12 << "-1199999999999999998.8";
    // Ten of each make 0.00000000000000001 and 0.000000000000000001, which together are the
    // expected sum. The last digit comes from the amounts with nineteen places.
    QTest::newRow("eighteen and nineteen fraction digits")
        << QStringList{"0.000000000000000001", "0.0000000000000000001"} << 10 << "0.000000000000000011";
    QTest::newRow("more than eighteen digits")
        << QStringList{"12345678901234567890.12", "-0.12"} << 1 << "12345678901234567890";
    // One round is 1000 + 2.5 - 2.5 + 0.5 = 1000.5, so two rounds give 2001.
    QTest::newRow("exponent and sign in stored text")
        << QStringList{"1e3", "+2.5", "-25E-1", ".5"} << 2 << "2001";
}

void tst_ObjectContext::exactSumsAcrossScalesAndSizes() {
    QFETCH(QStringList, amounts);
    QFETCH(int, times);
    QFETCH(QString, sum);
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    account->setCurrencyCode("EUR");
    QList<Transaction*> rows;
    // Inserts the rows round by round, one for each amount, so that row i belongs to amount i
    // modulo the number of amounts. The loop below depends on this order.
    for (int i = 0; i < times; ++i)
        for (qsizetype n = 0; n < amounts.size(); ++n)
            rows.append(newTransaction(context, account, "0"));
    QVERIFY(context.save());
    // The stored text exactly as written, whatever form the program itself would give it.
    sqlite3_stmt* update = nullptr;
    // Writes through the context's own connection but past its records, which still hold 0 in
    // memory. The expected sums can therefore come only from the stored text.
    QCOMPARE(sqlite3_prepare_v2(context.connection(), "UPDATE \"Transaction\" SET amount = ? WHERE _pk = ?",
                                -1, &update, nullptr),
             SQLITE_OK);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QByteArray text = amounts[i % amounts.size()].toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text at once; the byte array lasts just for this
        // pass of the loop.
        sqlite3_bind_text(update, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, rows[i]->objectID().rowID());
        QCOMPARE(sqlite3_step(update), SQLITE_DONE);
        // A statement that has run must be reset before new values can be bound to it.
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    QCOMPARE(context.sum("Transaction", "amount", Key("account") == account), dec(sum.toUtf8().constData()));
    const QList<GroupedSum> grouped = context.sumGroupedBy("Transaction", "amount", {"account"});
    // The rows belong to one account, so the grouped way of adding has to give one group with the
    // same sum as the plain one.
    QCOMPARE(grouped.size(), 1);
    QCOMPARE(grouped.first().sum, dec(sum.toUtf8().constData()));
    // Amounts times rounds: the first data row, for example, has 5 amounts in 3 rounds, so 15
    // records.
    QCOMPARE(grouped.first().count, rows.size());
}

void tst_ObjectContext::maximumIsSixteenBit() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    // With no account there is no maximum, which is told apart from a maximum of 0.
    QCOMPARE(Account::maximum_dl("index"), std::nullopt);
    // 70000 does not fit into 16 bits and wraps to 70000 - 65536 = 4464. The next check expects
    // that number and not 70000.
    for (qint64 index : {4, 70000, 2})
        Account::insertInContext(context)->setIndex(index);
    QCOMPARE(Account::maximum_dl("index", context), std::optional<qint16>(qint16(70000)));
    QCOMPARE(Transaction::maximum_dl("checkNumber"), std::nullopt);
}

void tst_ObjectContext::fetchingInsideAwakeFromFetchLeavesTheOuterFetchWhole() {
    QList<EntityDescription> entities = ModelSchema::dataModel().entities();
    // Replaces what the model uses to make account objects, in a copy of the descriptions, so
    // loading an account runs the override above.
    for (EntityDescription& entity : entities)
        if (entity.name == "Account")
            entity.makeObject = [] { return new CuriousAccount; };
    const DataModel model(entities);
    QTemporaryDir folder;
    auto store = PersistentStore::open(folder.filePath("store"), model, nullptr);
    {
        // This context ends with the block, so the next one has to load the accounts from the
        // store. Insertion must not count as an awakening, or the total below would be above
        // three.
        auto context = store->newContext();
        for (int i = 0; i < 3; ++i)
            Account::insertInContext(*context);
        QVERIFY(context->save());
    }
    auto context = store->newContext();
    QCOMPARE(Account::allInContext(*context).size(), 3);
    // The first record's awakening fetches its siblings while the outer fetch is still under way.
    // Even so each of the three is woken once, and the outer list is complete.
    QCOMPARE(CuriousAccount::awakenings, 3);
    QCOMPARE(CuriousAccount::siblingsSeen, 3);
}

// Lookups by identity run one kept query many times over (a sync merge): each sees the context's
// unsaved changes and gives the record of the identity map, loading and waking a record only once.
void tst_ObjectContext::lookupsByCloudIDSeeUnsavedChangesAndWakeLoadedRecordsOnce() {
    QList<EntityDescription> entities = ModelSchema::dataModel().entities();
    for (EntityDescription& entity : entities)
        if (entity.name == "Account")
            entity.makeObject = [] { return new CuriousAccount; };
    const DataModel model(entities);
    QTemporaryDir folder;
    auto store = PersistentStore::open(folder.filePath("store"), model, nullptr);
    const QString first = "6F9619FF-8B86-D011-B42D-00C04FC964F1";
    const QString second = "6F9619FF-8B86-D011-B42D-00C04FC964F2";
    {
        auto context = store->newContext();
        context->insertNewObject(
            "Account", {{"cloudID", first}, {"name", "First"}, {"type", "checking"}, {"sortKey", "a"}});
        context->insertNewObject(
            "Account", {{"cloudID", second}, {"name", "Second"}, {"type", "checking"}, {"sortKey", "b"}});
        QVERIFY(context->save());
    }
    auto context = store->newContext();
    // An earlier test leaves its count behind, so it is set back before the numbers below are
    // compared.
    CuriousAccount::awakenings = 0;
    // The context is new and has loaded nothing, so the lookup has to read the row from the store
    // and wake the record.
    ManagedObject* found = context->objectWithCloudID("Account", first);
    QVERIFY(found != nullptr);
    QCOMPARE(found->valueForKey("name").toString(), QString("First"));
    // Both accounts are loaded now: the found one, and its sibling through the found one's wake-up.
    QCOMPARE(CuriousAccount::awakenings, 2);
    QCOMPARE(CuriousAccount::siblingsSeen, 2);
    // Returns the loaded object again. The count checked two lines further on shows that neither
    // repeated lookup wakes anything.
    QCOMPARE(context->objectWithCloudID("Account", first), found);
    QVERIFY(context->objectWithCloudID("Account", second) != nullptr);
    QCOMPARE(CuriousAccount::awakenings, 2);

    const QString renamed = "6F9619FF-8B86-D011-B42D-00C04FC964F3";
    // The store still has the row under its old identity. The lookup must follow the unsaved
    // value: nothing under the old one, the same object under the new one.
    found->setValueForKey("cloudID", renamed);
    QVERIFY(context->objectWithCloudID("Account", first) == nullptr);
    QCOMPARE(context->objectWithCloudID("Account", renamed), found);
    ManagedObject* other = context->objectWithCloudID("Account", second);
    QVERIFY(other != nullptr && other != found);
    // Deleted but not saved, and yet the identity must already be free.
    context->deleteObject(other);
    QVERIFY(context->objectWithCloudID("Account", second) == nullptr);
    // A new record takes over the identity of the one just deleted. The lookup has to give the new
    // one although the deletion is still pending.
    ManagedObject* added = context->insertNewObject("Account", {{"cloudID", second}, {"name", "Again"}});
    QCOMPARE(context->objectWithCloudID("Account", second), added);
    QVERIFY(context->objectWithCloudID("Account", "") == nullptr);
}

// A fetched record keeps only the values it has: slots gaining and losing values, through undo, redo, the
// save and a rollback, read as they were set, and records of one fetch share the texts they repeat.
void tst_ObjectContext::emptySlotsOfAFetchedRecordTakeValuesAndGiveThemUp() {
    test::FixtureStore fixture;
    {
        ObjectContext& context = *fixture.context;
        auto* account = Account::insertInContext(context);
        account->setName("A");
        newTransaction(context, account, "1");
        newTransaction(context, account, "2")->setNotes(QStringLiteral("Second"));
        Error error;
        QVERIFY2(context.save(&error), qPrintable(error.localizedDescription));
    }
    std::unique_ptr<ObjectContext> context = fixture.freshContext();
    FetchRequest request = FetchRequest::forEntity(Transaction::entityName());
    // Sorted by amount, so index 0 is the transaction without notes and index 1 the one that has
    // some.
    request.sortDescriptors = {SortDescriptor::by(QStringLiteral("amount"))};
    const QList<Transaction*> fetched = context->fetch<Transaction>(request);
    QCOMPARE(fetched.size(), 2);
    // Compares the addresses of the characters, not the texts: both titles must use the same
    // storage.
    QCOMPARE(fetched[0]->title().constData(), fetched[1]->title().constData());
    Transaction* first = fetched[0];
    QVERIFY(first->notes().isNull() && !first->checkNumber() && first->category() == nullptr);
    QCOMPARE(first->account(), fetched[1]->account());

    auto* category = CategoryDL::insertInContext(*context);
    category->setName(QStringLiteral("Food"));
    // Closes the undo step that holds the new category. Otherwise the undo below would take back
    // the category together with the changes to the transaction.
    context->undoManager().endUndoGrouping();
    // Four empty values are filled and one existing value, the title, is emptied, all within one
    // undo step.
    first->setNotes(QStringLiteral("Notes between title and amount"));
    first->setCheckNumber(42);
    first->setCategory(category);
    first->setTitle(QString());
    first->setValueForKey("type", QStringLiteral("Check"));
    // Also compares amount and date, which were not touched: a value stored in the wrong place
    // would show there. A failing QCOMPARE leaves just the lambda, but the test is still marked as
    // failed.
    auto expectChanged = [](Transaction* record, CategoryDL* itsCategory) {
        QCOMPARE(record->notes(), QStringLiteral("Notes between title and amount"));
        QCOMPARE(record->checkNumber(), std::optional<qint64>(42));
        QCOMPARE(record->category(), itsCategory);
        QVERIFY(record->title().isNull());
        QCOMPARE(record->type(), QStringLiteral("Check"));
        QCOMPARE(record->amount(), dec("1"));
        QCOMPARE(record->date(), Date::dateWithYear_DL(2024, 3, 15));
    };
    expectChanged(first, category);
    const QStringList changedKeys = first->changedKeys();
    // Turned into a set because the order of the changed keys is not promised.
    const QSet<QString> keys(changedKeys.cbegin(), changedKeys.cend());
    QCOMPARE(keys, (QSet<QString>{"notes", "checkNumber", "category", "title", "type"}));
    context->undo();
    QVERIFY(first->notes().isNull() && !first->checkNumber() && first->category() == nullptr);
    // The emptied title must come back with its old text, while the filled values become empty
    // again.
    QCOMPARE(first->title(), QStringLiteral("Payee"));
    QVERIFY(first->type().isNull());
    context->redo();
    expectChanged(first, category);
    QVERIFY(context->save());

    // Reads through a context that took no part in the changes, so the values come from the save.
    std::unique_ptr<ObjectContext> reader = fixture.freshContext();
    first = Transaction::findByID(first->objectID(), *reader);
    // The relationship gives the category object of the reader's context, so the comparison needs
    // that one and not the pointer from the context that saved.
    CategoryDL* savedCategory = CategoryDL::findByID(category->objectID(), *reader);
    expectChanged(first, savedCategory);
    // Emptied and filled again, then rolled back: the record reads as saved.
    first->setNotes(QString());
    // The opposite direction to before: filled values are emptied and the empty title is filled,
    // this time starting from a record that was loaded with those values.
    first->setCheckNumber(std::nullopt);
    first->setTitle(QStringLiteral("Back"));
    first->setCategory(nullptr);
    QVERIFY(first->notes().isNull() && !first->checkNumber() && first->category() == nullptr);
    QCOMPARE(first->title(), QStringLiteral("Back"));
    // No undo is involved here; the rollback alone has to restore both the emptied values and the
    // missing title.
    reader->rollback();
    expectChanged(first, savedCategory);
}

QTEST_GUILESS_MAIN(tst_ObjectContext)
#include "tst_ObjectContext.moc"
