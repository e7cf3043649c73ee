/*
 * Mends records that failed validation, choosing the repair by error domain and code, and clears
 * out unused default categories before sync is turned on. repairInvalidObject splits a combined
 * error and hands the parts one by one to repairInvalidObjectWithSingleError, which deletes an
 * orphan, runs a fix or reports that it has none. Some fixes come from a replaceable set of hooks
 * shared by all callers. A true result says that a repair ran, not that the record was validated
 * again.
 */
#include "store/RecordRepair.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"
#include "store/CoreDataController.h"

#include <QDebug>

#include <algorithm>

namespace {

// The records repair themselves; tests may put their own repairs in place.
RecordRepair::Hooks& hooks() {
    // Built on first use, so the defaults are in place without a call to setHooks.
    static RecordRepair::Hooks current = RecordRepair::defaultHooks();
    return current;
}

QString className(const ManagedObject* object) {
    const QString& entity = object->entity().name;
    return entity == QStringLiteral("Category") ? QStringLiteral("CategoryDL") : entity;
}

// Only a missing relationship is mended, by deleting the record as an orphan. A missing attribute
// returns false, as there is no value to put in its place, and an account is kept whatever it
// lacks.
bool repairMissingMandatoryProperty(ManagedObject* object, const Error& error) {
    const QString property = error.userInfo.value(QStringLiteral("NSValidationErrorKey")).toString();
    if (dynamic_cast<Account*>(object)) {
        qInfo().noquote() << QStringLiteral(
                                 "Prevent Account from being deleted as orphaned. The property %1 is missing")
                                 .arg(property);
        return false;
    }
    const EntityDescription& entity = object->entity();
    if (entity.attribute(property)) {
        qInfo().noquote() << QStringLiteral("Unexpected missing mandatory attribute for %1.%2")
                                 .arg(className(object), property);
        return false;
    }
    // The deletion below rests on this: the property is no attribute, so it has to be a
    // relationship.
    DL_ASSERT(entity.relationship(property) != nullptr,
              "a missing mandatory property that the entity does not have");
    qInfo().noquote()
        << QStringLiteral("Orphaned %1 is missing %2, deleting it silently").arg(className(object), property);
    object->managedObjectContext()->deleteObject(object);
    return true;
}

// Runs the repair if the record is a T and the repair is set; otherwise the error counts as not
// repaired. The repair returns nothing, so true means only that it was called. Callers name T
// explicitly, because it cannot be deduced from a lambda.
template <class T> bool withRecord(ManagedObject* object, const std::function<void(T*)>& repair) {
    T* record = dynamic_cast<T*>(object);
    if (!record || !repair)
        return false;
    repair(record);
    return true;
}

} // namespace

// The order must match the members of Hooks. The first three have the same type, so swapping two
// would compile and run the wrong repair.
RecordRepair::Hooks RecordRepair::defaultHooks() {
    return {
        [](ScheduledItem* item) { item->fixRepeatSettings(); },
        [](ScheduledItem* item) { item->adjustNextDueDate(); },
        [](ScheduledItem* item) { item->fixTransferAmount(); },
        [](CategoryDL* category) { category->repairSameName(); },
    };
}

// Replaces the whole set; to change a single hook, start from defaultHooks().
void RecordRepair::setHooks(Hooks newHooks) {
    hooks() = std::move(newHooks);
}

bool RecordRepair::repairInvalidObject(ManagedObject* object, const Error& error) {
    if (error.code != 1560)
        return repairInvalidObjectWithSingleError(object, error);
    QList<Error> errors = error.detailedErrors;
    // Missing properties go first because they may delete the record, which makes the other
    // repairs needless. The rest keep their order: codes 105, 1570, 100 become 1570, 105, 100.
    std::stable_partition(errors.begin(), errors.end(), [](const Error& single) {
        return single.domain == DLDataErrorDomain && single.code == 1570;
    });
    for (const Error& single : errors) {
        // An earlier repair in this loop may have deleted the record; the errors still waiting
        // then no longer matter.
        if (object->isDeleted())
            return true;
        // Repairs already made stay in the context. If a split mismatch is fixed and the next
        // error has no repair, the result is false but the new amounts remain.
        if (!repairInvalidObjectWithSingleError(object, single))
            return false;
    }
    return true;
}

