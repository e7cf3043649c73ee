#pragma once

#include "planning/budget/BudgetPeriodFields.h"

class Budget;
class ObjectContext;

// The next-period sheet's logic: the period that follows a budget, of the same length, with a copy of
// its limits.
class NextBudgetController {
public:
    // From the day after the budget's end, its months; named "MMMM, yyyy" for one month, else "yyyy".
    static BudgetPeriodFields proposalFor(const Budget& current);
    // Inserts the budget with the current one's limits (amounts only) and reports "Budget: Create Next
    // Period" with its months. The caller saves.
    static Budget* generateBudget(const BudgetPeriodFields& fields, const Budget& current,
                                  ObjectContext& context);
};
