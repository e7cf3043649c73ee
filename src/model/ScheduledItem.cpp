#include "model/ScheduledItem.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "model/helpers/CloudIdentity.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kTitle,
    kAmount,
    kNextDueDate,
    kRepeatType,
    kRepeatInterval,
    kRepeatRules,
    kEndsAfter,
    kNotes,
    kPaymentURL,
    kPaymentInstructions,
    kReminderDays,
    kHasReminded,
    kAccount,
    kToAccount,
    kCategory,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelAccount,
    kRelToAccount,
    kRelCategory,
    kRelTransactions,
};
} // namespace

EntityDescription ScheduledItem::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("title"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("amount"), AttributeType::Decimal, true, QVariant::fromValue(Decimal(0))},
        {QStringLiteral("nextDueDate"), AttributeType::Day, true, QVariant()},
        {QStringLiteral("repeatType"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("repeatInterval"), AttributeType::Integer, true, QVariant(qint64(0))},
        {QStringLiteral("repeatRules"), AttributeType::Archived, true, QVariant()},
        {QStringLiteral("endsAfter"), AttributeType::Integer, true, QVariant()},
        {QStringLiteral("notes"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("paymentURL"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("paymentInstructions"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("reminderDays"), AttributeType::Integer, true, QVariant()},
        {QStringLiteral("hasReminded"), AttributeType::Boolean, true, QVariant(false)},
    };
    entity.relationships = {
        {QStringLiteral("account"), QStringLiteral("Account"), QStringLiteral("scheduledItems"), false, false,
         DeleteRule::Nullify},
        {QStringLiteral("toAccount"), QStringLiteral("Account"), QStringLiteral("toScheduledItems"), false,
         true, DeleteRule::Nullify},
        {QStringLiteral("category"), QStringLiteral("Category"), QStringLiteral("scheduledItems"), false,
         true, DeleteRule::Nullify},
        {QStringLiteral("transactions"), QStringLiteral("Transaction"), QStringLiteral("scheduledItem"), true,
         true, DeleteRule::Nullify},
    };
    entity.makeObject = [] { return new ScheduledItem; };
    return entity;
}

QString ScheduledItem::title() const {
    return textAt(kTitle);
}
void ScheduledItem::setTitle(const QString& value) {
    setTextAt(kTitle, value);
}
Decimal ScheduledItem::amount() const {
    return decimalAt(kAmount);
}
void ScheduledItem::setAmount(const Decimal& value) {
    setDecimalAt(kAmount, value);
}
Date ScheduledItem::nextDueDate() const {
    return dateAt(kNextDueDate);
}
void ScheduledItem::setNextDueDate(const std::optional<Date>& value) {
    setDateAt(kNextDueDate, value);
}
QString ScheduledItem::repeatType() const {
    return textAt(kRepeatType);
}
void ScheduledItem::setRepeatType(const QString& value) {
    setTextAt(kRepeatType, value);
}
qint64 ScheduledItem::repeatInterval() const {
    return integerAt(kRepeatInterval);
}
void ScheduledItem::setRepeatInterval(qint64 value) {
    setIntegerAt(kRepeatInterval, value);
}
QVariantList ScheduledItem::repeatRules() const {
    return listAt(kRepeatRules);
}
void ScheduledItem::setRepeatRules(const QVariantList& value) {
    setArchivedAt(kRepeatRules, value);
}
std::optional<qint64> ScheduledItem::endsAfter() const {
    return optionalIntegerAt(kEndsAfter);
}
void ScheduledItem::setEndsAfter(const std::optional<qint64>& value) {
    setIntegerAt(kEndsAfter, value);
}
QString ScheduledItem::notes() const {
    return textAt(kNotes);
}
void ScheduledItem::setNotes(const QString& value) {
    setTextAt(kNotes, value);
}
QString ScheduledItem::paymentURL() const {
    return textAt(kPaymentURL);
}
void ScheduledItem::setPaymentURL(const QString& value) {
    setTextAt(kPaymentURL, value);
}
QString ScheduledItem::paymentInstructions() const {
    return textAt(kPaymentInstructions);
}
void ScheduledItem::setPaymentInstructions(const QString& value) {
    setTextAt(kPaymentInstructions, value);
}
std::optional<qint64> ScheduledItem::reminderDays() const {
    return optionalIntegerAt(kReminderDays);
}
void ScheduledItem::setReminderDays(const std::optional<qint64>& value) {
    setIntegerAt(kReminderDays, value);
}
bool ScheduledItem::hasReminded() const {
    return boolAt(kHasReminded);
}
void ScheduledItem::setHasReminded(bool value) {
    setBoolAt(kHasReminded, value);
}
Account* ScheduledItem::account() const {
    return toOne<Account>(kAccount);
}
void ScheduledItem::setAccount(Account* value) {
    setToOneAt(kAccount, value);
}
Account* ScheduledItem::toAccount() const {
    return toOne<Account>(kToAccount);
}
void ScheduledItem::setToAccount(Account* value) {
    setToOneAt(kToAccount, value);
}
CategoryDL* ScheduledItem::category() const {
    return toOne<CategoryDL>(kCategory);
}
void ScheduledItem::setCategory(CategoryDL* value) {
    setToOneAt(kCategory, value);
}
QList<Transaction*> ScheduledItem::transactions() const {
    return toMany<Transaction>(kRelTransactions);
}

void ScheduledItem::setCloudID(const QString& value) {
    setTextAt(kCloudID, value);
}

void ScheduledItem::awakeFromInsert() {
    Entity::awakeFromInsert();
    if (textAt(kCloudID).isEmpty())
        setTextAt(kCloudID, CloudIdentity::newCloudID());
}
