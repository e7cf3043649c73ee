#pragma once

#include "planning/budget/BudgetPeriodFields.h"
#include "platform/data/ObjectID.h"
#include "platform/foundation/Decimal.h"

#include <QHash>

#include <optional>

class Budget;
class ObjectContext;

// The new-budget sheet's logic: this month's proposal, and the budget made from the fields with limits
// estimated from the transaction history. The help on a generated budget shows once.
class NewBudgetController {
public:
    static inline const QString kShouldShowHelpKey = QStringLiteral("DLShouldShowBudgetHelp");

    // Named after today's month ("MMMM, yyyy"), from its first day, one month.
    static BudgetPeriodFields setupDefaultValues();
    // Inserts the budget with one estimated limit per category and reports "Budget: Create" with its
    // months (its name is the user's own and is not sent). The limits are `estimates` (by category, as
    // Budget::estimatedLimits gives them up to `today`), or are estimated here when there are none. The
    // caller saves.
    static Budget* generateBudget(const BudgetPeriodFields& fields,
                                  const std::optional<QHash<ObjectID, Decimal>>& estimates, const Date& today,
                                  ObjectContext& context);
    // The days of the period the fields describe.
    static qint64 daysOf(const BudgetPeriodFields& fields);
    // True the first time only: the default goes to NO.
    static bool takeShouldShowHelp();
};
