/*
 * Keeps the sync bookkeeping in a SQLite database: a register of stamps for each record, a journal
 * of local changes, digests of record values, and the progress made with other devices. Journal
 * rows go one way: appendJournal adds them unclaimed, claimJournal numbers them, claimedJournal
 * reads a number's rows back and deleteJournalThrough removes them. No method opens or commits a
 * transaction, so writes that must land together need one held by the caller. ensureTables has to
 * succeed before an object is constructed, because construction prepares statements against its
 * tables.
 */
#include "platform/sync/SyncDatabase.h"

#include "platform/sync/SyncError.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

// Statements that run once per record or change, prepared once and reused; the other queries
// prepare their own on each call. If a table is absent at construction the preparation fails, and
// stepping that statement then answers SQLITE_MISUSE.
struct SyncDatabase::Statements {
    explicit Statements(sqlite3* db)
        : loadRegister(
              db,
              "SELECT base, stamps, deleted, lives FROM sync_registers WHERE entity = ?1 AND cloud_id = ?2"),
          saveRegister(
              db, "INSERT OR REPLACE INTO sync_registers(entity, cloud_id, base, stamps, deleted, lives) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          appendJournal(
              db, "INSERT INTO sync_journal(entity, cloud_id, operation, vals, wall, counter, save_group, "
                  "life) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
          saveDetached(db,
                       "INSERT OR REPLACE INTO sync_detached(entity, cloud_id, digests) VALUES (?1, ?2, ?3)"),
          loadDetached(db, "SELECT digests FROM sync_detached WHERE entity = ?1 AND cloud_id = ?2") {}
    SqliteStatement loadRegister;
    SqliteStatement saveRegister;
    SqliteStatement appendJournal;
    SqliteStatement saveDetached;
    SqliteStatement loadDetached;
};

namespace {
// No stamps give an empty string, which saveRegister stores as NULL.
QString encodeStamps(const QMap<QString, SyncStamp>& stamps) {
    if (stamps.isEmpty())
        return {};
    QJsonObject json;
    for (auto it = stamps.begin(); it != stamps.end(); ++it)
        json[it.key()] = it.value().toKey();
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// Reverses encodeStamps. An entry whose key does not parse is dropped alone, and text that is not
// a JSON object yields an empty map.
QMap<QString, SyncStamp> decodeStamps(const QString& text) {
    QMap<QString, SyncStamp> stamps;
    if (text.isEmpty())
        return stamps;
    const QJsonObject json = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = json.begin(); it != json.end(); ++it)
        if (auto stamp = SyncStamp::fromKey(it.value().toString()))
            stamps.insert(it.key(), *stamp);
    return stamps;
}

// `first` is the column of base; stamps, deleted and lives must follow in that order. loadRegister
// has them from column 0, forEachRegister from column 2, after the entity and the identifier.
SyncRegister registerFromRow(const SqliteStatement& row, int first, QString entity, QString cloudId) {
    SyncRegister reg;
    reg.entity = std::move(entity);
    reg.cloudId = std::move(cloudId);
    reg.base = SyncStamp::fromKey(row.text(first)).value_or(SyncStamp{});
    reg.valueStamps = decodeStamps(row.text(first + 1));
    if (!row.isNull(first + 2))
        reg.deleted = SyncStamp::fromKey(row.text(first + 2));
    if (!row.isNull(first + 3)) {
        const QJsonObject lives = QJsonDocument::fromJson(row.text(first + 3).toUtf8()).object();
        for (auto it = lives.begin(); it != lives.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            // Under each value's name, l is the life the value was written in, while v and s are
            // the own life's value and its stamp. The presence of s decides whether an own value
            // is known, so v may itself be null.
            if (const auto life = SyncStamp::fromKey(entry.value(QStringLiteral("l")).toString()))
                reg.valueLives.insert(it.key(), *life);
            if (const auto stamp = SyncStamp::fromKey(entry.value(QStringLiteral("s")).toString()))
                reg.ownLifeValues.insert(it.key(), {entry.value(QStringLiteral("v")), *stamp});
        }
    }
    return reg;
}

QString encodeLives(const SyncRegister& reg) {
    if (reg.valueLives.isEmpty() && reg.ownLifeValues.isEmpty())
        return {};
    QJsonObject lives;
    for (auto it = reg.valueLives.begin(); it != reg.valueLives.end(); ++it) {
        QJsonObject entry{{QStringLiteral("l"), it.value().toKey()}};
        // v and s are written as a pair or left out together, which is what registerFromRow
        // expects.
        if (const auto own = reg.ownLifeValues.constFind(it.key()); own != reg.ownLifeValues.cend()) {
            entry[QStringLiteral("v")] = own->value;
            entry[QStringLiteral("s")] = own->stamp.toKey();
        }
        lives[it.key()] = entry;
    }
    return QString::fromUtf8(QJsonDocument(lives).toJson(QJsonDocument::Compact));
}
} // namespace

SyncDatabase::SyncDatabase(sqlite3* db) : db_(db), statements_(std::make_unique<Statements>(db)) {}
SyncDatabase::~SyncDatabase() = default;

std::optional<Error> SyncDatabase::ensureTables(sqlite3* db) {
    // The CREATE statements lack the life and lives columns, so a new database goes through the
    // same ALTER steps below as an old one. IF NOT EXISTS lets this run again on tables already
    // made, as SyncCapture::record does for each save it records.
    const char* sql =
        "CREATE TABLE IF NOT EXISTS sync_registers(entity TEXT NOT NULL, cloud_id TEXT NOT NULL, "
        "base TEXT NOT NULL, stamps TEXT, deleted TEXT, PRIMARY KEY(entity, cloud_id)) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS sync_journal(id INTEGER PRIMARY KEY, entity TEXT NOT NULL, "
        "cloud_id TEXT NOT NULL, operation TEXT NOT NULL, vals TEXT, wall INTEGER NOT NULL, "
        "counter INTEGER NOT NULL, save_group INTEGER NOT NULL, exported INTEGER);"
        "CREATE INDEX IF NOT EXISTS sync_journal_exported ON sync_journal(exported);"
        "CREATE TABLE IF NOT EXISTS sync_applied(device TEXT PRIMARY KEY, sequence INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS sync_coverage(device TEXT PRIMARY KEY, wall INTEGER NOT NULL, "
        "counter INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS sync_detached(entity TEXT NOT NULL, cloud_id TEXT NOT NULL, "
        "digests TEXT NOT NULL, PRIMARY KEY(entity, cloud_id)) WITHOUT ROWID;";
    const auto failed = [db] {
        return syncError(SyncErrorCode::StoreFailure,
                         QStringLiteral("The sync tables could not be made: %1").arg(sqliteMessage(db)));
    };
    if (sqliteExecute(db, sql) != SQLITE_OK)
        return failed();
    // Journals made before updates recorded the life they were made in gain the column (empty: unknown).
    sqlite3_stmt* probe = nullptr;
    // Preparing a query fails when a column it names is missing, so the probe tests the schema
    // without being stepped. A failed prepare leaves `probe` null, and finalising null does
    // nothing.
    const bool hasLife =
        sqlite3_prepare_v2(db, "SELECT life FROM sync_journal LIMIT 0", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (!hasLife && sqliteExecute(db, "ALTER TABLE sync_journal ADD COLUMN life TEXT") != SQLITE_OK)
        return failed();
    // So do registers made before two lives of a record could meet.
    const bool hasLives =
        sqlite3_prepare_v2(db, "SELECT lives FROM sync_registers LIMIT 0", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (!hasLives && sqliteExecute(db, "ALTER TABLE sync_registers ADD COLUMN lives TEXT") != SQLITE_OK)
        return failed();
    return std::nullopt;
}

std::optional<SyncRegister> SyncDatabase::loadRegister(const QString& entity, const QString& cloudId) {
    auto& statement = statements_->loadRegister;
    statement.reset();
    statement.bind(1, entity).bind(2, cloudId);
    std::optional<SyncRegister> found;
    // The register is built before the reset, because the column text is valid only until then.
    // The reset also ends the read, which a kept SELECT left on its row would hold open.
    if (statement.step() == SQLITE_ROW)
        found = registerFromRow(statement, 0, entity, cloudId);
    statement.reset();
    return found;
}

// Replaces the whole row, so `reg` must carry everything that is to be kept. To change one stamp,
// load the register first, as SyncCapture::record does.
bool SyncDatabase::saveRegister(const SyncRegister& reg) {
    auto& statement = statements_->saveRegister;
    statement.reset();
    statement.bind(1, reg.entity).bind(2, reg.cloudId).bind(3, reg.base.toKey());
    const QString stamps = encodeStamps(reg.valueStamps);
    // NULL and not empty text, for the sake of latestRegisterStamp: json_each gives no rows for
    // NULL but raises an error for an empty string.
    if (stamps.isEmpty())
        statement.bindNull(4);
    else
        statement.bind(4, stamps);
    if (reg.deleted)
        statement.bind(5, reg.deleted->toKey());
    else
        statement.bindNull(5);
    if (const QString lives = encodeLives(reg); lives.isEmpty())
        statement.bindNull(6);
    else
        statement.bind(6, lives);
    const bool ok = statement.step() == SQLITE_DONE;
    statement.reset();
    return ok;
}

bool SyncDatabase::forEachRegister(const std::function<void(const SyncRegister&)>& visit) {
    SqliteStatement statement(db_,
                              "SELECT entity, cloud_id, base, stamps, deleted, lives FROM sync_registers "
                              "ORDER BY entity, cloud_id");
    int rc = SQLITE_ROW;
    while ((rc = statement.step()) == SQLITE_ROW)
        visit(registerFromRow(statement, 2, statement.text(0), statement.text(1)));
    // SQLITE_DONE means the walk reached the end. When this answers false, `visit` may already
    // have been given some of the registers.
    return rc == SQLITE_DONE;
}

// The maximum is taken over the stored keys as text, so the result depends on SyncStamp::toKey
// giving keys that sort as the stamps do.
std::optional<SyncStamp> SyncDatabase::latestRegisterStamp() {
    SqliteStatement statement(
        db_, "SELECT max(latest) FROM (SELECT max(base) AS latest FROM sync_registers UNION ALL SELECT "
             "max(deleted) FROM sync_registers UNION ALL SELECT max(stamp.value) FROM sync_registers, "
             "json_each(sync_registers.stamps) AS stamp)");
    // An aggregate gives one row even over empty tables, so having no stamp shows as a NULL in
    // that row and not as a missing row.
    if (statement.step() != SQLITE_ROW || statement.isNull(0))
        return std::nullopt;
    return SyncStamp::fromKey(statement.text(0));
}

// The value is wrapped in an array because a QJsonDocument takes an object or an array at its top.
// Eight bytes make 11 Base64 characters once the padding is dropped. Digests are stored, so
// changing the JSON form, the length or the encoding would make unchanged values look changed
// against those already saved.
QString SyncDatabase::digestOf(const QJsonValue& value) {
    // 64 bits of SHA-256 over the value's compact JSON: a change is missed only by a collision, and a
    // missed change still keeps the value, only with its old stamp.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256)
                                   .left(8)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

SyncValueDigests SyncDatabase::digestsOf(const QJsonObject& values) {
    SyncValueDigests digests;
    for (auto it = values.begin(); it != values.end(); ++it)
        digests.insert(it.key(), digestOf(it.value()));
    return digests;
}

bool SyncDatabase::saveDetachedDigests(const QString& entity, const QString& cloudId,
                                       const SyncValueDigests& digests) {
    QJsonObject json;
    for (auto it = digests.begin(); it != digests.end(); ++it)
        json[it.key()] = it.value();
    auto& statement = statements_->saveDetached;
    statement.reset();
    statement.bind(1, entity).bind(2, cloudId);
    statement.bind(3, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    const bool ok = statement.step() == SQLITE_DONE;
    statement.reset();
    return ok;
}

std::optional<SyncValueDigests> SyncDatabase::detachedDigests(const QString& entity, const QString& cloudId) {
    auto& statement = statements_->loadDetached;
    statement.reset();
    statement.bind(1, entity).bind(2, cloudId);
    std::optional<SyncValueDigests> found;
    if (statement.step() == SQLITE_ROW) {
        const QJsonObject json = QJsonDocument::fromJson(statement.text(0).toUtf8()).object();
        // Created before the loop, so a row saved without values gives an empty map, while an
        // absent row gives nothing.
        found.emplace();
        for (auto it = json.begin(); it != json.end(); ++it)
            found->insert(it.key(), it.value().toString());
    }
    statement.reset();
    return found;
}

bool SyncDatabase::clearDetachedDigests() {
    return sqliteExecute(db_, "DELETE FROM sync_detached") == SQLITE_OK;
}

QMap<QString, int64_t> SyncDatabase::applied() {
    QMap<QString, int64_t> result;
    SqliteStatement statement(db_, "SELECT device, sequence FROM sync_applied");
    while (statement.step() == SQLITE_ROW)
        result.insert(statement.text(0), statement.integer(1));
    return result;
}

// Overwrites without comparing, so a lower sequence replaces a higher one, unlike in
// raiseCoverage.
bool SyncDatabase::setApplied(const QString& device, int64_t sequence) {
    SqliteStatement statement(db_, "INSERT OR REPLACE INTO sync_applied(device, sequence) VALUES (?1, ?2)");
    statement.bind(1, device).bind(2, sequence);
    return statement.step() == SQLITE_DONE;
}

QMap<QString, HlcTime> SyncDatabase::coverage() {
    QMap<QString, HlcTime> result;
    SqliteStatement statement(db_, "SELECT device, wall, counter FROM sync_coverage");
    while (statement.step() == SQLITE_ROW)
        result.insert(statement.text(0), {statement.integer(1), uint32_t(statement.integer(2))});
    return result;
}

// Moves a device's reading forward only, comparing wall first and counter on a tie. With (100, 5)
// stored, (100, 3) and (99, 9) change nothing, while (100, 6) and (101, 0) replace it. A skipped
// update still ends in SQLITE_DONE, so true does not mean that the reading moved.
bool SyncDatabase::raiseCoverage(const QString& device, const HlcTime& time) {
    SqliteStatement statement(
        db_, "INSERT INTO sync_coverage(device, wall, counter) VALUES (?1, ?2, ?3) ON CONFLICT(device) DO "
             "UPDATE SET wall = excluded.wall, counter = excluded.counter WHERE excluded.wall > wall OR "
             "(excluded.wall = wall AND excluded.counter > counter)");
    statement.bind(1, device).bind(2, time.wall).bind(3, int64_t(time.counter));
    return statement.step() == SQLITE_DONE;
}

bool SyncDatabase::forgetProgress() {
    return sqliteExecute(db_, "DELETE FROM sync_applied; DELETE FROM sync_coverage;") == SQLITE_OK;
}

// `exported` is not in the INSERT and so starts as NULL, the mark of an unclaimed row. The device
// is not stored either; claimedJournal takes it from its caller.
bool SyncDatabase::appendJournal(const SyncChange& change, int64_t saveGroup) {
    auto& statement = statements_->appendJournal;
    statement.reset();
    statement.bind(1, change.entity)
        .bind(2, change.cloudId)
        .bind(3, SyncChange::operationName(change.operation));
    statement.bind(4, QString::fromUtf8(QJsonDocument(change.values).toJson(QJsonDocument::Compact)));
    statement.bind(5, change.stamp.time.wall).bind(6, int64_t(change.stamp.time.counter)).bind(7, saveGroup);
    if (change.life)
        statement.bind(8, change.life->toKey());
    else
        statement.bindNull(8);
    const bool ok = statement.step() == SQLITE_DONE;
    statement.reset();
    return ok;
}

int64_t SyncDatabase::countUnclaimedJournal() {
    SqliteStatement statement(db_, "SELECT COUNT(*) FROM sync_journal WHERE exported IS NULL");
    return statement.step() == SQLITE_ROW ? statement.integer(0) : 0;
}

bool SyncDatabase::claimJournal(int64_t sequence, int64_t maxRows) {
    // At least maxRows rows, extended to the end of the save the last of them belongs to: a save never
    // spreads over two files, so no computer ever applies half of one.
    SqliteStatement last(db_, "SELECT save_group FROM sync_journal WHERE exported IS NULL ORDER BY id "
                              "LIMIT 1 OFFSET ?1");
    // OFFSET counts from zero, so this finds the maxRows-th unclaimed row, and a maxRows below 1
    // counts as 1. With maxRows 3 and unclaimed ids 1 to 5 in saves A, A, B, B, C, offset 2 finds
    // id 3 in save B, whose highest id is 4, so rows 1 to 4 are claimed.
    last.bind(1, std::max<int64_t>(maxRows, 1) - 1);
    const int found = last.step();
    // An error has to be told from SQLITE_DONE: DONE means there are fewer than maxRows unclaimed
    // rows, and then all of them are claimed below.
    if (found != SQLITE_ROW && found != SQLITE_DONE)
        return false;
    const std::optional<int64_t> group = found == SQLITE_ROW ? std::optional(last.integer(0)) : std::nullopt;
    // Ends the read before the table it walks is updated.
    last.reset();
    if (!group) {
        SqliteStatement all(db_, "UPDATE sync_journal SET exported = ?1 WHERE exported IS NULL");
        all.bind(1, sequence);
        return all.step() == SQLITE_DONE;
    }
    SqliteStatement claim(db_, "UPDATE sync_journal SET exported = ?1 WHERE exported IS NULL AND id <= "
                               "(SELECT MAX(id) FROM sync_journal WHERE save_group = ?2)");
    claim.bind(1, sequence).bind(2, *group);
    return claim.step() == SQLITE_DONE;
}

// Counts just the claims whose rows are still in the journal. With none, MAX gives NULL, which
// SQLite reads as the integer 0.
int64_t SyncDatabase::highestClaim() {
    SqliteStatement statement(db_, "SELECT MAX(exported) FROM sync_journal");
    return statement.step() == SQLITE_ROW ? statement.integer(0) : 0;
}

// Ordering by id returns the changes as they were appended. The stamps are rebuilt with `device`,
// since a row holds only their wall and counter.
QList<SyncChange> SyncDatabase::claimedJournal(int64_t sequence, const QString& device) {
    QList<SyncChange> changes;
    SqliteStatement statement(
        db_, "SELECT entity, cloud_id, operation, vals, wall, counter, life FROM sync_journal "
             "WHERE exported = ?1 ORDER BY id");
    statement.bind(1, sequence);
    while (statement.step() == SQLITE_ROW) {
        SyncChange change;
        change.entity = statement.text(0);
        change.cloudId = statement.text(1);
        change.operation =
            SyncChange::operationFromName(statement.text(2)).value_or(SyncChange::Operation::Update);
        change.values = QJsonDocument::fromJson(statement.text(3).toUtf8()).object();
        change.stamp = {{statement.integer(4), uint32_t(statement.integer(5))}, device};
        // A NULL life stays unset, which means unknown, as in rows older than the column.
        if (!statement.isNull(6))
            change.life = SyncStamp::fromKey(statement.text(6));
        changes.append(std::move(change));
    }
    return changes;
}

// Removes claims up to and including `sequence`. Unclaimed rows stay, because comparing their NULL
// with a number is not true in SQL.
bool SyncDatabase::deleteJournalThrough(int64_t sequence) {
    SqliteStatement statement(db_, "DELETE FROM sync_journal WHERE exported <= ?1");
    statement.bind(1, sequence);
    return statement.step() == SQLITE_DONE;
}

// Looks at claimed and unclaimed rows alike; an empty journal gives a default HlcTime.
HlcTime SyncDatabase::highestJournalClock() {
    SqliteStatement statement(
        db_, "SELECT wall, counter FROM sync_journal ORDER BY wall DESC, counter DESC LIMIT 1");
    if (statement.step() == SQLITE_ROW)
        return {statement.integer(0), uint32_t(statement.integer(1))};
    return {};
}

QString SyncDatabase::lastError() const {
    return sqliteMessage(db_);
}
