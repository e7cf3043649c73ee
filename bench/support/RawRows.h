#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include <sqlite3.h>

namespace bench {

// A plain SQLite connection to the store at `path`, for the raw floors of the benchmarks.
sqlite3* openRaw(const QString& path);
// The first column of the first row of a query without parameters, as text; empty when there is none.
QString rawText(sqlite3* db, const char* sql);

// Rows of entity tables held as SQLite values, to be written again exactly as they were.
class RawRows {
public:
    RawRows() = default;
    RawRows(const RawRows&) = delete;
    RawRows& operator=(const RawRows&) = delete;
    RawRows(RawRows&& other) noexcept : tables_(std::move(other.tables_)) {}
    ~RawRows();

    // Every row of the table whose key is above `afterRow`, every column but the key.
    void read(sqlite3* db, const QString& table, qint64 afterRow);
    // One transaction of prepared inserts, as plain as SQLite allows: a statement a table, its values
    // bound column by column.
    bool writeInto(sqlite3* db) const;

private:
    struct Table {
        QString name;
        QStringList columns;
        std::vector<sqlite3_value*> values;
    };
    std::vector<Table> tables_;
};

} // namespace bench
