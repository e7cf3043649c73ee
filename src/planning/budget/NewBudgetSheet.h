#pragma once

#include "planning/budget/BudgetPeriodSheet.h"

class ObjectContext;

// The new-budget sheet: this month proposed; creating estimates the limits from the history, selects the
// new budget in the sidebar and, the first time, shows the help on a generated budget.
class NewBudgetSheet : public BudgetPeriodSheet {
    Q_OBJECT
public:
    explicit NewBudgetSheet(ObjectContext& context, QWidget* parent = nullptr);

    void showOnWindow(QWidget* window);

private:
    void generateBudget();

    ObjectContext& context_;
    QWidget* parentWindow_ = nullptr;
};
