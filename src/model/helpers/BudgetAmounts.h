#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QString>

#include <optional>

class CategoryDL;
class ObjectContext;

// What budgets need to know about the money that moved in categories: home-currency sums of the lines of
// a category (or of the uncategorised lines) over a range of days, and the past average that estimates
// are made from. Every line is converted into the home currency on its own (rounded to cents) and the
// converted values are added exactly; a line whose currency cannot be converted is left out of the sum
// with a warning, never added in the wrong currency.
namespace budget_amounts {
// The sum of the category's transactions and split lines dated from `from` through `to`; none when
// there are no such lines.
std::optional<Decimal> categoryAmount(const CategoryDL& category, const Date& from, const Date& to);
// The same over the uncategorised lines of the context.
std::optional<Decimal> uncategorizedAmount(const Date& from, const Date& to, ObjectContext& context);
// The category's average amount per day over its past window (at most 366 days, ending on `end` or
// today, starting no earlier than the context's earliest transaction), times `days`. The product is
// taken before the division, so the result is exact to the full precision of a decimal; 0 when the
// context has no transaction, the earliest lies after the end, or the category had no lines.
Decimal averageAmountTimesDays(const CategoryDL& category, const std::optional<Date>& end, qint64 days);
// The name, or the name, a blank and the emoji when an emoji is set.
QString nameWithEmoji(const CategoryDL& category);
} // namespace budget_amounts
