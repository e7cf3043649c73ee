#include "platform/data/PersistentStore.h"

#include "platform/data/LogCopyBack.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/ObjectContextImpl.h"
#include "platform/data/SqlConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

namespace {
// Another context may hold the write lock until its save.
constexpr int kBusyTimeoutMs = 10000;

Error storeError(int code, const QString& path, const QString& description) {
    return Error::make(DLDataErrorDomain, code, description, {{QStringLiteral("NSFilePath"), path}});
}

// The first 16 bytes of every SQLite database file.
bool hasDatabaseHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

Error damagedStoreError(const QString& path) {
    return storeError(PersistentStore::kErrorNotAStore, path,
                      QStringLiteral("The database at %1 is damaged.").arg(path));
}

std::optional<int> intPragma(SqlConnection& db, const char* sql) {
    std::unique_ptr<SqlStatement> statement = db.prepare(QString::fromLatin1(sql));
    if (!statement || !statement->step())
        return std::nullopt;
    return int(statement->intValue(0));
}
} // namespace

PersistentStore::PersistentStore(QString path, const DataModel& model, QString identifier)
    : path_(std::move(path)), model_(model), identifier_(std::move(identifier)) {}

PersistentStore::~PersistentStore() = default;

std::shared_ptr<PersistentStore> PersistentStore::open(const QString& path, const DataModel& model,
                                                       Error* error) {
    auto fail = [&](int code, const QString& description) {
        if (error != nullptr)
            *error = storeError(code, path, description);
        return nullptr;
    };
    const QFileInfo info(path);
    const bool isNew = !info.exists() || (info.isFile() && info.size() == 0);
    if (info.exists() && !info.isFile())
        return fail(kErrorCannotOpen, QStringLiteral("The store at %1 is not a file.").arg(path));
    // Look before SQLite touches anything: a file of another kind is refused unread and unchanged.
    if (!isNew && !hasDatabaseHeader(path))
        return fail(kErrorNotAStore, QStringLiteral("The file at %1 is not a database.").arg(path));

    // On a read-only connection before any other: one that may write would fold the log into the file
    // when it closes, and a store refused here is left as it was.
    const bool checkNow = !isNew && !lastSessionEndedCleanly(path);
    if (checkNow)
        if (const std::optional<Error> damage = checkIntegrity(path)) {
            if (error != nullptr)
                *error = *damage;
            return nullptr;
        }

    Error openError;
    std::unique_ptr<SqlConnection> db = SqlConnection::open(path, isNew, &openError);
    if (!db) {
        if (error != nullptr)
            *error = openError;
        return nullptr;
    }

    int version = 0;
    QString identifier;
    if (!isNew) {
        // Reading the schema finds a damaged header.
        const std::optional<int> tables = intPragma(
            *db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'dl_metadata'");
        if (!tables)
            return fail(kErrorNotAStore,
                        QStringLiteral("The file at %1 is damaged: %2").arg(path, db->lastErrorMessage()));
        if (*tables == 0) {
            const std::optional<int> any = intPragma(*db, "SELECT count(*) FROM sqlite_master");
            if (any.value_or(1) != 0)
                return fail(
                    kErrorNotAStore,
                    QStringLiteral("The database at %1 is not a store of this application.").arg(path));
        }
        version = intPragma(*db, "PRAGMA user_version").value_or(0);
        if (version > model.latestSchemaVersion())
            return fail(kErrorNewerSchema,
                        QStringLiteral("The store at %1 was written by a newer version of the application.")
                            .arg(path));
        if (*tables != 0) {
            std::unique_ptr<SqlStatement> statement =
                db->prepare(QStringLiteral("SELECT value FROM dl_metadata WHERE key = 'storeIdentifier'"));
            if (statement && statement->step())
                identifier = statement->textValue(0);
        }
    }

    if (!db->execute("PRAGMA journal_mode = WAL")) // kept by the file from now on
        return fail(
            kErrorCannotOpen,
            QStringLiteral("The store at %1 could not be set up: %2").arg(path, db->lastErrorMessage()));

    if (version < model.latestSchemaVersion() || identifier.isEmpty()) {
        Error stepError;
        bool ok = db->execute("BEGIN IMMEDIATE", &stepError);
        if (ok && version < 1) {
            ok = db->execute("CREATE TABLE IF NOT EXISTS dl_metadata (key TEXT PRIMARY KEY, value TEXT)",
                             &stepError);
            for (const QString& statement : model.creationStatements()) {
                if (!ok)
                    break;
                ok = db->execute(statement.toUtf8().constData(), &stepError);
            }
            version = 1;
        }
        for (const DataModel::SchemaStep& step : model.laterSteps()) {
            if (!ok)
                break;
            if (step.version > version) {
                for (const QString& statement : model.indexStatements(step)) {
                    if (!ok)
                        break;
                    ok = db->execute(statement.toUtf8().constData(), &stepError);
                }
                if (ok && step.apply)
                    ok = step.apply(db->handle(), &stepError);
                version = step.version;
            }
        }
        if (ok && identifier.isEmpty()) {
            identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            std::unique_ptr<SqlStatement> insert = db->prepare(QStringLiteral(
                "INSERT OR REPLACE INTO dl_metadata (key, value) VALUES ('storeIdentifier', ?)"));
            ok = insert != nullptr;
            if (ok) {
                insert->bindText(1, identifier);
                insert->step();
                ok = !insert->failed();
            }
        }
        if (ok)
            ok = db->execute(QStringLiteral("PRAGMA user_version = %1").arg(version).toUtf8().constData(),
                             &stepError);
        if (ok)
            ok = db->execute("COMMIT", &stepError);
        if (!ok) {
            db->execute("ROLLBACK");
            return fail(kErrorSchemaStep,
                        QStringLiteral("The store at %1 could not be brought up to date: %2")
                            .arg(path, stepError.localizedDescription));
        }
    }
    std::shared_ptr<PersistentStore> store(new PersistentStore(path, model, identifier));
    store->checkedAtOpen_ = checkNow;
    // The first context takes this connection rather than opening the file and reading its schema again;
    // after an unclean end it closes now, the last connection, and folds the log left behind into the
    // file, so that the next start does not find it and check every page again.
    if (!checkNow)
        store->opening_ = std::move(db);
    return store;
}

bool PersistentStore::lastSessionEndedCleanly(const QString& path) {
    const QFileInfo log(path + QStringLiteral("-wal"));
    return !(log.exists() && log.size() > 0) && !QFileInfo::exists(path + QStringLiteral("-journal"));
}

std::optional<Error> PersistentStore::checkIntegrity(const QString& path) {
    // Read through SQLite alone, never a descriptor of our own: closing any descriptor of the file gives
    // up every lock this process holds on it, the open store's too, and another process could then take
    // the store's log away from under it. (A file that is not a database fails the check; open() reads
    // the header itself before any connection exists.)
    SqlConnection::prepareLibrary();
    sqlite3* handle = nullptr;
    const int opened =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    bool sound = opened == SQLITE_OK;
    if (sound) {
        sqlite3_busy_timeout(handle, kBusyTimeoutMs);
        sqlite3_stmt* check = nullptr;
        sound = sqlite3_prepare_v2(handle, "PRAGMA quick_check(1)", -1, &check, nullptr) == SQLITE_OK &&
                sqlite3_step(check) == SQLITE_ROW &&
                QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
        sqlite3_finalize(check);
    }
    sqlite3_close(handle);
    return sound ? std::nullopt : std::optional(damagedStoreError(path));
}

std::unique_ptr<ObjectContext> PersistentStore::newContext(Error* error) {
    std::unique_ptr<SqlConnection> db;
    {
        std::lock_guard lock(mutex_);
        db = std::move(opening_);
    }
    if (!db)
        db = SqlConnection::open(path_, false, error);
    if (!db)
        return nullptr;
    db->execute("PRAGMA synchronous = FULL");
    LogCopyBack::install(db->handle());
    db->waitForWriteLock(writeLockWaits_, kBusyTimeoutMs);
    auto impl = std::make_unique<ObjectContext::Impl>(std::move(db), model_, identifier_);
    return std::unique_ptr<ObjectContext>(new ObjectContext(shared_from_this(), std::move(impl)));
}

void PersistentStore::setChangeObserver(std::shared_ptr<ChangeObserver> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::shared_ptr<ChangeObserver> PersistentStore::changeObserver() const {
    std::lock_guard lock(mutex_);
    return observer_;
}

quint64 PersistentStore::addSaveListener(SaveListener listener) {
    std::lock_guard lock(mutex_);
    const quint64 token = nextToken_++;
    listeners_.emplace_back(token, std::move(listener));
    return token;
}

void PersistentStore::removeSaveListener(quint64 token) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

void PersistentStore::postSave(const SaveNotification& notification) {
    std::vector<std::pair<quint64, SaveListener>> listeners;
    {
        std::lock_guard lock(mutex_);
        listeners = listeners_;
    }
    for (const auto& entry : listeners)
        entry.second(notification);
}
