#pragma once

#include "platform/data/ObjectID.h"
#include "shell/sidebar/AccountSums.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <future>
#include <memory>

class PersistentStore;

// Counts the over-budget categories of every budget off the main thread: each count runs on a context of
// its own on the store (made, used and dropped on the worker thread, never saved), and only identifiers and
// numbers come back. Every count carries a generation number, one more than the count before; a count that
// arrives after a newer one has been taken is dropped, so the badges never go back to an older state.
// Asked to, the same count also sums every account's transactions (the sidebar's full recompute, which
// takes longer than a frame on a large store); those sums come back with their generation whether or not
// a newer badge count was taken, for the receiver to bring them up to date with what changed meanwhile.
// Destroying the counter waits for the counts still running.
class BudgetBadgeCounter : public QObject {
    Q_OBJECT
public:
    explicit BudgetBadgeCounter(QObject* parent = nullptr);
    ~BudgetBadgeCounter() override;

    // Starts a count over the store's saved state; answers its generation.
    quint64 start(std::shared_ptr<PersistentStore> store, bool withAccountSums = false);
    // Delivers a count begun before this counter was made, on its way, as the next generation.
    quint64 adopt(std::shared_future<QHash<ObjectID, qint64>> counts);
    // Counts begun before this counter was made and already in the receiver's hands are the newest
    // generation: an older count on its way is dropped, and no signal tells what the receiver has.
    void takeKnown();
    // Takes a finished count on the main thread: false (and nothing happens) when a newer one was taken.
    bool accept(quint64 generation, const QHash<ObjectID, qint64>& counts);
    quint64 lastStarted() const { return started_; }
    // Waits for every running count (tests, benchmarks); their results are still delivered by events.
    void waitForDone();
    // No count starts any more, and the running ones are waited for (before the data is erased).
    void stop();

    // The count itself, on any thread: every budget of a new context on the store.
    static QHash<ObjectID, qint64> countAll(PersistentStore& store);

    // Every account's transactions summed on new contexts on the store, on any thread: the accounts read
    // several at once, each account's figures from one query.
    static QHash<ObjectID, AccountSums::Figures> sumAll(PersistentStore& store);
    // Tests: run on the counting thread before the accounts are summed (to hold the sums back a while).
    static void setBeforeSummingForTesting(std::function<void()> hook);

signals:
    void countsChanged(const QHash<ObjectID, qint64>& counts);
    void accountSumsArrived(quint64 generation, const QHash<ObjectID, AccountSums::Figures>& sums);

private:
    QThreadPool pool_;
    quint64 started_ = 0;
    quint64 taken_ = 0;
    bool stopped_ = false;
};
