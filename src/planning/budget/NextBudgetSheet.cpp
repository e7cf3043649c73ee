/*
 * Offers the period after a budget in a sheet and creates that budget once the sheet is confirmed.
 * Between the two steps it holds the current budget's identifier, not its pointer, because the
 * record may go away while the sheet is open.
 */
#include "planning/budget/NextBudgetSheet.h"

#include "model/Budget.h"
#include "planning/budget/NextBudgetController.h"
#include "platform/data/ObjectContext.h"
#include "widgets/Sheets.h"

#include <QLineEdit>

NextBudgetSheet::NextBudgetSheet(ObjectContext& context, QWidget* parent)
    : BudgetPeriodSheet(QStringLiteral("Budget for Next Period"), QStringLiteral("Create"), parent),
      context_(context) {
    setObjectName(QStringLiteral("NextBudgetSheet"));
    showMonthsReadOnly();
}

void NextBudgetSheet::showOnWindow(QWidget* window, Budget* currentBudget) {
    currentBudgetID_ = currentBudget->objectID();
    setFields(NextBudgetController::proposalFor(*currentBudget));
    Sheets::begin(this, window, [this](int returnCode) {
        // Any other return code closes the sheet without creating a record.
        if (returnCode == 1)
            generateBudget();
    });
}

void NextBudgetSheet::generateBudget() {
    const Budget* current = Budget::findByID(currentBudgetID_, context_);
    if (current == nullptr || current->isDeleted())
        return; // a merge deleted it while the sheet was up: nothing to follow
    saveAndSelectInSidebar(NextBudgetController::generateBudget(fields(), *current, context_));
}
