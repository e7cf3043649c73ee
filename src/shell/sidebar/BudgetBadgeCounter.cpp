#include "shell/sidebar/BudgetBadgeCounter.h"

#include "model/Budget.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QDebug>
#include <QFileInfo>

namespace {
std::function<void()> beforeSummingForTesting;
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
    Error error;
    std::unique_ptr<ObjectContext> context = store.newContext(&error);
    if (context == nullptr) {
        qWarning().noquote() << "The sidebar's balances could not open a context:"
                             << error.localizedDescription;
        return {};
    }
    AccountSums sums;
    sums.recomputeAll(*context);
    context->rollback();
    return sums.all();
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
