#include "transactions/TransactionListModel.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/General.h"
#include "model/RunningBalances.h"
#include "model/Transaction.h"
#include "model/helpers/ArrayExtensions.h"
#include "model/helpers/StringExtensions.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QDebug>
#include <QFileInfo>
#include <QMimeData>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {
const QString kTransaction = QStringLiteral("Transaction");

// What every row needs up front: its place in the order (and, in an account list, its amount for the
// running balances). The rest of a row is read with its page when it is first shown.
enum OrderValue { kDate, kSortKey, kAmount };
const QStringList& orderKeys(bool withAmounts) {
    static const QStringList keys{QStringLiteral("date"), QStringLiteral("sortKey")};
    static const QStringList withAmount{QStringLiteral("date"), QStringLiteral("sortKey"),
                                        QStringLiteral("amount")};
    return withAmounts ? withAmount : keys;
}
enum DetailValue {
    kTitle,
    kNotes,
    kCheckNumber,
    kIsFlagged,
    kIsImported,
    kOfxAmount,
    kAccount,
    kCategory,
    kSplitSet,
    kDetailAmount
};
const QStringList& detailKeys() {
    static const QStringList keys{QStringLiteral("title"),       QStringLiteral("notes"),
                                  QStringLiteral("checkNumber"), QStringLiteral("isFlagged"),
                                  QStringLiteral("isImported"),  QStringLiteral("ofxAmount"),
                                  QStringLiteral("account"),     QStringLiteral("category"),
                                  QStringLiteral("splitSet"),    QStringLiteral("amount")};
    return keys;
}
// Rows whose details are read together, when the first of them is shown.
constexpr int kPageSize = 128;

// A change set this large is read as a reload: one pass over the source instead of one IN list per row.
constexpr qsizetype kLargestIncrementalChange = 500;
// A given set larger than this is read by reading every transaction and keeping the set's.
constexpr qsizetype kLargestSelfList = 10000;

// More than a tall window shows: a source with more rows shows those of its newest days at once and reads
// the older ones off the main thread.
constexpr int kRowsReadAtOnce = 300;
std::optional<int> rowsReadAtOnceForTesting;
std::function<void()> beforeReadingOlderRowsForTesting;
// A list longer than this is freed off the main thread when it is read again (200,000 rows take some 50 ms
// to free). A shorter one is freed at once, where the next read reuses its memory (freed later on another
// thread, 100,000 rows left some 20 MiB the process could not give back), unless a longer one is being
// freed meanwhile: the two threads would wait for each other's heap at every row.
constexpr size_t kLargestListFreedAtOnce = 200000;
constexpr size_t kRowsFreedAtOnce = 2000;

// The default order with the packed sortKey prefixes: day descending, sortKey descending, row ascending.
// For the rows of the list and for the values that order them as they are read.
template <class Ordered> bool precedes(const Ordered& a, const Ordered& b) {
    if (a.date != b.date)
        return a.date > b.date;
    if (const int bySortKey =
            TransactionOrder::compareSortKeys(a.sortKeyPrefix, a.sortKey, b.sortKeyPrefix, b.sortKey))
        return bySortKey > 0;
    return a.rowID < b.rowID;
}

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
    const Decimal* amount(size_t position) const { return &at(position).amount; }
    void setBalance(size_t position, const Decimal& balance) { at(position).runningBalance = balance; }

private:
    TransactionListRow& at(size_t position) const { return rows_[rows_.size() - 1 - position]; }
    std::vector<TransactionListRow>& rows_;
};

qint64 linkOf(const QVariant& value) {
    return value.isValid() ? value.toLongLong() : 0;
}

// Keys whose change moves a row or changes the balances below it.
bool changesOrderOrBalance(const QSet<QString>& keys) {
    return keys.isEmpty() || keys.contains(QStringLiteral("date")) ||
           keys.contains(QStringLiteral("sortKey")) || keys.contains(QStringLiteral("amount")) ||
           keys.contains(QStringLiteral("account"));
}
} // namespace

// What orders a row (and its amount in an account list), as read, before the row is made.
struct TransactionListModel::OrderValues {
    qint64 rowID = 0;
    Date date;
    TransactionOrder::SortKeyPrefix sortKeyPrefix;
    SortKeyText sortKey;
    Decimal amount;

