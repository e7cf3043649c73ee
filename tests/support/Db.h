#pragma once

#include <QString>

#include <memory>

#include <sqlite3.h>

namespace test {

// A plain SQLite connection that tests drive with statements of their own (no object graph), to make
// databases on purpose and to look into the ones the code wrote.
class Db {
public:
    explicit Db(const QString& path);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs statements that take no values; false when SQLite refused one.
    bool exec(const QString& sql);
    // The first column of the first row, or -1 when there is none.
    qint64 integer(const QString& sql);
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Overwrites the start of the first page of the named table or index in `file`, which a check of every
// page then reports while reading the schema still works. The page is looked up in `cleanCopy` (the same
// store, closed cleanly; by default the file itself): a connection to a file with a write-ahead log would
// fold the log into it. False when there is no such page.
bool damageFirstPageOf(const QString& file, const QString& name, const QString& cleanCopy = {});

// A database in WAL mode with `rows` rows in table "entry"; the connection is returned open so that the
// rows may still lie in the write-ahead log.
std::unique_ptr<Db> makeWalDatabase(const QString& path, int rows);

} // namespace test
