/*
 * Snapshots chosen property values by object ID at construction, then undoes a saved merge from
 * that snapshot. The constructor must run before the merge, because it finds pending transactions
 * by their missing ofxAmount, which a match fills in. takeBack first deletes the inserted records,
 * then writes the old values back to the updated ones. Both loops feed one CommitInParts, whose
 * finish decides the result.
 */
#include "import/BankMergeTakeBack.h"

#include "import/CommitInParts.h"
#include "model/Account.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"

namespace {
const QStringList& accountKeys() {
    static const QStringList keys{QStringLiteral("startBalance")};
    return keys;
}

// What matching a pending transaction with a bank line changes.
const QStringList& matchedKeys() {
    static const QStringList keys{QStringLiteral("title"),          QStringLiteral("checkNumber"),
                                  QStringLiteral("isFlagged"),      QStringLiteral("ofxAmount"),
                                  QStringLiteral("ofxCheckNumber"), QStringLiteral("ofxDate"),
                                  QStringLiteral("ofxFitID"),       QStringLiteral("ofxTitle")};
    return keys;
}

// The map carries its own keys, so restore needs no key list and puts back exactly what was read
// here.
QVariantMap valuesOf(const ManagedObject& object, const QStringList& keys) {
    QVariantMap values;
    for (const QString& key : keys)
        values.insert(key, object.valueForKey(key));
    return values;
}

// Writes only the values that differ, so a property still holding its old value is not set again.
void restore(ManagedObject& object, const QVariantMap& values) {
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (object.valueForKey(it.key()) != it.value())
            object.setValueForKey(it.key(), it.value());
}
} // namespace

BankMergeTakeBack::BankMergeTakeBack(Account& account)
    : accountID_(account.objectID()), account_(valuesOf(account, accountKeys())) {
    const Predicate pending = Key(QStringLiteral("account")) == &account &&
                              Key(QStringLiteral("isFlagged")) == true &&
                              Key(QStringLiteral("ofxAmount")).isNull();
    // Stored under the object ID rather than the pointer, so takeBack can look records up again
    // through the context it is given.
    for (Transaction* transaction : account.managedObjectContext()->fetch<Transaction>(
             FetchRequest::forEntity(Transaction::entityName(), pending)))
        pending_.insert(transaction->objectID(), valuesOf(*transaction, matchedKeys()));
}

bool BankMergeTakeBack::takeBack(ObjectContext& context, const SaveNotification& saved,
                                 SaveNotification& takenBack, Error& error) const {
    CommitInParts parts(context);
    // An inserted record that no longer exists or is already deleted is passed over, but still
    // counts as a unit.
    for (const ObjectID& id : saved.inserted) {
        // A split goes with its transaction by the delete rules.
        if (ManagedObject* object = context.existingObject(id); object && !object->isDeleted())
            context.deleteObject(object);
        parts.unitDone();
    }
    for (const ObjectID& id : saved.updated) {
        ManagedObject* object = context.existingObject(id);
        if (!object)
            continue;
        // The ID selects the snapshot. An updated record that is neither the account nor in
        // pending_ is left as it stands.
        if (id == accountID_)
            restore(*object, account_);
        else if (const auto values = pending_.constFind(id); values != pending_.cend())
            restore(*object, *values);
        parts.unitDone();
    }
    // finish comes before saved is read, so takenBack also covers the last part. It is filled on
    // failure too, since earlier parts may already be in the store.
    const bool done = parts.finish();
    takenBack = parts.saved();
    if (!done) {
        error = *parts.error();
        // Drops the changes that could not be saved, so the context does not keep half-undone
        // records.
        context.rollback();
    }
    return done;
}