    void moveInto(TransactionListRow& row) {
        row.rowID = rowID;
        row.date = date;
        row.sortKey = std::move(sortKey);
        row.sortKeyPrefix = sortKeyPrefix;
        row.amount = amount;
    }
};

// The older rows of a list, read on a worker thread: handed over once `done` is set.
struct TransactionListModel::OlderRows {
    // What to read.
    std::optional<Predicate> predicate;
    bool withAmounts = false;
    qint64 account = 0;
    int64_t before = 0; // the first day shown
    size_t expected = 0;
    // What was read.
    std::mutex mutex;
    std::condition_variable finished;
    bool started = false; // by the worker; once taken by the main thread, the worker leaves it
    bool takenByMainThread = false;
    bool done = false;
    bool failed = false; // no context could be opened: the main thread reads them itself
    // Places for the rows shown when the read began, then the rows older than the first day shown, in
    // the default order; and where each older row stands in them.
    size_t shown = 0;
    std::vector<TransactionListRow> rows;
    QHash<qint64, int> indexOfRow;
    std::atomic<bool> abandoned = false; // a newer read replaced this one: the rows need not be sorted

    void readWith(ObjectContext& context);
};

TransactionListModel::TransactionListModel(ObjectContext& context, QObject* parent)
    : QAbstractTableModel(parent), context_(context) {
    // A read replaced while it runs goes on to its end: the next one does not wait for it.
    olderRowReaders_.setMaxThreadCount(2);
}

TransactionListModel::~TransactionListModel() {
    stopLoading();
    olderRowReaders_.waitForDone();
}

void TransactionListModel::setRowsReadAtOnceForTesting(std::optional<int> rows) {
    rowsReadAtOnceForTesting = rows;
}

void TransactionListModel::setBeforeReadingOlderRowsForTesting(std::function<void()> hook) {
    beforeReadingOlderRowsForTesting = std::move(hook);
}

// ---- Sources ----

void TransactionListModel::showAccount(const Account* account) {
    resetTo(account ? Source::Account : Source::None, account ? account->rowID() : 0, {});
}

void TransactionListModel::showAll() {
    resetTo(Source::All, 0, {});
}

void TransactionListModel::showSet(const QList<Transaction*>& transactions) {
    QSet<qint64> given;
    given.reserve(transactions.size());
    for (const Transaction* transaction : transactions)
        if (transaction && !transaction->isDeleted())
            given.insert(transaction->rowID());
    resetTo(Source::Given, 0, std::move(given));
}

void TransactionListModel::showSetOfIDs(const QList<ObjectID>& transactions) {
    QSet<qint64> given;
    given.reserve(transactions.size());
    for (const ObjectID& transaction : transactions)
        given.insert(transaction.rowID());
    resetTo(Source::Given, 0, std::move(given));
}

void TransactionListModel::clear() {
    resetTo(Source::None, 0, {});
}

void TransactionListModel::resetTo(Source source, qint64 account, QSet<qint64> given) {
    source_ = source;
    account_ = account;
    given_ = std::move(given);
    reload();
}

void TransactionListModel::setRunningBalancesWanted(bool wanted) {
    if (wanted == runningBalancesWanted_)
        return;
    runningBalancesWanted_ = wanted;
    if (wanted && source_ == Source::Account)
        reload();
}

void TransactionListModel::reload() {
    beginResetModel();
    stopLoading();
    if (rows_.size() > kLargestListFreedAtOnce || (freesRunning_ > 0 && rows_.size() > kRowsFreedAtOnce)) {
        // A million rows and their index take a quarter of a second to free: the list left behind is
        // freed on a thread of its own once the next one is whole.
        auto& left = leftBehind_.emplace_back();
        left.rows.swap(rows_);
        left.indexOfRow.swap(indexOfRow_);
    }
    rows_.clear();
    if (source_ != Source::None) {
        loadLookups();
        readSource();
        computeRunningBalances();
    }
    rebuildIndex();
    endResetModel();
    // After the events at hand: a list cleared is often shown again at once (another account).
    if (!leftBehind_.empty() && !loading_)
        QTimer::singleShot(0, this, [this] {
            if (!loading_)
                freeLeftBehind();
        });
}

// ---- Reading ----

