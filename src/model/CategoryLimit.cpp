#include "model/CategoryLimit.h"

#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/helpers/CloudIdentity.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kAmount,
    kNotes,
    kShowMonthlyAmount,
    kBudget,
    kCategory,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelBudget,
    kRelCategory,
};
} // namespace

EntityDescription CategoryLimit::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("amount"), AttributeType::Decimal, true, QVariant::fromValue(Decimal(0))},
        {QStringLiteral("notes"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("showMonthlyAmount"), AttributeType::Boolean, true, QVariant(false)},
    };
    entity.relationships = {
        {QStringLiteral("budget"), QStringLiteral("Budget"), QStringLiteral("categoryLimits"), false, false,
         DeleteRule::Nullify},
        {QStringLiteral("category"), QStringLiteral("Category"), QStringLiteral("categoryLimits"), false,
         false, DeleteRule::Nullify},
    };
    entity.makeObject = [] { return new CategoryLimit; };
    return entity;
}

Decimal CategoryLimit::amount() const {
    return decimalAt(kAmount);
}
void CategoryLimit::setAmount(const Decimal& value) {
    setDecimalAt(kAmount, value);
}
QString CategoryLimit::notes() const {
    return textAt(kNotes);
}
void CategoryLimit::setNotes(const QString& value) {
    setTextAt(kNotes, value);
}
bool CategoryLimit::showMonthlyAmount() const {
    return boolAt(kShowMonthlyAmount);
}
void CategoryLimit::setShowMonthlyAmount(bool value) {
    setBoolAt(kShowMonthlyAmount, value);
}
Budget* CategoryLimit::budget() const {
    return toOne<Budget>(kBudget);
}
void CategoryLimit::setBudget(Budget* value) {
    setToOneAt(kBudget, value);
}
CategoryDL* CategoryLimit::category() const {
    return toOne<CategoryDL>(kCategory);
}
void CategoryLimit::setCategory(CategoryDL* value) {
    setToOneAt(kCategory, value);
}

void CategoryLimit::setCloudID(const QString& value) {
    setTextAt(kCloudID, value);
}

void CategoryLimit::awakeFromInsert() {
    Entity::awakeFromInsert();
    if (textAt(kCloudID).isEmpty())
        setTextAt(kCloudID, CloudIdentity::newCloudID());
}
