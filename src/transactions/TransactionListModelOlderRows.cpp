#include "transactions/TransactionListModel.h"

#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "transactions/TransactionListModelInternals.h"

#include <QDebug>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>

using namespace transaction_list;

std::shared_ptr<TransactionListModel::OlderRows> TransactionListModel::olderRowsToRead() const {
    bool readsAll = false;
    auto read = std::make_shared<OlderRows>();
    read->predicate = sourcePredicate(&readsAll); // an account or every transaction: never a given set
    read->withAmounts = computesRunningBalances();
    read->account = source_ == Source::Account ? account_ : 0;
    read->before = firstDayShown_.toMSecsSinceEpoch();
    // The last read of the same source tells about how many rows come: the buffers are made once.
    read->expected = lastRowCounts_.value(read->account);
    read->shown = rows_.size();
    return read;
}

void TransactionListModel::readOlderRows() {
    if (whole_ || loading_)
        return;
    const std::shared_ptr<OlderRows> read = olderRowsToRead();
    loading_ = read;
    // The read sees what the store has committed once it begins: every change told so far is in it unless
    // this context holds some unsaved (a save that found the store busy), so those told are only kept then.
    if (!context_.hasChanges())
        changedSinceRead_.clear();
    olderRowReaders_.start(
        [this, read, store = context_.store().shared_from_this(), hook = beforeReadingOlderRowsForTesting] {
            if (hook)
                hook();
            {
                const std::lock_guard lock(read->mutex);
                if (read->takenByMainThread)
                    return;
                read->started = true;
            }
            Error error;
            // A read replaced before it began (the person went on to another list) is not made at all.
            if (read->abandoned) {
            } else if (std::unique_ptr<ObjectContext> context = store->newContext(&error)) {
                // One pass over the rows needs no cache of its own: a large one would leave its freed pages
                // among the rows' texts made meanwhile, memory the process could not give back.
                sqlite3_exec(context->connection(), "PRAGMA cache_size = -1024", nullptr, nullptr, nullptr);
                read->readWith(*context);
                context->rollback();
            } else {
                qWarning().noquote() << "The older rows of the list could not open a context:"
                                     << error.localizedDescription;
                const std::lock_guard lock(read->mutex);
                read->failed = true;
            }
            {
                const std::lock_guard lock(read->mutex);
                read->done = true;
            }
            read->finished.notify_all();
            // The pool is waited for before this model goes, so `this` outlives the task.
            QMetaObject::invokeMethod(
                this, [this, read] { takeOlderRows(read); }, Qt::QueuedConnection);
        });
}

void TransactionListModel::OlderRows::readWith(ObjectContext& context) {
    std::vector<OrderValues> order;
    order.reserve(expected);
    // Every row is read (from the narrow index the whole source is read from, in its order) and the
    // newest days' left out here: a range of days would read each row of the table where it lies.
    readOrderValues(
        context, predicate, withAmounts,
        [&](OrderValues& values) {
            if (values.date.toMSecsSinceEpoch() < before && !abandoned)
                order.push_back(std::move(values));
        },
        false, true);
    if (abandoned)
        return;
    std::vector<TransactionListRow> sorted = sortedRows(std::move(order), account, shown);
    RowPositions index;
    index.reset(sorted.size()); // the rows shown join it on the main thread
    for (size_t i = shown; i < sorted.size(); ++i)
        index.set(sorted[i].rowID, int(i));
    const std::lock_guard lock(mutex);
    rows = std::move(sorted);
    indexOfRow = std::move(index);
}

void TransactionListModel::freeLeftBehind() {
    // Not while the next list is read: the heap the rows came from would be shared by the two threads,
    // and the reading one holds the store library's allocation lock, which the main thread needs, while it
    // waits for the heap.
    if (leftBehind_.empty())
        return;
    auto left = std::make_shared<std::vector<LeftBehind>>(std::move(leftBehind_));
    leftBehind_.clear();
    ++freesRunning_;
    olderRowReaders_.start([left, running = &freesRunning_] {
        // In small parts with pauses: freeing without a pause keeps the heap's lock, and the main thread
        // waits for it whenever it frees a text made there.
        for (LeftBehind& list : *left) {
            list.indexOfRow.reset();
            while (!list.rows.empty()) {
                list.rows.resize(list.rows.size() - std::min<size_t>(list.rows.size(), kRowsFreedAtOnce));
                QThread::usleep(100);
            }
            std::vector<TransactionListRow>().swap(list.rows);
        }
        --*running; // the pool is waited for before the model goes
    });
}

