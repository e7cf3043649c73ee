/*
 * Gives tests a raw SQLite connection and uses it to build awkward databases. The connection is
 * closed when its object is destroyed, and the two helpers depend on that lifetime in opposite
 * ways. The damaging helper lets it end before writing bytes straight into the file, while the WAL
 * helper hands it to the caller still open.
 */
#include "support/Db.h"

#include <QFile>

namespace test {

Db::Db(const QString& path) {
    sqlite3_open(QFile::encodeName(path).constData(), &db_);
}

Db::~Db() {
    sqlite3_close_v2(db_);
}

bool Db::exec(const QString& sql) {
    return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

qint64 Db::integer(const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    // The -1 also stays when SQLite refuses the statement, so a stored -1 cannot be told from
    // either case.
    qint64 value = -1;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

bool damageFirstPageOf(const QString& file, const QString& name, const QString& cleanCopy) {
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        // The inner scope closes this connection before the file is changed behind SQLite's back.
        Db raw(cleanCopy.isEmpty() ? file : cleanCopy);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(raw.handle(), "SELECT rootpage FROM sqlite_master WHERE name = ?", -1,
                               &statement, nullptr) == SQLITE_OK) {
            const QByteArray utf8 = name.toUtf8();
            sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                page = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        pageSize = raw.integer(QStringLiteral("PRAGMA page_size"));
    }
    QFile out(file);
    // Pages count from 1, so page 3 of 4096 bytes starts at byte 8192. Page 1 is refused because
    // it holds the file header and the schema; 0 means that the name was not found.
    if (page <= 1 || pageSize <= 0 || !out.open(QIODevice::ReadWrite) || !out.seek((page - 1) * pageSize))
        return false;
    return out.write(QByteArray(64, '\xa5')) == 64;
}

std::unique_ptr<Db> makeWalDatabase(const QString& path, int rows) {
    auto db = std::make_unique<Db>(path);
    db->exec("PRAGMA journal_mode=WAL");
    // Without automatic checkpoints, a commit leaves the rows in the log however many there are.
    db->exec("PRAGMA wal_autocheckpoint=0");
    db->exec("CREATE TABLE entry (id INTEGER PRIMARY KEY, amount TEXT NOT NULL)");
    db->exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db->handle(), "INSERT INTO entry (amount) VALUES (?)", -1, &insert, nullptr);
    for (int i = 1; i <= rows; ++i) {
        const QByteArray amount = QByteArray::number(i) + ".25";
        sqlite3_bind_text(insert, 1, amount.constData(), int(amount.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A stepped statement must be reset before the next value can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    db->exec("COMMIT");
    return db;
}

} // namespace test
