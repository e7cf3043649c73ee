// Built once the object graph is part of the tree; until then the executable runs no test of its own.
#include <QtTest>

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/ModelSchema.h"
#include "model/ScheduledItem.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "store/RecordRepair.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using test::dec;

namespace {
// The tests build a damaged record in a fixture store, pass it to RecordRepair with a hand-made
// error and check both the returned value and what became of the record. The three helpers here
// make those errors: a rule of the application, a missing property, and a list of several errors.
// Repairs that other code owns go through hooks, which init leaves empty, so a test that needs one
// sets it itself.
Error ducatelError(int code) {
    return Error::make(DLDucatelErrorDomain, code, QStringLiteral("invalid"));
}
// The key of the missing property travels in the user info, and it decides whether a record counts
// as an orphan.
Error missing(const QString& key) {
    return Error::make(DLDataErrorDomain, 1570, QStringLiteral("missing"), {{"NSValidationErrorKey", key}});
}
// The nested errors keep the order given here, which the tests of the repair order rely on.
Error multiple(QList<Error> errors) {
    Error error = Error::make(DLDataErrorDomain, 1560, QStringLiteral("multiple"));
    error.detailedErrors = std::move(errors);
    return error;
}
} // namespace

class TestRecordRepair : public QObject {
    Q_OBJECT

    std::optional<test::SeamGuard> seams_;
    // The store owns the context, and with it the records behind the raw pointers below, so these
    // are valid only between init and cleanup.
    std::unique_ptr<test::FixtureStore> store_;
    ObjectContext* context_ = nullptr; // not the main context: repairs use the context of their record
    Account* account_ = nullptr;
    CategoryDL* food_ = nullptr;

    // A transaction of 10 split into 12 and 18.
    Transaction* splitTransaction() {
        Transaction* transaction = Transaction::insertInContext(*context_);
        transaction->setAccount(account_);
        transaction->setDate(Date::dateWithYear_DL(2024, 3, 5));
        // The parts add up to 30, not 10, so the record starts out invalid. A test that needs a
        // valid one has to set the amount to 30 first.
        transaction->setAmount(dec("10"));
        SplitSet* splitSet = SplitSet::insertInContext(*context_);
        transaction->setSplitSet(splitSet);
        for (const char* amount : {"12", "18.00"}) {
            Split* split = Split::insertInContext(*context_);
            split->setAmount(dec(amount));
            split->setCategory(food_);
            split->setSplitSet(splitSet);
        }
        return transaction;
    }

private slots:
    void init() {
        seams_.emplace();
        // The main context is left alone, so a repair that reached for it instead of the record's
        // own context would not find these records.
        store_ = std::make_unique<test::FixtureStore>(test::FixtureStore::LeaveMainAlone);
        context_ = store_->context.get();
        account_ = Account::insertInContext(*context_);
        account_->setName("Checking");
        food_ = store_->category("Food");
        seams_->setRepairHooks({});
    }
    void cleanup() {
        // The store goes first, while the guard's settings are still in force.
        store_.reset();
        seams_.reset();
    }

    // The splits win over the amount: 12 and 18.00 replace the 10 with 30, and the splits
    // themselves are not scaled.
    void splitMismatchTakesTheSumOfTheSplits() {
        Transaction* transaction = splitTransaction();
        QVERIFY(RecordRepair::repairInvalidObject(transaction,
                                                  ducatelError(RecordRepair::kSplitAmountsMismatch)));
        QCOMPARE(transaction->amount(), dec("30"));
    }

    void categoryAndSplitsKeepTheSplits() {
        Transaction* transaction = splitTransaction();
        // Setting the category directly leaves the split set in place, which produces the
        // forbidden pair.
        transaction->setCategory(food_);
        QVERIFY(RecordRepair::repairInvalidObject(transaction,
                                                  ducatelError(RecordRepair::kCategoryAndSplitsBothSet)));
        QCOMPARE(transaction->category(), nullptr);
        QVERIFY(transaction->splitSet() != nullptr);
    }

