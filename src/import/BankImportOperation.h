#pragma once

#include "import/ActivityDictionary.h"
#include "import/BankMerge.h"
#include "import/ImportException.h"
#include "platform/data/ObjectID.h"
#include "platform/data/SaveNotification.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class PersistentStore;
class QThread;

// What a bank file's merge did and the save that wrote it (none when nothing changed).
struct BankImportResult {
    ImportResult counts;
    std::optional<SaveNotification> notification;
};

// Merges one bank file, already read and with every question to the person answered, into one account,
// on a thread of its own with a context of its own on the store, so that the window goes on answering.
// The account is the record of `accountID` in that context. What the merge changes is saved in parts as
// it goes (CommitInParts), so that it takes the write lock only for short writes and a save of the window
// never waits long behind it. A failure or abort() before the end drops the context and takes what the
// parts saved back out (PartsTakeBack): the person gets the whole file or nothing of it. Every part is
// noted in the store with the part (ImportJournal) and the note goes with the last one: when the process
// dies before the end, or the taking back fails, the next open of the store takes the parts back.
// Before it begins, what an earlier import left when its own take-back failed is taken back
// (ImportJournal::takeBackBeforeImport); when that fails, the merge is not begun (saveFailed).
// Every signal is delivered on the thread the object lives on: earlierImportTakenBack first if anything
// was, progress as values to set, then exactly one of finished, failed or saveFailed. The main context takes
// the saved changes in with mergeChangesFromSave.
class BankImportOperation : public QObject {
    Q_OBJECT
public:
    BankImportOperation(std::shared_ptr<PersistentStore> store, ObjectID accountID,
                        ActivityDictionary dictionary);
    // Stops a running merge and waits for its thread.
    ~BankImportOperation() override;

    // The bank file's path, to name the import to the person.
    void setFileName(const QString& path) { fileName_ = path; }

    // Runs import() on a thread of its own. Once per operation.
    void start();
    // Asks the merge to stop at its next line; it ends with failed("Abort").
    void abort() { abortImport_ = true; }
    // The whole merge on the calling thread (what start() runs); the signals are posted all the same.
    void import();

signals:
    // What was taken back of an earlier import before this one, for the main context to take in.
    void earlierImportTakenBack(const SaveNotification& takenBack);
    void progressChanged(qint64 value, qint64 maximum);
    void progressLabelChanged(const QString& label);
    void finished(const BankImportResult& result);
    // `dateOrder`: the account's date order as the merge left it (a guess made before the failure), for
    // the caller to keep; empty when the account has none.
    void failed(const ImportException& exception, const QString& dateOrder);
    // `partSaved`: what parts committed before the failure, for the main context to take in.
    void saveFailed(const QString& message, const std::optional<SaveNotification>& partSaved);

public:
    // Benchmarks: the longest one commit of the finished merge took.
    qint64 longestCommitNs() const { return longestCommitNs_; }

private:
    void reportProgress(qint64 value, qint64 maximum);
    void post(std::function<void()> call);

    std::shared_ptr<PersistentStore> store_;
    ObjectID accountID_;
    ActivityDictionary dictionary_;
    QString fileName_;
    std::atomic<bool> abortImport_ = false;
    QThread* thread_ = nullptr;
    qint64 lastReported_ = -1;
    std::atomic<qint64> longestCommitNs_ = 0;
};
