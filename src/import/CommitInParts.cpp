#include "import/CommitInParts.h"

#include "import/ImportJournal.h"

#include "platform/data/LogCopyBack.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Assert.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
// A waiting save of the window is let go first; one takes well under this.
constexpr int kLongestWaitingSaveMs = 100;
constexpr qint64 kSmallestPart = 16;
// A part whose commit finds the write lock taken goes on until it holds this share of its size, asking
// for the lock again every few units. Parts grown further would keep the window's next save waiting longer.
constexpr qint64 kLongestDeferralPercent = 150;
constexpr qint64 kUnitsBetweenTries = 8;

// How many log pages the parts write before their pages are copied back into the file: each copy back
// flushes the log and the file to the disk, which costs more than copying; one takes about as long as a
// few parts, so that progress and Abort still answer within a tenth of a second.
constexpr int kLogPagesBeforeCopyBack = 8192;
// Parts that write as they go are few and long and write far fewer pages: an import of tens of thousands
// of lines is copied back once, when it ends, instead of pausing its progress and Abort for a tenth of a
// second every few thousand lines. Only one of a few hundred thousand lines pauses on the way, so that
// the log never grows without bound.
constexpr int kLogPagesBeforeCopyBackWhileWriting = 32768;

// Told by SQLite after each commit: how many pages the log holds.
int logGrew(void* pages, sqlite3*, const char*, int logPages) {
    *static_cast<int*>(pages) = logPages;
    return SQLITE_OK;
}

