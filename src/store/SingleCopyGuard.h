#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Keeps a second running copy of the application off the same data: a lock file that lies outside the
// data folder (so that deleting the data never drops it) and that the system releases when the process
// ends, however it ends. A lock left by a process that no longer runs is taken over.
class SingleCopyGuard {
public:
    explicit SingleCopyGuard(QString lockPath);
    ~SingleCopyGuard();
    SingleCopyGuard(const SingleCopyGuard&) = delete;
    SingleCopyGuard& operator=(const SingleCopyGuard&) = delete;

    // True when this process holds the lock (also when it already did).
    bool acquire();
    bool isHeld() const;
    void release();
    const QString& lockPath() const { return lockPath_; }

private:
    QString lockPath_;
    std::unique_ptr<QLockFile> lock_;
};
