// Built once the object graph is part of the tree; until then only the file-level store operations exist.

#include "store/StoreDump.h"

#include "platform/data/DataModel.h"
#include "platform/data/ObjectContext.h"

#include <QDebug>
#include <QHash>
#include <QJsonDocument>

#include <algorithm>

namespace {

const QString nullText = QStringLiteral("(null)");

// The value at a key path that may go through to-one relationships ("splitSet.transaction.sortKey").
QVariant valueAtKeyPath(const ManagedObject* object, const QString& keyPath) {
    // For "splitSet.transaction.sortKey" the loop follows two relationships and leaves sortKey to
    // be read from the transaction. An empty relationship on the way ends the loop with a null
    // object, which gives an invalid QVariant.
    const QStringList steps = keyPath.split(u'.');
    for (qsizetype i = 0; object && i + 1 < steps.size(); ++i)
        object = object->toOneForKey(steps[i]);
    if (!object)
        return QVariant();
    return object->valueForKey(steps.last());
}

QString describe(const QVariant& value, AttributeType type) {
    // Null is settled before the type is looked at, so the conversions below only meet a real
    // value.
    if (!value.isValid() || value.isNull())
        return nullText;
    switch (type) {
    case AttributeType::Decimal:
        return value.value<Decimal>().toString();
    case AttributeType::Day:
    case AttributeType::Instant:
        // The +0000 is literal text in the format, not worked out from the offset of the date.
        return value.value<Date>().toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    case AttributeType::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case AttributeType::Archived:
        // Compact JSON has no line breaks, so the value stays on the single line of its attribute.
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    case AttributeType::Integer:
    case AttributeType::Text:
        break;
    }
    return value.toString();
}

// A key path's value as text; the attribute's type is found on the entity at the path's end.
QString describeKeyPath(const ManagedObject* object, const QString& keyPath) {
    // Walks the same steps as valueAtKeyPath, because the type belongs to the entity at the end of
    // the path: "category.cloudID" on a Split is looked up on the category's entity, not on Split.
    const QStringList steps = keyPath.split(u'.');
    const ManagedObject* owner = object;
    for (qsizetype i = 0; owner && i + 1 < steps.size(); ++i)
        owner = owner->toOneForKey(steps[i]);
    if (!owner)
        return nullText;
    const AttributeDescription* attribute = owner->entity().attribute(steps.last());
    // A last step that is no attribute of the owner's entity is written as plain text.
    return describe(valueAtKeyPath(object, keyPath), attribute ? attribute->type : AttributeType::Text);
}

// Takes the list by value, so the caller's own list keeps its order.
QStringList sortedCaseInsensitively(QStringList names) {
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace

QStringList StoreDump::logicalPrimaryKeyFor(const QString& entityName) {
    // Built on the first call and shared by later ones. An entity that is not listed gives an
    // empty list, so its label is just "Entity/" and its dump is fetched without a sort order.
    static const QHash<QString, QStringList> keys{
        {QStringLiteral("Account"), {QStringLiteral("name"), QStringLiteral("cloudID")}},
        {QStringLiteral("AccountGroup"), {QStringLiteral("name")}},
        {QStringLiteral("Budget"), {QStringLiteral("name")}},
        {QStringLiteral("Category"), {QStringLiteral("name"), QStringLiteral("cloudID")}},
        {QStringLiteral("CategoryGroup"), {QStringLiteral("name")}},
        {QStringLiteral("CategoryLimit"),
         {QStringLiteral("budget.name"), QStringLiteral("category.name"), QStringLiteral("cloudID")}},
        {QStringLiteral("Currency"), {QStringLiteral("code")}},
        {QStringLiteral("ScheduledItem"), {QStringLiteral("title"), QStringLiteral("nextDueDate")}},
        {QStringLiteral("Transaction"), {QStringLiteral("sortKey")}},
        {QStringLiteral("SplitSet"), {QStringLiteral("transaction.sortKey")}},
        {QStringLiteral("Split"),
         {QStringLiteral("splitSet.transaction.sortKey"), QStringLiteral("category.cloudID"),
          QStringLiteral("amount"), QStringLiteral("cloudID")}},
        {QStringLiteral("TransferSetting"),
         {QStringLiteral("account.name"), QStringLiteral("toAccount.name"), QStringLiteral("cloudID")}},
    };
    return keys.value(entityName);
}

QString StoreDump::labelFor(const ManagedObject* object) {
    // A Category named Food without a cloudID gives "Category/Food/(null)/": a missing part still
    // takes its place, so the parts keep their positions.
    QString label = object->entity().name + u'/';
    for (const QString& keyPath : logicalPrimaryKeyFor(object->entity().name))
        label += describeKeyPath(object, keyPath) + u'/';
    return label;
}

void StoreDump::dump(const QString& entityName, QString& output, ObjectContext& context) {
    qInfo().noquote() << QStringLiteral("Dumping: %1").arg(entityName);
    FetchRequest request = FetchRequest::forEntity(entityName);
    // The paths that make up the label also set the order, the first path deciding first, so
    // records with different keys come out in an order that follows from their data.
    for (const QString& keyPath : logicalPrimaryKeyFor(entityName))
        request.sortDescriptors.append(SortDescriptor::by(keyPath));
    const QList<ManagedObject*> objects = context.executeFetchRequest(request);
    qInfo().noquote() << QStringLiteral("  found %1 objects").arg(objects.size());
    for (const ManagedObject* object : objects) {
        const EntityDescription& entity = object->entity();
        // Objects whose own entity has another name are left out of the text, although the count
        // logged above includes them.
        if (entity.name != entityName)
            continue;
        output += labelFor(object) + u'\n';
        QStringList attributes;
        for (const AttributeDescription& attribute : entity.attributes)
            attributes.append(attribute.name);
        // The names come from this entity's own attributes, so looking each one up again for its
        // type finds it.
        for (const QString& name : sortedCaseInsensitively(attributes))
            output += QStringLiteral("\t%1: %2\n")
                          .arg(name, describe(object->valueForKey(name), entity.attribute(name)->type));
        QStringList toOnes;
        for (const RelationshipDescription& relationship : entity.relationships) {
            if (!relationship.toMany)
                toOnes.append(relationship.name);
        }
        for (const QString& name : sortedCaseInsensitively(toOnes)) {
            // Only the label of the target is written, not its block, so records that point at
            // each other cannot make the dump run in circles.
            const ManagedObject* target = object->toOneForKey(name);
            output += QStringLiteral("\t%1: %2\n").arg(name, target ? labelFor(target) : nullText + u'/');
        }
    }
}

bool StoreDump::allManagedObjectsAreValid(ObjectContext& context) {
    for (const EntityDescription& entity : context.model().entities()) {
        for (ManagedObject* object : context.executeFetchRequest(FetchRequest::forEntity(entity.name))) {
            // A fresh error for each object, so a message cannot carry over from an earlier one. A
            // failure that sets no error is logged as the label and an empty line.
            std::optional<Error> error;
            if (!object->validateForUpdate(error)) {
                qInfo().noquote() << labelFor(object);
                qInfo().noquote() << (error ? error->localizedDescription : QString());
                return false;
            }
        }
    }
    return true;
}

