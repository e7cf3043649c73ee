#pragma once

#include "reports/trends/TrendsSeries.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

class PersistentStore;

// Computes trend series off the main thread. Requests run one after another on a thread of their own,
// each on a fresh context of the store (so it reads what is saved, never the main context's records), and
// come back as plain values through `computed`, on the thread that owns this object.
//
// A request made with `supersedesEarlier` cancels every earlier request still pending or running: they
// stop between months and report nothing. Destroying the object cancels everything and waits for the
// running request to stop.
class TrendsSeriesComputation : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        quint64 generation = 0;
        TrendsSeries::Result result;
    };

    explicit TrendsSeriesComputation(std::shared_ptr<PersistentStore> store, QObject* parent = nullptr);
    ~TrendsSeriesComputation() override;

    // Queues the computation of the keys' series for the report range as of `today`; answers the request's
    // generation, which its outcome carries.
    quint64 request(const QList<TrendsSeriesKey>& keys, const Date& today, bool supersedesEarlier);
    // The requests still queued or running.
    int pendingCount() const { return pending_; }

signals:
    void computed(const TrendsSeriesComputation::Outcome& outcome);

private:
    std::shared_ptr<PersistentStore> store_;
    QThread thread_;
    QObject* worker_ = nullptr; // lives on thread_
    quint64 lastGeneration_ = 0;
    int pending_ = 0;
    // Requests below this generation are no longer wanted; read by the worker thread.
    std::shared_ptr<std::atomic<quint64>> wantedFrom_ = std::make_shared<std::atomic<quint64>>(0);
};

Q_DECLARE_METATYPE(TrendsSeriesComputation::Outcome)
