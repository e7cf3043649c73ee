/*
 * Answers whether a bank line matches a transaction the account already has, by equal amount and a
 * nearby day. The constructor does the only fetch and fills a table of sorted days per amount;
 * recordsLine then only looks things up in it. Both use the same seven-day window, so the fetch
 * reaches every day a line of the pull can match.
 */
#include "import/RecordedTransactions.h"

#include "model/Account.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/Predicate.h"

#include <algorithm>

namespace {

constexpr int kBankSyncDuplicateDays = 7;

} // namespace

RecordedTransactions::RecordedTransactions(const Account& account, const DayRange& days) {
    // Without days the table stays empty and recordsLine answers false for every line.
    if (!days.first)
        return;
    // A pull of 10 to 20 March asks for 3 to 27 March, since a line on the 10th may match a
    // transaction of the 3rd.
    const Predicate dated = Key(QStringLiteral("account")) == &account &&
                            Key(QStringLiteral("date"))
                                .between(days.first->daysAgo_DL(kBankSyncDuplicateDays),
                                         days.last->daysLater_DL(kBankSyncDuplicateDays));
    const QStringList keys{QStringLiteral("amount"), QStringLiteral("date"), QStringLiteral("isFlagged"),
                           QStringLiteral("ofxAmount")};
    FetchRequest request = FetchRequest::forEntity(Transaction::entityName(), dated);
    request.inAnyOrder = true; // the days of each amount are sorted here
    account.managedObjectContext()->fetchValues(request, keys, [&](qint64, QVariantList& values) {
        // The indexes follow the order of `keys`. Pending means flagged and without an ofxAmount;
        // a flagged transaction that has one counts as recorded.
        const bool pending = values[2].toBool() && !values[3].isValid();
        if (pending || !values[0].isValid() || !values[1].isValid())
            return;
        daysByAmount_[amountKey(values[0].value<Decimal>())].append(
            values[1].value<Date>().toMSecsSinceEpoch());
    });
    // The binary search in recordsLine needs each list in ascending order.
    for (QList<int64_t>& daysOfAmount : daysByAmount_)
        std::sort(daysOfAmount.begin(), daysOfAmount.end());
}

bool RecordedTransactions::recordsLine(const BankSyncLine& line) const {
    const auto found = daysByAmount_.constFind(amountKey(line.amount));
    if (found == daysByAmount_.constEnd())
        return false;
    const int64_t earliest = line.date.daysAgo_DL(kBankSyncDuplicateDays).toMSecsSinceEpoch();
    const int64_t latest = line.date.daysLater_DL(kBankSyncDuplicateDays).toMSecsSinceEpoch();
    // Finds the first day not before the window. With days 1 and 20 March and a line of 10 March,
    // the window is 3 to 17 March; the search gives the 20th, which is too late, so nothing
    // matches.
    const auto nearest = std::lower_bound(found->cbegin(), found->cend(), earliest);
    return nearest != found->cend() && *nearest <= latest;
}
