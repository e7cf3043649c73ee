#include "transactions/RowPositions.h"

#include <algorithm>

namespace {
// Rows numbered up to this many times the rows expected, and a margin, are kept in the array.
constexpr size_t kRowsPerListedRow = 4;
constexpr size_t kRowsAlwaysInArray = 65536;
} // namespace

void RowPositions::reset(size_t rows) {
    std::vector<int32_t>().swap(byRow_);
    QHash<qint64, int>().swap(beyond_);
    rowsExpected_ = rows;
}

size_t RowPositions::largestArray() const {
    return kRowsPerListedRow * rowsExpected_ + kRowsAlwaysInArray;
}

void RowPositions::set(qint64 row, int position) {
    if (row >= 0 && size_t(row) < byRow_.size()) {
        byRow_[size_t(row)] = position;
        return;
    }
    if (row >= 0 && size_t(row) < largestArray()) {
        // Grown by half at least, as rows are appended one by one.
        const size_t size = std::min(largestArray(), std::max(size_t(row) + 1, byRow_.size() * 3 / 2));
        byRow_.resize(size, -1);
        byRow_[size_t(row)] = position;
        return;
    }
    beyond_.insert(row, position);
}

void RowPositions::remove(qint64 row) {
    if (row >= 0 && size_t(row) < byRow_.size())
        byRow_[size_t(row)] = -1;
    else
        beyond_.remove(row);
}

void RowPositions::swap(RowPositions& other) noexcept {
    byRow_.swap(other.byRow_);
    beyond_.swap(other.beyond_);
    std::swap(rowsExpected_, other.rowsExpected_);
}
