#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Error.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

class ObjectContext;

// One record's change in a save, told by global identity so that it means the same on every computer.
struct CapturedChange {
    enum class Operation { Insert, Update, Delete };

    QString entityName;
    QString cloudID; // a currency's code; "Global" for the settings record
    Operation operation = Operation::Insert;
    // Insert: every attribute but cloudID; Update: the attributes changed since the last save.
    // Values as the record holds them (QString, Decimal, Date, bool, qint64, QVariantMap/QVariantList);
    // an invalid QVariant is an absent value.
    QVariantMap values;
    // To-one relationships (Insert: all of them; Update: the changed ones), by the target's cloudID;
    // a null QString is an empty relationship.
    QMap<QString, QString> relationships;
    ObjectID objectID;
};

// Told of every save's changes inside the save's SQLite transaction, before the commit, so that what it
// writes through ObjectContext::connection() commits or rolls back with the save. Answering false
// (with an error) fails the save.
class ChangeObserver {
public:
    virtual ~ChangeObserver() = default;
    virtual bool captureChanges(ObjectContext& context, const QList<CapturedChange>& changes,
                                Error* error) = 0;
};
