/*
 * Gives the benchmarks direct SQLite access to a store and copies rows between databases without
 * converting their values. Each RawRows::read adds one table to tables_, and writeInto inserts
 * them in the order they were read, all in one transaction. The key column is not carried over, so
 * the inserts leave it to the receiving database.
 */
#include "bench/support/RawRows.h"

namespace bench {

sqlite3* openRaw(const QString& path) {
    sqlite3* db = nullptr;
    // Without the create flag, a missing file is not made into a new empty database.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

QString rawText(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    QString result;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    // Also reached when the prepare failed: the statement is then null, and finalizing null does
    // nothing.
    sqlite3_finalize(statement);
    return result;
}

// The values are copies owned by this object, which is why it can be moved but not copied: two
// owners would free them twice.
RawRows::~RawRows() {
    for (Table& table : tables_)
        for (sqlite3_value* value : table.values)
            sqlite3_value_free(value);
}

void RawRows::read(sqlite3* db, const QString& table, qint64 afterRow) {
    Table read;
    read.name = table;
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\" WHERE _pk > ?").arg(table).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, afterRow);
    const int columns = sqlite3_column_count(statement);
    // Starts at 1 because column 0 is taken to be the key, so _pk must be the table's first
    // column.
    for (int column = 1; column < columns; ++column)
        read.columns.append(u'"' + QString::fromUtf8(sqlite3_column_name(statement, column)) + u'"');
    // A column's value lasts only until the next step, hence the duplicates. They lie row after
    // row in one flat vector: with 3 columns, the third row starts at index 6.
    while (sqlite3_step(statement) == SQLITE_ROW)
        for (int column = 1; column < columns; ++column)
            read.values.push_back(sqlite3_value_dup(sqlite3_column_value(statement, column)));
    sqlite3_finalize(statement);
    tables_.push_back(std::move(read));
}

bool RawRows::writeInto(sqlite3* db) const {
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const Table& table : tables_) {
        if (table.columns.isEmpty())
            continue;
        QStringList marks(table.columns.size(), QStringLiteral("?"));
        const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                   .arg(table.name, table.columns.join(u','), marks.join(u','))
                                   .toUtf8();
        sqlite3_stmt* statement = nullptr;
        ok = ok && sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK;
        const size_t width = size_t(table.columns.size());
        // Once a step fails, ok stays false, the remaining rows and tables are skipped, and the
        // transaction ends in a rollback.
        for (size_t start = 0; ok && start < table.values.size(); start += width) {
            for (size_t column = 0; column < width; ++column)
                sqlite3_bind_value(statement, int(column) + 1, table.values[start + column]);
            ok = sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    }
    // A rollback that succeeds still returns false, through the final ok.
    return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

} // namespace bench
