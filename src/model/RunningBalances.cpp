#include "model/RunningBalances.h"

#include "model/TransactionOrder.h"

#include <algorithm>
#include <numeric>
#include <vector>

QList<Decimal> RunningBalances::compute(const Decimal& startBalance, const QList<Row>& rows) {
    std::vector<qsizetype> order(size_t(rows.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&rows](qsizetype a, qsizetype b) {
        const Row& left = rows[a];
        const Row& right = rows[b];
        if (left.date != right.date)
            return left.date < right.date;
        return TransactionOrder::compareSortKeys(left.sortKey, right.sortKey) < 0;
    });

    QList<Decimal> balances(rows.size());
    Decimal beforeThisDay = startBalance;
    size_t position = 0;
    while (position < order.size()) {
        const Date day = rows[order[position]].date;
        Decimal wholeDay;
        Decimal smallerKeysOfDay; // rows of this day whose sortKey is smaller than the current group's
        while (position < order.size() && rows[order[position]].date == day) {
            const QString& key = rows[order[position]].sortKey;
            size_t groupEnd = position;
            Decimal group;
            while (groupEnd < order.size() && rows[order[groupEnd]].date == day &&
                   TransactionOrder::compareSortKeys(rows[order[groupEnd]].sortKey, key) == 0) {
                group += rows[order[groupEnd]].amount.value_or(Decimal());
                ++groupEnd;
            }
            // A row without a sortKey compares as smaller than nothing of its day, like NULL in the store.
            const Decimal before = key.isNull() ? beforeThisDay : beforeThisDay + smallerKeysOfDay;
            for (size_t i = position; i < groupEnd; ++i)
                balances[order[i]] = before + rows[order[i]].amount.value_or(Decimal());
            if (!key.isNull())
                smallerKeysOfDay += group;
            wholeDay += group;
            position = groupEnd;
        }
        beforeThisDay += wholeDay;
    }
    return balances;
}
