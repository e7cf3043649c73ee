/*
 * Keeps records in one SQLite table and serves two callers. A test changes data through save(),
 * which applies the edits and their delete rules and hands the changes to the capture in the same
 * transaction. The engine writes through applyValues() and applyDelete(), which capture nothing,
 * then can have the merged state checked by validate(). Its failures go to repair(), which answers
 * with edits through save() again, this time inside the transaction already open. Test and engine
 * may each have a store on the same file, sharing one capture.
 */
#pragma once

// A small store for the sync engine's tests and benchmark: a handful of entities kept as JSON values in
// one SQLite table, with the rules of the data model that a merge must respect (delete rules, validation
// and the deterministic repairs of merged data). It stands in for the object graph behind
// SyncStoreConnection, and its local saves go through change capture exactly as the graph's do.

#include "platform/foundation/Decimal.h"
#include "platform/sync/SqliteStatement.h"
#include "platform/sync/SyncCapture.h"
#include "platform/sync/SyncError.h"
#include "platform/sync/SyncNames.h"
#include "platform/sync/SyncStoreConnection.h"

#include <QJsonDocument>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace synctest {

// Each entry gives an entity's name, its attributes and its relationships with their targets. The
// delete rules, the checks and the unit order below spell out these entity and key names
// themselves, so a change here has to be followed there.
inline const SyncSchema& testSchema() {
    using T = SyncAttributeType;
    static const SyncSchema schema({
        {"Category", {{"name", T::Text}, {"isDefault", T::Boolean}}, {}},
        {"CategoryLimit", {{"amount", T::Decimal}}, {{"category", "Category"}}},
        {"Transaction",
         {{"amount", T::Decimal}, {"payee", T::Text}, {"date", T::Day}},
         {{"category", "Category"}}},
        {"Split", {{"amount", T::Decimal}}, {{"transaction", "Transaction"}}},
        {"Currency", {{"code", T::Text}, {"rate", T::Decimal}}, {}},
        {"Global", {{"databaseID", T::Text}, {"settings", T::Json}}, {}},
    });
    return schema;
}

// Amounts are kept as JSON strings. Text that does not parse counts as a default Decimal instead
// of raising an error.
inline Decimal decimalValue(const QJsonValue& value) {
    return Decimal::fromString(value.toString()).value_or(Decimal());
}

// One requested change. For an insert or update, values holds just the keys to set; for a delete
// it stays empty, and save() works out the dependent records itself.
struct Edit {
    SyncChange::Operation operation = SyncChange::Operation::Update;
    QString entity;
    QString cloudId;
    QJsonObject values;
};

// save() writes inserts and updates in the same way, by merging keys, so the operation matters
// only for the change that is captured.
inline Edit insertEdit(const QString& entity, const QString& cloudId, QJsonObject values) {
    return {SyncChange::Operation::Insert, entity, cloudId, std::move(values)};
}
inline Edit updateEdit(const QString& entity, const QString& cloudId, QJsonObject values) {
    return {SyncChange::Operation::Update, entity, cloudId, std::move(values)};
}
inline Edit deleteEdit(const QString& entity, const QString& cloudId) {
    return {SyncChange::Operation::Delete, entity, cloudId, {}};
}

