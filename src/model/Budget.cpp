#include "model/Budget.h"

#include "model/CategoryLimit.h"
#include "model/helpers/CloudIdentity.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kName,
    kStartDate,
    kMonths,
    kShowIdealPace,
    kDidShowEndNotice,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelCategoryLimits,
};
} // namespace

EntityDescription Budget::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("name"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("startDate"), AttributeType::Day, true, QVariant()},
        {QStringLiteral("months"), AttributeType::Integer, true, QVariant(qint64(0))},
        {QStringLiteral("showIdealPace"), AttributeType::Boolean, true, QVariant(false)},
        {QStringLiteral("didShowEndNotice"), AttributeType::Boolean, true, QVariant(false)},
    };
    entity.relationships = {
        {QStringLiteral("categoryLimits"), QStringLiteral("CategoryLimit"), QStringLiteral("budget"), true,
         true, DeleteRule::Cascade},
    };
    entity.makeObject = [] { return new Budget; };
    return entity;
}

QString Budget::name() const {
    return textAt(kName);
}
void Budget::setName(const QString& value) {
    setTextAt(kName, value);
}
Date Budget::startDate() const {
    return dateAt(kStartDate);
}
void Budget::setStartDate(const std::optional<Date>& value) {
    setDateAt(kStartDate, value);
}
qint64 Budget::months() const {
    return integerAt(kMonths);
}
void Budget::setMonths(qint64 value) {
    setIntegerAt(kMonths, value);
}
bool Budget::showIdealPace() const {
    return boolAt(kShowIdealPace);
}
void Budget::setShowIdealPace(bool value) {
    setBoolAt(kShowIdealPace, value);
}
bool Budget::didShowEndNotice() const {
    return boolAt(kDidShowEndNotice);
}
void Budget::setDidShowEndNotice(bool value) {
    setBoolAt(kDidShowEndNotice, value);
}
QList<CategoryLimit*> Budget::categoryLimits() const {
    return toMany<CategoryLimit>(kRelCategoryLimits);
}

void Budget::setCloudID(const QString& value) {
    setTextAt(kCloudID, value);
}

void Budget::awakeFromInsert() {
    Entity::awakeFromInsert();
    if (textAt(kCloudID).isEmpty())
        setTextAt(kCloudID, CloudIdentity::newCloudID());
}
