/*
 * Finds attributes and relationships by exact name, the first match in list order winning; the
 * pointer forms build on the index forms and turn -1 into nullptr.
 */
#include "platform/data/EntityDescription.h"

int EntityDescription::attributeIndex(const QString& name) const {
    for (qsizetype i = 0; i < attributes.size(); ++i)
        if (attributes[i].name == name)
            return int(i);
    return -1;
}

int EntityDescription::relationshipIndex(const QString& name) const {
    for (qsizetype i = 0; i < relationships.size(); ++i)
        if (relationships[i].name == name)
            return int(i);
    return -1;
}

const AttributeDescription* EntityDescription::attribute(const QString& name) const {
    const int index = attributeIndex(name);
    // Points into the list itself, so changing the list can leave the pointer dangling.
    return index < 0 ? nullptr : &attributes[index];
}

const RelationshipDescription* EntityDescription::relationship(const QString& name) const {
    const int index = relationshipIndex(name);
    return index < 0 ? nullptr : &relationships[index];
}
