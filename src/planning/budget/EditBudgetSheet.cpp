/*
 * Runs the settings of an existing budget as a sheet over a window. Showing it fills the fields
 * from the budget and keeps its ID; ending it with code 1 looks the budget up again, applies the
 * fields, saves, and then has the views and the budget controller reload.
 */
#include "planning/budget/EditBudgetSheet.h"

#include "model/Budget.h"
#include "planning/budget/BudgetController.h"
#include "planning/budget/EditBudgetController.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "store/CoreDataController.h"
#include "widgets/DLDatePicker.h"
#include "widgets/Sheets.h"

#include <QLineEdit>

EditBudgetSheet::EditBudgetSheet(ObjectContext& context, QWidget* parent)
    : BudgetPeriodSheet(QStringLiteral("Budget Settings"), QStringLiteral("Save"), parent),
      context_(context) {
    setObjectName(QStringLiteral("EditBudgetSheet"));
    showMonthsReadOnly();
}

void EditBudgetSheet::showOnWindow(QWidget* window, Budget* budget, BudgetController* budgetController) {
    budgetID_ = budget->objectID();
    budgetController_ = budgetController;
    setFields(EditBudgetController::fieldsOf(*budget));
    Sheets::begin(this, window, [this](int returnCode) {
        if (returnCode == 1)
            save();
        // Cleared after save, which still needs the ID to find the budget.
        budgetID_ = ObjectID();
    });
}

void EditBudgetSheet::save() {
    Budget* budget = Budget::findByID(budgetID_, context_);
    // The budget may have been deleted while the sheet was up; then nothing is written or
    // refreshed.
    if (budget == nullptr || budget->isDeleted())
        return;
    EditBudgetController::apply(*budget, nameField()->text(), startDateField()->dateValue());
    if (AppController* app = AppController::shared())
        app->save();
    CoreDataController::postRefreshViewsNotification(this);
    if (budgetController_)
        budgetController_->setup();
}
