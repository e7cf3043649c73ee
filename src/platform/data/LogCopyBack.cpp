/*
 * Decides after each commit whether the committing connection copies the write-ahead log back into
 * the database file. The hook looks at the length of the log and at a count, kept per file under
 * one mutex, of the work that copies back itself, and leaves the log alone while that count is
 * above zero. Each workBegins needs its workEnds, or the hook stays off for that file.
 */
#include "platform/data/LogCopyBack.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <sqlite3.h>

namespace {
QMutex& guard() {
    static QMutex mutex;
    return mutex;
}
// Files whose log background work copies back, and how many pieces of work do.
QHash<QString, int>& copiedBackByWork() {
    static QHash<QString, int> files;
    return files;
}

QString fileOf(sqlite3* connection, const char* database) {
    const char* name = sqlite3_db_filename(connection, database);
    return name ? QString::fromUtf8(name) : QString();
}

bool workCopiesBack(const QString& file) {
    QMutexLocker lock(&guard());
    return copiedBackByWork().value(file) > 0;
}

int afterCommit(void*, sqlite3* connection, const char* database, int logPages) {
    if (logPages >= LogCopyBack::kLogPagesBeforeCopyBack && !workCopiesBack(fileOf(connection, database)))
        sqlite3_wal_checkpoint_v2(connection, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // An error returned here would make the commit's statement report failure although the commit
    // stands, so the result of the copying is not passed on.
    return SQLITE_OK;
}
} // namespace

void LogCopyBack::install(sqlite3* connection) {
    sqlite3_wal_hook(connection, afterCommit, nullptr);
}

void LogCopyBack::workBegins(sqlite3* connection) {
    const QString file = fileOf(connection, "main");
    QMutexLocker lock(&guard());
    ++copiedBackByWork()[file];
}

void LogCopyBack::workEnds(sqlite3* connection) {
    const QString file = fileOf(connection, "main");
    QMutexLocker lock(&guard());
    auto found = copiedBackByWork().find(file);
    // With two pieces of work begun, the first end leaves 1 and the entry stays; the second
    // reaches 0 and removes it.
    if (found != copiedBackByWork().end() && --found.value() <= 0)
        copiedBackByWork().erase(found);
}
