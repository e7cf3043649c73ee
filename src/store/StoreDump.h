#pragma once

#include <QString>
#include <QStringList>

class ManagedObject;
class ObjectContext;

// The developer's text dump of every record, and the check that every record is valid.
//
// A record's block is its label ("Entity/" and the values of its logical key, each followed by "/"),
// then one "\t<attribute>: <value>" line per attribute and per to-one relationship, each group in
// case-insensitive name order; an empty value is written "(null)" and an empty relationship "(null)/".
// To-many relationships are not written.
class StoreDump {
public:
    static void dump(const QString& entityName, QString& output, ObjectContext& context);
    // The key paths that order and label an entity's records; none for entities without one.
    static QStringList logicalPrimaryKeyFor(const QString& entityName);
    static QString labelFor(const ManagedObject* object);
    // Validates every record for update; the first failure is logged and answers false.
    static bool allManagedObjectsAreValid(ObjectContext& context);
};
