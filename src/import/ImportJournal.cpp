/*
 * Keeps a note of how to undo an import beside the data its saves write, and undoes imports whose
 * note was left behind. The context's commit hook leads each save to note(), which writes or
 * deletes rows of the note tables on the saving connection. takeBackUnfinished() goes the other
 * way: it turns notes back into a save notification and remembered values, and hands them to
 * PartsTakeBack with a journal that only removes notes. A process-wide set of live ids keeps
 * running imports out of this. The end is asked for before the last save and confirmed with
 * endSaved() after it.
 */
#include "import/ImportJournal.h"

#include "import/PartsTakeBack.h"
#include "platform/data/DataModel.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/data/SqlConnection.h"
#include "platform/data/ValueCodec.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace {
constexpr int kErrorJournal = 134040;
// More rows than one import makes.
constexpr qint64 kLongestRun = qint64(1) << 24;

// The text is the connection's latest error, so this has to be called before anything else is run
// on that connection.
Error journalError(sqlite3* db) {
    return Error::make(DLDataErrorDomain, kErrorJournal,
                       QStringLiteral("The import's note could not be written: %1")
                           .arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

// Null when the SQL does not compile, for instance because a table is missing; callers test for
// that before they bind.
std::unique_ptr<SqlStatement> prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::make_unique<SqlStatement>(db, statement);
}

bool run(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A read that fails counts as no tables too.
bool hasNoteTables(sqlite3* db) {
    const std::unique_ptr<SqlStatement> statement =
        prepare(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'dl_import'");
    return statement && statement->step() && statement->intValue(0) > 0;
}

// Made at the store's open or before an import's first part, so that no part changes the store's schema
// (which every other connection would then read again); should that fail, by the first note.
bool makeNoteTables(sqlite3* db) {
    return hasNoteTables(db) ||
           run(db,
               "CREATE TABLE IF NOT EXISTS dl_import (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
               "began INTEGER NOT NULL);"
               "CREATE TABLE IF NOT EXISTS dl_import_rows (import INTEGER NOT NULL, entity TEXT NOT NULL, "
               "first INTEGER NOT NULL, last INTEGER NOT NULL);"
               "CREATE TABLE IF NOT EXISTS dl_import_before (import INTEGER NOT NULL, entity TEXT NOT "
               "NULL, row INTEGER NOT NULL, key TEXT NOT NULL, value, UNIQUE (import, entity, row, key));"
               "CREATE INDEX IF NOT EXISTS dl_import_rows_import ON dl_import_rows (import)");
}
// The imports whose journal lives in this process: their notes are theirs, not unfinished.
struct LiveImports {
    QMutex mutex;
    QSet<qint64> imports;
};
// Built at first use and shared by the whole process, since the journals and the take-back that
// must see each other can be on different contexts.
LiveImports& liveImports() {
    static LiveImports live;
    return live;
}
void setLive(const QList<qint64>& imports, bool live) {
    LiveImports& all = liveImports();
    const QMutexLocker lock(&all.mutex);
    for (const qint64 import : imports)
        if (live)
            all.imports.insert(import);
        else
            all.imports.remove(import);
}
bool isLive(qint64 import) {
    LiveImports& all = liveImports();
    const QMutexLocker lock(&all.mutex);
    return all.imports.contains(import);
}

// Takes the write lock at the start. Another connection may make the tables between the first
// check and the lock, so makeNoteTables() checks again under it. The rollback also closes the
// transaction when the commit itself fails.
bool makeNoteTablesAlone(sqlite3* db) {
    if (hasNoteTables(db))
        return true;
    if (!run(db, "BEGIN IMMEDIATE"))
        return false;
    if (makeNoteTables(db) && run(db, "COMMIT"))
        return true;
    run(db, "ROLLBACK");
    return false;
}
} // namespace

ImportJournal::ImportJournal(ObjectContext& context, QString name, const PartsTakeBack& before)
    : context_(context), name_(std::move(name)), before_(&before) {
    // An identity no other import takes, even one whose first note was rolled back with its save.
    imports_.append(qint64(QRandomGenerator::system()->generate64() >> 2) + 1);
    // Live before any note is written, so a take-back in this process skips the note from the
    // moment it can be read.
    setLive(imports_, true);
    // A failure here is not fatal: writeNote() then tries again inside the part's transaction.
    tablesMade_ = makeNoteTablesAlone(context_.connection());
    // The hook holds this journal's address, which is why the journal cannot be copied and the
    // destructor clears the hook.
    context_.setCommitHook([this](ObjectContext& saving, Error* error) { return note(saving, error); });
}

// With noting off and no values from before, the hook lets saves pass untouched until the end is
// asked for; that save then removes the notes of all the given imports.
ImportJournal::ImportJournal(ObjectContext& context, QList<qint64> imports)
    : context_(context), imports_(std::move(imports)), noting_(false) {
    setLive(imports_, true);
    context_.setCommitHook([this](ObjectContext& saving, Error* error) { return note(saving, error); });
}

ImportJournal::~ImportJournal() {
    // The hook goes first, so no save can reach a journal that is being destroyed. Then the ids
    // leave the live set, and a note still in the store counts as unfinished.
    context_.setCommitHook({});
    setLive(imports_, false);
}

void ImportJournal::stopNoting() {
    noting_ = false;
    // An end asked for by a last save that failed must not carry over: the first save of the
    // take-back would remove the note while other parts are still in the store.
    endWithNextSave_ = false;
}

void ImportJournal::endWithNextSave() {
    endWithNextSave_ = true;
}

bool ImportJournal::endAlone(Error* error) {
    endWithNextSave();
    // The note is already gone, so a second call makes no save.
    if (ended_)
        return true;
    // On failure the end stays asked for and not reached, so waitsForItsEnd() keeps answering
    // true.
    if (!context_.beginTransaction(error) || !context_.save(error))
        return false;
    endSaved();
    return true;
}

bool ImportJournal::noteAgain(const SaveNotification& saved, Error* error) {
    // Success leaves the journal not ended and no end asked for, so the take-back has to ask for
    // it again before its last save.
    ended_ = false;
    endWithNextSave_ = false;
    // The pointer is borrowed for this one save and cleared right after, whether the save
    // succeeded or not.
    notedAgain_ = &saved;
    const bool noted = context_.beginTransaction(error) && context_.save(error);
    notedAgain_ = nullptr;
    ended_ = !noted; // else nothing was noted: the store holds no note, as before
    return noted;
}

bool ImportJournal::note(ObjectContext& context, Error* error) {
    // Comes before the test of ended_ and ignores noting_: this save writes what the notification
    // lists, not what the context holds.
    if (notedAgain_) {
        std::map<QString, std::vector<qint64>> inserted;
        for (const ObjectID& id : notedAgain_->inserted)
            inserted[id.entityName()].push_back(id.rowID());
        return writeNote(context, inserted, notedAgain_->updated, error);
    }
    // After the end, further saves on the same context go through without a note.
    if (ended_)
        return true;
    bool ok = true;
    // The last part is noted first and the note removed after, in the same save. In the other
    // order its rows would stay behind as a note of a finished import.
    if (noting_)
        ok = noteParts(context, error);
    if (ok && endWithNextSave_)
        ok = removeNote(context, error);
    return ok;
}

// Relies on inserted objects having their final row numbers when the hook runs, as these are what
// a later take-back deletes by.
bool ImportJournal::noteParts(ObjectContext& context, Error* error) {
    std::map<QString, std::vector<qint64>> inserted;
    for (const ManagedObject* object : context.insertedObjects()) {
        const ObjectID id = object->objectID();
        inserted[id.entityName()].push_back(id.rowID());
    }
    QList<ObjectID> updated;
    for (const ManagedObject* object : context.updatedObjects())
        updated.append(object->objectID());
    return writeNote(context, inserted, updated, error);
}

// Sorts the lists in `inserted` in place. Any failure returns false at once and leaves what was
// already written to the rollback of the save.
bool ImportJournal::writeNote(ObjectContext& context, std::map<QString, std::vector<qint64>>& inserted,
                              const QList<ObjectID>& updated, Error* error) {
    sqlite3* db = context.connection();
    const auto fail = [&] {
        if (error != nullptr)
            *error = journalError(db);
        return false;
    };
    // Records there before that are changed, with their values from before the import.
    QList<std::pair<ObjectID, const QVariantMap*>> changed;
    // Only records with remembered values are noted; others changed by the save are left out. The
    // map pointers lead into before_, which therefore has to outlive the journal.
    for (const ObjectID& id : updated)
        if (const QVariantMap* remembered = before_ ? before_->valuesBefore(id) : nullptr)
            changed.append({id, remembered});
    if (inserted.empty() && changed.isEmpty())
        return true; // nothing to take back: no note yet

    // While noting, imports_ holds just the id made in the constructor.
    const qint64 import = imports_.first();
    // Tables made in a transaction of their own stay: only a part's own making of them may be rolled back.
    if (!tablesMade_ && !makeNoteTables(db))
        return fail();
    {
        const std::unique_ptr<SqlStatement> begun =
            prepare(db, "INSERT OR IGNORE INTO dl_import (id, name, began) VALUES (?, ?, ?)");
        if (!begun)
            return fail();
        // The first noted part sets this row. Later parts meet the same id and are ignored, so
        // `began` stays the time of that first part and gives the order of take-back.
        begun->bindInt(1, import);
        begun->bindText(2, name_);
        begun->bindInt(3, QDateTime::currentMSecsSinceEpoch());
        begun->step();
        if (begun->failed())
            return fail();
    }
    // The rows inserted, as runs of consecutive rows: an import's rows come from blocks reserved for its
    // context alone, so a run holds no row of anyone else.
    if (!inserted.empty()) {
        const std::unique_ptr<SqlStatement> rows =
            prepare(db, "INSERT INTO dl_import_rows (import, entity, first, last) VALUES (?, ?, ?, ?)");
        if (!rows)
            return fail();
        for (auto& [entity, numbers] : inserted) {
            // Runs can only be found in ascending order. Rows 12, 7, 9, 8 become 7, 8, 9, 12 and
            // are noted as two runs, 7 to 9 and 12 to 12.
            std::sort(numbers.begin(), numbers.end());
            for (size_t i = 0; i < numbers.size();) {
                size_t end = i + 1;
                // Less than or equal, so a row number listed twice stays within its run instead of
                // starting an overlapping one.
                while (end < numbers.size() && numbers[end] <= numbers[end - 1] + 1)
                    ++end;
                rows->bindInt(1, import);
                rows->bindText(2, entity);
                rows->bindInt(3, numbers[i]);
                rows->bindInt(4, numbers[end - 1]);
                rows->step();
                if (rows->failed())
                    return fail();
                rows->reset();
                i = end;
            }
        }
    }

    // Kept by the first save that changes the record (a later one finds it noted).
    std::unique_ptr<SqlStatement> values;
    // One row is written per attribute, not per record. Entities and keys the model does not know
    // are passed over, as they have no type to store a value by.
    for (const auto& [id, remembered] : changed) {
        const EntityDescription* entity = context.model().entity(id.entityName());
        if (entity == nullptr)
            continue;
        if (!values)
            values = prepare(db, "INSERT OR IGNORE INTO dl_import_before (import, entity, row, key, value) "
                                 "VALUES (?, ?, ?, ?, ?)");
        if (!values)
            return fail();
        for (auto it = remembered->cbegin(); it != remembered->cend(); ++it) {
            const AttributeDescription* attribute = entity->attribute(it.key());
            if (attribute == nullptr)
                continue;
            values->bindInt(1, import);
            values->bindText(2, id.entityName());
            values->bindInt(3, id.rowID());
            values->bindText(4, it.key());
            // Bound by the attribute's type, the same type takeBackUnfinished() reads the column
            // back with.
            ValueCodec::bindValue(*values, 5, attribute->type, it.value());
            values->step();
            if (values->failed())
                return fail();
            values->reset();
        }
    }
    return true;
}

bool ImportJournal::removeNote(ObjectContext& context, Error* error) {
    sqlite3* db = context.connection();
    // Without this check the deletes would fail to compile on a store that lacks the tables, and
    // an import with nothing to note could not end.
    if (!hasNoteTables(db))
        return true; // nothing was ever noted
    for (const char* sql :
         {"DELETE FROM dl_import_rows WHERE import = ?", "DELETE FROM dl_import_before WHERE import = ?",
          "DELETE FROM dl_import WHERE id = ?"}) {
        const std::unique_ptr<SqlStatement> remove = prepare(db, sql);
        if (!remove) {
            if (error != nullptr)
                *error = journalError(db);
            return false;
        }
        // A take-back can cover several imports, and all their notes go in the one save that ends
        // it.
        for (const qint64 import : imports_) {
            remove->bindInt(1, import);
            remove->step();
            if (remove->failed()) {
                if (error != nullptr)
                    *error = journalError(db);
                return false;
            }
            remove->reset();
        }
    }
    return true;
}

// Reads all the notes first, then undoes them as one combined save. The early returns leave
// `names` and `takenBack` as they came.
bool ImportJournal::takeBackUnfinished(PersistentStore& store, QStringList& names, Error& error,
                                       SaveNotification* takenBack) {
    // Two take-backs of one note at once would each delete what the other deletes.
    static QMutex oneAtATime;
    const QMutexLocker lock(&oneAtATime);
    std::unique_ptr<ObjectContext> context = store.newContext(&error);
    if (!context)
        return false;
    context->undoManager().disableUndoRegistration();
    sqlite3* db = context->connection();
    if (!hasNoteTables(db)) {
        // The result is not needed: a store without the tables has nothing to take back, and a
        // later journal tries to make them again.
        makeNoteTablesAlone(db); // here rather than during the first import
        return true;
    }
    const auto unreadable = [&] {
        error = Error::make(DLDataErrorDomain, kErrorJournal,
                            QStringLiteral("The notes of unfinished imports could not be read: %1")
                                .arg(QString::fromUtf8(sqlite3_errmsg(db))));
        return false;
    };

    QList<qint64> imports; // the oldest first
    QStringList found;
    {
        const std::unique_ptr<SqlStatement> read =
            prepare(db, "SELECT id, name FROM dl_import ORDER BY began, id");
        if (!read)
            return unreadable();
        while (read->step()) {
            // Its parts are still being saved or removed by another journal, and taking them back
            // here would delete rows under it.
            if (isLive(read->intValue(0)))
                continue; // an import (or take-back) running in this process
            imports.append(read->intValue(0));
            found.append(read->textValue(1));
        }
        if (read->failed())
            return unreadable();
    }
    if (imports.isEmpty())
        return true;

    // Filled as if one save had just inserted and changed everything the notes name, which is the
    // form PartsTakeBack works from.
    SaveNotification saved;
    saved.context = context.get();
    const QString storeIdentifier = store.identifier();
    {
        const std::unique_ptr<SqlStatement> read =
            prepare(db, "SELECT entity, first, last FROM dl_import_rows WHERE import = ?");
        if (!read)
            return unreadable();
        for (const qint64 import : imports) {
            read->bindInt(1, import);
            while (read->step()) {
                const QString entity = read->textValue(0);
                const qint64 first = read->intValue(1);
                const qint64 last = read->intValue(2);
                // A run is one import's rows of one part; one that is not (a damaged note) is passed over.
                if (store.model().entity(entity) == nullptr || first <= 0 || last < first ||
                    last - first >= kLongestRun)
                    continue;
                // A run of 7 to 9 gives the ids of rows 7, 8 and 9. The length test above keeps
                // one run below 2 to the power 24 rows, so a damaged note cannot fill memory with
                // ids.
                for (qint64 row = first; row <= last; ++row)
                    saved.inserted.append(ObjectID(storeIdentifier, entity, row));
            }
            if (read->failed())
                return unreadable();
            read->reset();
        }
    }
    PartsTakeBack takeBack;
    {
        const std::unique_ptr<SqlStatement> read =
            prepare(db, "SELECT entity, row, key, value FROM dl_import_before WHERE import = ?");
        if (!read)
            return unreadable();
        // The notes hold a row for each attribute, so a record with three noted values is read
        // three times but listed once.
        QSet<ObjectID> updated;
        // The newest import's values first, so that an older one's, from before both, win.
        for (auto import = imports.crbegin(); import != imports.crend(); ++import) {
            read->bindInt(1, *import);
            while (read->step()) {
                const EntityDescription* entity = store.model().entity(read->textValue(0));
                const AttributeDescription* attribute =
                    entity ? entity->attribute(read->textValue(2)) : nullptr;
                if (attribute == nullptr)
                    continue;
                const ObjectID id(storeIdentifier, entity->name, read->intValue(1));
                // Say an older import changed 10 to 20 and a newer one 20 to 30. The newer note
                // gives 20, then the older one gives 10, and 10 is what is restored.
                takeBack.rememberValue(id, attribute->name,
                                       ValueCodec::fromColumn(attribute->type, *read, 3));
                if (!updated.contains(id)) {
                    updated.insert(id);
                    saved.updated.append(id);
                }
            }
            if (read->failed())
                return unreadable();
            read->reset();
        }
    }

    // Made before the first save of the take-back, so that the ids are live and the hook is in
    // place. Declared after the context, it is destroyed before it and can still clear the hook.
    ImportJournal journal(*context, imports);
    SaveNotification done;
    bool whole = true;
    // Notes with no usable rows or values leave nothing to undo, so only the notes themselves are
    // removed.
    if (saved.inserted.isEmpty() && saved.updated.isEmpty())
        whole = journal.endAlone(&error);
    else
        whole = takeBack.takeBack(*context, saved, done, error, {}, &journal);
    // Handed over after a failure too, because the parts saved until then stay taken back and
    // other contexts need to hear of them.
    if (takenBack) {
        // Told to other contexts once this one is gone.
        done.context = nullptr;
        *takenBack = done;
    }
    // The names are given only when everything was taken back, so nobody is told that an import is
    // gone while parts of it remain.
    if (whole)
        names = found;
    return whole;
}

// The names found are dropped here; the caller learns only whether it may begin and what was
// saved.
bool ImportJournal::takeBackBeforeImport(PersistentStore& store, SaveNotification& takenBack) {
    QStringList names;
    Error error;
    if (takeBackUnfinished(store, names, error, &takenBack))
        return true;
    qWarning().noquote() << "WARNING: an earlier import could not be taken back; the next one is not begun";
    qDebug().noquote() << error.localizedDescription;
    return false;
}

// Errs towards true. It does not look at the live set either, so the note of a running import also
// gives true, and takeBackUnfinished() then sorts that out.
bool ImportJournal::mayHaveUnfinished(sqlite3* db) {
    if (!hasNoteTables(db))
        return true; // the take-back makes them
    const std::unique_ptr<SqlStatement> any = prepare(db, "SELECT 1 FROM dl_import LIMIT 1");
    // A note that cannot be read is the take-back's to report.
    return !any || any->step() || any->failed();
}

QString ImportJournal::interruptedMessage(const QString& name) {
    return QStringLiteral("The import of %1 was interrupted; nothing of it was kept.").arg(name);
}

QString ImportJournal::earlierImportNotTakenBackMessage() {
    return QStringLiteral("An earlier import that was stopped could not be taken back, so this import was "
                          "not begun. Tovalinder tries again at the next import, and when it next starts.");
}
