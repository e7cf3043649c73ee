/*
 * Describes the stored record of a transfer and reads and writes its values through numbered
 * slots. The description and the slot numbers form one contract, so they have to change together.
 * The default category comes from a chain of three overloads: the innermost finds or creates it,
 * the next announces a creation, and the last supplies the main context.
 */
#include "model/TransferSetting.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "platform/foundation/NotificationCenter.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    // The accessors pass these numbers to the base class. A new attribute therefore needs its slot
    // before kAccount, at the same position as in describe(); a misplaced one would make the
    // accessors reach the wrong value.
    kCloudID,
    kAmount,
    kTitle,
    kAccount,
    kToAccount,
    kCategory,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelAccount,
    kRelToAccount,
    kRelCategory,
    kRelLastTransferSettingOfAccounts,
};
} // namespace

EntityDescription TransferSetting::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("amount"), AttributeType::Decimal, true, QVariant::fromValue(Decimal(0))},
        {QStringLiteral("title"), AttributeType::Text, true, QVariant()},
    };
    // The three to-one entries stand in the order of kAccount, kToAccount and kCategory. The last
    // one is to-many and has no slot. With Nullify, deleting a setting clears the links to it and
    // leaves the accounts and the category in place.
    entity.relationships = {
        {QStringLiteral("account"), QStringLiteral("Account"), QStringLiteral("transferSettings"), false,
         false, DeleteRule::Nullify},
        {QStringLiteral("toAccount"), QStringLiteral("Account"), QStringLiteral("toTransferSettings"), false,
         false, DeleteRule::Nullify},
        {QStringLiteral("category"), QStringLiteral("Category"), QStringLiteral("transferSettings"), false,
         true, DeleteRule::Nullify},
        {QStringLiteral("lastTransferSettingOfAccounts"), QStringLiteral("Account"),
         QStringLiteral("lastTransferSetting"), true, true, DeleteRule::Nullify},
    };
    entity.givesCloudID = true;
    entity.makeObject = [] { return new TransferSetting; };
    return entity;
}

Decimal TransferSetting::amount() const {
    return decimalAt(kAmount);
}
void TransferSetting::setAmount(const Decimal& value) {
    setDecimalAt(kAmount, value);
}
QString TransferSetting::title() const {
    return textAt(kTitle);
}
void TransferSetting::setTitle(const QString& value) {
    setTextAt(kTitle, value);
}
Account* TransferSetting::account() const {
    return toOne<Account>(kAccount);
}
void TransferSetting::setAccount(Account* value) {
    setToOneAt(kAccount, value);
}
Account* TransferSetting::toAccount() const {
    return toOne<Account>(kToAccount);
}
void TransferSetting::setToAccount(Account* value) {
    setToOneAt(kToAccount, value);
}
CategoryDL* TransferSetting::category() const {
    return toOne<CategoryDL>(kCategory);
}
void TransferSetting::setCategory(CategoryDL* value) {
    setToOneAt(kCategory, value);
}

CategoryDL* TransferSetting::defaultCategoryInContext(ObjectContext& context, bool* didCreate) {
    // Reset before the lookup, so the caller's flag is valid on both paths; a null pointer means
    // the caller does not ask.
    if (didCreate != nullptr)
        *didCreate = false;
    const QString name = QStringLiteral("Transfer");
    CategoryDL* category = CategoryDL::findByName(name, context);
    if (category == nullptr) {
        category = CategoryDL::insertInContext(context);
        // Named at once, because later calls find the category by this name and would otherwise
        // create another.
        category->setName(name);
        if (didCreate != nullptr)
            *didCreate = true;
    }
    return category;
}

CategoryDL* TransferSetting::defaultCategoryInContext(ObjectContext& context) {
    bool created = false;
    CategoryDL* category = defaultCategoryInContext(context, &created);
    // Posted after the category has its name, so observers see it complete; finding an existing
    // one posts nothing.
    if (created)
        NotificationCenter::defaultCenter().post(CategoryDL::categoriesChangedNotification);
    return category;
}

CategoryDL* TransferSetting::defaultCategory() {
    return defaultCategoryInContext(mainContext());
}