class TestStore : public SyncStoreConnection {
public:
    TestStore(const QString& path, std::shared_ptr<SyncCapture> capture) : capture_(std::move(capture)) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // Another connection may hold the write lock on the same file. Waiting up to 20 seconds
        // lets the two take turns instead of failing at once with a busy error.
        sqlite3_busy_timeout(db_, 20000);
        // The key is entity plus identifier, so two entities may use the same identifier. With
        // WAL, synchronous=NORMAL does not sync the log at each commit, which is why
        // commitTransaction() looks at the setting.
        sqliteExecute(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                           "CREATE TABLE IF NOT EXISTS objects(entity TEXT NOT NULL, cloud_id TEXT NOT NULL, "
                           "vals TEXT NOT NULL, PRIMARY KEY(entity, cloud_id)) WITHOUT ROWID;");
    }
    ~TestStore() override { sqlite3_close_v2(db_); }

    sqlite3* database() override { return db_; }
    const SyncSchema& schema() const override { return testSchema(); }

    // Each commit of the engine's transactions, when a log is given: whether it reaches the disk before
    // it returns, and what the engine's table of applied files holds then.
    struct Commit {
        bool durable = false;
        // Device and sequence pairs in device order, for example "A:3 B:7".
        QString applied;
    };
    // Shared with the test, so the log outlives the connection that fills it. Null turns logging
    // off.
    std::shared_ptr<QList<Commit>> commits;
    // The entry is made before the commit, on the same connection, so it shows the applied files
    // as this transaction leaves them. It is also made when the commit then fails.
    bool commitTransaction() override {
        if (commits) {
            SqliteStatement synchronous(db_, "PRAGMA synchronous");
            SqliteStatement applied(
                db_, "SELECT group_concat(device || ':' || sequence, ' ') FROM (SELECT * FROM sync_applied "
                     "ORDER BY device)");
            // SQLite numbers the setting 0 OFF, 1 NORMAL, 2 FULL and 3 EXTRA. The constructor sets
            // 1, so a commit counts as durable only if the setting was raised before it.
            commits->append({synchronous.step() == SQLITE_ROW && synchronous.integer(0) >= 2,
                             applied.step() == SQLITE_ROW ? applied.text(0) : QString()});
        }
        return SyncStoreConnection::commitTransaction();
    }

    // ---- the application's side: captured saves ----

    // One save: applies the edits with the delete rules and captures every change, all in one
    // transaction (or inside the engine's open transaction while repairing merged data).
    std::optional<Error> save(const QList<Edit>& edits) {
        // Autocommit is on only while no transaction is open. When one is, as during a repair,
        // save() neither begins nor ends it, and the outcome stays with whoever opened it.
        const bool own = sqlite3_get_autocommit(db_) != 0;
        // IMMEDIATE takes the write lock up front, so no other connection can change the records
        // between the reads and writes below.
        if (own && sqliteExecute(db_, "BEGIN IMMEDIATE") != SQLITE_OK)
            return syncError(SyncErrorCode::StoreFailure, sqliteMessage(db_));
        QList<SyncChange> changes;
        for (const Edit& edit : edits) {
            // The captured change holds the values of the edit, not the merged record, so keys
            // that were not touched do not travel as changes.
            SyncChange change{edit.entity, edit.cloudId, edit.operation, edit.values, {}, {}};
            if (edit.operation == SyncChange::Operation::Delete) {
                QList<SyncObjectKey> cascaded;
                QList<SyncObjectKey> nullified;
                removeWithRules(edit.entity, edit.cloudId, &cascaded, &nullified);
                // The requested delete is recorded first, then the records it took along, then the
                // links it cleared. It is recorded even if the record was already gone, when the
                // other two lists stay empty.
                changes.append(change);
                for (const auto& key : cascaded)
                    changes.append({key.entity, key.cloudId, SyncChange::Operation::Delete, {}, {}, {}});
                for (const auto& key : nullified)
                    changes.append({key.entity,
                                    key.cloudId,
                                    SyncChange::Operation::Update,
                                    QJsonObject{{"category", QJsonValue::Null}},
                                    {},
                                    {}});
            } else {
                // The edit is laid over the stored values: {"amount":"5","payee":"A"} updated with
                // {"amount":"7"} keeps the payee. An update of a missing record starts from an
                // empty object and so creates it.
                QJsonObject values = object(edit.entity, edit.cloudId).value_or(QJsonObject());
                for (auto it = edit.values.begin(); it != edit.values.end(); ++it)
                    values.insert(it.key(), it.value());
                write(edit.entity, edit.cloudId, values);
                changes.append(change);
            }
        }
        // The capture writes through the same connection before the commit, so records and
        // captured changes reach the file together or not at all. In a borrowed transaction the
        // error is only passed up, and undoing is left to its owner.
        if (auto failure = capture_->record(db_, changes)) {
            if (own)
                sqliteExecute(db_, "ROLLBACK");
            return failure;
        }
        if (own && sqliteExecute(db_, "COMMIT") != SQLITE_OK)
            return syncError(SyncErrorCode::StoreFailure, sqliteMessage(db_));
        return std::nullopt;
    }

    std::optional<Error> insert(const QString& entity, const QString& cloudId, QJsonObject values) {
        return save({insertEdit(entity, cloudId, std::move(values))});
    }
    std::optional<Error> update(const QString& entity, const QString& cloudId, QJsonObject values) {
        return save({updateEdit(entity, cloudId, std::move(values))});
    }
    std::optional<Error> remove(const QString& entity, const QString& cloudId) {
        return save({deleteEdit(entity, cloudId)});
    }

    std::optional<QJsonObject> object(const QString& entity, const QString& cloudId) {
        SqliteStatement statement(db_, "SELECT vals FROM objects WHERE entity = ?1 AND cloud_id = ?2");
        statement.bind(1, entity).bind(2, cloudId);
        if (statement.step() != SQLITE_ROW)
            return std::nullopt;
        return QJsonDocument::fromJson(statement.text(0).toUtf8()).object();
    }

    // The whole result is read into a list first, so callers can change or delete rows of the same
    // entity while they loop over it.
    QList<std::pair<QString, QJsonObject>> objects(const QString& entity) {
        QList<std::pair<QString, QJsonObject>> found;
        SqliteStatement statement(db_,
                                  "SELECT cloud_id, vals FROM objects WHERE entity = ?1 ORDER BY cloud_id");
        statement.bind(1, entity);
        while (statement.step() == SQLITE_ROW)
            found.append({statement.text(0), QJsonDocument::fromJson(statement.text(1).toUtf8()).object()});
        return found;
    }

    int count(const QString& entity) { return int(objects(entity).size()); }

    // Every record with its values, in a fixed order: equal dumps mean equal data.
    QString dump() {
        QStringList lines;
        SqliteStatement statement(db_,
                                  "SELECT entity, cloud_id, vals FROM objects ORDER BY entity, cloud_id");
        while (statement.step() == SQLITE_ROW) {
            const QJsonObject values = QJsonDocument::fromJson(statement.text(2).toUtf8()).object();
            // QJsonObject keeps its keys sorted, so the text does not depend on the order in which
            // values were set.
            lines.append(statement.text(0) + u' ' + statement.text(1) + u' ' +
                         QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)));
        }
        return lines.join(u'\n');
    }

    // ---- the engine's side ----

    bool forEachObject(
        const std::function<void(const QString&, const QString&, const QJsonObject&)>& visit) override {
        SqliteStatement statement(db_,
                                  "SELECT entity, cloud_id, vals FROM objects ORDER BY entity, cloud_id");
        int rc = SQLITE_ROW;
        while ((rc = statement.step()) == SQLITE_ROW)
            visit(statement.text(0), statement.text(1),
                  QJsonDocument::fromJson(statement.text(2).toUtf8()).object());
        // Only a scan that ran to its end counts as success. An error halfway gives false, so a
        // partial visit is not taken for the whole store.
        return rc == SQLITE_DONE;
    }

    // A transaction's splits follow it in a baseline, one unit, as the object graph writes them. Off, a
    // baseline is written as the previous version wrote it: entity by entity, no unit marked.
    bool unitsMarked = true;
    bool marksUnits() const override { return unitsMarked; }
    bool forEachObjectOf(const QString& entity, const UnitVisitor& visit) override {
        if (!unitsMarked)
            return SyncStoreConnection::forEachObjectOf(entity, visit);
        // Splits are grouped by transaction once, so the table is not scanned again for each
        // transaction. Entities other than these two leave the map empty.
        QMap<QString, QList<std::pair<QString, QJsonObject>>> splitsOf;
        if (entity == "Transaction" || entity == "Split")
            for (auto& [id, values] : objects("Split"))
                splitsOf[values.value("transaction").toString()].append({id, values});
        for (const auto& [id, values] : objects(entity)) {
            // Splits with a living transaction were visited in that entity's pass, marked true as
            // part of its unit. Only orphans are visited here, as units of their own, so going
            // through both entities yields each split once.
            if (entity == "Split" && exists("Transaction", values.value("transaction").toString()))
                continue; // went with its transaction
            visit(entity, id, values, false);
            if (entity == "Transaction")
                for (const auto& [splitId, splitValues] : splitsOf.value(id))
                    visit("Split", splitId, splitValues, true);
        }
        return true;
    }

    bool exists(const QString& entity, const QString& cloudId) override {
        return object(entity, cloudId).has_value();
    }
    std::optional<QJsonValue> valueOf(const QString& entity, const QString& cloudId,
                                      const QString& key) override {
        const std::optional<QJsonObject> values = object(entity, cloudId);
        if (!values)
            return std::nullopt;
        // A missing record gives no value at all, while a record without this key gives JSON null,
        // so the caller can tell the two apart.
        return values->value(key).isUndefined() ? QJsonValue(QJsonValue::Null) : values->value(key);
    }

    std::optional<Error> applyValues(const QString& entity, const QString& cloudId,
                                     const QJsonObject& incoming, bool* inserted) override {
        // Read before anything is written, since this decides whether the caller is told of an
        // insert. Stored keys that do not come in are kept.
        std::optional<QJsonObject> current = object(entity, cloudId);
        *inserted = !current;
        QJsonObject values = current.value_or(QJsonObject());
        const SyncEntity* described = testSchema().entity(entity);
        // Targets are looked up as the values arrive, so a record has to be applied after the one
        // it points to; otherwise its link is stored as null.
        for (auto it = incoming.begin(); it != incoming.end(); ++it) {
            QJsonValue value = it.value();
            // A to-one target that is gone (deleted on some computer) reads as no target, as the
            // delete rule "nullify" leaves it.
            if (const auto* relationship = described->relationship(it.key()))
                if (value.isString() && !exists(relationship->targetEntity, value.toString()))
                    value = QJsonValue::Null;
            values.insert(it.key(), value);
        }
        if (!write(entity, cloudId, values))
            return syncError(SyncErrorCode::StoreFailure, sqliteMessage(db_));
        return std::nullopt;
    }

    std::optional<Error> applyDelete(const QString& entity, const QString& cloudId,
                                     QList<SyncObjectKey>* alsoDeleted) override {
        // Only the records deleted along are reported to the caller; the cleared links are changed
        // in the store but not listed. Deleting a missing record changes nothing and still
        // succeeds.
        QList<SyncObjectKey> nullified;
        removeWithRules(entity, cloudId, alsoDeleted, &nullified);
        return std::nullopt;
    }

    // The data model's checks over the whole store: blank and duplicate category names (0, 102), a
    // limit or a split whose mandatory target is missing (1570), two limits for one category (109), and
    // split amounts that do not add up to their transaction's amount (100).
    std::optional<Error> validate(const SyncChangedObjects&) override {
        // Failures are gathered over the whole store instead of stopping at the first, so one
        // repair can deal with them together.
        QList<Error> failures;
        const auto fail = [&](int code, const QString& domain, const QString& entity, const QString& cloudId,
                              const QString& key = {}) {
            // repair() finds its way back to the record through entity and cloudId in this
            // dictionary, so these two keys have to stay as they are.
            failures.append(Error::make(
                domain, code, QStringLiteral("%1 %2 is invalid (%3)").arg(entity, cloudId).arg(code),
                {{"entity", entity}, {"cloudId", cloudId}, {"NSValidationErrorKey", key}}));
        };
        QMap<QString, QStringList> names;
        for (const auto& [id, values] : objects("Category")) {
            const QString name = values.value("name").toString();
            if (name.trimmed().isEmpty())
                fail(0, DLDucatelErrorDomain, "Category", id);
            // Names are compared with case folded but not trimmed: "Food" and "food" collide,
            // "Food " does not. A blank name is grouped as well, so two identical ones also count
            // as duplicates.
            names[name.toCaseFolded()].append(id);
        }
        // The lists follow identifier order, so mid(1) spares the smallest identifier and reports
        // the others: three equal names give two failures.
        for (auto it = names.begin(); it != names.end(); ++it)
            for (const QString& id : it.value().mid(1))
                fail(102, DLDucatelErrorDomain, "Category", id);
        QMap<QString, QStringList> limitsByCategory;
        for (const auto& [id, values] : objects("CategoryLimit")) {
            const QString category = values.value("category").toString();
            // A limit without its category is left out of the grouping, so it cannot also count as
            // a duplicate.
            if (category.isEmpty() || !exists("Category", category))
                fail(1570, DLDataErrorDomain, "CategoryLimit", id, "category");
            else
                limitsByCategory[category].append(id);
        }
        for (auto it = limitsByCategory.begin(); it != limitsByCategory.end(); ++it)
            for (const QString& id : it.value().mid(1))
                fail(109, DLDucatelErrorDomain, "CategoryLimit", id);
        // Only transactions with at least one split get an entry, so an amount without splits is
        // never compared.
        QMap<QString, Decimal> splitSums;
        for (const auto& [id, values] : objects("Split")) {
            const QString transaction = values.value("transaction").toString();
            if (transaction.isEmpty() || !exists("Transaction", transaction))
                fail(1570, DLDataErrorDomain, "Split", id, "transaction");
            else
                splitSums[transaction] += decimalValue(values.value("amount"));
        }
        // The lookup can be dereferenced because only transactions found to exist were entered.
        // Splits of 3 and 4 under an amount of 10 fail here, as 7 is not 10.
        for (auto it = splitSums.begin(); it != splitSums.end(); ++it)
            if (decimalValue(object("Transaction", it.key())->value("amount")) != it.value())
                fail(100, DLDucatelErrorDomain, "Transaction", it.key());
        // Counts each run, including those that find nothing wrong.
        validations_++;
        if (failures.isEmpty())
            return std::nullopt;
        // A single failure is returned as it is; several are wrapped in one error with the details
        // inside. repair() accepts both shapes.
        if (failures.size() == 1)
            return failures.first();
        Error multiple =
            Error::make(DLDataErrorDomain, 1560, QStringLiteral("Multiple validation errors occurred."));
        multiple.detailedErrors = failures;
        return multiple;
    }

    // The repairs of merged data, as the driver's repair callback runs them: deterministic functions
    // of the merged state, so that two computers repairing the same state reach the same data.
    bool repair(const Error& error) {
        // Both shapes of a validation error become one list. The edits are collected first and
        // saved together at the end, so the repairs below all work from the same unrepaired state.
        const QList<Error> failures = error.isMultiple() ? error.detailedErrors : QList<Error>{error};
        QList<Edit> edits;
        QSet<QString> handled;
        for (const Error& failure : failures) {
            const QString entity = failure.userInfo.value("entity").toString();
            const QString id = failure.userInfo.value("cloudId").toString();
            if (failure.code == 1570) {
                edits.append(deleteEdit(entity, id));
            } else if (failure.code == 100) {
                // The splits win over the transaction: with splits of 3 and 4, an amount of 10 is
                // replaced by 7.
                Decimal sum;
                for (const auto& [splitId, values] : objects("Split"))
                    if (values.value("transaction").toString() == id)
                        sum += decimalValue(values.value("amount"));
                edits.append(updateEdit(entity, id, {{"amount", sum.toString()}}));
            } else if (failure.code == 109) {
                edits.append(deleteEdit(entity, id));
            } else if (failure.code == 102 && !handled.contains("names")) {
                // One call renames all duplicates in the store, so the remaining failures of this
                // code must not start it again and queue a second set of names.
                handled.insert("names");
                renameDuplicateCategories(&edits);
            } else if (failure.code == 0) {
                // No name can be derived for a blank category, so the repair gives up before
                // saving, and the edits collected so far are dropped.
                return false;
            }
        }
        // Counts attempts that reach the save, whether or not it succeeds.
        repairs_++;
        // save() returns an error or nothing, so the absence of one means the repair worked.
        return !save(edits);
    }

    int validations() const { return validations_; }
    int repairs() const { return repairs_; }