// The log is flushed to the disk at every commit with "FULL", at checkpoints only with "NORMAL"; either
// way a commit is whole or absent after a crash. A flush costs more than writing a small part.
// Parts also let the log grow longer before its pages are copied back into the file (small parts write
// the same index pages again and again, and a copy back writes each page once however often it changed),
// and the copy back is done between two parts rather than inside a commit, so that a part is sized by the
// time it holds the write lock alone.
void flushEveryCommit(ObjectContext& context, bool everyCommit, int* logPages) {
    if (everyCommit) {
        sqlite3_exec(context.connection(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        LogCopyBack::install(context.connection());
        return;
    }
    sqlite3_exec(context.connection(), "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_wal_hook(context.connection(), logGrew, logPages);
}
} // namespace

CommitInParts::CommitInParts(ObjectContext& context, Lock lock, qint64 largestPart)
    : context_(context), lock_(lock), largestPart_(std::max<qint64>(largestPart, 1)),
      partSize_(std::min(kFirstPart, largestPart_)) {
    const ObjectContext* own = &context_;
    listener_ = context_.store().addSaveListener([this, own](const SaveNotification& notification) {
        if (notification.context == own)
            saved_.append(notification);
    });
    saved_.context = &context_;
    // The parts before the last are not flushed one by one: a power cut may lose the latest of them, as a
    // crash between two parts leaves only the parts before it. finish() flushes them all: with the last
    // commit, or after it when the parts hold the lock.
    flushEveryCommit(context_, false, &logPages_);
    LogCopyBack::workBegins(context_.connection());
    // A statement that may have to be taken back alone keeps what it overwrote in a journal of its own,
    // here in memory rather than in a file made and removed at every commit. (Set outside a transaction.)
    sqlite3_exec(context_.connection(), "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    if (lock_ == Lock::ForThePart)
        beginPart();
}

CommitInParts::~CommitInParts() {
    if (logDescriptor_ >= 0)
        ::close(logDescriptor_);
    flushEveryCommit(context_, true, nullptr);
    LogCopyBack::workEnds(context_.connection());
    context_.store().removeSaveListener(listener_);
}

bool CommitInParts::beginPart() {
    if (parts_ > 0)
        context_.store().writeLockWaits().letWaitingWritersGo(kLongestWaitingSaveMs);
    Error error;
    if (!context_.beginTransaction(&error)) {
        error_ = error;
        return false;
    }
    partOpen_ = true;
    partBegan_.start();
    return true;
}

bool CommitInParts::writeUnits() {
    unitsUnwritten_ = 0;
    if (!partOpen_ && !beginPart())
        return false;
    Error error;
    if (!context_.writePendingChanges(&error)) {
        error_ = error;
        return false;
    }
    return true;
}

int CommitInParts::logDescriptor() {
    if (logDescriptor_ >= 0)
        return logDescriptor_;
    const char* database = sqlite3_db_filename(context_.connection(), "main");
    logMissing_ = true; // a store in memory has no log
    if (database == nullptr || *database == '\0')
        return -1;
    if (const char* log = sqlite3_filename_wal(database)) {
        logDescriptor_ = ::open(log, O_RDONLY | O_CLOEXEC);
        logMissing_ = logDescriptor_ < 0 && errno == ENOENT;
    }
    return logDescriptor_;
}

void CommitInParts::startWritingLogOut() {
    // The disk takes the pages while the work goes on, so that the flush at the end waits for little.
    if (const int log = logDescriptor(); log >= 0)
        ::sync_file_range(log, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool CommitInParts::flushLog() {
    // The log's own file, synced through a descriptor of ours: what the parts wrote into it is on the disk
    // once this returns, and no save of the window waited meanwhile.
    const int log = logDescriptor();
    if (log < 0 && logMissing_)
        return true; // no log: every commit is already in the file
    if (log >= 0 && ::fdatasync(log) == 0)
        return true;
    error_ = Error::make(DLDataErrorDomain, 134030,
                         QStringLiteral("The store's log could not be written to the disk."));
    return false;
}

int CommitInParts::pagesSinceCopyBack() {
    // A log copied back whole starts again from its beginning at the next commit.
    if (logPages_ < copiedBackAt_)
        copiedBackAt_ = 0;
    return logPages_ - copiedBackAt_;
}

void CommitInParts::copyLogBack() {
    if (pagesSinceCopyBack() == 0)
        return;
    // Passive: the window's saves go on meanwhile; pages a reader still needs wait for the next one.
    sqlite3_wal_checkpoint_v2(context_.connection(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    copiedBackAt_ = logPages_;
}

bool CommitInParts::unitDone() {
    if (error_)
        return false;
    ++unitsPending_;
    if (lock_ == Lock::ForTheWrites) {
        if (++unitsUnwritten_ >= kUnitsPerWrite && !writeUnits())
            return false;
        if (!partOpen_ || (unitsPending_ < largestPart_ && partBegan_.elapsed() < kLongestWritingPartMs &&
                           !context_.store().writeLockWaits().someoneWaits()))
            return true;
        return commit();
    }
    if (lock_ == Lock::ForThePart) {
        if (unitsPending_ < largestPart_ && partBegan_.elapsed() < kHeldPartMs)
            return true;
        return commit() && beginPart();
    }
    if (unitsPending_ < partSize_)
        return true;
    if (!partOpen_ && context_.hasChanges()) {
        // While a save of the window waits for the lock or holds it, the work goes on and the part grows,
        // up to half as large again: the time it would spend waiting goes into its next units instead.
        if (unitsPending_ < std::min(partSize_ * kLongestDeferralPercent / 100, largestPart_)) {
            if ((unitsPending_ - partSize_) % kUnitsBetweenTries != 0 ||
                context_.store().writeLockWaits().someoneWaits())
                return true;
            bool busy = false;
            Error error;
            if (!context_.tryBeginTransaction(busy, &error)) {
                if (busy)
                    return true;
                error_ = error;
                return false;
            }
            partOpen_ = true;
        } else if (!beginPart()) {
            // Waited for here rather than in the commit, whose time sizes the next part.
            return false;
        }
    }
    return commit();
}

bool CommitInParts::commitRest() {
    DL_ASSERT(lock_ != Lock::ForTheCommit, "commitRest: its last commit is the one that flushes the log");
    if (journal_)
        journal_->endWithNextSave();
    return !error_ && commit();
}

bool CommitInParts::finish() {
    if (journal_)
        journal_->endWithNextSave();
    if (lock_ != Lock::ForTheCommit) {
        // The last part commits as the others did, without flushing the log while it holds the lock; the
        // log is flushed after, and then copied back, so that no save of the window waits for the disk.
        if (error_ || !commit() || !flushLog())
            return false;
        copyLogBack();
        return true;
    }
    // The last commit flushes the log to the disk while it holds the write lock: what the parts before it
    // wrote is flushed (and copied back) before, without the lock.
    copyLogBack();
    flushEveryCommit(context_, true, nullptr);
    if (error_)
        return false;
    return commit();
}

bool CommitInParts::commit() {
    const qint64 units = std::exchange(unitsPending_, 0);
    // A part that holds the lock commits even without changes, to give the lock up; one that does not yet
    // takes it for its commit alone.
    bool journalAlone = false; // a commit that only removes the journal's note is no part of the work
    if (!partOpen_) {
        // The work's last commit removes its journal's note, with the last changes or alone.
        const bool endsJournal = journal_ && journal_->waitsForItsEnd();
        if (!context_.hasChanges() && !endsJournal)
            return true;
        if (parts_ > 0)
            context_.store().writeLockWaits().letWaitingWritersGo(kLongestWaitingSaveMs);
        if (!context_.hasChanges()) {
            Error error;
            if (!context_.beginTransaction(&error)) {
                error_ = error;
                return false;
            }
            partOpen_ = true;
            journalAlone = true;
        }
    }
    unitsUnwritten_ = 0;
    QElapsedTimer watch;
    watch.start();
    Error error;
    const bool saved = context_.save(&error);
    partOpen_ = false; // a failed save gives the lock up too
    if (!saved) {
        error_ = error;
        return false;
    }
    if (journal_)
        journal_->endSaved();
    if (journalAlone)
        return true;
    const qint64 elapsedNs = std::max<qint64>(watch.nsecsElapsed(), 1);
    longestCommitNs_ = std::max(longestCommitNs_, elapsedNs);
    ++parts_;
    if (pagesSinceCopyBack() >=
        (lock_ == Lock::ForTheWrites ? kLogPagesBeforeCopyBackWhileWriting : kLogPagesBeforeCopyBack))
        copyLogBack();
    if (lock_ == Lock::ForTheWrites)
        startWritingLogOut();
    if (lock_ != Lock::ForTheCommit)
        return true;
    // The next part is as large as this machine commits within the goal, judged by this commit.
    if (units > 0) {
        const double fitting = double(units) * double(kCommitGoalMs * 1'000'000) / double(elapsedNs);
        partSize_ = std::clamp<qint64>(qint64(fitting), std::min(kSmallestPart, largestPart_), largestPart_);
        // Growing at most fourfold keeps a commit slowed by a busy disk from making the next one too large.
        partSize_ = std::min(partSize_, std::max(units, kSmallestPart) * 4);
        // Shrinking at most by half: one commit slowed by a checkpoint or a disk busy elsewhere says little
        // about the next, and many small parts write the same index pages again and again.
        partSize_ = std::min(std::max(partSize_, units / 2), largestPart_);
    }
    return true;
}
