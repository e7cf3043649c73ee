/*
 * Reads and writes the caller's vector in reverse through index arithmetic, without copying or
 * moving a row, so balances set here land in the list itself.
 */
#pragma once

#include "transactions/TransactionListRow.h"

#include <cstdint>
#include <vector>

// The list's rows from the bottom up: the ascending order that running balances are summed in.
class RowsFromTheBottom {
public:
    explicit RowsFromTheBottom(std::vector<TransactionListRow>& rows) : rows_(rows) {}
    size_t size() const { return rows_.size(); }
    int64_t day(size_t position) const { return at(position).date.toMSecsSinceEpoch(); }
    const TransactionOrder::SortKeyPrefix& prefix(size_t position) const {
        return at(position).sortKeyPrefix;
    }
    const SortKeyText& sortKey(size_t position) const { return at(position).sortKey; }
    // Points into the vector, so it is valid only until the rows are reallocated.
    const Decimal* amount(size_t position) const { return &at(position).amount; }
    void setBalance(size_t position, const Decimal& balance) { at(position).runningBalance = balance; }

private:
    // With 5 rows, position 0 is rows_[4]; a position must be below size(), or the unsigned
    // subtraction wraps.
    TransactionListRow& at(size_t position) const { return rows_[rows_.size() - 1 - position]; }
    std::vector<TransactionListRow>& rows_;
};
