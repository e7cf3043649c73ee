#pragma once

#include "model/TransactionOrder.h"
#include "platform/foundation/Decimal.h"

#include <cstddef>

// The balance of an account just after each of its transactions, for a whole list at once: one pass instead
// of one sum per row. Each balance is the start balance, plus the amounts of the transactions of an earlier
// day or of the same day with a smaller sortKey, plus the transaction's own amount: exactly what a
// transaction's own runningBalance sums in the store, so rows that tie in day and sortKey (or lack a sortKey)
// leave each other out there as here. A missing amount counts as nothing.
class RunningBalances {
public:
    // The balance after each of the rows the caller keeps in ascending order (day, then sortKey, absent
    // sortKeys first) in a form of its own, as a list kept sorted has them: no sort, no copy of the rows,
    // nothing allocated. `rows` answers, for each position below size(): day(position) (any integer in the
    // order of the days), prefix(position) and sortKey(position) (TransactionOrder's prefix of the sortKey
    // and the text itself, read only when two prefixes are equal), amount(position) (a pointer, null when
    // missing), and takes each result with setBalance(position, balance).
    template <class AscendingRows>
    static void computeInOrder(const Decimal& startBalance, AscendingRows& rows);
};

template <class AscendingRows>
void RunningBalances::computeInOrder(const Decimal& startBalance, AscendingRows& rows) {
    const size_t count = rows.size();
    const auto sameKey = [&rows](size_t a, size_t b) {
        return TransactionOrder::compareSortKeys(rows.prefix(a), rows.sortKey(a), rows.prefix(b),
                                                 rows.sortKey(b)) == 0;
    };
    // `running` is the start balance plus every row before the current group of equal day and sortKey, except
    // the day's rows without a sortKey: those come first in the day, count for no other row of it, and join
    // the total when the day ends.
    Decimal running = startBalance;
    size_t position = 0;
    while (position < count) {
        const auto day = rows.day(position);
        const Decimal dayStart = running;
        Decimal withoutKeys;
        while (position < count && rows.day(position) == day) {
            const bool keyless = rows.prefix(position) == TransactionOrder::SortKeyPrefix{};
            size_t groupEnd = position + 1;
            while (groupEnd < count && rows.day(groupEnd) == day && sameKey(groupEnd, position))
                ++groupEnd;
            const Decimal before = keyless ? dayStart : running;
            if (groupEnd - position == 1) {
                const Decimal* amount = rows.amount(position);
                const Decimal balance = amount ? before + *amount : before;
                rows.setBalance(position, balance);
                if (keyless)
                    withoutKeys = amount ? *amount : Decimal();
                else
                    running = balance;
            } else {
                Decimal group;
                for (size_t i = position; i < groupEnd; ++i) {
                    const Decimal* amount = rows.amount(i);
                    rows.setBalance(i, amount ? before + *amount : before);
                    if (amount)
                        group += *amount;
                }
                if (keyless)
                    withoutKeys = group;
                else
                    running += group;
            }
            position = groupEnd;
        }
        if (!withoutKeys.isZero())
            running += withoutKeys;
    }
}
