/*
 * Creates pending transactions and turns split ones into unsplit ones. simplifySplits only checks
 * that the lines agree and leaves the change itself to setSingleCategory.
 */
#include "model/TransactionEdits.h"

#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "model/TransactionOrder.h"
#include "model/helpers/TextHelper.h"
#include "platform/foundation/Clock.h"

Transaction* TransactionEdits::insertNew(ObjectContext& context) {
    Transaction* transaction = Transaction::insertInContext(context);
    transaction->setDate(Date::today_DL());
    transaction->setSortKey(
        TransactionOrder::sortKeyAt(Clock::now(), Clock::localTimeZone(), TextHelper::hashWithLength(8)));
    return transaction;
}

void TransactionEdits::setSingleCategory(Transaction* transaction, CategoryDL* category) {
    if (SplitSet* set = transaction->splitSet()) {
        // The link is cleared first, so the transaction no longer points at the set when that is
        // deleted.
        transaction->setSplitSet(nullptr);
        transaction->managedObjectContext()->deleteObject(set);
    }
    transaction->setCategory(category);
}

void TransactionEdits::simplifySplits(Transaction* transaction) {
    SplitSet* set = transaction->splitSet();
    if (set == nullptr)
        return;
    const QList<Split*> lines = set->splits();
    if (lines.isEmpty())
        return;
    CategoryDL* shared = lines.first()->category();
    // Null compares like any category: two uncategorised lines fold into an uncategorised
    // transaction, but one categorised and one uncategorised line stay split.
    for (const Split* line : lines)
        if (line->category() != shared)
            return;
    setSingleCategory(transaction, shared);
}
