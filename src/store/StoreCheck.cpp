/*
 * Runs one integrity check on a pool thread and hands the result to a callback that may be
 * registered before or after the check ends. The two sides meet under one mutex, and whichever
 * comes second, finish or whenDone, queues the answer on the main thread.
 */
#include "store/StoreCheck.h"

#include "platform/data/PersistentStore.h"

#include <QCoreApplication>
#include <QThreadPool>

std::shared_ptr<StoreCheck> StoreCheck::start(const QString& path) {
    std::shared_ptr<StoreCheck> check(new StoreCheck(path));
    // The lambda's copy of the shared pointer keeps the check alive even when the caller drops its
    // own.
    QThreadPool::globalInstance()->start(
        [check] { check->finish(PersistentStore::checkIntegrity(check->path_)); });
    return check;
}

void StoreCheck::whenDone(Answer answer) {
    std::unique_lock lock(mutex_);
    if (!done_) {
        answer_ = std::move(answer);
        return;
    }
    const std::optional<Error> damage = damage_;
    lock.unlock();
    deliver(std::move(answer), damage);
}

void StoreCheck::finish(std::optional<Error> damage) {
    Answer answer;
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
        damage_ = damage;
        answer = std::exchange(answer_, {});
    }
    if (answer)
        deliver(std::move(answer), std::move(damage));
}

void StoreCheck::deliver(Answer answer, std::optional<Error> damage) {
    // Queued even when asked on the main thread after the end: the answer never runs inside the caller.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [answer = std::move(answer), damage = std::move(damage)] { answer(damage); }, Qt::QueuedConnection);
}
