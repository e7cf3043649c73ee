#include "import/CommitInParts.h"

#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>

namespace {
// Parts before the last are not waited for on the disk: the last part's commit, which waits, makes
// every earlier one durable too, since the log is written in order. A crash before it loses parts, never
// a part's half, and the work is then done again as after a stop. Waiting for the disk at every part
// would make each part cost a disk flush, whatever its size.
void waitForTheDiskOnCommit(ObjectContext& context, bool wait) {
    sqlite3_exec(context.connection(), wait ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL",
                 nullptr, nullptr, nullptr);
}

// A waiting save of the window is let go first; one takes well under this.
constexpr int kLongestWaitingSaveMs = 100;
constexpr qint64 kSmallestPart = 16;
constexpr qint64 kLargestPart = 8192;
} // namespace

CommitInParts::CommitInParts(ObjectContext& context) : context_(context) {
    const ObjectContext* own = &context_;
    listener_ = context_.store().addSaveListener([this, own](const SaveNotification& notification) {
        if (notification.context == own)
            saved_.append(notification);
    });
    saved_.context = &context_;
    waitForTheDiskOnCommit(context_, false);
}

CommitInParts::~CommitInParts() {
    waitForTheDiskOnCommit(context_, true);
    context_.store().removeSaveListener(listener_);
}

bool CommitInParts::unitDone() {
    if (error_)
        return false;
    if (++unitsPending_ < partSize_)
        return true;
    return commit();
}

bool CommitInParts::finish() {
    if (error_)
        return false;
    waitForTheDiskOnCommit(context_, true);
    return commit();
}

bool CommitInParts::commit() {
    const qint64 units = std::exchange(unitsPending_, 0);
    if (!context_.hasChanges())
        return true;
    if (parts_ > 0)
        context_.store().writeLockWaits().letWaitingWritersGo(kLongestWaitingSaveMs);
    QElapsedTimer watch;
    watch.start();
    Error error;
    if (!context_.save(&error)) {
        error_ = error;
        return false;
    }
    const qint64 elapsedNs = std::max<qint64>(watch.nsecsElapsed(), 1);
    longestCommitNs_ = std::max(longestCommitNs_, elapsedNs);
    ++parts_;
    // The next part is as large as this machine commits within the goal, judged by this commit.
    if (units > 0) {
        const double fitting = double(units) * double(kCommitGoalMs * 1'000'000) / double(elapsedNs);
        partSize_ = std::clamp<qint64>(qint64(fitting), kSmallestPart, kLargestPart);
        // Growing at most fourfold keeps a commit slowed by a busy disk from making the next one too large.
        partSize_ = std::min(partSize_, std::max(units, kSmallestPart) * 4);
    }
    return true;
}
