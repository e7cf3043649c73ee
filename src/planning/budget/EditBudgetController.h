#pragma once

#include "planning/budget/BudgetPeriodFields.h"

class Budget;

// The settings sheet's logic: the name and the start of a budget (its length stays).
class EditBudgetController {
public:
    static BudgetPeriodFields fieldsOf(const Budget& budget);
    // Renames the budget (an empty name is taken as it is) and moves its start; a moved start lets the
    // period-ended notice show again. The caller saves.
    static void apply(Budget& budget, const QString& name, const Date& startDate);
};
