/*
 * Copies, checks and folds SQLite database files, each operation on connections of its own that
 * close when it returns. A connection is opened first and its handle tested; only then do
 * statements or the backup run on it. Failures come back as false, with a text naming the path if
 * the caller passed somewhere to put it.
 */
#include "store/DatabaseSnapshot.h"

#include <QFile>

#include <sqlite3.h>

namespace {

constexpr int busyTimeoutMilliseconds = 10000;

void report(QString* errorMessage, const QString& text) {
    if (errorMessage)
        *errorMessage = text;
}

// Owns one SQLite handle for its scope. A null handle means that opening failed, so callers test
// handle() before calling run().
class Connection {
public:
    Connection(const QString& path, int flags) {
        const int status = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
        if (status != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it must still be
            // closed. Its message is copied first because the text belongs to the handle; without
            // a handle the status code supplies the text.
            error_ = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(status));
            sqlite3_close_v2(db_);
            db_ = nullptr;
        } else {
            sqlite3_busy_timeout(db_, busyTimeoutMilliseconds);
        }
    }
    ~Connection() {
        if (db_)
            sqlite3_close_v2(db_);
    }
    // A copy would close the same handle twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    QString error() const { return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : error_; }

    // Runs a statement and collects the first column of every row.
    bool run(const char* sql, QStringList* rows = nullptr) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        int status = SQLITE_ROW;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
            if (rows)
                rows->append(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        }
        sqlite3_finalize(statement);
        // The loop also ends on an error, so only SQLITE_DONE counts as success. After a failure,
        // rows may already hold part of the result.
        return status == SQLITE_DONE;
    }

private:
    sqlite3* db_ = nullptr;
    QString error_;
};

} // namespace

bool DatabaseSnapshot::copy(const QString& sourcePath, const QString& targetPath, QString* errorMessage) {
    if (!QFile::exists(sourcePath)) {
        report(errorMessage, QStringLiteral("%1 does not exist").arg(sourcePath));
        return false;
    }
    // The backup replaces the whole content of its destination, so an existing file is refused
    // before it is opened.
    if (QFile::exists(targetPath)) {
        report(errorMessage, QStringLiteral("%1 already exists").arg(targetPath));
        return false;
    }
    // Read-write without create: a reader of a database in WAL mode needs its shared-memory file.
    Connection source(sourcePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!source.handle()) {
        report(errorMessage, QStringLiteral("cannot open %1: %2").arg(sourcePath, source.error()));
        return false;
    }
    Connection target(targetPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (!target.handle()) {
        report(errorMessage, QStringLiteral("cannot create %1: %2").arg(targetPath, target.error()));
        return false;
    }
    // SQLite records backup errors on the destination connection, which is why the messages below
    // ask target and not source.
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup) {
        report(errorMessage, QStringLiteral("cannot copy %1: %2").arg(sourcePath, target.error()));
        QFile::remove(targetPath);
        return false;
    }
    // One step copies every page inside one read transaction: the copy is a single moment's state.
    int status = SQLITE_OK;
    do {
        // -1 asks for all remaining pages. Busy and locked are passing states after which the same
        // backup can be stepped again; another status ends the loop.
        status = sqlite3_backup_step(backup, -1);
        if (status == SQLITE_BUSY || status == SQLITE_LOCKED)
            sqlite3_sleep(20);
    } while (status == SQLITE_BUSY || status == SQLITE_LOCKED);
    // Called on success and failure alike, since it frees the backup object, and it has to happen
    // before the two connections close.
    const int finish = sqlite3_backup_finish(backup);
    if (status != SQLITE_DONE || finish != SQLITE_OK) {
        report(errorMessage, QStringLiteral("cannot copy %1: %2").arg(sourcePath, target.error()));
        QFile::remove(targetPath);
        return false;
    }
    return true;
}

bool DatabaseSnapshot::passesQuickCheck(const QString& path, QString* errorMessage) {
    if (!QFile::exists(path)) {
        report(errorMessage, QStringLiteral("%1 does not exist").arg(path));
        return false;
    }
    Connection db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!db.handle()) {
        report(errorMessage, QStringLiteral("cannot open %1: %2").arg(path, db.error()));
        return false;
    }
    QStringList rows;
    // SQLite reads the file's header only when first needed, so a file that is no database can
    // open without error and fail here.
    if (!db.run("PRAGMA quick_check", &rows)) {
        report(errorMessage, QStringLiteral("%1 is not a usable database: %2").arg(path, db.error()));
        return false;
    }
    // A sound database answers with the single row "ok"; a damaged one gives a row for each
    // problem found, joined here into one message.
    if (rows != QStringList{QStringLiteral("ok")}) {
        report(errorMessage, QStringLiteral("%1 is damaged: %2").arg(path, rows.join(QStringLiteral("; "))));
        return false;
    }
    return true;
}

bool DatabaseSnapshot::foldJournalIntoFile(const QString& path, QString* errorMessage) {
    Connection db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!db.handle()) {
        report(errorMessage, QStringLiteral("cannot open %1: %2").arg(path, db.error()));
        return false;
    }
    QStringList mode;
    if (!db.run("PRAGMA journal_mode=DELETE", &mode) || mode != QStringList{QStringLiteral("delete")}) {
        report(errorMessage, QStringLiteral("cannot fold the journal of %1: %2").arg(path, db.error()));
        return false;
    }
    return true;
}
