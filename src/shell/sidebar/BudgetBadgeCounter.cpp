#include "shell/sidebar/BudgetBadgeCounter.h"

#include "model/Budget.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QDebug>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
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

// The records, dealt out in turn, read in parts at once: the first part on `first`, each other on a
// context `open` makes on its own thread. A part whose context could not open is read on `first`
// afterwards.
template <typename Open, typename Read>
auto readInParts(const Open& open, ObjectContext& first, const QList<ObjectID>& records, const Read& read) {
    using Result = decltype(read(first, records));
    QList<QList<ObjectID>> parts(std::clamp(QThread::idealThreadCount() - 1, 1, kMostParts));
    qsizetype dealt = 0;
    for (const ObjectID& record : records)
        parts[dealt++ % parts.size()].append(record);
    std::vector<std::pair<qsizetype, std::future<std::optional<Result>>>> others;
    for (qsizetype part = 1; part < parts.size(); ++part)
        if (!parts[part].isEmpty())
            others.emplace_back(part, std::async(std::launch::async, [&open, &read, which = parts[part]] {
                                    std::unique_ptr<ObjectContext> own = open();
                                    return own ? std::optional(read(*own, which)) : std::nullopt;
                                }));
    Result result = read(first, parts.first());
    for (auto& [part, other] : others) {
        if (std::optional<Result> done = other.get())
            result.insert(*done);
        else
            result.insert(read(first, parts[part]));
    }
    return result;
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
    // One grouped query walks the index of every transaction; the accounts are summed in parts on
    // connections of their own, which walk apart stretches of that index at once.
    QList<ObjectID> accounts;
    for (const ManagedObject* account : context->executeFetchRequest(accountsInAnyOrder()))
        accounts.append(account->objectID());
    QHash<ObjectID, AccountSums::Figures> sums = readInParts(open, *context, accounts, AccountSums::read);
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
    // Each budget reads the lines of its own period: the budgets are counted in parts at once.
    QList<ObjectID> budgets;
    for (const Budget* budget : Budget::allInContext(*context))
        budgets.append(budget->objectID());
    return readInParts(open, *context, budgets, [](ObjectContext& on, const QList<ObjectID>& which) {
        QHash<ObjectID, qint64> counted;
        for (const ObjectID& id : which)
            if (const Budget* budget = Budget::findByID(id, on))
                counted.insert(id, qint64(budget->countOverBudget()));
        on.rollback();
        return counted;
    });
}
