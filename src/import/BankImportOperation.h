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
// The account is the record of `accountID` in that context. Everything the merge changed is saved in one
// save at the end, or nothing at all: a failure or abort() drops the context whole. It takes the write
// lock for short writes only (rows reserved for new records, queries that see its changes) and for the
// final save. Every signal is delivered on the thread the object lives on: progress as values to set,
// then exactly one of finished, failed or saveFailed. The main context takes the save in with
// mergeChangesFromSave.
class BankImportOperation : public QObject {
    Q_OBJECT
public:
    BankImportOperation(std::shared_ptr<PersistentStore> store, ObjectID accountID,
                        ActivityDictionary dictionary);
    // Stops a running merge and waits for its thread.
    ~BankImportOperation() override;

    // Runs import() on a thread of its own. Once per operation.
    void start();
    // Asks the merge to stop at its next line; it ends with failed("Abort").
    void abort() { abortImport_ = true; }
    // The whole merge on the calling thread (what start() runs); the signals are posted all the same.
    void import();

signals:
    void progressChanged(qint64 value, qint64 maximum);
    void progressLabelChanged(const QString& label);
    void finished(const BankImportResult& result);
    // `dateOrder`: the account's date order as the merge left it (a guess made before the failure), for
    // the caller to keep; empty when the account has none.
    void failed(const ImportException& exception, const QString& dateOrder);
    void saveFailed(const QString& message);

private:
    bool reportProgress(qint64 value, qint64 maximum);
    void post(std::function<void()> call);

    std::shared_ptr<PersistentStore> store_;
    ObjectID accountID_;
    ActivityDictionary dictionary_;
    std::atomic<bool> abortImport_ = false;
    QThread* thread_ = nullptr;
    qint64 lastReported_ = -1;
};
