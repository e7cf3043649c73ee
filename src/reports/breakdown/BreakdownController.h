#pragma once

#include "model/CategoryBreakdown.h"
#include "reports/breakdown/BreadcrumbTrail.h"
#include "reports/breakdown/BreakdownPeriod.h"
#include "reports/breakdown/BreakdownPrintContent.h"
#include "reports/breakdown/BreakdownTransactionsExport.h"
#include "reports/breakdown/PieController.h"

#include <QObject>

#include <functional>
#include <optional>

class CategoryDL;
class CategoryGroup;
class ObjectContext;
class Transaction;

// The breakdown screen's state: the shown period (a month or a year) and side (expense or income), the
// breakdown of the period rolled up to groups, the drill-down into one group, the transactions pane of a
// category (or of "Uncategorized"), the breadcrumb trail and the empty states. It only reads the data
// model; before each recomputation it asks for the central save, so the sums see every change. The
// screen's widgets listen to `changed` and `paneChanged` and read the state back. No widgets.
class BreakdownController : public QObject {
    Q_OBJECT
public:
    static inline const QString kAllCategories = QStringLiteral("All Categories");
    static inline const QString kWelcomeDismissedKey = QStringLiteral("SecondLevelWelcomeBreakdownDismissed");

    explicit BreakdownController(ObjectContext& context, QObject* parent = nullptr);

    // The central save, called before every recomputation (the application's save; tests leave it unset).
    void setSaveHandler(std::function<void()> save) { save_ = std::move(save); }
    // Today's period menu is rebuilt; the current month's expense side is shown.
    void reload();
    void showPeriod(BreakdownPeriod::Kind kind, const Date& date);
    void showPrevious();
    void showNext();
    // 0 expense, 1 income; other segments do nothing.
    void segmentedControlChanged(int segment);
    void switchToExpense();
    void switchToIncome();
    // The menu's choices: a year's item or a month's item.
    void showSelectedYear(int year);
    void showSelectedMonth(const Date& monthEnd);

    // A click on a slice or a legend row: a category opens (or, the second time, closes) its transactions
    // pane; a group drills down; the null key opens the pane of uncategorised money; none ("Other") does
    // nothing. Every click is counted as "Breakdown: Drill Down".
    void clickedItem(const std::optional<ObjectID>& key);
    void showTransactionsForCategory(CategoryDL* category, bool uncategorized);
    void showBreakdownForCategoryGroup(CategoryGroup* group);
    // The drill-down header: back to the side's top level.
    void clickedBreadcrumbView();
    // A crumb of the trail (an earlier one; the trail is already cut back).
    void clickedCrumb(int index);
    void collapseTransactionPane();

    // "RefreshAllViews": returns to today's period (true) unless the change came from the pane's own list.
    bool refresh(const void* sender);
    // Saved changes: the shown numbers are read again for the same period, side and group, with the pane
    // left open on its category (closed only when that category is gone). Skipped while a recomputation
    // is under way.
    void recompute();
    void setOwnList(const void* list) { ownList_ = list; }

    // ---- State read by the screen
    ObjectContext& context() const { return context_; }
    QString periodTitle() const { return period_.title(); }
    const QList<BreakdownPeriodMenuYear>& periodMenu() const { return periodMenu_; }
    bool showingExpense() const { return showingExpense_; }
    const CategoryBreakdown& fullBreakdown() const { return fullBreakdown_; }
    Decimal expenseTotal() const { return expenseTotal_; }
    Decimal incomeTotal() const { return incomeTotal_; }
    // "Expense: $1,234.00" and "Income: $0.00".
    QString segmentLabel(int segment) const;
    const PieController& pie() const { return pie_; }
    const BreadcrumbTrail& breadcrumbs() const { return trail_; }
    // The shown side has no entry or sums to zero: its placeholder stands in place of the chart.
    bool showsPlaceholder() const;

    bool isShowingTransactions() const { return isShowingTransactions_; }
    CategoryDL* currentCategory() const;
    // The transactions of the open pane, as the query gives them (the list sorts them).
    QList<Transaction*> paneTransactions() const;
    std::optional<BreakdownTransactionsExport> transactionsForExport() const;

    BreakdownPrintContent breakdownForPrint() const;
    BreakdownPrintContent ungroupedBreakdownForPrint() const;

    // The empty-state panel: shown until the person dismisses it.
    bool isWelcomeDismissed() const;
    void gotIt();

signals:
    // Period, side, drill-down level or the numbers changed: the screen redraws chart, legend, header,
    // split bar, trail, placeholders and the toolbar's texts.
    void changed();
    // The pane opened, closed or shows other transactions.
    void paneChanged();
    void welcomeChanged();

private:
    void showTopLevelBreakdown();
    // The period's breakdown read again and shown at the top level; the pane is left as it is.
    void readTopLevelBreakdown();
    // The group's categories, with the pane left as it is.
    void showGroup(CategoryGroup* group);
    void save();
    std::pair<Date, Date> range() const { return {period_.fromDate, period_.toDate}; }

    ObjectContext& context_;
    std::function<void()> save_;
    BreakdownPeriod period_;
    QList<BreakdownPeriodMenuYear> periodMenu_;
    bool showingExpense_ = true;
    CategoryBreakdown fullBreakdown_;
    Decimal expenseTotal_;
    Decimal incomeTotal_;
    PieController pie_;
    BreadcrumbTrail trail_;
    std::optional<ObjectID> drilledGroup_;
    std::optional<ObjectID> currentCategory_;
    bool isShowingTransactions_ = false;
    bool recomputing_ = false;
    const void* ownList_ = nullptr;
};
