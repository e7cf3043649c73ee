#pragma once

#include "platform/data/ObjectID.h"
#include "platform/data/SaveNotification.h"
#include "platform/foundation/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class ObjectContext;
class PartsTakeBack;
class PersistentStore;
struct sqlite3;

// An import's note in the store of what its saved parts hold, written with each part in the part's own
// transaction: the rows it inserted (as runs of consecutive rows per entity) and, for records that were
// there before, the values it may change as they were before it. The note is removed with the import's
// last part, or with the last part of its take-back, so that after a crash at any moment the store holds
// either a whole import and no note, or parts and their note; takeBackUnfinished() removes those parts
// when the store is opened next. The note lives in tables of its own (dl_import, dl_import_rows,
// dl_import_before), never in the entities' tables.
//
// One journal per import, on the import's context, for that context's lifetime at most: it hooks every
// save of the context (ObjectContext::setCommitHook), whoever calls it. While a journal lives, its note
// belongs to a running import (or take-back) of this process, and no take-back of unfinished imports
// touches it; once it is gone, a note it left is unfinished.
class ImportJournal {
public:
    // Notes every save of `context` from now on as part of one import named `name` (the file's name, as
    // the person knows it). `before` holds the values of records there before that the import may change;
    // a record it changes is noted with those values, the first time a save holds it.
    ImportJournal(ObjectContext& context, QString name, const PartsTakeBack& before);
    ~ImportJournal();
    ImportJournal(const ImportJournal&) = delete;
    ImportJournal& operator=(const ImportJournal&) = delete;

    // From now on the saves take the import back: nothing more is noted, and the note stays until the
    // take-back's last save (endWithNextSave).
    void stopNoting();
    // The next save of the context is the last one of the import (or of its take-back): it removes the
    // note in its own transaction.
    void endWithNextSave();
    // The next save is to remove the note and has not yet been made.
    bool waitsForItsEnd() const { return endWithNextSave_ && !ended_; }
    // Told by the caller after that save succeeded.
    void endSaved() { ended_ = endWithNextSave_; }
    bool ended() const { return ended_; }
    // Removes the note in a save of its own (the context has nothing else to save).
    bool endAlone(Error* error);
    // After the note went with the import's last part, the import is to be taken back all the same (the
    // disk failed after that part): notes what `saved` holds again, in a save of its own, so that the
    // take-back that follows leaves a note until its own last part. False, with `error`, when that save
    // failed: nothing was noted.
    bool noteAgain(const SaveNotification& saved, Error* error);

    // Takes back every import whose note is still there and whose journal is gone (at open: every one;
    // before an import: what an earlier import of this process left when its own take-back failed), in
    // parts on a context of its own, the note removed with the last of them; one take-back at a time.
    // `names` gets the imports taken back, `takenBack` (when given) what the take-back saved. False, with
    // `error`, when the store could not be read or a part not saved; what was taken back so far stays
    // taken back (and is in `takenBack`), and the note names the rest.
    static bool takeBackUnfinished(PersistentStore& store, QStringList& names, Error& error,
                                   SaveNotification* takenBack = nullptr);
    // Whether takeBackUnfinished() may find anything to do, read on a connection already open: false only
    // when the notes' tables are there and hold no import, so that a start with nothing to take back
    // opens no connection for it.
    static bool mayHaveUnfinished(sqlite3* db);

    // Before an import begins: takes back what an earlier import of this process left when its own
    // take-back failed, so that the new import neither finds that import's lines as its own duplicates nor
    // loses its own to the take-back at the next open. `takenBack` gets what was saved, for the window's
    // context to take in. False (and logged) when that failed: the import is not to begin.
    static bool takeBackBeforeImport(PersistentStore& store, SaveNotification& takenBack);

    // The message that tells the person of one import taken back at open.
    static QString interruptedMessage(const QString& name);
    // The message of an import refused because an earlier one could not be taken back.
    static QString earlierImportNotTakenBackMessage();

private:
    // The take-back of the notes of `imports`.
    ImportJournal(ObjectContext& context, QList<qint64> imports);
    bool note(ObjectContext& context, Error* error);
    bool noteParts(ObjectContext& context, Error* error);
    // Notes rows inserted (by entity, their row numbers) and records changed (their values from before,
    // when they have some) as part of this import.
    bool writeNote(ObjectContext& context, std::map<QString, std::vector<qint64>>& inserted,
                   const QList<ObjectID>& changed, Error* error);
    bool removeNote(ObjectContext& context, Error* error);

    ObjectContext& context_;
    QString name_;
    const PartsTakeBack* before_ = nullptr;
    QList<qint64> imports_; // the notes this journal removes at its end (one while noting)
    const SaveNotification* notedAgain_ = nullptr; // noteAgain(): what its save notes
    bool noting_ = true;
    bool tablesMade_ = false; // the note's tables are in the store, committed
    bool endWithNextSave_ = false;
    bool ended_ = false;
};