ObjectID TransactionListModel::transactionID(qint64 row) const {
    return ObjectID(context_.store().identifier(), kTransaction, row);
}

void TransactionListModel::loadLookups() {
    loadCategories();
    loadAccounts();
}

void TransactionListModel::loadCategories() {
    categories_.clear();
    const QList<ObjectContext::ValueRow> rows =
        context_.fetchValues(FetchRequest::forEntity(QStringLiteral("Category")),
                             {QStringLiteral("name"), QStringLiteral("emoji")});
    for (const ObjectContext::ValueRow& row : rows) {
        const QString name = row.values[0].toString();
        const QString emoji = row.values[1].toString();
        categories_.insert(row.rowID, {name, emoji.isEmpty() ? name : name + QLatin1Char(' ') + emoji});
    }
}

void TransactionListModel::loadAccounts() {
    accounts_.clear();
    const QList<ObjectContext::ValueRow> rows =
        context_.fetchValues(FetchRequest::forEntity(QStringLiteral("Account")),
                             {QStringLiteral("currencyCode"), QStringLiteral("startBalance")});
    for (const ObjectContext::ValueRow& row : rows)
        accounts_.insert(row.rowID, {row.values[0].toString(), row.values[1].value<Decimal>()});
}

std::optional<Predicate> TransactionListModel::sourcePredicate(bool* readsAll) const {
    *readsAll = false;
    switch (source_) {
    case Source::Account:
        return Key(QStringLiteral("account")) ==
               ObjectID(context_.store().identifier(), QStringLiteral("Account"), account_);
    case Source::Given:
        if (given_.size() <= kLargestSelfList) {
            QList<ObjectID> ids;
            ids.reserve(given_.size());
            for (const qint64 row : given_)
                ids.append(transactionID(row));
            return Predicate::selfIn(ids);
        }
        *readsAll = true;
        return std::nullopt;
    case Source::None:
    case Source::All:
        break;
    }
    return std::nullopt;
}

void TransactionListModel::readOrderValues(ObjectContext& context, const std::optional<Predicate>& predicate,
                                           bool withAmounts, const std::function<void(OrderValues&)>& take,
                                           bool newestDays) {
    OrderValues read;
    FetchRequest request = FetchRequest::forEntity(kTransaction, predicate);
    // The newest days alone are read from an index on the day, in its order; a whole source is read in
    // the order of the rows, from the table or an index that holds every value read.
    if (newestDays)
        request.sortDescriptors = {SortDescriptor::by(QStringLiteral("date"), false)};
    context.fetchValues(request, orderKeys(withAmounts), [&](qint64 rowID, QVariantList& values) {
        read.rowID = rowID;
        read.date = values[kDate].value<Date>();
        const QString sortKey = values[kSortKey].toString();
        read.sortKeyPrefix = TransactionOrder::prefixOf(sortKey);
        read.sortKey = SortKeyText(sortKey);
        read.amount = withAmounts && values[kAmount].isValid() ? values[kAmount].value<Decimal>() : Decimal();
        take(read);
    });
}

std::vector<TransactionListRow> TransactionListModel::sortedRows(std::vector<OrderValues> order,
                                                                 qint64 account, size_t leading) {
    // Sorted as plain integers, the whole sort keys looked at only where their prefixes tie.
    struct Sorted {
        int64_t day;
        TransactionOrder::SortKeyPrefix prefix;
        qint64 rowID;
        quint32 at;
    };
    std::vector<Sorted> sorted;
    sorted.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        sorted.push_back(
            {order[i].date.toMSecsSinceEpoch(), order[i].sortKeyPrefix, order[i].rowID, quint32(i)});
    std::sort(sorted.begin(), sorted.end(), [&order](const Sorted& a, const Sorted& b) {
        if (a.day != b.day)
            return a.day > b.day;
        if (a.prefix != b.prefix)
            return a.prefix > b.prefix;
        if (const int bySortKey = SortKeyText::compare(order[a.at].sortKey, order[b.at].sortKey))
            return bySortKey > 0;
        return a.rowID < b.rowID;
    });
    std::vector<TransactionListRow> rows(leading);
    rows.reserve(leading + order.size());
    // The values are taken in sorted order, that is from all over `order`: asked for some rows ahead, they
    // are on their way while the rows before them are made.
    constexpr size_t kTakenAhead = 16;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i + kTakenAhead < sorted.size())
            __builtin_prefetch(&order[sorted[i + kTakenAhead].at]);
        TransactionListRow& row = rows.emplace_back();
        order[sorted[i].at].moveInto(row);
        row.account = account;
    }
    return rows;
}

