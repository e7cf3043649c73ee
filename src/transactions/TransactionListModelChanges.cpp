/*
 * Brings the listed rows in step with a set of inserted, updated and deleted objects without
 * resetting the model. applyChanges() sorts the identifiers by entity, reads the touched
 * transactions again in one fetch, then removes, inserts, replaces or moves one row at a time, so
 * rows_ stays in the default order between steps and the binary searches hold. Each structural
 * step updates indexOfRow_ before the view is told that it ended. Balances and the refresh of the
 * whole list come last, once every row has its place.
 */
#include "transactions/TransactionListModel.h"

#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "transactions/TransactionListModelInternals.h"

#include <algorithm>

using namespace transaction_list;

namespace {
// Keys whose change moves a row or changes the balances below it.
bool changesOrderOrBalance(const QSet<QString>& keys) {
    // An update that names no keys may have changed anything, so it counts as a change of order
    // and balance.
    return keys.isEmpty() || keys.contains(QStringLiteral("date")) ||
           keys.contains(QStringLiteral("sortKey")) || keys.contains(QStringLiteral("amount")) ||
           keys.contains(QStringLiteral("account"));
}
} // namespace

// ---- Changes ----

bool TransactionListModel::belongs(const TransactionListRow& row) const {
    switch (source_) {
    case Source::None:
        return false;
    case Source::Account:
        return row.account == account_;
    case Source::All:
        return true;
    case Source::Given:
        return given_.contains(row.rowID);
    }
    return false;
}

bool TransactionListModel::isShown(const TransactionListRow& row) const {
    // The first day shown belongs wholly to the rows shown; only strictly earlier days wait with
    // the older rows.
    return belongs(row) && (whole_ || !(row.date < firstDayShown_));
}

int TransactionListModel::insertionPoint(const TransactionListRow& row) const {
    return int(std::lower_bound(rows_.begin(), rows_.end(), row, precedes<TransactionListRow>) -
               rows_.begin());
}

// Relies on every other row being in order, so comparing with the two neighbours tells which side
// to search. Searching downward, the result still counts the row itself, hence the minus one: with
// four rows, row 1 now sorting last gives 4 - 1 = 3.
int TransactionListModel::placeAfterChange(int at) const {
    const TransactionListRow& row = rows_[size_t(at)];
    const auto begin = rows_.begin();
    if (at > 0 && !precedes(rows_[size_t(at) - 1], row))
        return int(std::lower_bound(begin, begin + at, row, precedes<TransactionListRow>) - begin);
    if (size_t(at) + 1 < rows_.size() && !precedes(row, rows_[size_t(at) + 1]))
        return int(std::lower_bound(begin + at + 1, rows_.end(), row, precedes<TransactionListRow>) - begin) -
               1;
    return at;
}

