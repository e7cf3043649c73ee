#include "model/Global.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kHomeCurrencyCode,
    kDatabaseID,
    kCurrencies,
};
// Positions in describe()'s relationships.
enum Relationship {};
} // namespace

EntityDescription Global::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("homeCurrencyCode"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("databaseID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("currencies"), AttributeType::Archived, true, QVariant()},
    };
    entity.relationships = {};
    entity.makeObject = [] { return new Global; };
    return entity;
}

QString Global::homeCurrencyCode() const {
    return textAt(kHomeCurrencyCode);
}
void Global::setHomeCurrencyCode(const QString& value) {
    setTextAt(kHomeCurrencyCode, value);
}
QString Global::databaseID() const {
    return textAt(kDatabaseID);
}
void Global::setDatabaseID(const QString& value) {
    setTextAt(kDatabaseID, value);
}
QVariantMap Global::currencies() const {
    return mapAt(kCurrencies);
}
void Global::setCurrencies(const QVariantMap& value) {
    setArchivedAt(kCurrencies, value);
}

QString Global::cloudID() const {
    return QStringLiteral("Global");
}
