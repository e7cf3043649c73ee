#pragma once

#include <QDialog>

class ModalTitleView;

// The help on a freshly generated budget: how its limits came about. Shown once, after the first budget
// made with the new-budget sheet.
class BudgetHelpSheet : public QDialog {
    Q_OBJECT
public:
    explicit BudgetHelpSheet(QWidget* parent = nullptr);

    // A new sheet on the window, deleted when it ends.
    static BudgetHelpSheet* showSheetOnWindow(QWidget* window);
    ModalTitleView* titleView() const { return titleView_; }

private:
    ModalTitleView* titleView_;
};
