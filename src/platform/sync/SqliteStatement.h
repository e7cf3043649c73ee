#pragma once

#include "platform/foundation/Error.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <cstdint>

// A prepared statement over SQLite's C API; values are always bound, never spliced into the SQL.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, const QString& text);
    SqliteStatement& bindNull(int index);
    SqliteStatement& bind(int index, int64_t value);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    void reset();
    QString text(int column) const;
    int64_t integer(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// Runs SQL without results; answers SQLite's result code.
int sqliteExecute(sqlite3* db, const char* sql);
// The connection's latest failure. A statement's failure is kept when it steps, so that finalising it
// or another statement (which resets the connection's own message to "not an error") loses nothing.
QString sqliteMessage(sqlite3* db);
// The engine's error for a read or a write the store refused: `what` and SQLite's message.
Error syncStoreFailure(sqlite3* db, const QString& what);
