/*
 * Wraps prepared statements so that the message of a failure outlives the statement that caused
 * it. The constructor and step record a failure with its connection, a later successful step on
 * that connection clears it, and sqliteMessage falls back on the record once SQLite reports no
 * error. A statement that cannot be prepared stays null, and its callers learn of it from step.
 */
#include "platform/sync/SqliteStatement.h"

#include "platform/sync/SyncError.h"

namespace {
// The last statement of this thread that failed, while no later step on its connection succeeded.
struct StepFailure {
    sqlite3* db = nullptr;
    QString message;
};
// One failure per thread, whatever the connection, so sqliteMessage must be called on the thread
// that failed.
thread_local StepFailure lastFailure;

void remember(sqlite3* db) {
    lastFailure = {db, QString::fromUtf8(sqlite3_errmsg(db))};
}
} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
        remember(db);
        statement_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

SqliteStatement& SqliteStatement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `utf8` is gone when this returns.
    sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    sqlite3_bind_null(statement_, index);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

int SqliteStatement::step() {
    if (!statement_)
        return SQLITE_MISUSE;
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW || result == SQLITE_DONE) {
        if (lastFailure.db == db_)
            lastFailure = {};
    } else {
        remember(db_);
    }
    return result;
}

void SqliteStatement::reset() {
    // sqlite3_reset alone keeps the bindings.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

QString SqliteStatement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // The text is fetched before its length, because fetching may convert the value and the count
    // must be that of the converted bytes.
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(statement_, column)) : QString();
}

int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int sqliteExecute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

QString sqliteMessage(sqlite3* db) {
    if (sqlite3_errcode(db) == SQLITE_OK && lastFailure.db == db && !lastFailure.message.isEmpty())
        return lastFailure.message;
    return QString::fromUtf8(sqlite3_errmsg(db));
}

Error syncStoreFailure(sqlite3* db, const QString& what) {
    return syncError(SyncErrorCode::StoreFailure, QStringLiteral("%1: %2").arg(what, sqliteMessage(db)));
}
