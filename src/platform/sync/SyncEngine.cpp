/*
 * Queues sync operations to a thread of the engine's own and brings their outcomes back to the
 * thread the engine object lives on. A public operation sets its flag at once, then passes its
 * work to enqueue, which runs it in turn on thread_ and hands the completion to onMainThread. The
 * worker is built with the engine but used and released on thread_, so the two sides share
 * atomics, the capture and queued calls instead of locks. Cancelling goes around the queue through
 * cancelRequested_, since a queued request would wait for the very merge it should stop.
 */
#include "platform/sync/SyncEngine.h"

#include "platform/sync/AtomicFileWriter.h"
#include "platform/sync/SyncError.h"
#include "platform/sync/SyncFolder.h"
#include "platform/sync/SyncWorker.h"

#include <QDir>
#include <QPointer>

SyncEngine::SyncEngine(SyncEngineConfiguration configuration, SyncEngineDelegate* delegate, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)), delegate_(delegate) {
    AtomicFileWriter::makePrivateFolder(configuration_.stateFolder);
    Error error;
    // When the state cannot be loaded the engine is still built, on an empty state, so that its
    // accessors work; the kept error is what attach then answers with.
    std::optional<SyncState> state = SyncState::load(configuration_.statePath(), &error);
    if (!state) {
        loadError_ = error;
        state = SyncState{};
    }
    // The clock resumes from the last saved reading rather than from nothing, and the capture
    // shares it with the worker.
    capture_ = std::make_shared<SyncCapture>(std::make_shared<HybridLogicalClock>(state->lastClock));
    capture_->setDevice(state->deviceId);
    capture_->setActive(state->attached);
    attached_ = state->attached;

    SyncWorker::Callbacks callbacks;
    callbacks.progress = [this](double fraction) {
        progress_ = fraction;
        onMainThread([this, fraction] { emit progressChanged(fraction); });
    };
    callbacks.mergedChangesSaved = [this](const SyncChangedObjects& changed) {
        onMainThread([this, changed] {
            if (delegate_)
                delegate_->mergedChangesSaved(changed);
        });
    };
    // The flag changes before the delegate's call is queued, so isAttached() is already false when
    // the delegate hears of it.
    callbacks.detachedByForce = [this](const Error& error) {
        attached_ = false;
        onMainThread([this, error] {
            if (delegate_)
                delegate_->detachedByForce(error);
        });
    };
    // The worker needs the answer before it can go on, so this call is direct and not queued: the
    // delegate runs on the worker's thread here. Without a delegate the repair counts as failed.
    callbacks.repair = [this](SyncStoreConnection& reparation, const SyncChangedObjects& changed,
                              const Error& error) {
        return delegate_ && delegate_->repairMergedChanges(reparation, changed, error);
    };
    // The worker keeps a pointer to cancelRequested_, so it must be gone before the engine's
    // members are; the destructor sees to that.
    worker_ = std::make_unique<SyncWorker>(configuration_, *state, capture_, std::move(callbacks),
                                           &cancelRequested_);

    // It has no parent because Qt does not move an object with a parent to another thread. Calls
    // queued to it run on thread_.
    threadContext_ = new QObject;
    threadContext_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("SyncEngine"));
    thread_.start();
}

SyncEngine::~SyncEngine() {
    // Set before anything else, so that results already queued for this object are dropped instead
    // of reaching a half-destroyed engine.
    dismantled_ = true;
    cancelRequested_ = true;
    // The worker, and with it the engine's connection, is released on its own thread once the running
    // operation has ended.
    QMetaObject::invokeMethod(
        threadContext_,
        [this] {
            worker_.reset();
            released_ = true;
        },
        Qt::BlockingQueuedConnection);
    // The context object belongs to thread_, so it is deleted here only after that thread has
    // finished.
    thread_.quit();
    thread_.wait();
    delete threadContext_;
}

// The work is queued even when the caller is already on the right thread, so a completion never
// runs before the method that took it has returned. Work that arrives once dismantling has begun
// is dropped, and its completion is then not called.
void SyncEngine::onMainThread(std::function<void()> work) {
    QPointer<SyncEngine> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, work = std::move(work)] {
            if (self && !self->dismantled_)
                work();
        },
        Qt::QueuedConnection);
}

