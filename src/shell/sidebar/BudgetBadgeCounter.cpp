#include "shell/sidebar/BudgetBadgeCounter.h"

#include "model/Budget.h"
#include "model/BudgetPeriodAmounts.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QDebug>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <utility>
#include <vector>

namespace {
std::function<void()> beforeSummingForTesting;
// The most parts the balances are summed, or the budgets counted, in at once.
constexpr int kMostParts = 3;

FetchRequest accountsInAnyOrder() {
    FetchRequest request = FetchRequest::forEntity(QStringLiteral("Account"));
    request.inAnyOrder = true;
    return request;
}

// A context of its own on the store.
std::unique_ptr<ObjectContext> openReading(PersistentStore& store, const char* failure) {
    Error error;
    std::unique_ptr<ObjectContext> context = store.newContext(&error);
    if (context == nullptr)
        qWarning().noquote() << failure << error.localizedDescription;
    return context;
}

// The same, read through a map of the file, for a read of every transaction (the balances): their pages
// are not copied into the connection's cache. A read of one period (the budgets' counts) is quicker
// through the cache: making and undoing its maps costs more than the copies it spares. Without the map
// (the pragma refused) the pages are read as usual.
std::unique_ptr<ObjectContext> openMapped(PersistentStore& store, const char* failure) {
    std::unique_ptr<ObjectContext> context = openReading(store, failure);
    if (context != nullptr)
        sqlite3_exec(context->connection(), "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    return context;
}

// How many parts are read at once: one thread is left to the window.
int partsReadAtOnce() {
    return std::clamp(QThread::idealThreadCount() - 1, 1, kMostParts);
}

// The records read one at a time by as many readers as are read at once, each taking the next record
// not yet taken as soon as it is done with its last, so that none waits long on another whose records
// were larger: the first on `first`, each other on a context `open` makes on its own thread. A reader
// whose context could not open takes no record.
template <typename Open, typename Record, typename Read>
auto readTakingTurns(const Open& open, ObjectContext& first, const QList<Record>& records, const Read& read) {
    using Result = decltype(read(first, QList<Record>()));
    std::atomic<qsizetype> next{0};
    const auto readOn = [&records, &read, &next](ObjectContext& on) {
        Result result;
        for (qsizetype taken = next++; taken < records.size(); taken = next++)
            result.insert(read(on, {records[taken]}));
        return result;
    };
    std::vector<std::future<std::optional<Result>>> others;
    const qsizetype readers = std::min<qsizetype>(partsReadAtOnce(), records.size());
    for (qsizetype reader = 1; reader < readers; ++reader)
        others.push_back(std::async(std::launch::async, [&open, &readOn] {
            std::unique_ptr<ObjectContext> own = open();
            return own ? std::optional(readOn(*own)) : std::nullopt;
        }));
    Result result = readOn(first);
    for (auto& other : others)
        if (std::optional<Result> done = other.get())
            result.insert(*done);
    return result;
}

// Some days of one budget's period (both included); a long period is cut into several, read at once.
struct Span {
    qsizetype index = 0;
    qsizetype budget = 0;
    Date from;
    Date to;
    qint64 days() const { return to.numberOfDaysAfter_DL(from) + 1; }
};

// The budgets' periods cut into spans of about a part's share of all their days (a day has about as many
// lines as any other), wherever the count runs; the longest first, so that the readers taking turns at
// them end close together.
QList<Span> spansLongestFirst(const QList<Budget*>& budgets) {
    qint64 allDays = 0;
    for (const Budget* budget : budgets)
        allDays += std::max<qint64>(1, budget->days());
    const qint64 longest = std::max<qint64>(1, (allDays + kMostParts - 1) / kMostParts);
    QList<Span> spans;
    for (qsizetype index = 0; index < budgets.size(); ++index) {
        const Date end = budgets[index]->endDate();
        Date from = budgets[index]->startDate();
        while (true) {
            const Date to = from.daysLater_DL(longest - 1);
            if (!to.isEarlierThan_DL(end)) {
                spans.append({spans.size(), index, from, end});
                break;
            }
            spans.append({spans.size(), index, from, to});
            from = to.daysLater_DL(1);
        }
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.days() > b.days(); });
    return spans;
}
} // namespace

BudgetBadgeCounter::BudgetBadgeCounter(QObject* parent) : QObject(parent) {
    pool_.setMaxThreadCount(2);
}

BudgetBadgeCounter::~BudgetBadgeCounter() {
    pool_.waitForDone();
}

