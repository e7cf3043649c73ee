#include "model/ModelSchema.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/PayeeRenameRule.h"
#include "model/ScheduledItem.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "model/TransferSetting.h"

const DataModel& ModelSchema::dataModel() {
    static const DataModel model({
        Account::describe(),
        Transaction::describe(),
        SplitSet::describe(),
        Split::describe(),
        CategoryDL::describe(),
        CategoryGroup::describe(),
        Budget::describe(),
        CategoryLimit::describe(),
        ScheduledItem::describe(),
        TransferSetting::describe(),
        Currency::describe(),
        Global::describe(),
        PayeeRenameRule::describe(),
    });
    return model;
}
