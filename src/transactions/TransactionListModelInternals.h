#pragma once

// What the files of TransactionListModel share: the keys read, the sizes that shape the reads, the order
// of the rows, and the values and older rows on their way to becoming rows.

#include "transactions/TransactionListModel.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace transaction_list {
inline const QString kTransaction = QStringLiteral("Transaction");

// What every row needs up front: its place in the order (and, in an account list, its amount for the
// running balances). The rest of a row is read with its page when it is first shown.
enum OrderValue { kDate, kSortKey, kAmount };
inline const QStringList& orderKeys(bool withAmounts) {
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
inline const QStringList& detailKeys() {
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
// the older ones when they are wanted.
constexpr int kRowsReadAtOnce = 300;
inline std::optional<int> rowsReadAtOnceForTesting;
// Shorter lists are sorted on the reading thread alone: a second thread would cost more than it saves.
constexpr size_t kRowsSortedOnOneThread = 50000;
inline std::optional<size_t> rowsSortedOnOneThreadForTesting;
inline std::function<void()> beforeReadingOlderRowsForTesting;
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
} // namespace transaction_list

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
    RowPositions indexOfRow;
    std::atomic<bool> abandoned = false; // a newer read replaced this one: the rows need not be sorted

    void readWith(ObjectContext& context);
};
