/*
 * Hands a budget's name, start and length to the settings sheet, and writes the name and start
 * back into it.
 */
#include "planning/budget/EditBudgetController.h"

#include "model/Budget.h"

BudgetPeriodFields EditBudgetController::fieldsOf(const Budget& budget) {
    return {budget.name(), budget.startDate(), budget.months()};
}

void EditBudgetController::apply(Budget& budget, const QString& name, const Date& startDate) {
    budget.setName(name);
    // A plain rename leaves the notice flag as it was.
    if (startDate != budget.startDate()) {
        budget.setStartDate(startDate);
        budget.setDidShowEndNotice(false);
    }
}