// The event loop of thread_ takes the calls in order, which is what keeps operations from
// overlapping. Work that finds the worker released is not run and ends with NothingToDo.
void SyncEngine::enqueue(std::function<std::optional<Error>()> work, Completion completion) {
    QMetaObject::invokeMethod(
        threadContext_,
        [this, work = std::move(work), completion = std::move(completion)]() mutable {
            std::optional<Error> outcome =
                released_ ? std::optional(
                                syncError(SyncErrorCode::NothingToDo, QStringLiteral("Sync was dismantled.")))
                          : work();
            onMainThread([completion = std::move(completion), outcome] {
                if (completion)
                    completion(outcome);
            });
        },
        Qt::QueuedConnection);
}

// The flag is read back from the worker's state whatever the outcome, so a failed attach or detach
// leaves isAttached() agreeing with what the worker holds.
std::optional<Error> SyncEngine::runKeepingState(std::optional<Error> (SyncWorker::*operation)()) {
    std::optional<Error> outcome = (worker_.get()->*operation)();
    attached_ = worker_->state().attached;
    return outcome;
}

// exchange returns the earlier value, so the signal goes out on a change only: a second merge
// asked for during the first does not emit true again.
void SyncEngine::setMerging(bool merging) {
    if (merging_.exchange(merging) != merging)
        emit mergingChanged(merging);
}

void SyncEngine::attach(Completion completion) {
    if (loadError_)
        return onMainThread([completion, error = *loadError_] { completion(error); });
    attaching_ = true;
    enqueue([this] { return runKeepingState(&SyncWorker::attach); },
            [this, completion = std::move(completion)](std::optional<Error> error) {
                attaching_ = false;
                if (completion)
                    completion(error);
            });
}

void SyncEngine::detach(Completion completion) {
    detaching_ = true;
    enqueue([this] { return runKeepingState(&SyncWorker::detach); },
            [this, completion = std::move(completion)](std::optional<Error> error) {
                detaching_ = false;
                if (completion)
                    completion(error);
            });
}

void SyncEngine::merge(Completion completion) {
    setMerging(true);
    enqueue([this] { return runKeepingState(&SyncWorker::merge); },
            [this, completion = std::move(completion)](std::optional<Error> error) {
                // Cleared before the completion runs, so that the completion sees the merge as
                // over and may start another.
                setMerging(false);
                if (completion)
                    completion(error);
            });
}

void SyncEngine::cancelMerge(Completion completion) {
    cancelRequested_ = true;
    // Queued behind the running merge: it completes once that merge has rolled back.
    enqueue(
        [this]() -> std::optional<Error> {
            // Lowered in queue order, after the work that was to be cancelled, so that operations
            // asked for later start with the flag down.
            cancelRequested_ = false;
            return std::nullopt;
        },
        std::move(completion));
}

void SyncEngine::processPendingChanges(Completion completion) {
    enqueue([this] { return worker_->exportPending(); }, std::move(completion));
}

// The list is filled on thread_ and read in the completion, which is queued only after the work
// has ended, so it needs no lock. On failure the completion gets an empty list with the error.
void SyncEngine::listStoreIdentifiers(std::function<void(QStringList, std::optional<Error>)> completion) {
    auto found = std::make_shared<QStringList>();
    enqueue(
        [this, found]() -> std::optional<Error> {
            Error error;
            *found = SyncFolder::listStores(configuration_.root, configuration_.container, &error);
            // listStores leaves the error untouched on success, so an empty domain means that none
            // was reported.
            if (!error.domain.isEmpty())
                return error;
            return std::nullopt;
        },
        [found, completion = std::move(completion)](std::optional<Error> error) {
            if (completion)
                completion(*found, error);
        });
}

// The worker takes no part, but going through the queue keeps the removal from overlapping a
// running attach or merge.
void SyncEngine::removeStore(const QString& storeId, Completion completion) {
    enqueue(
        [this, storeId] {
            return SyncFolder::removeStore(configuration_.root, configuration_.container, storeId);
        },
        std::move(completion));
}
