#include "model/Transaction.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/ScheduledItem.h"
#include "model/SplitSet.h"
#include "model/helpers/CloudIdentity.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kDate,
    kTitle,
    kNotes,
    kAmount,
    kCheckNumber,
    kSortKey,
    kIsFlagged,
    kIsImported,
    kOfxTitle,
    kOfxAmount,
    kOfxDate,
    kOfxCheckNumber,
    kOfxFitID,
    kType,
    kAccount,
    kCategory,
    kSplitSet,
    kScheduledItem,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelAccount,
    kRelCategory,
    kRelSplitSet,
    kRelScheduledItem,
};
} // namespace

EntityDescription Transaction::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("date"), AttributeType::Day, false, QVariant()},
        {QStringLiteral("title"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("notes"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("amount"), AttributeType::Decimal, false, QVariant::fromValue(Decimal(0))},
        {QStringLiteral("checkNumber"), AttributeType::Integer, true, QVariant()},
        {QStringLiteral("sortKey"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("isFlagged"), AttributeType::Boolean, true, QVariant(true)},
        {QStringLiteral("isImported"), AttributeType::Boolean, true, QVariant(false)},
        {QStringLiteral("ofxTitle"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("ofxAmount"), AttributeType::Decimal, true, QVariant()},
        {QStringLiteral("ofxDate"), AttributeType::Day, true, QVariant()},
        {QStringLiteral("ofxCheckNumber"), AttributeType::Integer, true, QVariant()},
        {QStringLiteral("ofxFitID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("type"), AttributeType::Text, true, QVariant()},
    };
    entity.relationships = {
        {QStringLiteral("account"), QStringLiteral("Account"), QStringLiteral("transactions"), false, false,
         DeleteRule::Nullify},
        {QStringLiteral("category"), QStringLiteral("Category"), QStringLiteral("transactions"), false, true,
         DeleteRule::Nullify},
        {QStringLiteral("splitSet"), QStringLiteral("SplitSet"), QStringLiteral("transaction"), false, true,
         DeleteRule::Cascade},
        {QStringLiteral("scheduledItem"), QStringLiteral("ScheduledItem"), QStringLiteral("transactions"),
         false, true, DeleteRule::Nullify},
    };
    entity.makeObject = [] { return new Transaction; };
    return entity;
}

Date Transaction::date() const {
    return dateAt(kDate);
}
void Transaction::setDate(const std::optional<Date>& value) {
    setDateAt(kDate, value);
}
QString Transaction::title() const {
    return textAt(kTitle);
}
void Transaction::setTitle(const QString& value) {
    setTextAt(kTitle, value);
}
QString Transaction::notes() const {
    return textAt(kNotes);
}
void Transaction::setNotes(const QString& value) {
    setTextAt(kNotes, value);
}
Decimal Transaction::amount() const {
    return decimalAt(kAmount);
}
void Transaction::setAmount(const Decimal& value) {
    setDecimalAt(kAmount, value);
}
std::optional<qint64> Transaction::checkNumber() const {
    return optionalIntegerAt(kCheckNumber);
}
void Transaction::setCheckNumber(const std::optional<qint64>& value) {
    setIntegerAt(kCheckNumber, value);
}
QString Transaction::sortKey() const {
    return textAt(kSortKey);
}
void Transaction::setSortKey(const QString& value) {
    setTextAt(kSortKey, value);
}
bool Transaction::isFlagged() const {
    return boolAt(kIsFlagged);
}
void Transaction::setIsFlagged(bool value) {
    setBoolAt(kIsFlagged, value);
}
bool Transaction::isImported() const {
    return boolAt(kIsImported);
}
void Transaction::setIsImported(bool value) {
    setBoolAt(kIsImported, value);
}
QString Transaction::ofxTitle() const {
    return textAt(kOfxTitle);
}
void Transaction::setOfxTitle(const QString& value) {
    setTextAt(kOfxTitle, value);
}
std::optional<Decimal> Transaction::ofxAmount() const {
    return optionalDecimalAt(kOfxAmount);
}
void Transaction::setOfxAmount(const std::optional<Decimal>& value) {
    setDecimalAt(kOfxAmount, value);
}
std::optional<Date> Transaction::ofxDate() const {
    return optionalDateAt(kOfxDate);
}
void Transaction::setOfxDate(const std::optional<Date>& value) {
    setDateAt(kOfxDate, value);
}
std::optional<qint64> Transaction::ofxCheckNumber() const {
    return optionalIntegerAt(kOfxCheckNumber);
}
void Transaction::setOfxCheckNumber(const std::optional<qint64>& value) {
    setIntegerAt(kOfxCheckNumber, value);
}
QString Transaction::ofxFitID() const {
    return textAt(kOfxFitID);
}
void Transaction::setOfxFitID(const QString& value) {
    setTextAt(kOfxFitID, value);
}
QString Transaction::type() const {
    return textAt(kType);
}
void Transaction::setType(const QString& value) {
    setTextAt(kType, value);
}
Account* Transaction::account() const {
    return toOne<Account>(kAccount);
}
void Transaction::setAccount(Account* value) {
    setToOneAt(kAccount, value);
}
CategoryDL* Transaction::category() const {
    return toOne<CategoryDL>(kCategory);
}
void Transaction::setCategory(CategoryDL* value) {
    setToOneAt(kCategory, value);
}
SplitSet* Transaction::splitSet() const {
    return toOne<SplitSet>(kSplitSet);
}
void Transaction::setSplitSet(SplitSet* value) {
    setToOneAt(kSplitSet, value);
}
ScheduledItem* Transaction::scheduledItem() const {
    return toOne<ScheduledItem>(kScheduledItem);
}
void Transaction::setScheduledItem(ScheduledItem* value) {
    setToOneAt(kScheduledItem, value);
}

void Transaction::setCloudID(const QString& value) {
    setTextAt(kCloudID, value);
}

void Transaction::awakeFromInsert() {
    Entity::awakeFromInsert();
    if (textAt(kCloudID).isEmpty())
        setTextAt(kCloudID, CloudIdentity::newCloudID());
}
