#pragma once

#include "platform/data/ObjectID.h"
#include "platform/data/SaveNotification.h"
#include "platform/foundation/Error.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class Account;
class CommitInParts;
class ImportJournal;
class ManagedObject;
class ObjectContext;
class Transaction;

// Takes work saved in parts (CommitInParts) back out of the store when it stops before its end (the
// person's Cancel, a part that could not be saved), so that the person sees all of it or none of it.
// Made before the work, it remembers the values the work may change of records that were there before;
// taking back deletes what the saved parts inserted and puts those values back, saved in parts too. With
// the import's journal (ImportJournal), its note goes with the take-back's last part, so that a crash
// during the take-back leaves the note for the next open to finish it.
class PartsTakeBack {
public:
    // Told after each record taken back: how many of how many.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // The record's values of these keys, as they are now.
    void remember(const ManagedObject& object, const QStringList& keys);
    // What a merge of bank lines into the account may change: its start balance, and the bank fields,
    // title, check number and flag of every pending transaction (the ones a line may match).
    void rememberBankMerge(Account& account);
    // The same in two steps, for a merge that tells which pending transactions its lines may match: the
    // start balance before the merge, then those transactions before any of them changes.
    void rememberStartBalance(Account& account);
    void rememberMatchable(const QList<Transaction*>& pending);
    // One value of a record as it was before (read back from an import's note).
    void rememberValue(const ObjectID& id, const QString& key, const QVariant& value);
    // The remembered values of the record; none when it was not remembered.
    const QVariantMap* valuesBefore(const ObjectID& id) const;

    // In `context` (the work's, its unsaved changes rolled back): undoes what `saved` holds, and with
    // `journal` removes its note in the last part (a journal whose note already went notes `saved` again
    // first). False, with `error`, when a part could not be saved; `takenBack` holds what was saved of it.
    bool takeBack(ObjectContext& context, const SaveNotification& saved, SaveNotification& takenBack,
                  Error& error, const Progress& progress = {}, ImportJournal* journal = nullptr) const;
    // Ends work that stopped: its unsaved changes rolled back, and what `parts` saved taken back (with
    // `journal`, its note removed). False (and logged) when that could not be saved: the parts stay saved,
    // and with a journal the next open takes them back.
    bool undo(ObjectContext& context, const CommitInParts& parts, const Progress& progress = {},
              ImportJournal* journal = nullptr) const;

private:
    QHash<ObjectID, QVariantMap> remembered_;
};
