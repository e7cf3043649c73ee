/*
 * Works out the fields for the period that follows a budget and, in a separate step, turns such
 * fields into a new budget record in the given context.
 */
#include "planning/budget/NextBudgetController.h"

#include "model/Budget.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"

BudgetPeriodFields NextBudgetController::proposalFor(const Budget& current) {
    // The start moves on by the budget's own length: three months from 1 January give 1 April.
    const Date start = current.startDate().monthsLater_DL(int(current.months()));
    // Any length other than one month is named by the start's year alone.
    const QString pattern = current.months() == 1 ? QStringLiteral("MMMM, yyyy") : QStringLiteral("yyyy");
    return {BudgetPeriodFields::formatted(start, pattern), start, current.months()};
}

Budget* NextBudgetController::generateBudget(const BudgetPeriodFields& fields, const Budget& current,
                                             ObjectContext& context) {
    Budget* budget = Budget::insertInContext(context);
    budget->setName(fields.name);
    budget->setStartDate(fields.startDate);
    budget->setMonths(fields.months);
    budget->copyEstimatesFrom(current);
    AppController::mixpanelTrack(QStringLiteral("Budget: Create Next Period"),
                                 {{QStringLiteral("Months"), fields.months}});
    return budget;
}
