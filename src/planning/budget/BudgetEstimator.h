#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class PersistentStore;

// Estimates the limits of a new budget off the main thread: one read of the past on a context of its own
// on the store (made, used and dropped on the worker thread, never saved), so the window goes on painting
// and answering meanwhile. Only category identifiers and amounts come back, on the main thread. Each
// estimate carries a generation, one more than the one before; a result that arrives after a newer
// estimate was started is dropped. Destroying the estimator waits for the estimate still running.
class BudgetEstimator : public QObject {
    Q_OBJECT
public:
    using Estimates = QHash<ObjectID, Decimal>; // category -> limit
    // What the worker runs; none when the store cannot be read.
    using Work =
        std::function<std::optional<Estimates>(PersistentStore& store, const Date& today, qint64 days)>;
    using Completion = std::function<void(const std::optional<Estimates>& estimates)>;

    explicit BudgetEstimator(QObject* parent = nullptr);
    ~BudgetEstimator() override;

    // Starts estimating every category for a period of `days` from the store's saved past up to
    // `today`; `done` runs on this object's thread once the estimate is in, unless a newer one was
    // started meanwhile.
    quint64 start(std::shared_ptr<PersistentStore> store, const Date& today, qint64 days, Completion done);
    // Waits for the running estimate (tests, shutdown); its result is still delivered by an event.
    void waitForDone();

    // The estimate itself, on any thread: Budget::estimatedLimits on a new context of the store.
    static std::optional<Estimates> estimate(PersistentStore& store, const Date& today, qint64 days);
    // Tests put a slower work in place to see the window meanwhile; an empty one restores the real one.
    static void setWorkForTesting(Work work);

private:
    void deliver(quint64 generation, const std::optional<Estimates>& estimates, const Completion& done);

    QThreadPool pool_;
    quint64 started_ = 0;
};
