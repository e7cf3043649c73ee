#include "model/RunningBalances.h"

#include "model/TransactionOrder.h"

#include <algorithm>
#include <vector>

namespace {
struct SortEntry {
    int64_t day;
    TransactionOrder::SortKeyPrefix prefix;
    const QString* sortKey;
    qsizetype row;
};
} // namespace

namespace {
std::vector<SortEntry> entriesOf(const QList<RunningBalances::Row>& rows) {
    std::vector<SortEntry> order;
    order.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        order.push_back({rows[i].date.toMSecsSinceEpoch(), TransactionOrder::prefixOf(rows[i].sortKey),
                         &rows[i].sortKey, i});
    return order;
}

QList<Decimal> balancesInOrder(const Decimal& startBalance, const QList<RunningBalances::Row>& rows,
                               const std::vector<SortEntry>& order);
} // namespace

QList<Decimal> RunningBalances::compute(const Decimal& startBalance, const QList<Row>& rows) {
    std::vector<SortEntry> order = entriesOf(rows);
    std::sort(order.begin(), order.end(), [](const SortEntry& a, const SortEntry& b) {
        if (a.day != b.day)
            return a.day < b.day;
        return TransactionOrder::compareSortKeys(a.prefix, *a.sortKey, b.prefix, *b.sortKey) < 0;
    });
    return balancesInOrder(startBalance, rows, order);
}

QList<Decimal> RunningBalances::computeInOrder(const Decimal& startBalance, const QList<Row>& rows) {
    return balancesInOrder(startBalance, rows, entriesOf(rows));
}

namespace {
QList<Decimal> balancesInOrder(const Decimal& startBalance, const QList<RunningBalances::Row>& rows,
                               const std::vector<SortEntry>& order) {
    QList<Decimal> balances(rows.size());
    // `running` is the start balance plus every row before the current group of equal day and sortKey, except
    // the day's rows without a sortKey: those come first in the day, count for no other row of it, and join
    // the total when the day ends.
    Decimal running = startBalance;
    size_t position = 0;
    while (position < order.size()) {
        const int64_t day = order[position].day;
        const Decimal dayStart = running;
        Decimal withoutKeys;
        while (position < order.size() && order[position].day == day) {
            const QString& key = *order[position].sortKey;
            size_t groupEnd = position + 1;
            while (groupEnd < order.size() && order[groupEnd].day == day &&
                   TransactionOrder::compareSortKeys(order[groupEnd].prefix, *order[groupEnd].sortKey,
                                                     order[position].prefix, key) == 0)
                ++groupEnd;
            const Decimal& before = key.isNull() ? dayStart : running;
            Decimal group;
            for (size_t i = position; i < groupEnd; ++i) {
                const std::optional<Decimal>& amount = rows[order[i].row].amount;
                Decimal& balance = balances[order[i].row];
                balance = amount ? before + *amount : before;
                if (amount)
                    group = groupEnd - position == 1 ? *amount : group + *amount;
            }
            if (key.isNull())
                withoutKeys = group;
            else
                running = groupEnd - position == 1 ? balances[order[position].row] : running + group;
            position = groupEnd;
        }
        if (!withoutKeys.isZero())
            running += withoutKeys;
    }
    return balances;
}
} // namespace