void TransactionListModel::readSource() {
    bool readsAll = false;
    const std::optional<Predicate> predicate = sourcePredicate(&readsAll);
    // The values that order the rows are read and sorted first, small and plain, and the rows made once,
    // in their place.
    std::vector<OrderValues> order;
    std::optional<Predicate> readNow = predicate;
    const std::optional<Date> firstDay = firstDayReadAtOnce(predicate);
    if (firstDay) {
        const Predicate newest = Key(QStringLiteral("date")) >= *firstDay;
        readNow = predicate ? *predicate && newest : newest;
    } else {
        // The last read of the same source tells about how many rows come: the buffers are made once.
        const qint64 sourceKey = source_ == Source::Account ? account_ : 0;
        order.reserve(source_ == Source::Given ? size_t(given_.size()) : lastRowCounts_.value(sourceKey));
    }
    readOrderValues(
        context_, readNow, computesRunningBalances(),
        [&](OrderValues& read) {
            if (!readsAll || given_.contains(read.rowID))
                order.push_back(std::move(read));
        },
        firstDay.has_value());
    if (!firstDay && source_ != Source::Given)
        lastRowCounts_.insert(source_ == Source::Account ? account_ : 0, order.size());
    rows_ = sortedRows(std::move(order), source_ == Source::Account ? account_ : 0, 0);
    if (firstDay) {
        firstDayShown_ = *firstDay;
        startReadingOlderRows(predicate);
    }
}

std::optional<Date>
TransactionListModel::firstDayReadAtOnce(const std::optional<Predicate>& predicate) const {
    // A given set is read whole; unsaved changes are seen by this context alone; a store without a file
    // has no other connection to read it.
    if (source_ != Source::All && source_ != Source::Account)
        return std::nullopt;
    if (context_.hasChanges() || !QFileInfo::exists(context_.store().path()))
        return std::nullopt;
    FetchRequest request = FetchRequest::forEntity(kTransaction, predicate);
    request.sortDescriptors = {SortDescriptor::by(QStringLiteral("date"), false)};
    request.fetchLimit = 1;
    request.fetchOffset = rowsReadAtOnceForTesting.value_or(kRowsReadAtOnce);
    const QList<ObjectContext::ValueRow> day = context_.fetchValues(request, {QStringLiteral("date")});
    if (day.isEmpty() || !day.first().values.first().isValid())
        return std::nullopt; // few enough rows to read them all now
    // Every row of that day is read now: the older rows are then exactly those of earlier days.
    return day.first().values.first().value<Date>();
}

void TransactionListModel::startReadingOlderRows(const std::optional<Predicate>& predicate) {
    auto read = std::make_shared<OlderRows>();
    read->predicate = predicate;
    read->withAmounts = computesRunningBalances();
    read->account = source_ == Source::Account ? account_ : 0;
    read->before = firstDayShown_.toMSecsSinceEpoch();
    // The last read of the same source tells about how many rows come: the buffers are made once.
    read->expected = lastRowCounts_.value(read->account);
    read->shown = rows_.size();
    loading_ = read;
    changedWhileLoading_.clear();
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
    // Every row is read (from the narrow index the whole source is read from) and the newest days' left
    // out here: a range of days would read each row of the table where it lies.
    readOrderValues(context, predicate, withAmounts, [&](OrderValues& values) {
        if (values.date.toMSecsSinceEpoch() < before && !abandoned)
            order.push_back(std::move(values));
    });
    if (abandoned)
        return;
    std::vector<TransactionListRow> sorted = sortedRows(std::move(order), account, shown);
    QHash<qint64, int> index;
    index.reserve(qsizetype(sorted.size())); // the rows shown join it on the main thread, without a rehash
    for (size_t i = shown; i < sorted.size(); ++i)
        index.insert(sorted[i].rowID, int(i));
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
            QHash<qint64, int>().swap(list.indexOfRow);
            while (!list.rows.empty()) {
                list.rows.resize(list.rows.size() - std::min<size_t>(list.rows.size(), kRowsFreedAtOnce));
                QThread::usleep(100);
            }
            std::vector<TransactionListRow>().swap(list.rows);
        }
        --*running; // the pool is waited for before the model goes
    });
}

