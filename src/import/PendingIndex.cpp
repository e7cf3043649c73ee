/*
 * Pairs bank lines with the pending transactions they may settle. The static functions fetch
 * candidates around the file's days and sort them by row, the constructor groups them by amount,
 * and each lookup picks the nearest in date. A lookup leaves its result in the index, so the
 * caller must remove a taken transaction before the next lookup.
 */
#include "import/PendingIndex.h"

#include "model/Account.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/Predicate.h"

#include <algorithm>

namespace {

// Counted both ways, ends included: a line of 20 March reaches 5 March to 4 April. Fetch and
// lookup share it, so no candidate is missed.
constexpr int kPendingMatchDays = 15;

} // namespace

PendingIndex::PendingIndex(const QList<Transaction*>& transactions) {
    for (Transaction* transaction : transactions)
        if (transaction->isPending())
            byAmount_[amountKey(transaction->amount())].append(transaction);
}

Transaction* PendingIndex::find(const Date& date, const Decimal& amount) const {
    if (byAmount_.isEmpty())
        return nullptr; // most imports meet no pending transaction: no key to work out
    const auto found = byAmount_.constFind(amountKey(amount));
    if (found == byAmount_.constEnd())
        return nullptr;
    const Date earliest = date.daysAgo_DL(kPendingMatchDays);
    const Date latest = date.daysLater_DL(kPendingMatchDays);
    Transaction* nearest = nullptr;
    int64_t nearestDistance = 0;
    for (Transaction* candidate : *found) {
        const Date day = candidate->date();
        if (day.isEarlierThan_DL(earliest) || day.isLaterThan_DL(latest))
            continue;
        const int64_t distance = day.daysAwayFrom_dl(date);
        // Strictly less, so the earlier in list order wins a tie: distances 3, 1, 1 give the
        // second.
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = candidate;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// Looks under the present amount, so call it before that amount changes; an unindexed transaction
// is ignored.
void PendingIndex::remove(Transaction* transaction) {
    auto found = byAmount_.find(amountKey(transaction->amount()));
    if (found != byAmount_.end())
        found->removeOne(transaction);
}

QList<Transaction*> PendingIndex::pendingTransactions(const Account& account, const DayRange& days) {
    if (!days.first)
        return {};
    const Predicate pending =
        Key(QStringLiteral("account")) == &account &&
        Key(QStringLiteral("date"))
            .between(days.first->daysAgo_DL(kPendingMatchDays), days.last->daysLater_DL(kPendingMatchDays)) &&
        Key(QStringLiteral("isFlagged")) == true && Key(QStringLiteral("ofxAmount")).isNull();
    FetchRequest request = FetchRequest::forEntity(Transaction::entityName(), pending);
    request.inAnyOrder = true;
    QList<Transaction*> found = account.managedObjectContext()->fetch<Transaction>(request);
    // The nearest candidate wins and, among equally near ones, the one made first.
    std::sort(found.begin(), found.end(), [](const Transaction* a, const Transaction* b) {
        return a->objectID().rowID() < b->objectID().rowID();
    });
    return found;
}

// Every line must have a date. The range also covers gaps between lines; find() narrows it per
// line.
QList<Transaction*> PendingIndex::pendingTransactions(const Account& account,
                                                      const QList<const ActivityLine*>& lines) {
    DayRange days;
    for (const ActivityLine* line : lines)
        days.include(*line->date);
    return pendingTransactions(account, days);
}
