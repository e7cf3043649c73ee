#include "transactions/TransactionListModel.h"

#include "model/RunningBalances.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/data/SqlConnection.h"
#include "platform/data/ValueCodec.h"
#include "transactions/RowsFromTheBottom.h"
#include "transactions/TransactionListModelInternals.h"

#include <QFileInfo>

#include <algorithm>
#include <thread>

using namespace transaction_list;

namespace {
qint64 linkOf(const QVariant& value) {
    return value.isValid() ? value.toLongLong() : 0;
}

} // namespace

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
                                           bool newestDays, bool inAnyOrder) {
    OrderValues read;
    FetchRequest request = FetchRequest::forEntity(kTransaction, predicate);
    // The newest days alone are read from an index on the day, in its order. A whole source to be sorted
    // is read from the account-and-day index, which holds every value read, in its order: one run of days
    // for each account, which the sort merges (in the order of the rows it would be read from the table,
    // scattered over the file, and its days in no order).
    if (newestDays)
        request.sortDescriptors = {SortDescriptor::by(QStringLiteral("date"), false)};
    else
        request.inAnyOrder = inAnyOrder;
    // Decoded here from the stored texts, as the store's own reading would decode them: a QVariant and a
    // QString of every value would cost more than the reading. Rows come day by day in the order of an
    // index, so a day is read once for all its rows.
    std::string dayText;
    Date day;
    constexpr int kFirstColumn = 1; // after the row
    context.fetchStoredValues(request, orderKeys(withAmounts), [&](qint64 rowID, const SqlStatement& stored) {
        read.rowID = rowID;
        if (stored.isNull(kFirstColumn + kDate)) {
            read.date = Date();
        } else {
            const std::string_view text = stored.textView(kFirstColumn + kDate);
            if (text != dayText) {
                dayText.assign(text);
                day = ValueCodec::dayFromStoredText(text).value_or(Date());
            }
            read.date = day;
        }
        read.sortKey = stored.isNull(kFirstColumn + kSortKey)
                           ? SortKeyText()
                           : SortKeyText::fromStoredText(stored.textView(kFirstColumn + kSortKey));
        read.sortKeyPrefix = TransactionOrder::prefixOf(read.sortKey);
        read.amount = withAmounts && !stored.isNull(kFirstColumn + kAmount)
                          ? Decimal::fromString(stored.textView(kFirstColumn + kAmount)).value_or(Decimal())
                          : Decimal();
        take(read);
    });
}

namespace {
// A whole source read from the account-and-day index comes as one run of days for each account, rising
// (or falling). Such rows are put in order run by run: each run turned to falling days and sorted within
// its days, then the runs merged, far fewer comparisons than sorting them all. Rows in no such runs
// (false) are left as they are.
template <typename Entry, typename Precedes> bool sortRuns(std::vector<Entry>& entries, Precedes precedes) {
    // Runs shorter than this on average are not from such an index: a plain sort is cheaper then.
    constexpr size_t kShortestAverageRun = 16;
    std::vector<size_t> starts{0}; // run k is [starts[k], starts[k + 1])
    for (size_t begin = 0; begin < entries.size();) {
        int rising = 0; // +1 rising, -1 falling, 0 while every day is the same
        size_t end = begin + 1;
        for (; end < entries.size(); ++end) {
            const auto previous = entries[end - 1].day;
            const auto day = entries[end].day;
            const int step = day > previous ? 1 : day < previous ? -1 : 0;
            if (step != 0 && rising != 0 && step != rising)
                break;
            if (step != 0)
                rising = step;
        }
        const auto first = entries.begin() + qsizetype(begin);
        const auto last = entries.begin() + qsizetype(end);
        if (rising > 0)
            std::reverse(first, last);
        for (auto day = first; day != last;) {
            const auto next = std::find_if(day, last, [&](const Entry& e) { return e.day != day->day; });
            if (next - day > 1)
                std::sort(day, next, precedes);
            day = next;
        }
        starts.push_back(end);
        // Those sorted so far are still a whole sort's input.
        if ((starts.size() - 1) * kShortestAverageRun > entries.size() && end < entries.size())
            return false;
        begin = end;
    }
    // Neighbouring runs merged, pass after pass, until one is left.
    while (starts.size() > 2) {
        std::vector<size_t> merged{0};
        for (size_t k = 0; k + 1 < starts.size(); k += 2) {
            if (k + 2 < starts.size()) {
                std::inplace_merge(entries.begin() + qsizetype(starts[k]),
                                   entries.begin() + qsizetype(starts[k + 1]),
                                   entries.begin() + qsizetype(starts[k + 2]), precedes);
                merged.push_back(starts[k + 2]);
            } else {
                merged.push_back(starts[k + 1]);
            }
        }
        starts.swap(merged);
    }
    return true;
}

// A long list in no runs is sorted in two halves at once, then merged: the comparisons read nothing
// but the rows' ordering values.
template <typename Entry, typename Precedes>
void sortInTwoHalves(std::vector<Entry>& entries, Precedes precedes) {
    const auto middle = entries.begin() + qsizetype(entries.size() / 2);
    std::thread firstHalf([&] { std::sort(entries.begin(), middle, precedes); });
    std::sort(middle, entries.end(), precedes);
    firstHalf.join();
    std::inplace_merge(entries.begin(), middle, entries.end(), precedes);
}
} // namespace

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
    const auto precedesSorted = [&order](const Sorted& a, const Sorted& b) {
        if (a.day != b.day)
            return a.day > b.day;
        if (a.prefix != b.prefix)
            return a.prefix > b.prefix;
        if (const int bySortKey = SortKeyText::compare(order[a.at].sortKey, order[b.at].sortKey))
            return bySortKey > 0;
        return a.rowID < b.rowID;
    };
    if (!sortRuns(sorted, precedesSorted)) {
        if (sorted.size() < rowsSortedOnOneThreadForTesting.value_or(kRowsSortedOnOneThread))
            std::sort(sorted.begin(), sorted.end(), precedesSorted);
        else
            sortInTwoHalves(sorted, precedesSorted);
    }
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
    const bool readByAccount = firstDay && !predicate && readNewestDaysOfEveryAccount(*firstDay, order);
    if (!readByAccount)
        readOrderValues(
            context_, readNow, computesRunningBalances(),
            [&](OrderValues& read) {
                if (!readsAll || given_.contains(read.rowID))
                    order.push_back(std::move(read));
            },
            firstDay.has_value(), true);
    if (!firstDay && source_ != Source::Given)
        lastRowCounts_.insert(source_ == Source::Account ? account_ : 0, order.size());
    rows_ = sortedRows(std::move(order), source_ == Source::Account ? account_ : 0, 0);
    if (firstDay) {
        firstDayShown_ = *firstDay;
        whole_ = false;
    }
}

