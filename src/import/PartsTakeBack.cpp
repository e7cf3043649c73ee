#include "import/PartsTakeBack.h"

#include "import/CommitInParts.h"
#include "import/ImportJournal.h"
#include "model/Account.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"

#include <QDebug>

void PartsTakeBack::remember(const ManagedObject& object, const QStringList& keys) {
    QVariantMap& values = remembered_[object.objectID()];
    for (const QString& key : keys)
        values.insert(key, object.valueForKey(key));
}

void PartsTakeBack::rememberValue(const ObjectID& id, const QString& key, const QVariant& value) {
    remembered_[id].insert(key, value);
}

const QVariantMap* PartsTakeBack::valuesBefore(const ObjectID& id) const {
    const auto found = remembered_.constFind(id);
    return found == remembered_.cend() ? nullptr : &*found;
}

void PartsTakeBack::rememberBankMerge(Account& account) {
    rememberStartBalance(account);
    const Predicate pending = Key(QStringLiteral("account")) == &account &&
                              Key(QStringLiteral("isFlagged")) == true &&
                              Key(QStringLiteral("ofxAmount")).isNull();
    rememberMatchable(account.managedObjectContext()->fetch<Transaction>(
        FetchRequest::forEntity(Transaction::entityName(), pending)));
}

void PartsTakeBack::rememberStartBalance(Account& account) {
    remember(account, {QStringLiteral("startBalance")});
}

void PartsTakeBack::rememberMatchable(const QList<Transaction*>& pending) {
    // What matching a pending transaction with a bank line changes.
    static const QStringList matched{QStringLiteral("title"),          QStringLiteral("checkNumber"),
                                     QStringLiteral("isFlagged"),      QStringLiteral("ofxAmount"),
                                     QStringLiteral("ofxCheckNumber"), QStringLiteral("ofxDate"),
                                     QStringLiteral("ofxFitID"),       QStringLiteral("ofxTitle")};
    for (const Transaction* transaction : pending)
        remember(*transaction, matched);
}

bool PartsTakeBack::takeBack(ObjectContext& context, const SaveNotification& saved,
                             SaveNotification& takenBack, Error& error, const Progress& progress,
                             ImportJournal* journal) const {
    if (journal) {
        journal->stopNoting();
        // The import's note went with its last part, and the import is taken back all the same (the log
        // could not be flushed after that part): noted again first, so that a take-back a crash or a
        // failed part leaves unfinished is finished later, not left half done.
        if (journal->ended() && !journal->noteAgain(saved, &error))
            return false;
    }
    // Each delete reads the store for what goes with the record: a part holding the write lock writes only
    // the deletes since the last read, so the take-back grows with what it takes back, not its square.
    CommitInParts parts(context, CommitInParts::Lock::ForThePart);
    parts.keepJournal(journal);
    const qint64 total = saved.inserted.size() + saved.updated.size();
    qint64 done = 0;
    const auto unitDone = [&] {
        if (progress)
            progress(++done, total);
        return parts.unitDone();
    };
    for (const ObjectID& id : saved.inserted) {
        // A split goes with its transaction by the delete rules.
        if (ManagedObject* object = context.existingObject(id); object && !object->isDeleted())
            context.deleteObject(object);
        if (!unitDone())
            break;
    }
    for (const ObjectID& id : saved.updated) {
        if (parts.error())
            break;
        const auto values = remembered_.constFind(id);
        ManagedObject* object = values == remembered_.cend() ? nullptr : context.existingObject(id);
        if (object)
            for (auto it = values->cbegin(); it != values->cend(); ++it)
                if (object->valueForKey(it.key()) != it.value())
                    object->setValueForKey(it.key(), it.value());
        if (!unitDone())
            break;
    }
    const bool whole = parts.finish();
    takenBack = parts.saved();
    if (!whole) {
        error = *parts.error();
        context.rollback();
    }
    return whole;
}

bool PartsTakeBack::undo(ObjectContext& context, const CommitInParts& parts, const Progress& progress,
                         ImportJournal* journal) const {
    context.rollback();
    // A copy: the parts go on gathering what this context saves, the take-back's own commits too.
    const SaveNotification saved = parts.saved();
    SaveNotification takenBack;
    Error error;
    if (saved.inserted.isEmpty() && saved.updated.isEmpty() && saved.deleted.isEmpty()) {
        if (!journal)
            return true;
        journal->stopNoting();
        if (journal->endAlone(&error))
            return true;
    } else if (takeBack(context, saved, takenBack, error, progress, journal)) {
        return true;
    }
    // The error may quote imported values: its text goes to the debug log only.
    qWarning().noquote() << "WARNING: the saved parts of stopped work could not be taken back";
    qDebug().noquote() << error.localizedDescription;
    return false;
}