void TransactionListModel::stopLoading() {
    if (loading_)
        loading_->abandoned = true;
    loading_.reset();
    changedWhileLoading_.clear();
}

void TransactionListModel::finishLoading() {
    if (!loading_)
        return;
    const std::shared_ptr<OlderRows> read = loading_;
    {
        std::unique_lock lock(read->mutex);
        if (read->started) {
            read->finished.wait(lock, [&read] { return read->done; });
        } else {
            // Still waiting for a thread (others are freeing or reading lists left behind): read here.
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
    QHash<qint64, int> indexOfOlder;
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
    const QSet<qint64> changed = std::exchange(changedWhileLoading_, {});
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
            indexOfOlder.insert(rows_[size_t(i)].rowID, i);
        indexOfRow_.swap(indexOfOlder);
    } else {
        // The rows told changed are read again as they are now, wherever the snapshot of the worker had
        // them; the newest days shown followed those changes already.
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
        indexOfRow_.reserve(qsizetype(rows_.size()));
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

QList<TransactionListRow> TransactionListModel::fetchRows(const QList<ObjectID>& only) const {
    // Named rows are read whatever their source, so that a row that left it is seen leaving.
    QList<TransactionListRow> rows;
    readOrderValues(context_, Predicate::selfIn(only), false,
                    [&](OrderValues& read) { read.moveInto(rows.emplace_back()); });
    readDetails(rows);
    return rows;
}

void TransactionListModel::readDetails(QList<TransactionListRow>& rows) const {
    if (rows.isEmpty())
        return;
    QHash<qint64, qsizetype> position;
    QList<ObjectID> ids;
    ids.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        position.insert(rows[i].rowID, i);
        ids.append(transactionID(rows[i].rowID));
    }
    const QList<ObjectContext::ValueRow> values =
        context_.fetchValues(FetchRequest::forEntity(kTransaction, Predicate::selfIn(ids)), detailKeys());
    for (const ObjectContext::ValueRow& value : values) {
        const auto found = position.constFind(value.rowID);
        if (found == position.cend())
            continue;
        TransactionListRow& row = rows[*found];
        const QVariantList& v = value.values;
        row.title = v[kTitle].toString();
        row.notes = v[kNotes].toString();
        row.checkNumber =
            v[kCheckNumber].isValid() ? std::optional<qint64>(v[kCheckNumber].toLongLong()) : std::nullopt;
        row.isFlagged = v[kIsFlagged].toBool();
        row.isImported = v[kIsImported].toBool();
        row.hasBankAmount = v[kOfxAmount].isValid();
        row.account = linkOf(v[kAccount]);
        row.category = linkOf(v[kCategory]);
        row.splitSet = linkOf(v[kSplitSet]);
        row.amount = v[kDetailAmount].isValid() ? v[kDetailAmount].value<Decimal>() : Decimal();
        row.detailsLoaded = true;
    }
    attachSplitParts(rows);
}

void TransactionListModel::ensureDetails(int row) const {
    if (rows_[size_t(row)].detailsLoaded)
        return;
    const int first = row / kPageSize * kPageSize;
    const int last = std::min(int(rows_.size()), first + kPageSize);
    QList<int> page;
    for (int i = first; i < last; ++i)
        page.append(i);
    readDetailsOf(page);
    emit rowDetailsRead(first, last - 1);
}

void TransactionListModel::ensureDetails(const QList<int>& rows) const {
    QList<int> missing;
    for (const int row : rows)
        if (row >= 0 && size_t(row) < rows_.size() && !rows_[size_t(row)].detailsLoaded)
            missing.append(row);
    if (missing.isEmpty())
        return;
    for (qsizetype start = 0; start < missing.size(); start += kLargestSelfList)
        readDetailsOf(missing.mid(start, kLargestSelfList));
    const auto [first, last] = std::minmax_element(missing.cbegin(), missing.cend());
    emit rowDetailsRead(*first, *last);
}

void TransactionListModel::readDetailsOf(const QList<int>& at) const {
    QList<TransactionListRow> read;
    QList<int> positions;
    for (const int i : at) {
        if (rows_[size_t(i)].detailsLoaded)
            continue;
        read.append(rows_[size_t(i)]);
        positions.append(i);
    }
    readDetails(read);
    for (qsizetype i = 0; i < read.size(); ++i) {
        TransactionListRow& target = rows_[size_t(positions[i])];
        const Decimal balance = target.runningBalance;
        target = std::move(read[i]);
        target.runningBalance = balance;
    }
}

void TransactionListModel::attachSplitParts(QList<TransactionListRow>& rows) const {
    QHash<qint64, qsizetype> rowOfSet;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        rows[i].splitParts.clear();
        if (rows[i].splitSet != 0)
            rowOfSet.insert(rows[i].splitSet, i);
    }
    if (rowOfSet.isEmpty())
        return;
    std::optional<Predicate> predicate;
    if (rowOfSet.size() <= kLargestIncrementalChange) {
        QVariantList sets;
        for (auto it = rowOfSet.cbegin(); it != rowOfSet.cend(); ++it)
            sets.append(QVariant::fromValue(
                ObjectID(context_.store().identifier(), QStringLiteral("SplitSet"), it.key())));
        predicate = Predicate::in(QStringLiteral("splitSet"), sets);
    } else if (source_ == Source::Account) {
        predicate = Key(QStringLiteral("splitSet.transaction.account")) ==
                    ObjectID(context_.store().identifier(), QStringLiteral("Account"), account_);
    }
    // In the order the splits were made (their rows), as Transaction::splits reads them.
    const QList<ObjectContext::ValueRow> splits = context_.fetchValues(
        FetchRequest::forEntity(QStringLiteral("Split"), predicate),
        {QStringLiteral("splitSet"), QStringLiteral("category"), QStringLiteral("amount")});
    for (const ObjectContext::ValueRow& split : splits) {
        const auto found = rowOfSet.constFind(linkOf(split.values[0]));
        if (found == rowOfSet.cend())
            continue;
        rows[*found].splitParts.append({linkOf(split.values[1]), split.values[2].value<Decimal>()});
    }
}

void TransactionListModel::computeRunningBalances() {
    if (!computesRunningBalances())
        return;
    Decimal start = accounts_.value(account_).startBalance;
    // The rows shown while the older ones are on their way are every row of their days: their balances
    // start from the sum of every earlier day.
    if (loading_)
        start +=
            context_.sum(kTransaction, QStringLiteral("amount"),
                         Key(QStringLiteral("account")) == ObjectID(context_.store().identifier(),
                                                                    QStringLiteral("Account"), account_) &&
                             Key(QStringLiteral("date")) < firstDayShown_);
    RowsFromTheBottom ascending(rows_);
    RunningBalances::computeInOrder(start, ascending);
}

void TransactionListModel::rebuildIndex() {
    indexOfRow_.clear();
    indexOfRow_.reserve(qsizetype(rows_.size()));
    reindex(0, int(rows_.size()) - 1);
}

void TransactionListModel::reindex(int first, int last) {
    for (int i = std::max(first, 0); i <= last && size_t(i) < rows_.size(); ++i)
        indexOfRow_.insert(rows_[size_t(i)].rowID, i);
}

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
    return belongs(row) && (!loading_ || !(row.date < firstDayShown_));
}