bool TransactionListModel::readNewestDaysOfEveryAccount(const Date& firstDay,
                                                        std::vector<OrderValues>& order) {
    // The index on the day lacks the sort key: each of its rows would send the read to the table. The
    // account-and-day index holds every value read, one run of days for each account, put in order
    // afterwards like a whole source. Only rows of a listed account are found there: unless they are every
    // row of those days (counted on the index on the day), the days are read from that index instead.
    if (accounts_.isEmpty())
        return false;
    QVariantList accounts;
    accounts.reserve(accounts_.size());
    for (auto it = accounts_.cbegin(); it != accounts_.cend(); ++it)
        accounts.append(QVariant::fromValue(
            ObjectID(context_.store().identifier(), QStringLiteral("Account"), it.key())));
    const Predicate newest = Key(QStringLiteral("date")) >= firstDay;
    readOrderValues(
        context_, newest && Predicate::in(QStringLiteral("account"), accounts), computesRunningBalances(),
        [&order](OrderValues& read) { order.push_back(std::move(read)); }, false, true);
    if (qint64(order.size()) == context_.countForFetchRequest(FetchRequest::forEntity(kTransaction, newest)))
        return true;
    order.clear();
    return false;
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
        auto* details = new TransactionListRow::Details;
        details->title = v[kTitle].toString();
        details->notes = v[kNotes].toString();
        details->checkNumber =
            v[kCheckNumber].isValid() ? std::optional<qint64>(v[kCheckNumber].toLongLong()) : std::nullopt;
        row.details = details;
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
        if (rows[i].details)
            rows[i].details->splitParts.clear();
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
        rows[*found].detailsToWrite().splitParts.append(
            {linkOf(split.values[1]), split.values[2].value<Decimal>()});
    }
}

void TransactionListModel::computeRunningBalances() {
    if (!computesRunningBalances())
        return;
    Decimal start = accounts_.value(account_).startBalance;
    // The rows shown until the older ones are in are every row of their days: their balances start from
    // the sum of every earlier day.
    if (!whole_) {
        if (!olderRowsSum_)
            olderRowsSum_ = context_.sum(
                kTransaction, QStringLiteral("amount"),
                Key(QStringLiteral("account")) ==
                        ObjectID(context_.store().identifier(), QStringLiteral("Account"), account_) &&
                    Key(QStringLiteral("date")) < firstDayShown_);
        start += *olderRowsSum_;
    }
    RowsFromTheBottom ascending(rows_);
    RunningBalances::computeInOrder(start, ascending);
}

void TransactionListModel::rebuildIndex() {
    indexOfRow_.reset(rows_.size());
    reindex(0, int(rows_.size()) - 1);
}

void TransactionListModel::reindex(int first, int last) {
    for (int i = std::max(first, 0); i <= last && size_t(i) < rows_.size(); ++i)
        indexOfRow_.set(rows_[size_t(i)].rowID, i);
}
