#pragma once

#include "platform/data/SaveNotification.h"
#include "platform/foundation/Error.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <optional>

class ImportJournal;
class ObjectContext;

// Saves the changes of background work on a context of its own in parts as the work goes, each part
// one short write transaction, so that a save of the window never waits behind a commit for longer
// than a frame. Between two parts a waiting save goes first. The size of a part follows the time its
// commits take: what one part holds is committed within kCommitGoalMs on this machine. A part whose
// commit would wait for the lock (a save of the window holds it or waits for it) goes on with more units
// instead, up to half as large again, so that the work loses little time waiting behind the window's saves.
//
// Work whose units read the store (a delete looks up what goes with the record) holds the write lock for
// the whole part instead, from its first unit to its commit, so that each read writes only the changes
// made since the one before, not all of the part's again; its part ends after kHeldPartMs.
//
// Work that makes many records (an import) writes them as it goes instead: a part takes the write lock
// at its first write and writes the records made since every few units, and ends as soon as a save of
// the window waits for the lock, or after kLongestWritingPartMs. A commit then has little left to write,
// and parts are long while nobody else writes: each commit writes again every index page its records
// touched (a part of a few hundred lines touches most pages of an index by payee or category), so
// fewer, longer parts write far less.
//
// What the parts committed is in the store once committed: a failure or a stop after the first part
// leaves those parts saved (each a whole set of units of work) and the rest not. Work that is to be whole
// or absent (an import) keeps a journal (ImportJournal) that notes every part and goes with the last one,
// so that parts left by a crash are taken back at the next open, and takes back itself what it saved
// when it stops (PartsTakeBack). Its save notification gathers every part's, for the window's context to
// take in once, when the work ends.
class CommitInParts {
public:
    // Well within a frame: a save of the window that finds a part committing waits for it at most.
    static constexpr qint64 kCommitGoalMs = 5;

    static constexpr qint64 kHeldPartMs = 4;

    // A part that writes as it goes ends after this, if no save of the window asked for the lock first;
    // what its commit still holds (validating its records, writing its pages into the log) takes well
    // under kCommitGoalMs.
    static constexpr qint64 kLongestWritingPartMs = 25;
    static constexpr qint64 kUnitsPerWrite = 32;

    static constexpr qint64 kLargestPart = 8192;
    // Lock::ForTheCommit: the units of the first part; the later ones follow its commit's time.
    static constexpr qint64 kFirstPart = 64;

    // When the part holds the write lock: for its commit alone, from its first unit on, or from its
    // first write on, writing as it goes.
    enum class Lock { ForTheCommit, ForThePart, ForTheWrites };

    // largestPart bounds the units of one part.
    explicit CommitInParts(ObjectContext& context, Lock lock = Lock::ForTheCommit,
                           qint64 largestPart = kLargestPart);
    ~CommitInParts();
    CommitInParts(const CommitInParts&) = delete;
    CommitInParts& operator=(const CommitInParts&) = delete;

    // One unit of work is whole (a line merged): commits the part once it is big enough. False once a
    // commit failed; nothing is committed after that.
    bool unitDone();
    // The journal of the work, whose note the last commit (finish(), commitRest()) removes; none: no note.
    void keepJournal(ImportJournal* journal) { journal_ = journal; }

    // Commits what is left; false when that or an earlier commit failed.
    bool finish();
    // A part that holds the lock (not Lock::ForTheCommit): commits what is left without flushing the log,
    // so that the caller can let its records go while finish() then flushes the log; false when that or
    // an earlier commit failed.
    bool commitRest();

    int partsCommitted() const { return parts_; }
    const std::optional<Error>& error() const { return error_; }
    // Every committed part's changes, in one.
    const SaveNotification& saved() const { return saved_; }
    // The longest time one commit took.
    qint64 longestCommitNs() const { return longestCommitNs_; }

private:
    bool commit();
    // Lock::ForThePart, Lock::ForTheWrites: the write transaction of the next part, begun once waiting
    // saves went first.
    bool beginPart();
    // Lock::ForTheWrites: writes what the units made since the last write, beginning the part if needed.
    bool writeUnits();
    // The log's pages, written by parts committed without flushing, made durable without the lock.
    bool flushLog();
    // Lock::ForTheWrites: the disk begins taking the log's new pages, without waiting for it.
    void startWritingLogOut();
    // The log's file, opened once (-1: none).
    int logDescriptor();
    // Copies the log's pages back into the file, flushing both, outside any write transaction.
    int pagesSinceCopyBack();
    void copyLogBack();

    ObjectContext& context_;
    ImportJournal* journal_ = nullptr;
    Lock lock_;
    QElapsedTimer partBegan_;
    quint64 listener_ = 0;
    SaveNotification saved_;
    std::optional<Error> error_;
    qint64 unitsPending_ = 0;
    qint64 unitsUnwritten_ = 0; // Lock::ForTheWrites: made since the last write
    bool partOpen_ = false;     // its write transaction is open
    int logDescriptor_ = -1;
    bool logMissing_ = false; // the log's file is not there (nothing to flush), as opposed to not opened
    qint64 largestPart_;
    qint64 partSize_;
    int parts_ = 0;
    qint64 longestCommitNs_ = 0;
    int logPages_ = 0;     // the log's length after the last commit
    int copiedBackAt_ = 0; // its length at the last copy back (a reader may keep it from restarting)
};
