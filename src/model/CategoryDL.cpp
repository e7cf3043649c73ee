#include "model/CategoryDL.h"

#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/ScheduledItem.h"
#include "model/Split.h"
#include "model/Transaction.h"
#include "model/TransferSetting.h"
#include "model/helpers/CloudIdentity.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kName,
    kEmoji,
    kIsDefault,
    kGroup,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelGroup,
    kRelTransactions,
    kRelSplits,
    kRelCategoryLimits,
    kRelScheduledItems,
    kRelTransferSettings,
};
} // namespace

EntityDescription CategoryDL::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("name"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("emoji"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("isDefault"), AttributeType::Boolean, true, QVariant(false)},
    };
    entity.relationships = {
        {QStringLiteral("group"), QStringLiteral("CategoryGroup"), QStringLiteral("categories"), false, true,
         DeleteRule::Nullify},
        {QStringLiteral("transactions"), QStringLiteral("Transaction"), QStringLiteral("category"), true,
         true, DeleteRule::Nullify},
        {QStringLiteral("splits"), QStringLiteral("Split"), QStringLiteral("category"), true, true,
         DeleteRule::Nullify},
        {QStringLiteral("categoryLimits"), QStringLiteral("CategoryLimit"), QStringLiteral("category"), true,
         true, DeleteRule::Cascade},
        {QStringLiteral("scheduledItems"), QStringLiteral("ScheduledItem"), QStringLiteral("category"), true,
         true, DeleteRule::Nullify},
        {QStringLiteral("transferSettings"), QStringLiteral("TransferSetting"), QStringLiteral("category"),
         true, true, DeleteRule::Nullify},
    };
    entity.makeObject = [] { return new CategoryDL; };
    return entity;
}

QString CategoryDL::name() const {
    return textAt(kName);
}
void CategoryDL::setName(const QString& value) {
    setTextAt(kName, value);
}
QString CategoryDL::emoji() const {
    return textAt(kEmoji);
}
void CategoryDL::setEmoji(const QString& value) {
    setTextAt(kEmoji, value);
}
bool CategoryDL::isDefault() const {
    return boolAt(kIsDefault);
}
void CategoryDL::setIsDefault(bool value) {
    setBoolAt(kIsDefault, value);
}
CategoryGroup* CategoryDL::group() const {
    return toOne<CategoryGroup>(kGroup);
}
void CategoryDL::setGroup(CategoryGroup* value) {
    setToOneAt(kGroup, value);
}
QList<Transaction*> CategoryDL::transactions() const {
    return toMany<Transaction>(kRelTransactions);
}
QList<Split*> CategoryDL::splits() const {
    return toMany<Split>(kRelSplits);
}
QList<CategoryLimit*> CategoryDL::categoryLimits() const {
    return toMany<CategoryLimit>(kRelCategoryLimits);
}
QList<ScheduledItem*> CategoryDL::scheduledItems() const {
    return toMany<ScheduledItem>(kRelScheduledItems);
}
QList<TransferSetting*> CategoryDL::transferSettings() const {
    return toMany<TransferSetting>(kRelTransferSettings);
}

void CategoryDL::setCloudID(const QString& value) {
    setTextAt(kCloudID, value);
}

void CategoryDL::awakeFromInsert() {
    Entity::awakeFromInsert();
    if (textAt(kCloudID).isEmpty())
        setTextAt(kCloudID, CloudIdentity::newCloudID());
}