    // Records a merge left half-made: a split set without splits, or a both-set error reported for a
    // transaction whose split set is already gone. Neither repair may lose the user's amount or category.
    void splitRepairsOfHalfMadeRecordsLoseNothing() {
        // The sum over no splits would be zero, so applying the usual rule here would wipe out the
        // -42.50.
        Transaction* emptied = Transaction::insertInContext(*context_);
        emptied->setAccount(account_);
        emptied->setAmount(dec("-42.50"));
        emptied->setSplitSet(SplitSet::insertInContext(*context_));
        QVERIFY(
            RecordRepair::repairInvalidObject(emptied, ducatelError(RecordRepair::kSplitAmountsMismatch)));
        QCOMPARE(emptied->amount(), dec("-42.50"));

        // With no split set, the category is the only one the transaction has, so clearing it
        // would lose it. The repair still reports success although it changes nothing.
        Transaction* unsplit = Transaction::insertInContext(*context_);
        unsplit->setAccount(account_);
        unsplit->setAmount(dec("-3"));
        unsplit->setCategory(food_);
        QVERIFY(RecordRepair::repairInvalidObject(unsplit,
                                                  ducatelError(RecordRepair::kCategoryAndSplitsBothSet)));
        QCOMPARE(unsplit->category(), food_);
        QCOMPARE(unsplit->amount(), dec("-3"));
    }

    // The bank fields are cleared as a group, not just the one at odds with the rest. The strings
    // must end up null, which is stricter than empty.
    void inconsistentBankFieldsAreCleared() {
        Transaction* transaction = Transaction::insertInContext(*context_);
        transaction->setAccount(account_);
        transaction->setOfxAmount(dec("-4.5"));
        transaction->setOfxTitle("COFFEE");
        transaction->setOfxFitID("fit-1");
        transaction->setOfxCheckNumber(12);
        transaction->setOfxDate(Date::dateWithYear_DL(2024, 3, 5));
        QVERIFY(RecordRepair::repairInvalidObject(transaction,
                                                  ducatelError(RecordRepair::kBankFieldsInconsistent)));
        QVERIFY(!transaction->ofxAmount() && !transaction->ofxDate() && !transaction->ofxCheckNumber());
        QVERIFY(transaction->ofxTitle().isNull() && transaction->ofxFitID().isNull());
    }

    // Both repairs run from one combined error. Of the two payment fields the URL is kept and the
    // instructions go, and the reminded flag is reset because the item has no reminder.
    void scheduledItemFlagsAreRepaired() {
        ScheduledItem* item = ScheduledItem::insertInContext(*context_);
        item->setAccount(account_);
        item->setPaymentURL("https://bank.example/pay");
        item->setPaymentInstructions("Call first");
        item->setHasReminded(true);
        QVERIFY(RecordRepair::repairInvalidObject(
            item, multiple({ducatelError(RecordRepair::kScheduledItemHasBothInstructionAndURL),
                            ducatelError(RecordRepair::kScheduledItemHasRemindedWithoutReminder)})));
        QVERIFY(item->paymentInstructions().isNull());
        QCOMPARE(item->paymentURL(), QStringLiteral("https://bank.example/pay"));
        QVERIFY(!item->hasReminded());
    }