quint64 BudgetBadgeCounter::start(std::shared_ptr<PersistentStore> store, bool withAccountSums) {
    if (stopped_)
        return started_;
    const quint64 generation = ++started_;
    pool_.start([this, store = std::move(store), generation, withAccountSums] {
        if (withAccountSums) {
            if (beforeSummingForTesting)
                beforeSummingForTesting();
            const QHash<ObjectID, AccountSums::Figures> sums = sumAll(*store);
            QMetaObject::invokeMethod(
                this, [this, generation, sums] { emit accountSumsArrived(generation, sums); },
                Qt::QueuedConnection);
        }
        const QHash<ObjectID, qint64> counts = countAll(*store);
        // The pool is waited for before this object goes, so `this` outlives the task; an event posted to
        // an object being destroyed is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, generation, counts] { accept(generation, counts); }, Qt::QueuedConnection);
    });
    return generation;
}

quint64 BudgetBadgeCounter::adopt(std::shared_future<QHash<ObjectID, qint64>> counts) {
    if (stopped_)
        return started_;
    const quint64 generation = ++started_;
    pool_.start([this, counts = std::move(counts), generation] {
        const QHash<ObjectID, qint64> counted = counts.get();
        QMetaObject::invokeMethod(
            this, [this, generation, counted] { accept(generation, counted); }, Qt::QueuedConnection);
    });
    return generation;
}

void BudgetBadgeCounter::takeKnown() {
    taken_ = ++started_;
}

bool BudgetBadgeCounter::accept(quint64 generation, const QHash<ObjectID, qint64>& counts) {
    if (generation <= taken_)
        return false;
    taken_ = generation;
    emit countsChanged(counts);
    return true;
}

void BudgetBadgeCounter::waitForDone() {
    pool_.waitForDone();
}

void BudgetBadgeCounter::stop() {
    stopped_ = true;
    pool_.waitForDone();
}

void BudgetBadgeCounter::setBeforeSummingForTesting(std::function<void()> hook) {
    beforeSummingForTesting = std::move(hook);
}

QHash<ObjectID, AccountSums::Figures> BudgetBadgeCounter::sumAll(PersistentStore& store) {
    if (!QFileInfo::exists(store.path()))
        return {};
    const auto open = [&store] {
        return openMapped(store, "The sidebar's balances could not open a context:");
    };
    std::unique_ptr<ObjectContext> context = open();
    if (context == nullptr)
        return {};
    // Each account's sums walk its stretch of the index of every transaction; the accounts are summed on
    // several connections at once, each taking the next account when done (their sizes are not known
    // ahead: parts dealt beforehand ended up to twice as long as others).
    QList<ObjectID> accounts;
    for (const ManagedObject* account : context->executeFetchRequest(accountsInAnyOrder()))
        accounts.append(account->objectID());
    QHash<ObjectID, AccountSums::Figures> sums = readTakingTurns(open, *context, accounts, AccountSums::read);
    context->rollback();
    return sums;
}

QHash<ObjectID, qint64> BudgetBadgeCounter::countAll(PersistentStore& store) {
    // The data was erased (the reset, just before the process ends): there is nothing to count.
    if (!QFileInfo::exists(store.path()))
        return {};
    const auto open = [&store] {
        return openReading(store, "The over-budget count could not open a context:");
    };
    std::unique_ptr<ObjectContext> context = open();
    if (context == nullptr)
        return {};
    // Each budget reads the lines of its own period: the periods are read in spans at once, and each
    // budget counted from its spans' sums.
    const QList<Budget*> budgets = Budget::allInContext(*context);
    const QList<Span> spans = spansLongestFirst(budgets);
    const QHash<qsizetype, CategorySums> sumsOfSpans =
        readTakingTurns(open, *context, spans, [](ObjectContext& on, const QList<Span>& which) {
            QHash<qsizetype, CategorySums> read;
            for (const Span& span : which) {
                BudgetPeriodAmounts amounts;
                amounts.read(on, span.from, span.to);
                read.insert(span.index, amounts.sums());
            }
            on.rollback();
            return read;
        });
    QList<CategorySums> sumsOfBudgets(budgets.size());
    for (const Span& span : spans)
        sumsOfBudgets[span.budget].add(sumsOfSpans.value(span.index));
    QHash<ObjectID, qint64> counted;
    for (qsizetype index = 0; index < budgets.size(); ++index)
        counted.insert(budgets[index]->objectID(),
                       qint64(budgets[index]->countOverBudget(sumsOfBudgets[index])));
    context->rollback();
    return counted;
}
