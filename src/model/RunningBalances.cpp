/*
 * Computes balances for rows in any order by sorting small entries that point back at the rows,
 * then letting computeInOrder() walk them through SortedRows. The rows themselves are neither
 * moved nor copied.
 */
#include "model/RunningBalances.h"

#include <algorithm>
#include <vector>

namespace {
struct SortEntry {
    int64_t day;
    TransactionOrder::SortKeyPrefix prefix;
    // Points into the caller's list, which must stay unchanged while the entries are in use.
    const QString* sortKey;
    qsizetype row;
};

// The caller's rows through their ascending order.
class SortedRows {
public:
    SortedRows(const QList<RunningBalances::Row>& rows, const std::vector<SortEntry>& order,
               QList<Decimal>& balances)
        : rows_(rows), order_(order), balances_(balances) {}
    size_t size() const { return order_.size(); }
    int64_t day(size_t position) const { return order_[position].day; }
    const TransactionOrder::SortKeyPrefix& prefix(size_t position) const { return order_[position].prefix; }
    const QString& sortKey(size_t position) const { return *order_[position].sortKey; }
    const Decimal* amount(size_t position) const {
        const std::optional<Decimal>& amount = rows_[order_[position].row].amount;
        return amount ? &*amount : nullptr;
    }
    // Writes at the row's original index. With start 10 and rows (day 2, 5), (day 1, 3) the result
    // is 18, 13, in the caller's order.
    void setBalance(size_t position, const Decimal& balance) { balances_[order_[position].row] = balance; }

private:
    const QList<RunningBalances::Row>& rows_;
    const std::vector<SortEntry>& order_;
    QList<Decimal>& balances_;
};
} // namespace

QList<Decimal> RunningBalances::compute(const Decimal& startBalance, const QList<Row>& rows) {
    std::vector<SortEntry> order;
    order.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        order.push_back({rows[i].date.toMSecsSinceEpoch(), TransactionOrder::prefixOf(rows[i].sortKey),
                         &rows[i].sortKey, i});
    // Rows that compare equal may land in either order, since computeInOrder() treats them as one
    // group.
    std::sort(order.begin(), order.end(), [](const SortEntry& a, const SortEntry& b) {
        if (a.day != b.day)
            return a.day < b.day;
        return TransactionOrder::compareSortKeys(a.prefix, *a.sortKey, b.prefix, *b.sortKey) < 0;
    });
    // Sized in full beforehand, because setBalance() assigns by index and never appends.
    QList<Decimal> balances(rows.size());
    SortedRows sorted(rows, order, balances);
    computeInOrder(startBalance, sorted);
    return balances;
}
