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
// The most parts the balances are summed in at once.
constexpr int kMostSumParts = 3;

FetchRequest accountsInAnyOrder() {
    FetchRequest request = FetchRequest::forEntity(QStringLiteral("Account"));
    request.inAnyOrder = true;
    return request;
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
    auto open = [&store]() -> std::unique_ptr<ObjectContext> {
        Error error;
        std::unique_ptr<ObjectContext> context = store.newContext(&error);
        if (context == nullptr)
            qWarning().noquote() << "The sidebar's balances could not open a context:"
                                 << error.localizedDescription;
        else
            // Read through a map of the file: its pages are not copied into the connection's cache, whose
            // allocations the parts below would otherwise wait on one another for. Without it (the pragma
            // refused) the pages are read as usual.
            sqlite3_exec(context->connection(), "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
        return context;
    };
    std::unique_ptr<ObjectContext> context = open();
    if (context == nullptr)
        return {};
    // One grouped query walks the index of every transaction; the accounts, dealt out in turn, are summed
    // in parts on connections of their own, which walk apart stretches of that index at once.
    QList<QList<ObjectID>> parts(std::clamp(QThread::idealThreadCount() - 1, 1, kMostSumParts));
    qsizetype dealt = 0;
    for (const ManagedObject* account : context->executeFetchRequest(accountsInAnyOrder()))
        parts[dealt++ % parts.size()].append(account->objectID());
    // A part that could not open its own connection is summed on the first one afterwards.
    std::vector<std::pair<qsizetype, std::future<std::optional<QHash<ObjectID, AccountSums::Figures>>>>>
        others;
    for (qsizetype part = 1; part < parts.size(); ++part)
        if (!parts[part].isEmpty())
            others.emplace_back(part, std::async(std::launch::async, [&open, accounts = parts[part]] {
                                    std::unique_ptr<ObjectContext> own = open();
                                    return own ? std::optional(AccountSums::read(*own, accounts))
                                               : std::nullopt;
                                }));
    QHash<ObjectID, AccountSums::Figures> sums = AccountSums::read(*context, parts.first());
    for (auto& [part, other] : others) {
        if (std::optional<QHash<ObjectID, AccountSums::Figures>> summed = other.get())
            sums.insert(*summed);
        else
            sums.insert(AccountSums::read(*context, parts[part]));
    }
    context->rollback();
    return sums;
}

QHash<ObjectID, qint64> BudgetBadgeCounter::countAll(PersistentStore& store) {
    QHash<ObjectID, qint64> counts;
    // The data was erased (the reset, just before the process ends): there is nothing to count.
    if (!QFileInfo::exists(store.path()))
        return counts;
    Error error;
    std::unique_ptr<ObjectContext> context = store.newContext(&error);
    if (context == nullptr) {
        qWarning().noquote() << "The over-budget count could not open a context:"
                             << error.localizedDescription;
        return counts;
    }
    for (const Budget* budget : Budget::allInContext(*context))
        counts.insert(budget->objectID(), qint64(budget->countOverBudget()));
    context->rollback();
    return counts;
}
