/*
 * Proposes the fields of a new budget and inserts the budget made from them, with its limits. It
 * also holds the one-time flag for the help, kept in the user defaults.
 */
#include "planning/budget/NewBudgetController.h"

#include "model/Budget.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/AppController.h"

BudgetPeriodFields NewBudgetController::setupDefaultValues() {
    // Read once, so the name and the start fall in the same month: on 17 May the proposal is named
    // after May and starts on 1 May.
    const Date today = Date::today_DL();
    return {BudgetPeriodFields::formatted(today, QStringLiteral("MMMM, yyyy")), today.beginningOfMonth_dl(),
            1};
}

Budget* NewBudgetController::generateBudget(const BudgetPeriodFields& fields,
                                            const std::optional<QHash<ObjectID, Decimal>>& estimates,
                                            const Date& today, ObjectContext& context) {
    Budget* budget = Budget::insertInContext(context);
    budget->setName(fields.name);
    budget->setStartDate(fields.startDate);
    budget->setMonths(fields.months);
    // An empty set of estimates still counts as given; only a missing one makes the budget
    // estimate its limits here.
    if (estimates)
        budget->setEstimatedLimits(*estimates, today);
    else
        budget->estimate(today);
    AppController::mixpanelTrack(QStringLiteral("Budget: Create"),
                                 {{QStringLiteral("Months"), fields.months}});
    return budget;
}

qint64 NewBudgetController::daysOf(const BudgetPeriodFields& fields) {
    return Budget::daysOf(fields.startDate, fields.months);
}

bool NewBudgetController::takeShouldShowHelp() {
    UserDefaults& defaults = UserDefaults::standard();
    if (!defaults.boolForKey(kShouldShowHelpKey))
        return false;
    // Cleared as it is read, so the next call returns false.
    defaults.setObject(false, kShouldShowHelpKey);
    return true;
}
