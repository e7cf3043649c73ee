/*
 * Runs each estimate as a task on a one-thread pool and brings the result back through the event
 * loop. start() numbers the request and queues the work; the task then posts deliver(), which
 * compares that number with the newest one before calling the completion. The counter has no lock,
 * so start() belongs on the object's own thread, where deliver() reads it. The replaceable work is
 * shared by all estimators and has a lock.
 */
#include "planning/budget/BudgetEstimator.h"

#include "model/Budget.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QDebug>
#include <QMutex>

namespace {
QMutex workLock;
BudgetEstimator::Work& testingWork() {
    static BudgetEstimator::Work work;
    return work;
}
} // namespace

BudgetEstimator::BudgetEstimator(QObject* parent) : QObject(parent) {
    // With one thread, a second estimate waits for the first to finish instead of running beside
    // it.
    pool_.setMaxThreadCount(1);
}

BudgetEstimator::~BudgetEstimator() {
    pool_.waitForDone();
}

quint64 BudgetEstimator::start(std::shared_ptr<PersistentStore> store, const Date& today, qint64 days,
                               Completion done) {
    const quint64 generation = ++started_;
    Work work;
    {
        QMutexLocker locker(&workLock);
        // The task gets its own copy, so replacing the work later does not touch an estimate
        // already queued.
        work = testingWork() ? testingWork() : Work(&BudgetEstimator::estimate);
    }
    pool_.start([this, store = std::move(store), today, days, generation, work = std::move(work),
                 done = std::move(done)] {
        const std::optional<Estimates> estimates = work(*store, today, days);
        // The pool is waited for before this object goes, so `this` outlives the task; an event posted to
        // an object being destroyed is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, generation, estimates, done] { deliver(generation, estimates, done); },
            Qt::QueuedConnection);
    });
    return generation;
}

void BudgetEstimator::deliver(quint64 generation, const std::optional<Estimates>& estimates,
                              const Completion& done) {
    // After two quick starts started_ is 2, so result 1 stops here and its completion is never
    // called.
    if (generation != started_)
        return; // a newer estimate is on its way
    if (done)
        done(estimates);
}

void BudgetEstimator::waitForDone() {
    pool_.waitForDone();
}

std::optional<BudgetEstimator::Estimates> BudgetEstimator::estimate(PersistentStore& store, const Date& today,
                                                                    qint64 days) {
    Error error;
    std::unique_ptr<ObjectContext> context = store.newContext(&error);
    if (context == nullptr) {
        qWarning().noquote() << "The estimate of a new budget could not open a context:"
                             << error.localizedDescription;
        // No value means the read failed, which differs from an empty hash, an estimate without
        // limits.
        return std::nullopt;
    }
    Estimates estimates = Budget::estimatedLimits(*context, today, days);
    context->rollback();
    return estimates;
}

void BudgetEstimator::setWorkForTesting(Work work) {
    QMutexLocker locker(&workLock);
    testingWork() = std::move(work);
}
