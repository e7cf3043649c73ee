#pragma once

#include "platform/data/WriteLockWaits.h"
#include "platform/foundation/Error.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement. Parameters are bound by position (from 1); columns read from 0.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    void bindNull(int index);
    void bindInt(int index, int64_t value);
    // The text is copied into a buffer of the statement's own for that parameter, kept from one run to
    // the next, so that binding the same parameter again allocates nothing once its buffer is large enough.
    void bindText(int index, const QString& text);
    // Text already in UTF-8.
    void bindUtf8(int index, std::string_view text);
    // SQLITE_ROW: true; SQLITE_DONE: false; anything else sets `failed()`.
    bool step();
    bool failed() const { return failed_; }
    void reset(); // ready to run again, bindings cleared

    bool isNull(int column) const;
    int64_t intValue(int column) const;
    std::string_view textView(int column) const;
    QString textValue(int column) const;

private:
    // The buffer of parameter `index` (from 1), which SQLite reads in place until it is bound again.
    QByteArray& textBuffer(int index);

    sqlite3* db_;
    sqlite3_stmt* statement_;
    bool failed_ = false;
    int result_ = 0;
    std::vector<QByteArray> texts_; // by parameter, from 1
};

// One SQLite connection with the functions our schema relies on registered: the DLDECIMAL collation
// (numeric order of decimal text), DLLOCALIZED (the user's collation ignoring case, made when a statement
// first sorts by it), dl_fold (case and diacritic folding) and dl_decsum (the exact sum of decimal text;
// SQLite's SUM and TOTAL are never used on money).
class SqlConnection {
public:
    ~SqlConnection();

    static std::unique_ptr<SqlConnection> open(const QString& path, bool create, Error* error);
    // Sets the library up once, before its first connection: without the memory statistics nothing reads,
    // connections on several threads (the sums and counts of a start) no longer take one lock for every
    // allocation.
    static void prepareLibrary();
    sqlite3* handle() const { return db_; }

    bool execute(const char* sql, Error* error = nullptr);
    // A statement prepared once and kept for the connection's lifetime, reset before it is handed out.
    SqlStatement* cached(const QString& sql);
    std::unique_ptr<SqlStatement> prepare(const QString& sql, Error* error = nullptr);
    QString lastErrorMessage() const;
    int lastErrorCode() const;
    Error makeError(int code, const QString& description) const;

    // While another connection holds the write lock, this one tries again every millisecond for at most
    // `timeoutMs` (rather than SQLite's own waits, which grow to a tenth of a second and so miss a lock
    // given up for a moment), and tells `waits` how long it waits.
    void waitForWriteLock(std::shared_ptr<WriteLockWaits> waits, int timeoutMs);
    // While false, a statement that finds the write lock held fails at once with SQLITE_BUSY instead.
    void setWaitsForWriteLock(bool waits) { waitsForWriteLock_ = waits; }

private:
    explicit SqlConnection(sqlite3* db);
    static bool registerFunctions(sqlite3* db);
    static int onBusy(void* connection, int tries);
    void endWait();

    sqlite3* db_;
    QHash<QString, SqlStatement*> cache_;
    std::shared_ptr<WriteLockWaits> waits_;
    int busyTimeoutMs_ = 0;
    int64_t busySinceNs_ = 0;
    bool waiting_ = false;
    bool waitsForWriteLock_ = true;
};
