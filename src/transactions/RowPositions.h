#pragma once

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <vector>

// Where each transaction (by its row in the store) stands in a list, -1 where it is not listed. The
// store's rows are numbered from 1 and nearly without gaps, so a position is kept in an array by row: 4
// bytes a row and no hashing, a tenth of a hash of a million rows. A row far beyond the rows the list was
// made for (a store whose rows were mostly deleted, or numbered from afar) is kept in a hash instead, so
// that no number makes the array large.
class RowPositions {
public:
    // Forgets every position; the array is made for about `rows` rows numbered up to a few times that.
    void reset(size_t rows = 0);
    // About `rows` rows listed from now on: rows up to a few times that are kept in the array again.
    void expect(size_t rows) { rowsExpected_ = std::max(rowsExpected_, rows); }
    void set(qint64 row, int position);
    void remove(qint64 row);
    int positionOf(qint64 row) const {
        if (row >= 0 && size_t(row) < byRow_.size())
            return byRow_[size_t(row)];
        return beyond_.value(row, -1);
    }
    void swap(RowPositions& other) noexcept;

private:
    size_t largestArray() const;

    std::vector<int32_t> byRow_;
    QHash<qint64, int> beyond_;
    size_t rowsExpected_ = 0;
};
