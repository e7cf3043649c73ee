#pragma once

#include "platform/data/DataModel.h"
#include "platform/data/SaveNotification.h"
#include "platform/data/WriteLockWaits.h"
#include "platform/foundation/Error.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ChangeObserver;
class ObjectContext;
class SqlConnection;

// One SQLite store file with its model. Opening checks the file (a file that is not a store of ours
// fails with an error and is left untouched), then applies any schema steps in one transaction.
//
// The check of every page (SQLite's quick_check) reads the whole file, which takes longer than a person
// waits at launch. It runs at open when the last session did not end cleanly: its write-ahead log is
// still there with content (the last connection of a session that ends removes it), or a rollback
// journal is. Otherwise the owner runs checkIntegrity() once the window is up, off the main thread.
// Contexts made from it each have their own connection; the store itself is shared between threads.
class PersistentStore : public std::enable_shared_from_this<PersistentStore> {
public:
    using SaveListener = std::function<void(const SaveNotification&)>;

    // Error codes of DLDataErrorDomain for a store that cannot be opened.
    static constexpr int kErrorCannotOpen = 256;     // the file cannot be opened or created
    static constexpr int kErrorNotAStore = 259;      // the file is not a database, or not one of ours
    static constexpr int kErrorNewerSchema = 134100; // written by a newer version of the program
    static constexpr int kErrorSchemaStep = 134110;  // a schema step failed; nothing was changed

    static std::shared_ptr<PersistentStore> open(const QString& path, const DataModel& model, Error* error);
    ~PersistentStore();

    // True when no session has the file open now or ended without closing it (see above).
    static bool lastSessionEndedCleanly(const QString& path);
    // Every page of the file checked on a read-only connection of its own (any thread): none when the
    // file is sound, else the error a damaged store is refused with.
    static std::optional<Error> checkIntegrity(const QString& path);
    // Whether open() checked every page (the last session had not ended cleanly).
    bool checkedAtOpen() const { return checkedAtOpen_; }

    const QString& path() const { return path_; }
    const QString& identifier() const { return identifier_; } // the store's own UUID, upper case
    const DataModel& model() const { return model_; }

    // A context with its own connection; it belongs to the thread that uses it.
    std::unique_ptr<ObjectContext> newContext(Error* error = nullptr);

    // Told of every save of every context on this store, inside the save's transaction.
    void setChangeObserver(std::shared_ptr<ChangeObserver> observer);
    std::shared_ptr<ChangeObserver> changeObserver() const;

    // Listeners run after each successful save, on the saving thread.
    quint64 addSaveListener(SaveListener listener);
    void removeSaveListener(quint64 token);
    void postSave(const SaveNotification& notification);

    // Whether a context of this store waits for the write lock (see WriteLockWaits).
    const WriteLockWaits& writeLockWaits() const { return *writeLockWaits_; }

private:
    PersistentStore(QString path, const DataModel& model, QString identifier);

    QString path_;
    const DataModel& model_;
    QString identifier_;
    bool checkedAtOpen_ = false;
    mutable std::mutex mutex_;
    std::unique_ptr<SqlConnection> opening_; // open()'s own connection, until the first context takes it
    std::shared_ptr<ChangeObserver> observer_;
    std::vector<std::pair<quint64, SaveListener>> listeners_;
    quint64 nextToken_ = 1;
    std::shared_ptr<WriteLockWaits> writeLockWaits_ = std::make_shared<WriteLockWaits>();
};