int TransactionListModel::insertionPoint(const TransactionListRow& row) const {
    return int(std::lower_bound(rows_.begin(), rows_.end(), row, precedes<TransactionListRow>) -
               rows_.begin());
}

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
        if (id.storeIdentifier() != store)
            return;
        const QString& entity = id.entityName();
        if (entity == kTransaction) {
            (isDeletion ? removed : touched).insert(id.rowID());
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
        fresh = fetchRows(ids);
        QSet<qint64> seen;
        for (const TransactionListRow& row : fresh)
            seen.insert(row.rowID);
        for (const qint64 row : touched)
            if (!seen.contains(row))
                removed.insert(row); // deleted meanwhile
    }
    if (loading_) {
        changedWhileLoading_.unite(touched);
        changedWhileLoading_.unite(removed);
    }
    for (const TransactionListRow& row : fresh)
        if (!isShown(row))
            removed.insert(row.rowID);

    QList<int> leaving;
    for (const qint64 row : removed)
        if (const int at = rowOfTransaction(row); at >= 0)
            leaving.append(at);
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
        const Decimal balance = rows_[size_t(at)].runningBalance;
        rows_[size_t(at)] = std::move(row);
        rows_[size_t(at)].runningBalance = balance;
        const int to = placeAfterChange(at);
        if (to != at && beginMoveRows({}, at, at, {}, to > at ? to + 1 : to)) {
            TransactionListRow moving = std::move(rows_[size_t(at)]);
            rows_.erase(rows_.begin() + at);
            rows_.insert(rows_.begin() + to, std::move(moving));
            reindex(std::min(at, to), std::max(at, to));
            endMoveRows();
        }
        emit dataChanged(index(to, 0), index(to, ColumnCount - 1));
    }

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
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

