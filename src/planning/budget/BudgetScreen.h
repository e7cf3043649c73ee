#pragma once

#include "planning/budget/BudgetController.h"
#include "platform/foundation/NotificationCenter.h"
#include "shell/CommandResponder.h"
#include "widgets/StatusBarDelegate.h"

#include "shell/MainToolbar.h"

#include <QPointer>
#include <QWidget>

class Budget;
class BudgetOutlineModel;
class BudgetOutlineView;
class BudgetProgressDelegate;
class CategoryTransactionsPane;
class EditBudgetSheet;
class EstimateEditSheet;
class MainToolbar;
class NextBudgetSheet;
class ObjectContext;
class QSplitter;
class StatusBar;
class Tooltip;
class TransactionsTableController;
class TransactionsTableView;

// The budget screen: the outline of one side of the budget shown (with its bars, needle and hover
// tooltip), the transactions pane of one row under it, and the status bar; it fills the toolbar's side
// control. Wiring only: BudgetController holds the state. While shown, "RefreshAllViews" (but from its
// own list) rebuilds it and saved changes read its figures again in place.
class BudgetScreen : public QWidget, public CommandResponder, public StatusBarDelegate {
    Q_OBJECT
public:
    // The pane takes the lower part of the screen, the outline keeps this share.
    static constexpr double kOutlineShareWithPane = 0.6;

    // Registers the menu commands of budgets: "addBudget" and "editBudget"; "printBudget" is registered
    // while the pane shows.
    static void install();

    explicit BudgetScreen(ObjectContext& context, QWidget* parent = nullptr);
    ~BudgetScreen() override;

    void setToolbar(MainToolbar* toolbar) { toolbar_ = toolbar; }
    void setSaveHandler(std::function<void()> save) { controller_.setSaveHandler(std::move(save)); }

    // Shows the budget: everything read anew, then (from the event loop) the period-ended notice.
    void showBudget(Budget* budget);
    void didSwitchToBudget();
    // CommandResponder, while a budget is shown: the menu's side items, "showExpenses" and "showIncome"
    // (checked for the side shown); the toolbar's side control, "budgetSegmentedControlChanged" (the side
    // its control shows); its "createBudgetForNextPeriod".
    bool validateCommand(const QString& command, CommandState& state) override;
    void performCommand(const QString& command) override;
    void createBudgetForNextPeriod();
    void showSettings();

    void statusFieldClicked() override;

    BudgetOutlineView* outlineView() const { return outline_; }
    StatusBar* statusBar() const { return statusBar_; }
    Tooltip* tooltip() const { return tooltip_; }
    QWidget* mainContent() const { return mainContent_; }
    QWidget* transactionsPane() const;
    bool transactionsViewIsShown() const;
    TransactionsTableController* transactionsTableController() const;
    TransactionsTableView* transactionsView() const;

    // The Print command while the pane shows: the pane's list in the simple layout, titled
    // "Category (Budget)".
    void printTransactionsShown();

    void rowClicked(const QModelIndex& index, int column);
    void showTooltipForRow(const QModelIndex& index, const QPointF& point);
    void hideTooltip();

private:
    void reloadOutline(bool keepExpansion);
    void updateSegmentedAndStatus();
    void updatePane();
    void showEditSheetForLimit(const QModelIndex& index);

    BudgetController controller_;
    ObjectContext& context_;
    QPointer<MainToolbar> toolbar_;
    QWidget* mainContent_;
    QSplitter* split_;
    BudgetOutlineView* outline_;
    BudgetOutlineModel* model_;
    BudgetProgressDelegate* delegate_;
    CategoryTransactionsPane* pane_;
    StatusBar* statusBar_;
    Tooltip* tooltip_;
    EstimateEditSheet* estimateEditSheet_ = nullptr;
    NextBudgetSheet* nextBudgetSheet_ = nullptr;
    EditBudgetSheet* editBudgetSheet_ = nullptr;
    NotificationCenter::Token refreshToken_ = 0;
};
