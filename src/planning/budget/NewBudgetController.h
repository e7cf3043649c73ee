#pragma once

#include "planning/budget/BudgetPeriodFields.h"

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
    // months (its name is the user's own and is not sent). The caller saves.
    static Budget* generateBudget(const BudgetPeriodFields& fields, ObjectContext& context);
    // True the first time only: the default goes to NO.
    static bool takeShouldShowHelp();
};
