#pragma once

#include "planning/budget/BudgetPeriodSheet.h"
#include "platform/data/ObjectID.h"

#include <QPointer>

class BudgetController;
class ObjectContext;

// The settings sheet: renames a budget or moves its start; the months are shown only.
class EditBudgetSheet : public BudgetPeriodSheet {
    Q_OBJECT
public:
    explicit EditBudgetSheet(ObjectContext& context, QWidget* parent = nullptr);

    void showOnWindow(QWidget* window, Budget* budget, BudgetController* budgetController);

private:
    void save();

    ObjectContext& context_;
    ObjectID budgetID_;
    QPointer<BudgetController> budgetController_;
};
