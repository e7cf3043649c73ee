/*
 * Describes the record that groups a transaction's splits and reads its links by the positions in
 * the two enums below. Splits are attached from their own side, through Split::setSplitSet.
 */
#include "model/SplitSet.h"

#include "model/Split.h"
#include "model/Transaction.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kTransaction,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelSplits,
    kRelTransaction,
};
} // namespace

EntityDescription SplitSet::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
    };
    // Deleting a set deletes its splits too, but only clears the link of its transaction. The
    // transaction link is not optional, so a set cannot stand without one.
    entity.relationships = {
        {QStringLiteral("splits"), QStringLiteral("Split"), QStringLiteral("splitSet"), true, true,
         DeleteRule::Cascade},
        {QStringLiteral("transaction"), QStringLiteral("Transaction"), QStringLiteral("splitSet"), false,
         false, DeleteRule::Nullify},
    };
    entity.givesCloudID = true;
    entity.makeObject = [] { return new SplitSet; };
    return entity;
}

QList<Split*> SplitSet::splits() const {
    return toMany<Split>(kRelSplits);
}
Transaction* SplitSet::transaction() const {
    return toOne<Transaction>(kTransaction);
}
void SplitSet::setTransaction(Transaction* value) {
    setToOneAt(kTransaction, value);
}