// ---- Look-up ----

int TransactionListModel::rowOfTransaction(qint64 transactionRow) const {
    return indexOfRow_.value(transactionRow, -1);
}

int TransactionListModel::rowOf(const Transaction* transaction) const {
    return transaction ? rowOfTransaction(transaction->rowID()) : -1;
}

ObjectID TransactionListModel::objectIDAt(int row) const {
    return transactionID(rows_[size_t(row)].rowID);
}

Transaction* TransactionListModel::transactionAt(int row) const {
    if (row < 0 || size_t(row) >= rows_.size())
        return nullptr;
    return Transaction::findByID(objectIDAt(row), context_);
}

QList<Transaction*> TransactionListModel::transactionsAt(const QList<int>& rows) const {
    QList<Transaction*> result;
    for (const int row : rows)
        if (Transaction* transaction = transactionAt(row))
            result.append(transaction);
    return result;
}

// ---- Texts ----

QString TransactionListModel::friendlyDate(const Date& day) const {
    switch (day.numberOfDaysAfter_DL(Date::today_DL())) {
    case -1:
        return tr("Yesterday");
    case 0:
        return tr("Today");
    case 1:
        return tr("Tomorrow");
    default:
        return dateFormatter_.text(day);
    }
}

QString TransactionListModel::categoryBasedTitle(const TransactionListRow& row) const {
    QList<TransactionListRow::Part> parts = row.parts();
    const auto nameOf = [this](qint64 category) {
        const auto found = categories_.constFind(category);
        return category != 0 && found != categories_.cend() ? found->name : QStringLiteral("Uncategorized");
    };
    if (parts.size() == 1)
        return nameOf(parts.first().category);
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a.amount > b.amount; });
    QStringList names;
    for (const TransactionListRow::Part& part : parts)
        names.append(nameOf(part.category));
    return naturalLanguageList_dl(removeDuplicates_dl(names));
}

QString TransactionListModel::titleOf(const TransactionListRow& row) const {
    return isPresent_dl(row.title) ? row.title : categoryBasedTitle(row);
}

QList<TransactionListRow::Part> TransactionListModel::sortedParts(const TransactionListRow& row) const {
    // Categorised parts by amount ascending (equal amounts by name), then uncategorised ones by amount
    // descending: the order of Transaction::sortedSplits.
    QList<TransactionListRow::Part> categorised;
    QList<TransactionListRow::Part> uncategorised;
    for (const TransactionListRow::Part& part : row.parts())
        (categories_.contains(part.category) ? categorised : uncategorised).append(part);
    std::stable_sort(categorised.begin(), categorised.end(), [this](const auto& a, const auto& b) {
        if (a.amount != b.amount)
            return a.amount < b.amount;
        return categories_.value(a.category).name < categories_.value(b.category).name;
    });
    std::stable_sort(uncategorised.begin(), uncategorised.end(),
                     [](const auto& a, const auto& b) { return a.amount > b.amount; });
    return categorised + uncategorised;
}

QStringList TransactionListModel::partLabels(const TransactionListRow& row) const {
    QStringList labels;
    for (const TransactionListRow::Part& part : sortedParts(row)) {
        const auto found = categories_.constFind(part.category);
        labels.append((found != categories_.cend() ? found->nameWithEmoji : QStringLiteral("Uncategorized")) +
                      QStringLiteral(": "));
    }
    return labels;
}

QStringList TransactionListModel::partAmounts(const TransactionListRow& row) const {
    const NumberFormatter& formatter = partFormatter(currencyCodeOf(row));
    QStringList amounts;
    for (const TransactionListRow::Part& part : sortedParts(row))
        amounts.append(formatter.stringFromNumber(part.amount));
    return amounts;
}