void TransactionListModel::applyChanges(const QSet<ObjectID>& inserted,
                                        const QHash<ObjectID, QSet<QString>>& updated,
                                        const QSet<ObjectID>& deleted) {
    if (source_ == Source::None)
        return;
    const QString store = context_.store().identifier();
    bool categoriesChanged = false;
    bool accountsChanged = false;
    bool splitsChanged = false;
    bool balancesChanged = false;
    QSet<qint64> touched;
    QSet<qint64> removed;
    const auto note = [&](const ObjectID& id, const QSet<QString>* keys, bool isDeletion) {
        // Row numbers are unique only within a store, so another store's identifier could hit an
        // unrelated row here.
        if (id.storeIdentifier() != store)
            return;
        const QString& entity = id.entityName();
        if (entity == kTransaction) {
            (isDeletion ? removed : touched).insert(id.rowID());
            // Insertions and deletions come without keys and always affect the balances.
            if (!keys || changesOrderOrBalance(*keys))
                balancesChanged = true;
        } else if (entity == QLatin1String("Category")) {
            categoriesChanged = true;
        } else if (entity == QLatin1String("Account")) {
            accountsChanged = true;
        } else if (entity == QLatin1String("Split") || entity == QLatin1String("SplitSet")) {
            splitsChanged = true;
        }
    };
    for (const ObjectID& id : inserted)
        note(id, nullptr, false);
    for (auto it = updated.cbegin(); it != updated.cend(); ++it)
        note(it.key(), &it.value(), false);
    for (const ObjectID& id : deleted)
        note(id, nullptr, true);

    if (touched.size() + removed.size() > kLargestIncrementalChange) {
        reload();
        return;
    }
    if (categoriesChanged)
        loadCategories();
    if (accountsChanged) {
        loadAccounts();
        // The accounts just loaded carry the start balance.
        balancesChanged = true;
    }
    if (source_ == Source::Given)
        given_.subtract(removed);

    // Rows that left the store, or left the source.
    QList<TransactionListRow> fresh;
    if (!touched.isEmpty()) {
        QList<ObjectID> ids;
        for (const qint64 row : touched)
            ids.append(transactionID(row));
        // Fetched whatever their source, so a transaction moved to another account comes back and
        // is recognised as no longer belonging.
        fresh = fetchRows(ids);
        QSet<qint64> seen;
        for (const TransactionListRow& row : fresh)
            seen.insert(row.rowID);
        for (const qint64 row : touched)
            if (!seen.contains(row))
                removed.insert(row); // deleted meanwhile
    }
    if (!whole_) {
        changedSinceRead_.unite(touched);
        changedSinceRead_.unite(removed);
        // A row not shown was older, or another account's, or new; one shown may have become older.
        const auto wasNotShown = [this](qint64 row) { return rowOfTransaction(row) < 0; };
        // Asked before rows_ is altered below, because wasNotShown depends on the list as it stood
        // before the change.
        if (balancesChanged &&
            (std::any_of(touched.cbegin(), touched.cend(), wasNotShown) ||
             std::any_of(removed.cbegin(), removed.cend(), wasNotShown) ||
             std::any_of(fresh.cbegin(), fresh.cend(),
                         [this](const TransactionListRow& row) { return belongs(row) && !isShown(row); })))
            olderRowsSum_.reset();
    }
    // Transactions that were never listed land here too; the lookup below finds no position for
    // them and skips them.
    for (const TransactionListRow& row : fresh)
        if (!isShown(row))
            removed.insert(row.rowID);

    QList<int> leaving;
    for (const qint64 row : removed)
        if (const int at = rowOfTransaction(row); at >= 0)
            leaving.append(at);
    // From the bottom up, so that the positions collected stay valid: removing 5 before 2 leaves 2
    // where it was.
    std::sort(leaving.begin(), leaving.end(), std::greater<int>());
    for (const int at : leaving) {
        beginRemoveRows({}, at, at);
        indexOfRow_.remove(rows_[size_t(at)].rowID);
        rows_.erase(rows_.begin() + at);
        reindex(at, int(rows_.size()) - 1);
        endRemoveRows();
        balancesChanged = true;
    }

    for (TransactionListRow& row : fresh) {
        if (!isShown(row))
            continue;
        // Looked up afresh for each row, since earlier insertions and moves shift positions.
        const int at = rowOfTransaction(row.rowID);
        if (at < 0) {
            const int to = insertionPoint(row);
            beginInsertRows({}, to, to);
            rows_.insert(rows_.begin() + to, std::move(row));
            reindex(to, int(rows_.size()) - 1);
            endInsertRows();
            balancesChanged = true;
            continue;
        }
        // The balance is computed by the model, not read with the row, and is computed again below
        // only if balancesChanged is set.
        const Decimal balance = rows_[size_t(at)].runningBalance;
        rows_[size_t(at)] = std::move(row);
        rows_[size_t(at)].runningBalance = balance;
        const int to = placeAfterChange(at);
        // Qt counts the destination in the list before the move, while `to` counts without the
        // moving row: going from 1 to 3 passes 4, going from 3 to 1 passes 1.
        if (to != at && beginMoveRows({}, at, at, {}, to > at ? to + 1 : to)) {
            TransactionListRow moving = std::move(rows_[size_t(at)]);
            rows_.erase(rows_.begin() + at);
            rows_.insert(rows_.begin() + to, std::move(moving));
            // Only the rows between the two positions have shifted.
            reindex(std::min(at, to), std::max(at, to));
            endMoveRows();
        }
        emit dataChanged(index(to, 0), index(to, ColumnCount - 1));
    }

    // Must precede emitAllChanged(), so that views asking for the rows again find the old parts
    // marked as unread.
    if (splitsChanged)
        refreshSplitParts();
    if (balancesChanged && computesRunningBalances()) {
        computeRunningBalances();
        if (!rows_.empty())
            emit dataChanged(index(0, BalanceColumn), index(rowCount() - 1, BalanceColumn));
    }
    if (categoriesChanged || accountsChanged || splitsChanged)
        emitAllChanged();
}

void TransactionListModel::refreshSplitParts() {
    // Read again with their pages when next shown.
    for (TransactionListRow& row : rows_)
        if (row.splitSet != 0)
            row.detailsLoaded = false;
}

void TransactionListModel::emitAllChanged() {
    // An empty list has no last row to name in the signal.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}