void TransactionListModel::forgetOlderRows() {
    if (loading_)
        loading_->abandoned = true;
    loading_.reset();
    changedSinceRead_.clear();
    olderRowsSum_.reset();
    whole_ = true;
}

void TransactionListModel::finishLoading() {
    if (whole_)
        return;
    if (!loading_) {
        // Not asked for yet: read here, from this context, which sees every change told so far.
        loading_ = olderRowsToRead();
        changedSinceRead_.clear();
    }
    const std::shared_ptr<OlderRows> read = loading_;
    {
        std::unique_lock lock(read->mutex);
        if (read->started) {
            read->finished.wait(lock, [&read] { return read->done; });
        } else {
            // Never begun, or still waiting for a thread (others are freeing or reading lists left
            // behind): read here.
            read->takenByMainThread = true;
            lock.unlock();
            read->readWith(context_);
            lock.lock();
            read->done = true;
        }
    }
    takeOlderRows(read);
}

void TransactionListModel::takeOlderRows(std::shared_ptr<OlderRows> read) {
    if (read != loading_)
        return; // taken already, or replaced by a newer read
    std::vector<TransactionListRow> whole;
    RowPositions indexOfOlder;
    QList<int> refetched;
    {
        const std::lock_guard lock(read->mutex);
        if (!read->done)
            return;
    }
    if (read->failed)
        read->readWith(context_);
    {
        const std::lock_guard lock(read->mutex);
        whole = std::move(read->rows);
        indexOfOlder = std::move(read->indexOfRow);
    }
    loading_.reset();
    whole_ = true;
    olderRowsSum_.reset();
    const QSet<qint64> changed = std::exchange(changedSinceRead_, {});
    const int first = int(rows_.size());
    if (whole.size() <= read->shown && changed.isEmpty()) {
        freeLeftBehind();
        emit loadingFinished();
        return;
    }
    if (changed.isEmpty() && size_t(first) == read->shown) {
        // As when the read began: the rows shown take their places in front, and the older rows' index
        // (made with the rows) takes in theirs.
        beginInsertRows({}, first, int(whole.size()) - 1);
        std::move(rows_.begin(), rows_.end(), whole.begin());
        rows_.swap(whole);
        for (int i = 0; i < first; ++i)
            indexOfOlder.set(rows_[size_t(i)].rowID, i);
        indexOfRow_.swap(indexOfOlder);
    } else {
        // The rows told changed are read again as they are now, wherever the snapshot of the read had
        // them (taken before or after the change); the newest days shown followed those changes already.
        std::vector<TransactionListRow> older(std::make_move_iterator(whole.begin() + qsizetype(read->shown)),
                                              std::make_move_iterator(whole.end()));
        std::erase_if(older,
                      [&changed](const TransactionListRow& row) { return changed.contains(row.rowID); });
        QList<ObjectID> ids;
        for (const qint64 row : changed)
            ids.append(transactionID(row));
        for (TransactionListRow& row : fetchRows(ids)) {
            if (!belongs(row) || !(row.date < firstDayShown_))
                continue;
            const auto at = std::lower_bound(older.begin(), older.end(), row, precedes<TransactionListRow>);
            older.insert(at, std::move(row));
        }
        if (older.empty()) {
            freeLeftBehind();
            emit loadingFinished();
            return;
        }
        // Read again with their details: their heights are told, as a page read when shown tells its own.
        for (int i = 0; i < int(older.size()); ++i)
            if (changed.contains(older[size_t(i)].rowID))
                refetched.append(first + i);
        beginInsertRows({}, first, first + int(older.size()) - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(older.begin()),
                     std::make_move_iterator(older.end()));
        indexOfRow_.expect(rows_.size());
        reindex(first, int(rows_.size()) - 1);
    }
    std::vector<TransactionListRow>().swap(whole);
    if (source_ != Source::Given)
        lastRowCounts_.insert(source_ == Source::Account ? account_ : 0, rows_.size());
    computeRunningBalances();
    endInsertRows();
    for (const int row : refetched)
        emit rowDetailsRead(row, row);
    if (computesRunningBalances() && first > 0)
        emit dataChanged(index(0, BalanceColumn), index(first - 1, BalanceColumn));
    freeLeftBehind();
    emit loadingFinished();
}
