#pragma once

#include "import/BankSyncPullResult.h"
#include "platform/data/SaveNotification.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class PersistentStore;
class QThread;

// Merges one bank-sync pull reply (BankMerge::importPlaidTransactions) into the linked accounts on a
// thread of its own with a context of its own on the store, so that a pull of many lines never stalls
// the window; its changes are saved in parts as it goes (CommitInParts). Then, on the thread the object
// lives on, `finished` tells what each account took and the save for the main context to take in with
// mergeChangesFromSave (none when nothing was saved). `failure` is empty, or says that the merge could
// not start or a part could not be saved; then what the parts saved is taken back out (PartsTakeBack),
// and only what could not be taken back stays saved, in `saved`, until the next open of the store takes
// it back. The pull is noted in the store as it is saved (ImportJournal), so that one the process did not
// live to end is taken back whole at the next open. Before it begins, what an earlier import left when
// its own take-back failed is taken back (ImportJournal::takeBackBeforeImport), and is in `saved` too;
// when that fails, the pull is not merged and `failure` says so.
class BankSyncPullOperation : public QObject {
    Q_OBJECT
public:
    BankSyncPullOperation(std::shared_ptr<PersistentStore> store, QJsonObject reply);
    // Waits for a running merge.
    ~BankSyncPullOperation() override;

    // Runs merge() on a thread of its own. Once per operation.
    void start();
    // The whole merge on the calling thread (what start() runs); the signal is posted all the same.
    void merge();

    // Benchmarks: the longest one commit of the merge took.
    qint64 longestCommitNs() const { return longestCommitNs_; }

signals:
    void finished(const BankSyncPullResult& result, const std::optional<SaveNotification>& saved,
                  const QString& failure);

private:
    std::shared_ptr<PersistentStore> store_;
    QJsonObject reply_;
    QThread* thread_ = nullptr;
    qint64 longestCommitNs_ = 0;
};
