#include "store/SingleCopyGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

SingleCopyGuard::SingleCopyGuard(QString lockPath) : lockPath_(std::move(lockPath)) {}

SingleCopyGuard::~SingleCopyGuard() {
    release();
}

bool SingleCopyGuard::acquire() {
    if (isHeld())
        return true;
    QDir().mkpath(QFileInfo(lockPath_).absolutePath());
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Never stale by age: a copy that runs for weeks keeps its lock. A dead holder is found by its pid.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return true;
    lock_.reset();
    return false;
}

bool SingleCopyGuard::isHeld() const {
    return lock_ && lock_->isLocked();
}

void SingleCopyGuard::release() {
    if (lock_)
        lock_->unlock();
    lock_.reset();
}