    void repairsOwnedElsewhereRunThroughTheirHooks_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("repeat setting") << int(RecordRepair::kScheduledItemRepeatSettingInvalid);
        QTest::newRow("next due date") << int(RecordRepair::kScheduledItemNextDueDateInvalid);
        QTest::newRow("transfer amount") << int(RecordRepair::kScheduledItemTransferAmountInvalid);
    }
    void repairsOwnedElsewhereRunThroughTheirHooks() {
        QFETCH(int, code);
        ScheduledItem* item = ScheduledItem::insertInContext(*context_);
        item->setAccount(account_);
        // With no hook set the repair reports failure, so the caller can tell that nothing was
        // done.
        QVERIFY(!RecordRepair::repairInvalidObject(item, ducatelError(code)));
        QList<ScheduledItem*> repaired;
        auto record = [&](ScheduledItem* target) { repaired.append(target); };
        // The same function fills all three scheduled item hooks, so the check below proves that
        // exactly one of them ran, once, and not which one.
        RecordRepair::setHooks({record, record, record, {}});
        QVERIFY(RecordRepair::repairInvalidObject(item, ducatelError(code)));
        QCOMPARE(repaired, QList<ScheduledItem*>{item});
        // A record of another kind is not repaired by a rule of scheduled items.
        QVERIFY(!RecordRepair::repairInvalidObject(account_, ducatelError(code)));
    }

    void sameNameRunsTheCategoriesRepair() {
        QVERIFY(!RecordRepair::repairInvalidObject(food_, ducatelError(RecordRepair::kNameTaken)));
        CategoryDL* repaired = nullptr;
        // The fourth hook takes a category. Without it the same error went unrepaired just above.
        RecordRepair::setHooks({{}, {}, {}, [&](CategoryDL* category) { repaired = category; }});
        QVERIFY(RecordRepair::repairInvalidObject(food_, ducatelError(RecordRepair::kNameTaken)));
        QCOMPARE(repaired, food_);
    }

    void errorsWithoutRepairChangeNothing_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::newRow("blank category name") << DLDucatelErrorDomain << int(RecordRepair::kBlankCategoryName);
        QTest::newRow("general error") << DucatelGeneralError << 1;
        QTest::newRow("validation error") << DucatelValidationError << 1;
        QTest::newRow("unknown code") << DLDucatelErrorDomain << 999;
        QTest::newRow("other platform code") << DLDataErrorDomain << 1550;
        // The code alone must not select a repair; the domain has to match too.
        QTest::newRow("split code in another domain") << DucatelGeneralError << 100;
    }
    void errorsWithoutRepairChangeNothing() {
        QFETCH(QString, domain);
        QFETCH(int, code);
        Transaction* transaction = splitTransaction();
        transaction->setAmount(dec("30")); // a valid record: its splits add up, so the save succeeds
        Error saveError;
        // Saving first leaves the context without changes, so anything a repair touched would show
        // up in hasChanges.
        QVERIFY2(context_->save(&saveError), qPrintable(saveError.localizedDescription));
        QVERIFY(!RecordRepair::repairInvalidObject(transaction, Error::make(domain, code, "x")));
        QVERIFY(!context_->hasChanges());
    }

    void anOrphanIsDeletedButAnAccountIsKept() {
        Split* orphan = Split::insertInContext(*context_);
        orphan->setAmount(dec("5"));
        // The graph's own check names the missing relationship.
        const QList<ObjectContext::ValidationFailure> failures = context_->validatePendingChanges();
        // One failure means that the account and the category from init raise none of their own.
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().object, orphan);
        // The error comes from the context's validation instead of the helper, which ties the
        // repair to the form that real errors have.
        QVERIFY(RecordRepair::repairInvalidObject(orphan, failures.first().error));
        QVERIFY(orphan->isDeleted());

        // A missing property does not make every record an orphan. Deleting an account over a
        // missing setting, or a transaction over a missing amount, would lose the user's data, so
        // both are refused and kept.
        QVERIFY(!RecordRepair::repairInvalidObject(account_, missing("lastTransferSetting")));
        QVERIFY(!account_->isDeleted());
        Transaction* transaction = splitTransaction();
        QVERIFY(!RecordRepair::repairInvalidObject(transaction, missing("amount")));
        QVERIFY(!transaction->isDeleted());
    }

    void multipleErrorsRepairMissingPropertiesFirst() {
        Transaction* transaction = splitTransaction();
        // A transaction without its account is an orphan, unlike one that merely lacks an amount.
        transaction->setAccount(nullptr);
        // The mismatch is listed first, but the orphan's deletion comes first and ends the walk.
        QVERIFY(RecordRepair::repairInvalidObject(
            transaction, multiple({ducatelError(RecordRepair::kSplitAmountsMismatch), missing("account")})));
        QVERIFY(transaction->isDeleted());

        Transaction* other = splitTransaction();
        // The walk repairs the mismatch, stops at code 0, which has no repair, and never reaches
        // the bank fields. The result is false although the amount has changed, so a caller must
        // not read false as an untouched record.
        QVERIFY(!RecordRepair::repairInvalidObject(
            other, multiple({ducatelError(RecordRepair::kSplitAmountsMismatch), ducatelError(0),
                             ducatelError(RecordRepair::kBankFieldsInconsistent)})));
        QCOMPARE(other->amount(), dec("30")); // repaired before the unrepairable error stopped the walk
        // An empty list counts as repaired, since no entry in it failed.
        QVERIFY(RecordRepair::repairInvalidObject(other, multiple({})));
    }
};

// The tests need no window system, so a plain core application is enough to run them.
QTEST_GUILESS_MAIN(TestRecordRepair)
#include "tst_RecordRepair.moc"
