#include "model/Account.h"

#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "model/TransferSetting.h"
#include "model/helpers/CloudIdentity.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kName,
    kType,
    kCurrencyCode,
    kStartBalance,
    kStartBalanceDate,
    kIsClosed,
    kIndex,
    kSortKey,
    kPlaidAccountID,
    kSpecialBank,
    kQifDateOrder,
    kCsvImportSettings,
    kLastTransferSetting,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelTransactions,
    kRelScheduledItems,
    kRelToScheduledItems,
    kRelTransferSettings,
    kRelToTransferSettings,
    kRelLastTransferSetting,
};
} // namespace

EntityDescription Account::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("name"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("type"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("currencyCode"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("startBalance"), AttributeType::Decimal, true, QVariant::fromValue(Decimal(0))},
        {QStringLiteral("startBalanceDate"), AttributeType::Day, true, QVariant()},
        {QStringLiteral("isClosed"), AttributeType::Boolean, true, QVariant(false)},
        {QStringLiteral("index"), AttributeType::Integer, true, QVariant(qint64(0))},
        {QStringLiteral("sortKey"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("plaidAccountID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("specialBank"), AttributeType::Integer, true, QVariant()},
        {QStringLiteral("qifDateOrder"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("csvImportSettings"), AttributeType::Archived, true, QVariant()},
    };
    entity.relationships = {
        {QStringLiteral("transactions"), QStringLiteral("Transaction"), QStringLiteral("account"), true, true,
         DeleteRule::Cascade},
        {QStringLiteral("scheduledItems"), QStringLiteral("ScheduledItem"), QStringLiteral("account"), true,
         true, DeleteRule::Cascade},
        {QStringLiteral("toScheduledItems"), QStringLiteral("ScheduledItem"), QStringLiteral("toAccount"),
         true, true, DeleteRule::Cascade},
        {QStringLiteral("transferSettings"), QStringLiteral("TransferSetting"), QStringLiteral("account"),
         true, true, DeleteRule::Cascade},
        {QStringLiteral("toTransferSettings"), QStringLiteral("TransferSetting"), QStringLiteral("toAccount"),
         true, true, DeleteRule::Cascade},
        {QStringLiteral("lastTransferSetting"), QStringLiteral("TransferSetting"),
         QStringLiteral("lastTransferSettingOfAccounts"), false, true, DeleteRule::Nullify},
    };
    entity.makeObject = [] { return new Account; };
    return entity;
}

QString Account::name() const {
    return textAt(kName);
}
void Account::setName(const QString& value) {
    setTextAt(kName, value);
}
QString Account::type() const {
    return textAt(kType);
}
void Account::setType(const QString& value) {
    setTextAt(kType, value);
}
QString Account::currencyCode() const {
    return textAt(kCurrencyCode);
}
void Account::setCurrencyCode(const QString& value) {
    setTextAt(kCurrencyCode, value);
}
Decimal Account::startBalance() const {
    return decimalAt(kStartBalance);
}
void Account::setStartBalance(const Decimal& value) {
    setDecimalAt(kStartBalance, value);
}
Date Account::startBalanceDate() const {
    return dateAt(kStartBalanceDate);
}
void Account::setStartBalanceDate(const std::optional<Date>& value) {
    setDateAt(kStartBalanceDate, value);
}
bool Account::isClosed() const {
    return boolAt(kIsClosed);
}
void Account::setIsClosed(bool value) {
    setBoolAt(kIsClosed, value);
}
qint64 Account::index() const {
    return integerAt(kIndex);
}
void Account::setIndex(qint64 value) {
    setIntegerAt(kIndex, value);
}
QString Account::sortKey() const {
    return textAt(kSortKey);
}
void Account::setSortKey(const QString& value) {
    setTextAt(kSortKey, value);
}
QString Account::plaidAccountID() const {
    return textAt(kPlaidAccountID);
}
void Account::setPlaidAccountID(const QString& value) {
    setTextAt(kPlaidAccountID, value);
}
std::optional<qint64> Account::specialBank() const {
    return optionalIntegerAt(kSpecialBank);
}
void Account::setSpecialBank(const std::optional<qint64>& value) {
    setIntegerAt(kSpecialBank, value);
}
QString Account::qifDateOrder() const {
    return textAt(kQifDateOrder);
}
void Account::setQifDateOrder(const QString& value) {
    setTextAt(kQifDateOrder, value);
}
QVariantMap Account::csvImportSettings() const {
    return mapAt(kCsvImportSettings);
}
void Account::setCsvImportSettings(const QVariantMap& value) {
    setArchivedAt(kCsvImportSettings, value);
}
QList<Transaction*> Account::transactions() const {
    return toMany<Transaction>(kRelTransactions);
}
QList<ScheduledItem*> Account::scheduledItems() const {
    return toMany<ScheduledItem>(kRelScheduledItems);
}
QList<ScheduledItem*> Account::toScheduledItems() const {
    return toMany<ScheduledItem>(kRelToScheduledItems);
}
QList<TransferSetting*> Account::transferSettings() const {
    return toMany<TransferSetting>(kRelTransferSettings);
}
QList<TransferSetting*> Account::toTransferSettings() const {
    return toMany<TransferSetting>(kRelToTransferSettings);
}
TransferSetting* Account::lastTransferSetting() const {
    return toOne<TransferSetting>(kLastTransferSetting);
}
void Account::setLastTransferSetting(TransferSetting* value) {
    setToOneAt(kLastTransferSetting, value);
}

void Account::setCloudID(const QString& value) {
    setTextAt(kCloudID, value);
}

void Account::awakeFromInsert() {
    Entity::awakeFromInsert();
    if (textAt(kCloudID).isEmpty())
        setTextAt(kCloudID, CloudIdentity::newCloudID());
}
