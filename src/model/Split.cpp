/*
 * Describes a split line to the entity layer and gives typed access to its stored values through
 * slot numbers. The enum and describe() have to keep the same order, because the accessors reach
 * values by position alone. Validation adds a limit of two decimal places to the base class's
 * checks. Conversion to the home currency finds the account by way of the split set and its
 * transaction.
 */
#include "model/Split.h"

#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/HomeCurrency.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kAmount,
    kSplitSet,
    kCategory,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelSplitSet,
    kRelCategory,
};
} // namespace

EntityDescription Split::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("amount"), AttributeType::Decimal, false, QVariant::fromValue(Decimal(0))},
    };
    // Relationships follow the two attributes in the slots, so splitSet is slot 2 and category
    // slot 3, though they are 0 and 1 within this list.
    entity.relationships = {
        {QStringLiteral("splitSet"), QStringLiteral("SplitSet"), QStringLiteral("splits"), false, false,
         DeleteRule::Nullify},
        {QStringLiteral("category"), QStringLiteral("Category"), QStringLiteral("splits"), false, true,
         DeleteRule::Nullify},
    };
    entity.givesCloudID = true;
    entity.makeObject = [] { return new Split; };
    return entity;
}

Decimal Split::amount() const {
    return decimalAt(kAmount);
}
void Split::setAmount(const Decimal& value) {
    setDecimalAt(kAmount, value);
}
SplitSet* Split::splitSet() const {
    return toOne<SplitSet>(kSplitSet);
}
void Split::setSplitSet(SplitSet* value) {
    setToOneAt(kSplitSet, value);
}
CategoryDL* Split::category() const {
    return toOne<CategoryDL>(kCategory);
}
void Split::setCategory(CategoryDL* value) {
    setToOneAt(kCategory, value);
}

bool Split::validateValue(const QString& key, const QVariant& value, std::optional<Error>& error) {
    if (!Entity::validateValue(key, value, error))
        return false;
    // A value that holds no Decimal passes here, since the base check has already accepted it.
    if (key != QLatin1String("amount") || !value.canConvert<Decimal>())
        return true;
    const Decimal amount = value.value<Decimal>();
    // An amount passes if rounding to two places leaves it equal: 12.34 does, while 12.345 changes
    // and is refused.
    if (amount.rounded(2, Decimal::RoundingMode::Plain) == amount)
        return true;
    reportError(error, Error::make(DucatelGeneralError, 1,
                                   QStringLiteral("An internal error has occurred. (Code: 9FEW3)")));
    return false;
}

Currency* Split::homeCurrencyInContext(ObjectContext& context) {
    return Currency::homeCurrencyInContext(context);
}

Currency* Split::homeCurrency() const {
    // The context is dereferenced, so the split must belong to one.
    return homeCurrencyInContext(*managedObjectContext());
}

Decimal Split::amountInHomeCurrency() const {
    const SplitSet* set = splitSet();
    // Either link may be absent; a null account is then passed on, and HomeCurrency decides what
    // the amount comes to.
    const Transaction* transaction = set ? set->transaction() : nullptr;
    return HomeCurrency::accountAmountToHome(amount(), transaction ? transaction->account() : nullptr,
                                             "amount of a split line");
}
