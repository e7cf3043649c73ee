/*
 * Stores the planned amount that ties one category to one budget, and works out the figures shown
 * against it. Both estimates take the category's past average through averageAmountTimesDays() and
 * round once, at the very end, to a whole number. That is why the amount estimate() stores also
 * passes validateAmount(), which refuses fractions. The budget supplies the period for
 * actualAmount() and the number of days for estimate().
 */
#include "model/CategoryLimit.h"

#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "platform/foundation/Assert.h"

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
    // The amount starts as a decimal zero, so a new limit is already whole and counts as an
    // expense until a positive amount is set.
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
    entity.givesCloudID = true;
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

bool CategoryLimit::isExpense() const {
    return amount() <= Decimal(0);
}

// The result is also zero while the budget or the category is not set, so zero alone does not
// prove that the period had no lines.
Decimal CategoryLimit::actualAmount() const {
    const Budget* owner = budget();
    const CategoryDL* limited = category();
    if (owner == nullptr || limited == nullptr)
        return Decimal();
    return limited->amountFromDate(owner->startDate(), owner->endDate()).value_or(Decimal());
}

// Overwrites the current amount. Budget and category must both be set first: here a missing one
// fails an assertion, where actualAmount() simply answers zero.
void CategoryLimit::estimate(const std::optional<Date>& date) {
    const CategoryDL* limited = category();
    DL_ASSERT(limited != nullptr, "Category should be set");
    const Budget* owner = budget();
    DL_ASSERT(owner != nullptr, "Budget should be set");
    // Exact decimals throughout: a float average would lose cents on ordinary amounts and whole units
    // above 2^24.
    setAmount(limited->averageAmountTimesDays(date, owner->days()).rounded(0, Decimal::RoundingMode::Plain));
}

// Needs no budget, as the month is a fixed 30 days. A total of -1000 over a window of 366 days
// gives -1000 × 30 ÷ 366, about -81.97, and so -82.
Decimal CategoryLimit::perMonthEstimate() const {
    const CategoryDL* limited = category();
    if (limited == nullptr)
        return Decimal();
    return limited->averageAmountTimesDays(Date::today_DL(), 30).rounded(0, Decimal::RoundingMode::Plain);
}

// Only the amount has a rule of its own; the other keys keep the checks of the base class.
bool CategoryLimit::validateValue(const QString& key, const QVariant& value, std::optional<Error>& error) {
    if (key == QStringLiteral("amount"))
        return validateAmount(value, &error);
    return Entity::validateValue(key, value, error);
}

bool CategoryLimit::validateAmount(const QVariant& value, std::optional<Error>* error) {
    // An absent amount reads as zero everywhere, so it is whole.
    if (!value.isValid())
        return true;
    // The type must be exactly Decimal. An integer or a double fails the assertion even if it
    // could be converted.
    DL_ASSERT(value.canConvert<Decimal>() && value.metaType() == QMetaType::fromType<Decimal>(),
              "a limit amount is a decimal number");
    // A whole number is one that rounding leaves unchanged: -40 stays -40 and passes, while 12.5
    // becomes 13 and is refused.
    const Decimal amount = value.value<Decimal>();
    if (amount.rounded(0, Decimal::RoundingMode::Plain) == amount)
        return true;
    // A caller that wants only the verdict may pass a null pointer.
    if (error != nullptr)
        ManagedObject::reportError(
            *error, Error::make(DucatelGeneralError, kErrorAmountNotWhole,
                                QStringLiteral("An internal error has occurred. (Code: 9FEF2)")));
    return false;
}
