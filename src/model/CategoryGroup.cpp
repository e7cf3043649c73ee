/*
 * Describes a named group of categories to the entity layer and reads its values by slot or
 * relationship position, so the enums and the lists in describe() have to change together.
 */
#include "model/CategoryGroup.h"

#include "model/CategoryDL.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kName,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelCategories,
};
} // namespace

EntityDescription CategoryGroup::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("name"), AttributeType::Text, true, QVariant()},
    };
    entity.relationships = {
        {QStringLiteral("categories"), QStringLiteral("Category"), QStringLiteral("group"), true, true,
         DeleteRule::Nullify},
    };
    entity.givesCloudID = true;
    entity.makeObject = [] { return new CategoryGroup; };
    return entity;
}

QString CategoryGroup::name() const {
    return textAt(kName);
}
void CategoryGroup::setName(const QString& value) {
    setTextAt(kName, value);
}
QList<CategoryDL*> CategoryGroup::categories() const {
    return toMany<CategoryDL>(kRelCategories);
}

// Counted afresh from the categories on each call: categories with 3 and 4 uses give 7. A
// transaction split over two categories of the group counts once per split line.
qint64 CategoryGroup::numberOfUses() const {
    qint64 uses = 0;
    for (const CategoryDL* category : categories())
        uses += category->numberOfUses();
    return uses;
}