private:
    // Categories of equal names (ignoring case): the one with the smallest global identifier keeps its
    // name, the others become "Name 2", "Name 3", ... skipping names already taken.
    void renameDuplicateCategories(QList<Edit>* edits) {
        QMap<QString, QList<std::pair<QString, QString>>> groups;
        // Holds the folded names of all categories, not just those of one group, so a new name
        // cannot collide with an unrelated category.
        QSet<QString> taken;
        for (const auto& [id, values] : objects("Category")) {
            const QString name = values.value("name").toString();
            groups[name.toCaseFolded()].append({id, name});
            taken.insert(name.toCaseFolded());
        }
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            // The number runs on through the group. With three categories named "Food" and another
            // named "food 2", the second becomes "Food 3" and the third "Food 4".
            int suffix = 2;
            for (const auto& [id, name] : it.value().mid(1)) {
                QString candidate;
                do {
                    candidate = QStringLiteral("%1 %2").arg(name).arg(suffix++);
                } while (taken.contains(candidate.toCaseFolded()));
                // Reserved at once, because the store still holds the old names until the edits
                // are saved, and a later group could otherwise pick the same one.
                taken.insert(candidate.toCaseFolded());
                edits->append(updateEdit("Category", id, {{"name", candidate}}));
            }
        }
    }

    // Replaces the whole row, so callers have to pass the complete merged values; a key left out
    // here is lost.
    bool write(const QString& entity, const QString& cloudId, const QJsonObject& values) {
        SqliteStatement statement(
            db_, "INSERT OR REPLACE INTO objects(entity, cloud_id, vals) VALUES (?1, ?2, ?3)");
        statement.bind(1, entity)
            .bind(2, cloudId)
            .bind(3, QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)));
        return statement.step() == SQLITE_DONE;
    }

    void erase(const QString& entity, const QString& cloudId) {
        SqliteStatement statement(db_, "DELETE FROM objects WHERE entity = ?1 AND cloud_id = ?2");
        statement.bind(1, entity).bind(2, cloudId);
        statement.step();
    }

    // Delete rules: a transaction takes its splits along, a category its limits; transactions of a
    // deleted category lose their category.
    void removeWithRules(const QString& entity, const QString& cloudId, QList<SyncObjectKey>* cascaded,
                         QList<SyncObjectKey>* nullified) {
        // With no record there are no rules to run, and both lists stay as the caller passed them.
        if (!exists(entity, cloudId))
            return;
        erase(entity, cloudId);
        // Follows one level only, which is enough here: neither splits nor limits are the target
        // of any relationship in the schema.
        const auto follow = [&](const QString& dependent, const QString& key) {
            for (const auto& [id, values] : objects(dependent))
                if (values.value(key).toString() == cloudId) {
                    erase(dependent, id);
                    cascaded->append({dependent, id});
                }
        };
        if (entity == "Transaction")
            follow("Split", "transaction");
        if (entity == "Category") {
            follow("CategoryLimit", "category");
            // Taken by value because the record is changed before it is written back. The
            // transaction itself stays, with an explicit null as its category.
            for (auto [id, values] : objects("Transaction"))
                if (values.value("category").toString() == cloudId) {
                    values.insert("category", QJsonValue::Null);
                    write("Transaction", id, values);
                    nullified->append({"Transaction", id});
                }
        }
    }

    // Owned by this store: opened in the constructor and closed in the destructor.
    sqlite3* db_ = nullptr;
    // May be shared with other stores on the same file, so changes saved through any of them reach
    // the same capture.
    std::shared_ptr<SyncCapture> capture_;
    int validations_ = 0;
    int repairs_ = 0;
};

} // namespace synctest
