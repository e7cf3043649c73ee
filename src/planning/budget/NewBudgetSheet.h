#pragma once

#include "planning/budget/BudgetCreateProgressSheet.h"
#include "planning/budget/BudgetEstimator.h"
#include "planning/budget/BudgetPeriodSheet.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <chrono>

class ObjectContext;

// The new-budget sheet: this month proposed; creating estimates the limits from the history off the main
// thread, then makes the budget, selects it in the sidebar and, the first time, shows the help on a
// generated budget. The progress sheet shows only when the estimate takes long enough to be seen, and
// then long enough to be read, so that it never flashes.
class NewBudgetSheet : public BudgetPeriodSheet {
    Q_OBJECT
public:
    // The estimate has run this long before the progress sheet shows...
    static constexpr std::chrono::milliseconds kProgressDelay{500};
    // ...and once shown, the sheet stays at least this long.
    static constexpr std::chrono::milliseconds kProgressMinimum{500};

    explicit NewBudgetSheet(ObjectContext& context, QWidget* parent = nullptr);
    ~NewBudgetSheet() override;

    // Does nothing while a budget is being generated.
    void showOnWindow(QWidget* window);
    // The progress sheet, once it was needed.
    BudgetCreateProgressSheet* progressSheet() const { return progressSheet_; }

private:
    void generateBudget();
    void showProgressSheet();
    void estimated(const std::optional<BudgetEstimator::Estimates>& estimates);
    void finishedGeneratingBudget(const std::optional<BudgetEstimator::Estimates>& estimates);

    ObjectContext& context_;
    QPointer<QWidget> parentWindow_;
    BudgetEstimator estimator_;
    QTimer progressDelay_;
    QElapsedTimer progressShown_;
    QPointer<BudgetCreateProgressSheet> progressSheet_;
    bool generating_ = false;
    BudgetPeriodFields generated_;
    Date today_;
};
