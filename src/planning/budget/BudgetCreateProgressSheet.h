#pragma once

#include <QDialog>

class QProgressBar;

// The sheet shown while a new budget's limits are being estimated: a line of text and a busy indicator.
// The estimate cannot be stopped half-way, so the sheet has no button and Escape does not close it; its
// owner ends it once the budget is made.
class BudgetCreateProgressSheet : public QDialog {
    Q_OBJECT
public:
    explicit BudgetCreateProgressSheet(QWidget* parent = nullptr);

    QProgressBar* progressIndicator() const { return progressIndicator_; }
    void reject() override {}

private:
    QProgressBar* progressIndicator_;
};