// A code has meaning only within its domain, so the domain is checked first: a 100 from elsewhere
// is not taken for a split mismatch.
bool RecordRepair::repairInvalidObjectWithSingleError(ManagedObject* object, const Error& error) {
    if (error.domain == DLDataErrorDomain && error.code == 1570)
        return repairMissingMandatoryProperty(object, error);
    if (error.domain != DLDucatelErrorDomain)
        return false;
    switch (error.code) {
    case kSplitAmountsMismatch:
        return withRecord<Transaction>(object, [](Transaction* transaction) {
            qInfo().noquote()
                << QStringLiteral(
                       "Split amount mismatch detected for transaction with cloud ID %1, fixing it.")
                       .arg(transaction->cloudID());
            transaction->fixSplitAmountMismatch();
        });
    case kCategoryAndSplitsBothSet:
        // Counts as repaired even when the split set is gone and nothing is changed, since the
        // conflict no longer exists.
        return withRecord<Transaction>(object, [](Transaction* transaction) {
            qInfo().noquote() << QStringLiteral(
                                     "Detected both splitSet and category for transaction with cloud ID %1, "
                                     "keeping splitSet.")
                                     .arg(transaction->cloudID());
            // When the split set has gone since the error was found, the category is all that
            // categorises the transaction: clearing it would lose it, and nothing is left to mend.
            if (transaction->splitSet() != nullptr)
                transaction->fixSplitSetAndCategoryBothSetError();
        });
    case kBankFieldsInconsistent:
        return withRecord<Transaction>(object, [](Transaction* transaction) {
            qInfo().noquote() << "Detected inconsistent bank fields. Setting bank fields to nil.";
            transaction->clearBankFields();
        });
    case kScheduledItemHasBothInstructionAndURL:
        // Of the two, the URL stays and the instructions are dropped.
        return withRecord<ScheduledItem>(object, [](ScheduledItem* item) {
            item->setPaymentInstructions(QString());
            qInfo().noquote() << "fixed DLScheduledItemHasBothInstructionAndURLError";
        });
    case kScheduledItemHasRemindedWithoutReminder:
        return withRecord<ScheduledItem>(object, [](ScheduledItem* item) {
            item->setHasReminded(false);
            qInfo().noquote() << "fixed DLScheduledItemHasRemindedIsYesWhenNoReminderError";
        });
    case kScheduledItemRepeatSettingInvalid:
        // The success message must wait for the result, as the hook may be unset or the record of
        // another type.
        if (!withRecord<ScheduledItem>(object, hooks().fixRepeatSettings))
            return false;
        qInfo().noquote() << "fixed DLScheduledItemRepeatSettingInvalidError";
        return true;
    case kScheduledItemNextDueDateInvalid:
        if (!withRecord<ScheduledItem>(object, hooks().adjustNextDueDate))
            return false;
        qInfo().noquote() << "fixed DLScheduledItemNextDueDateInvalidError";
        return true;
    case kScheduledItemTransferAmountInvalid:
        if (!withRecord<ScheduledItem>(object, hooks().fixTransferAmount))
            return false;
        qInfo().noquote() << "fixed DLScheduledItemTransferAmountInvalidError";
        return true;
    case kNameTaken:
        return withRecord<CategoryDL>(object, hooks().repairSameName);
    // Codes without a case end here as unrepaired, kBlankCategoryName among them.
    default:
        return false;
    }
}

// The callback holds the controller by reference, so the controller must still exist when the
// answer arrives; completion is copied. If the query fails, its error is passed on and no category
// is touched.
void RecordRepair::preparationBeforeTurningOniCloud(
    CoreDataController& controller, const std::function<void(std::optional<Error>)>& completion) {
    controller.hasDataOniCloud(
        [&controller, completion](bool hasData, std::optional<Error> error) {
            if (error) {
                completion(error);
                return;
            }
            if (hasData) {
                qInfo().noquote() << "Has data on iCloud. Deleting default categories";
                ObjectContext& context = *controller.managedObjectContext();
                for (CategoryDL* category :
                     CategoryDL::findByPredicate(Key(QStringLiteral("isDefault")) == true, context)) {
                    // Its uses: split lines, and transactions without a split set.
                    qsizetype uses = category->splits().size();
                    // A transaction with a split set is categorised by its split lines, so its own
                    // category does not count as a use. With no split lines and two transactions,
                    // one of them split, uses is 1 and the category stays.
                    for (const Transaction* transaction : category->transactions())
                        uses += transaction->splitSet() == nullptr ? 1 : 0;
                    if (uses > 0)
                        continue;
                    qInfo().noquote()
                        << QStringLiteral("Deleted unused default category: %1").arg(category->name());
                    context.deleteObject(category);
                }
                // This asks about the whole context, so changes pending from elsewhere lead to a
                // save too, even when no category was deleted.
                if (context.hasChanges()) {
                    Error saveError;
                    // A failed save goes to fatal instead of being handed to completion as an
                    // error.
                    if (!context.save(&saveError))
                        CoreDataController::fatal(QStringLiteral("Unresolved error %1, %2")
                                                      .arg(saveError.localizedDescription,
                                                           QVariant(saveError.userInfo).toString()));
                }
            }
            // Reached with or without cloud data, so completion cannot tell from its argument
            // whether categories were removed.
            completion(std::nullopt);
        });
}
