#pragma once

// Small helpers of the store's tests: plain SQLite databases and files made on purpose.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtEndian>

#include <sqlite3.h>

namespace storefixtures {

// An SQLite connection that tests drive with plain statements.
class Db {
public:
    explicit Db(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &db_); }
    ~Db() { sqlite3_close_v2(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    bool exec(const QString& sql) {
        return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    qint64 integer(const QString& sql) {
        sqlite3_stmt* statement = nullptr;
        qint64 value = -1;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A database in WAL mode with `rows` rows in table "entry"; the connection is returned open so that the
// rows may still lie in the write-ahead log.
inline std::unique_ptr<Db> makeWalDatabase(const QString& path, int rows) {
    auto db = std::make_unique<Db>(path);
    db->exec("PRAGMA journal_mode=WAL");
    db->exec("PRAGMA wal_autocheckpoint=0");
    db->exec("CREATE TABLE entry (id INTEGER PRIMARY KEY, amount TEXT NOT NULL)");
    db->exec("BEGIN");
    for (int i = 1; i <= rows; ++i)
        db->exec(QStringLiteral("INSERT INTO entry (amount) VALUES ('%1.25')").arg(i));
    db->exec("COMMIT");
    return db;
}

inline void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and link below a folder, as sorted relative paths.
inline QStringList filesBelow(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

// The archive at `path` with the uncompressed size it declares for entry `index` changed:
// what a writer that lies, or an honest one of a huge file, would make.
inline void declareSize(const QString& path, int index, quint32 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // In the entry's local header and in the central directory alike.
    for (const auto& [signature, offset] : {std::pair("PK\x03\x04", 22), std::pair("PK\x01\x02", 24)}) {
        qsizetype at = -1;
        for (int i = 0; i <= index; ++i)
            at = bytes.indexOf(signature, at + 1);
        QVERIFY(at >= 0);
        qToLittleEndian(size, bytes.data() + at + offset);
    }
    file.seek(0);
    file.write(bytes);
}

} // namespace storefixtures
