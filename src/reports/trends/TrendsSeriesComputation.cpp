/*
 * Runs each request on a worker object that lives on a separate thread and brings the outcome back
 * to this object's thread. The worker's event loop takes the requests in call order; each posts a
 * second call back, which lowers the pending count and emits the result. Cancelling only raises a
 * shared atomic threshold, which a request compares with its own generation.
 */
#include "reports/trends/TrendsSeriesComputation.h"

#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QDebug>

#include <limits>

TrendsSeriesComputation::TrendsSeriesComputation(std::shared_ptr<PersistentStore> store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {
    qRegisterMetaType<TrendsSeriesComputation::Outcome>();
    thread_.setObjectName(QStringLiteral("Trends series"));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

TrendsSeriesComputation::~TrendsSeriesComputation() {
    // No generation exceeds this value, so queued and running requests see themselves as
    // cancelled. It must precede the wait, which would otherwise last until the running
    // computation is complete.
    wantedFrom_->store(std::numeric_limits<quint64>::max());
    thread_.quit();
    thread_.wait();
}

quint64 TrendsSeriesComputation::request(const QList<TrendsSeriesKey>& keys, const Date& today,
                                         bool supersedesEarlier) {
    const quint64 generation = ++lastGeneration_;
    // Storing 7 cancels requests 1 to 6 but not 7 itself, as the test below is strictly greater.
    if (supersedesEarlier)
        wantedFrom_->store(generation);
    ++pending_;
    std::shared_ptr<PersistentStore> store = store_;
    std::shared_ptr<std::atomic<quint64>> wantedFrom = wantedFrom_;
    // The lambda runs on the worker thread; its outcome comes back through a queued call on this object.
    // The destructor waits for the thread before this object goes, and Qt drops calls still queued then.
    QMetaObject::invokeMethod(worker_, [this, keys, today, generation, store, wantedFrom] {
        Outcome outcome;
        outcome.generation = generation;
        const auto cancelled = [&] { return wantedFrom->load() > generation; };
        if (!cancelled()) {
            Error error;
            // Created inside the lambda, so that the context is made, used and destroyed on the
            // worker thread.
            std::unique_ptr<ObjectContext> context = store->newContext(&error);
            if (context) {
                const TrendsSeries::Range range = TrendsSeries::reportDateRange(today, *context);
                outcome.result = TrendsSeries::compute(keys, range, *context, cancelled);
            } else {
                qWarning() << "Trends: no context for the series:" << error.localizedDescription;
                // A failure is handled like a cancellation: nothing is emitted, but the pending
                // count still drops.
                outcome.result.cancelled = true;
            }
        } else {
            outcome.result.cancelled = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                // Runs on this object's thread, so the plain counter needs no lock; slots of
                // computed already see it lowered.
                --pending_;
                if (!outcome.result.cancelled)
                    emit computed(outcome);
            },
            Qt::QueuedConnection);
    });
    return generation;
}
