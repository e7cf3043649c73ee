#pragma once

#include "model/BudgetPeriodAmounts.h"
#include "model/BudgetTrackResult.h"
#include "platform/data/ObjectID.h"
#include "platform/foundation/Decimal.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class Budget;
struct ChangeSet;
class CurrencyFormatter;
class ObjectContext;
class Transaction;

// What the limit editor hands back after writing a limit: which limit, its new amount, the mark of the
// row, and whether the whole screen must be rebuilt (a category leaving "Not Budgeted").
struct BudgetLimitEdit {
    enum class Mark { None, Remove, MoveToNotBudgeted };
    ObjectID limitID;
    Decimal newLimit;
    Mark mark = Mark::None;
    bool refreshAllViews = false;
};

// The budget screen's state: the budget shown, the track results of both sides with the side shown, the
// order of the rows, the status line (days left, estimated savings or end balance), the today needle, the
// period-ended notice and the transactions pane of one row. It reads the data model and writes only what
// the screen's actions write (the notice flag, a saved limit through the editor), saving at once through
// the central save. The widgets listen to `reloaded` (new rows: collapse and reset) and `rowsChanged`
// (the same rows edited in place: keep what is expanded), and read the state back. No widgets.
class BudgetController : public QObject {
    Q_OBJECT
public:
    enum class Side { Expense, Income };
    enum class Tone { Positive, Zero, Negative };

    explicit BudgetController(ObjectContext& context, QObject* parent = nullptr);

    // The central save (the application's; tests may leave it unset).
    void setSaveHandler(std::function<void()> save) { save_ = std::move(save); }
    void setBudget(Budget* budget);
    Budget* budget() const;
    ObjectContext& context() const { return context_; }

    // Tracks both sides anew, saves (tracking may repair limits), and shows the side chosen, sorted by
    // the absolute limit, largest first.
    void setup();
    // 0 expense, 1 income; other segments change nothing.
    void segmentedControlChanged(int segment);
    void showSide(Side side);
    Side side() const { return side_; }
    const BudgetTrackResult& currentData() const {
        return side_ == Side::Expense ? expenseData_ : incomeData_;
    }
    const BudgetTrackResult& expenseData() const { return expenseData_; }
    const BudgetTrackResult& incomeData() const { return incomeData_; }

    // The order of the rows: by the absolute limit in one direction, or as they stand (after an edit).
    std::optional<bool> sortDescending() const { return sortDescending_; }
    void sortByLimit(bool descending);

    // ---- Toolbar segments and status bar
    QString segmentLabel(int segment) const; // "Expense: -$1,200", "Income: $3,000"
    bool isShowingSavings() const { return isShowingSavings_; }
    void statusFieldClicked();
    // The planned net of the period, or the balance before the start plus it; whole units.
    Decimal statusAmount() const;
    QString statusLabel() const; // "Estimated Savings: ", "Estimated Loss: ", "Estimated End Balance: "
    QString statusAmountText() const;
    Tone statusTone() const;
    QString statusToolTip() const; // empty while showing savings
    QString timeRemainingMessage() const;
    QString actualColumnTitle() const; // "Actual", or "Actual Expense"/"Actual Income" once ended
    bool shouldDrawNeedle() const;
    float needlePercentage() const;
    qint64 months() const;

    // True once per period: the budget has ended and has not told so yet. Marks it told and saves at
    // once, so that nothing waits unsaved while the alert is up.
    bool takeEndNotice();

    // "RefreshAllViews": rebuilds unless the pane's own list sent it.
    void refresh(const void* sender);
    void setOwnList(const void* list) { ownList_ = list; }
    // Saved changes: the figures are brought up to date, rows keep their order (the screen keeps what is
    // expanded). The period's amounts follow the change set line by line, so only what it names is read;
    // they follow it even while the figures shown stay as they are: while the pane shows (its list
    // follows its own edits) and during the controller's own saves.
    void refreshFigures(const ChangeSet& changes);
    // The screen is not shown: the amounts stop following changes and are read again when it shows.
    void forgetAmounts() { amounts_.clear(); }

    // ---- The transactions pane
    void showTransactionsForRow(const BudgetTrackRow& row);
    QList<Transaction*> paneTransactions() const;
    QString nameOfCategoryOfTransactionsShown() const { return nameOfCategoryShown_; }
    bool isShowingTransactions() const { return isShowingTransactions_; }
    void hideTransactionsPane();

    // ---- After the limit editor saved
    // Finds the edited row again by its limit (a refresh may have rebuilt the rows meanwhile), applies
    // the edit, re-sums, re-tracks the other side and saves. When the row is gone, or the sides' totals
    // disagree with the stored limits, the screen is rebuilt with a warning in the log.
    void editSaved(const BudgetLimitEdit& edit);

    // The tooltip's title of a bar: the spending as a positive amount, "%@ credit" for net income on an
    // expense row, the amount of an income row.
    static QString tooltipTitle(const Decimal& actual, const Decimal& limit,
                                const CurrencyFormatter& formatter);
    // Home-currency text without cents.
    static QString wholeUnits(const Decimal& amount);

signals:
    void reloaded();
    void rowsChanged();
    void statusChanged();
    void paneChanged();

private:
    void save();
    void showSideData(Side side, bool force);
    void arrangeLike(BudgetTrackResult& fresh, const BudgetTrackResult& previous) const;
    void updateFigures();
    // Both sides of the budget from the period's amounts, read first unless they are those of its period.
    std::pair<BudgetTrackResult, BudgetTrackResult> trackBothSides(Budget& shown);

    ObjectContext& context_;
    std::function<void()> save_;
    ObjectID budgetID_;
    Budget* budget_ = nullptr;
    BudgetTrackResult expenseData_;
    BudgetTrackResult incomeData_;
    BudgetPeriodAmounts amounts_;
    Side side_ = Side::Expense;
    std::optional<bool> sortDescending_ = true;
    bool isShowingSavings_ = true;
    bool isShowingTransactions_ = false;
    bool busy_ = false; // the controller's own tracking and saving
    std::optional<ObjectID> currentCategory_;
    QString nameOfCategoryShown_;
    const void* ownList_ = nullptr;
};
