#pragma once

#include "planning/budget/BudgetPeriodSheet.h"
#include "platform/data/ObjectID.h"

class ObjectContext;

// The next-period sheet: the period after the budget shown, of the same length (not editable), with a
// copy of its limits; the new budget is selected in the sidebar.
class NextBudgetSheet : public BudgetPeriodSheet {
    Q_OBJECT
public:
    explicit NextBudgetSheet(ObjectContext& context, QWidget* parent = nullptr);

    void showOnWindow(QWidget* window, Budget* currentBudget);

private:
    void generateBudget();

    ObjectContext& context_;
    ObjectID currentBudgetID_;
};
