#pragma once

#include "platform/foundation/Error.h"

#include <functional>
#include <optional>

class CoreDataController;
class ManagedObject;
class ScheduledItem;
class CategoryDL;

// Brings records that failed validation after a merge back into a valid state, or deletes them, by the
// table of validation codes; and the clean-up just before sync is turned on. Repairs change records in
// their own context and save nothing.
class RecordRepair {
public:
    // Validation codes of DLDucatelErrorDomain.
    enum Code {
        kBlankCategoryName = 0,
        kSplitAmountsMismatch = 100,
        kBankFieldsInconsistent = 101,
        kNameTaken = 102,
        kScheduledItemHasBothInstructionAndURL = 103,
        kScheduledItemHasRemindedWithoutReminder = 104,
        kScheduledItemRepeatSettingInvalid = 105,
        kScheduledItemNextDueDateInvalid = 106,
        kScheduledItemTransferAmountInvalid = 107,
        kCategoryAndSplitsBothSet = 108,
    };

    // True when the record was repaired or deleted; false when an error was left unrepaired. A 1560
    // error is repaired error by error, missing-mandatory (1570) errors first, stopping once the
    // record is deleted or at the first error that cannot be repaired.
    static bool repairInvalidObject(ManagedObject* object, const Error& error);
    static bool repairInvalidObjectWithSingleError(ManagedObject* object, const Error& error);

    // Repairs that belong to the scheduled items and to the categories, supplied by their owners.
    // While one is missing its error counts as not repaired.
    struct Hooks {
        std::function<void(ScheduledItem*)> fixRepeatSettings;
        std::function<void(ScheduledItem*)> adjustNextDueDate;
        std::function<void(ScheduledItem*)> fixTransferAmount;
        std::function<void(CategoryDL*)> repairSameName;
    };
    static void setHooks(Hooks hooks);
    // The records' own repairs, in place until a test sets others.
    static Hooks defaultHooks();

    // When the cloud already holds data, the unused default categories of the main context are deleted
    // (so that a joining device brings no second set) and the context saved.
    static void preparationBeforeTurningOniCloud(CoreDataController& controller,
                                                 const std::function<void(std::optional<Error>)>& completion);
};
