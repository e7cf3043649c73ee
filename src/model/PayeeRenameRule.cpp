/*
 * Stores payee replacements as records and keeps one rule per source text as rules are looked up
 * or added. Adding goes through lookup(), so an existing rule is changed instead of doubled.
 */
#include "model/PayeeRenameRule.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    // The numbers must follow the order of the attributes in describe(), because the accessors
    // reach their values by slot.
    kCloudID,
    kFrom,
    kTo,
};
// Positions in describe()'s relationships.
enum Relationship {};
} // namespace

EntityDescription PayeeRenameRule::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("from"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("to"), AttributeType::Text, true, QVariant()},
    };
    entity.relationships = {};
    entity.givesCloudID = true;
    entity.makeObject = [] { return new PayeeRenameRule; };
    return entity;
}

QString PayeeRenameRule::from() const {
    return textAt(kFrom);
}
void PayeeRenameRule::setFrom(const QString& value) {
    setTextAt(kFrom, value);
}
QString PayeeRenameRule::to() const {
    return textAt(kTo);
}
void PayeeRenameRule::setTo(const QString& value) {
    setTextAt(kTo, value);
}

// Not a pure read: duplicates are deleted from the context, and the first one found is kept with
// its own replacement text.
PayeeRenameRule* PayeeRenameRule::lookup(const QString& payee, ObjectContext& context) {
    QList<PayeeRenameRule*> found = findByPredicate(Key(QStringLiteral("from")) == payee, context);
    if (found.isEmpty())
        return nullptr;
    for (qsizetype i = 1; i < found.size(); ++i)
        context.deleteObject(found[i]);
    return found.first();
}

PayeeRenameRule* PayeeRenameRule::addRenameRule(const QString& from, const QString& to,
                                                ObjectContext& context) {
    PayeeRenameRule* rule = lookup(from, context);
    if (rule == nullptr) {
        rule = insertInContext(context);
        rule->setFrom(from);
    }
    // Set for found rules too: adding A to B and then A to C leaves one rule, A to C.
    rule->setTo(to);
    return rule;
}
