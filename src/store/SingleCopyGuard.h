#pragma once

#include <QString>

// Keeps a second running copy of the application off the same data: a lock file that lies outside the
// data folder (so that deleting the data never drops it). The lock is the system's lock on the open file,
// which the system releases when the process ends, however it ends; what the file holds (the pid of its
// holder, for a person who looks) never decides anything. So a file that a kill or a power cut left
// empty, cut short or unreadable is taken over, and a file that a live process holds never is. The
// file is removed when the lock is let go.
class SingleCopyGuard {
public:
    explicit SingleCopyGuard(QString lockPath);
    ~SingleCopyGuard();
    SingleCopyGuard(const SingleCopyGuard&) = delete;
    SingleCopyGuard& operator=(const SingleCopyGuard&) = delete;

    // True when this process holds the lock (also when it already did).
    bool acquire();
    bool isHeld() const { return fd_ >= 0; }
    void release();

private:
    QString lockPath_;
    int fd_ = -1;
};