QString TransactionListModel::categoryText(const TransactionListRow& row) const {
    const QList<TransactionListRow::Part> parts = row.parts();
    if (parts.size() == 1) {
        const auto found = categories_.constFind(parts.first().category);
        return found != categories_.cend() ? found->nameWithEmoji : QString();
    }
    const QStringList labels = partLabels(row);
    const QStringList amounts = partAmounts(row);
    QStringList lines;
    for (qsizetype i = 0; i < labels.size(); ++i)
        lines.append(labels[i] + amounts[i]);
    return lines.join(QLatin1Char('\n'));
}

QString TransactionListModel::currencyCodeOf(const TransactionListRow& row) const {
    return accounts_.value(row.account).currencyCode;
}

const CurrencyFormatter& TransactionListModel::amountFormatter(const QString& currencyCode) const {
    auto found = amountFormatters_.find(currencyCode);
    if (found == amountFormatters_.end())
        found = amountFormatters_.insert(currencyCode, General::formatterForCurrency(currencyCode));
    return *found;
}

const NumberFormatter& TransactionListModel::partFormatter(const QString& currencyCode) const {
    auto found = partFormatters_.find(currencyCode);
    if (found == partFormatters_.end()) {
        // The currency's own digits and grouping, without its symbol; negatives with a leading "-".
        NumberFormatter formatter(NumberFormatter::Style::Currency);
        formatter.setCurrencyCode(currencyCode);
        QString positive = formatter.positiveFormat();
        positive.remove(QChar(0x00A4));
        positive = positive.trimmed();
        positive.remove(QChar(0x00A0));
        formatter.setFormat(positive + QStringLiteral(";-") + positive);
        found = partFormatters_.insert(currencyCode, formatter);
    }
    return *found;
}

QString TransactionListModel::amountText(const TransactionListRow& row) const {
    return amountFormatter(currencyCodeOf(row)).stringFromNumber(row.amount);
}

QString TransactionListModel::balanceText(const TransactionListRow& row) const {
    if (!computesRunningBalances())
        return QString();
    return amountFormatter(currencyCodeOf(row)).stringFromNumber(row.runningBalance);
}

// ---- The table ----

int TransactionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TransactionListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QMimeData* TransactionListModel::mimeData(const QModelIndexList&) const {
    auto* data = new QMimeData;
    data->setData(kDraggedType, QByteArray());
    return data;
}

Qt::ItemFlags TransactionListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QVariant TransactionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateColumn:
        return tr("Date");
    case DescriptionColumn:
        return tr("Description");
    case CategoryColumn:
        return tr("Category");
    case AmountColumn:
        return tr("Amount");
    case BalanceColumn:
        return tr("Balance");
    default:
        return QString();
    }
}

QVariant TransactionListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TransactionListRow& row = rowAt(index.row());
    switch (role) {
    case TransactionRowRole:
        return row.rowID;
    case AmountRole:
        return QVariant::fromValue(row.amount);
    case FlagRole:
        return row.isPending() ? QStringLiteral("pending") : row.isNew() ? QStringLiteral("new") : QString();
    case HasBankAmountRole:
        return row.hasBankAmount;
    case TitleRole:
        return titleOf(row);
    case TitleIsCategoryBasedRole:
        return !isPresent_dl(row.title);
    case NotesRole:
        return isPresent_dl(row.notes) ? row.notes : QString();
    case CheckNumberRole:
        return row.checkNumber ? QVariant(*row.checkNumber) : QVariant();
    case CategoryLabelsRole:
        return partLabels(row);
    case CategoryAmountsRole:
        return partAmounts(row);
    case PartCountRole:
        return int(row.parts().size());
    case Qt::TextAlignmentRole:
        if (index.column() == AmountColumn || index.column() == BalanceColumn)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DisplayRole:
        switch (index.column()) {
        case DateColumn:
            return friendlyDate(row.date);
        case DescriptionColumn:
            return titleOf(row);
        case CategoryColumn:
            return categoryText(row);
        case AmountColumn:
            return amountText(row);
        case BalanceColumn:
            return balanceText(row);
        default:
            return QString();
        }
    default:
        return {};
    }
}
