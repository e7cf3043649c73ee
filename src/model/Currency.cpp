#include "model/Currency.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCode,
    kName,
    kRate,
};
// Positions in describe()'s relationships.
enum Relationship {};
} // namespace

EntityDescription Currency::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("code"), AttributeType::Text, false, QVariant()},
        {QStringLiteral("name"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("rate"), AttributeType::Decimal, true, QVariant()},
    };
    entity.relationships = {};
    entity.makeObject = [] { return new Currency; };
    return entity;
}

QString Currency::code() const {
    return textAt(kCode);
}
void Currency::setCode(const QString& value) {
    setTextAt(kCode, value);
}
QString Currency::name() const {
    return textAt(kName);
}
void Currency::setName(const QString& value) {
    setTextAt(kName, value);
}
std::optional<Decimal> Currency::rate() const {
    return optionalDecimalAt(kRate);
}
void Currency::setRate(const std::optional<Decimal>& value) {
    setDecimalAt(kRate, value);
}

QString Currency::cloudID() const {
    return code();
}
