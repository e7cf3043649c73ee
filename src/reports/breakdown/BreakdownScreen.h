#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "reports/breakdown/BreakdownController.h"
#include "shell/CommandResponder.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class BreadcrumbPathView;
class BreakdownBreadcrumbView;
class BreakdownLegendArea;
class BreakdownLegendModel;
class CategoryTransactionsPane;
class DonutChartView;
class MainToolbar;
class PlaceholderView;
class ObjectContext;
class QLabel;
class QListView;
class QSplitter;
class QStackedWidget;
class SecondLevelWelcomeView;
class SegmentedControl;
class SplitBarView;
class Tooltip;
class TransactionsTableView;

// The breakdown screen: the breadcrumb trail, the donut with its legend, drill-down header and split bar
// (or the side's placeholder), and below them the pane of a category's transactions. It wires the widgets
// to its BreakdownController and fills the toolbar's period pull-down and side control. While shown, saved
// changes (the change feed) update its numbers in place; "RefreshAllViews" (or the feed's refreshAll)
// returns it to the current month, except when its own list sent it.
class BreakdownScreen : public QWidget, public CommandResponder {
    Q_OBJECT
public:
    static constexpr int kPaneDividerPosition = 300;

    explicit BreakdownScreen(ObjectContext& context, QWidget* parent = nullptr);
    ~BreakdownScreen() override;

    BreakdownController& controller() { return controller_; }
    // The toolbar of the breakdown set; taken again on every reload, as the toolbar makes its items anew.
    void setToolbar(MainToolbar* toolbar) { toolbar_ = toolbar; }
    void setSaveHandler(std::function<void()> save) { controller_.setSaveHandler(std::move(save)); }
    // Rebuilds the period menu and shows the current month's expense side.
    void reload();
    // CommandResponder: the menu's period and side items, "breakdowShowPrevious", "breakdownShowNext",
    // "showExpenses" and "showIncome" (checked for the side shown); the toolbar's side control,
    // "breakdownSegmentedControlChanged" (the side its control shows).
    bool validateCommand(const QString& command, CommandState& state) override;
    void performCommand(const QString& command) override;

    // Printing and export, for the shell's commands.
    void print();
    void exportCSV();

    BreakdownBreadcrumbView* drillDownHeader() const { return header_; }
    BreadcrumbPathView* breadcrumbPath() const { return trail_; }
    QWidget* transactionsPane() const;
    TransactionsTableView* transactionsView() const;
    Tooltip* pieTooltip() const { return tooltip_; }
    bool isWelcome() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateFromController();
    void updatePane();
    // Saved changes: the numbers follow, and the pane's list unless a row of it is being edited.
    void followSavedChanges();
    // The legend row of the open pane's category stays selected as the legend is refilled.
    void selectPaneRowInLegend();
    void updateToolbar();
    void populatePeriodsMenu();
    void updateWelcome();
    void colorPlaceholders();
    void gotIt();

    BreakdownController controller_;
    ObjectContext& context_;
    QPointer<MainToolbar> toolbar_;
    BreadcrumbPathView* trail_;
    QSplitter* split_;
    QStackedWidget* top_;
    QWidget* pieArea_;
    DonutChartView* donut_;
    BreakdownBreadcrumbView* header_;
    QListView* legend_;
    BreakdownLegendArea* legendArea_;
    BreakdownLegendModel* legendModel_;
    SplitBarView* splitBar_;
    PlaceholderView* noExpenseView_;
    PlaceholderView* noIncomeView_;
    CategoryTransactionsPane* pane_;
    Tooltip* tooltip_;
    SecondLevelWelcomeView* welcome_ = nullptr;
    NotificationCenter::Token refreshToken_ = 0;
    // The pane's own list has just asked every view to refresh: the change feed's refresh that comes with
    // it is not a reason to return to the current month.
    bool ownListRefresh_ = false;
};
