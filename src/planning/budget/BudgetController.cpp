/*
 * Holds the tracked expense and income sides of one budget and answers what the view shows of
 * them. A full setup reads the amounts anew, tracks both sides, saves, sorts and closes the
 * transactions pane. Later changes go the lighter way: the cached amounts follow them and the
 * figures are replaced while the rows keep their order. An edit changes the shown side in place
 * and is then checked against the budget's own totals. A busy flag is raised around tracking and
 * saving, so that the changes these cause do not start another update of the figures.
 */
#include "planning/budget/BudgetController.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryLimit.h"
#include "model/General.h"
#include "model/Transaction.h"
#include "model/helpers/TextHelper.h"
#include "platform/data/ObjectContext.h"
#include "store/CoreDataController.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <tuple>

namespace {
// Rows known before keep their place; new ones follow in their own order.
void arrangeRows(QList<BudgetTrackRow>& fresh, const QList<BudgetTrackRow>& previous) {
    QHash<QString, qsizetype> place;
    for (qsizetype i = 0; i < previous.size(); ++i)
        place.insert(previous[i].key(), i);
    const auto position = [&place](const BudgetTrackRow& row) {
        // Unknown rows all get the largest position, so they sort last, and the stable sort keeps
        // them in their own order. Previous rows A, B, C and fresh rows C, D, A give A, C, D.
        return place.value(row.key(), std::numeric_limits<qsizetype>::max());
    };
    std::stable_sort(
        fresh.begin(), fresh.end(),
        [&position](const BudgetTrackRow& a, const BudgetTrackRow& b) { return position(a) < position(b); });
    for (BudgetTrackRow& row : fresh) {
        const auto old =
            std::find_if(previous.begin(), previous.end(),
                         [&row](const BudgetTrackRow& candidate) { return candidate.key() == row.key(); });
        // The categories inside a row are arranged the same way, but only when the row was there
        // before; a new row keeps its fresh order.
        if (old != previous.end())
            arrangeRows(row.categories, old->categories);
    }
}

CurrencyFormatter homeFormatter(int fractionDigits) {
    CurrencyFormatter formatter = General::formatterForHomeCurrency();
    // Setting minimum and maximum alike gives every amount the same number of decimals.
    formatter.setMinimumFractionDigits(fractionDigits);
    formatter.setMaximumFractionDigits(fractionDigits);
    return formatter;
}
} // namespace

BudgetController::BudgetController(ObjectContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

void BudgetController::setBudget(Budget* budget) {
    budget_ = budget;
    // The id is kept beside the pointer because budget() looks the object up by it each time.
    budgetID_ = budget ? budget->objectID() : ObjectID();
}

Budget* BudgetController::budget() const {
    // A merge may have deleted the budget shown.
    if (budget_ == nullptr)
        return nullptr;
    // The stored pointer is tested for null only, never followed, as its object may be gone.
    // Callers must therefore expect null even after a budget was set.
    Budget* found = Budget::findByID(budgetID_, context_);
    return found && !found->isDeleted() ? found : nullptr;
}

void BudgetController::save() {
    // The earlier value is put back, not false: a save made within a busy stretch must not end
    // that stretch.
    const bool wasBusy = busy_;
    busy_ = true;
    if (save_)
        save_();
    busy_ = wasBusy;
}

void BudgetController::setup() {
    Budget* shown = budget();
    if (shown == nullptr) {
        // Both sides are emptied and the signals still sent, so that the view drops the rows of a
        // budget that is gone.
        expenseData_ = {};
        incomeData_ = {};
        emit reloaded();
        emit statusChanged();
        return;
    }
    busy_ = true;
    amounts_.clear(); // read anew
    std::tie(expenseData_, incomeData_) = trackBothSides(*shown);
    busy_ = false;
    // Tracking may have created or deleted limits so that every category has one.
    save();
    // The side is the same but its data is new, so the display is forced; otherwise it would
    // return early, leaving the rows unsorted and the view not told.
    showSideData(side_, true);
    hideTransactionsPane();
    emit statusChanged();
}

void BudgetController::segmentedControlChanged(int segment) {
    if (segment == 0)
        showSide(Side::Expense);
    else if (segment == 1)
        showSide(Side::Income);
    // The pane belongs to a row of the side that was shown, so it closes on every click, even on
    // the segment already chosen.
    hideTransactionsPane();
}

void BudgetController::showSide(Side side) {
    save();
    showSideData(side, false);
}

void BudgetController::showSideData(Side side, bool force) {
    // Choosing the current side again keeps the order the user sorted it in; going on would reset
    // it to descending.
    if (!force && side == side_)
        return;
    side_ = side;
    sortDescending_ = true;
    (side_ == Side::Expense ? expenseData_ : incomeData_).sortByAbsoluteLimit(true);
    emit reloaded();
}

void BudgetController::sortByLimit(bool descending) {
    // Only the shown side is sorted. The other one gets its order when it is switched to.
    sortDescending_ = descending;
    (side_ == Side::Expense ? expenseData_ : incomeData_).sortByAbsoluteLimit(descending);
    emit rowsChanged();
}

QString BudgetController::wholeUnits(const Decimal& amount) {
    // The amount is rounded here and not left to the formatter, so the text agrees with
    // statusTone, which rounds the same way.
    return homeFormatter(0).stringFromNumber(amount.rounded(0));
}

QString BudgetController::segmentLabel(int segment) const {
    if (segment == 0)
        return QStringLiteral("Expense: %1").arg(wholeUnits(expenseData_.total.limit));
    return QStringLiteral("Income: %1").arg(wholeUnits(incomeData_.total.limit));
}

void BudgetController::statusFieldClicked() {
    isShowingSavings_ = !isShowingSavings_;
    emit statusChanged();
}

Decimal BudgetController::statusAmount() const {
    // Expense limits are negative, so adding gives the savings: 3000 of income and -2500 of
    // expenses leave 500.
    const Decimal planned = expenseData_.total.limit + incomeData_.total.limit;
    if (isShowingSavings_)
        return planned;
    const Budget* shown = budget();
    if (shown == nullptr)
        return planned;
    // The balance is taken at the end of the day before the period, so that nothing from its first
    // day is counted along with the plan. A balance of 1200 and savings of 500 give 1700.
    return Account::overallBalanceOnDate(shown->startDate().daysAgo_DL(1), context_) + planned;
}

QString BudgetController::statusLabel() const {
    if (!isShowingSavings_)
        return QStringLiteral("Estimated End Balance: ");
    return statusAmount().isNegative() ? QStringLiteral("Estimated Loss: ")
                                       : QStringLiteral("Estimated Savings: ");
}

QString BudgetController::statusAmountText() const {
    return wholeUnits(statusAmount());
}

BudgetController::Tone BudgetController::statusTone() const {
    // Rounding comes before the sign, so an amount of 0.40, shown as 0, gets the neutral tone and
    // not the positive one.
    const int sign = statusAmount().rounded(0).sign();
    return sign > 0 ? Tone::Positive : sign < 0 ? Tone::Negative : Tone::Zero;
}

QString BudgetController::statusToolTip() const {
    if (isShowingSavings_)
        return {};
    return QStringLiteral(
        "This is the balance at the start of this budget period plus (or minus) your estimated "
        "savings (or loss).");
}

QString BudgetController::timeRemainingMessage() const {
    const Budget* shown = budget();
    if (shown == nullptr)
        return {};
    if (shown->hasEnded())
        return QStringLiteral("This budget's period has ended");
    return QStringLiteral("%1 Left").arg(TextHelper::pluralize(QStringLiteral("Day"), shown->daysLeft()));
}

QString BudgetController::actualColumnTitle() const {
    const Budget* shown = budget();
    if (shown == nullptr || !shown->hasEnded())
        return QStringLiteral("Actual");
    return side_ == Side::Expense ? QStringLiteral("Actual Expense") : QStringLiteral("Actual Income");
}

bool BudgetController::shouldDrawNeedle() const {
    const Budget* shown = budget();
    return shown && shown->hasStarted() && !shown->hasEnded();
}

float BudgetController::needlePercentage() const {
    const Budget* shown = budget();
    return shown ? shown->todayPercentage() : 0.0f;
}

qint64 BudgetController::months() const {
    const Budget* shown = budget();
    return shown ? shown->months() : 0;
}

bool BudgetController::takeEndNotice() {
    Budget* shown = budget();
    if (shown == nullptr || !shown->hasEnded() || shown->didShowEndNotice())
        return false;
    // The flag is set and saved before the answer, so that the notice is given once: the next call
    // finds it set and returns false.
    shown->setDidShowEndNotice(true);
    save();
    return true;
}

void BudgetController::refresh(const void* sender) {
    // A change reported by the own list is already reflected here, and a setup would close the
    // pane and reset the sort order. A null sender always leads to a setup.
    if (sender != nullptr && sender == ownList_)
        return;
    setup();
}

void BudgetController::arrangeLike(BudgetTrackResult& fresh, const BudgetTrackResult& previous) const {
    arrangeRows(fresh.progress, previous.progress);
}

std::pair<BudgetTrackResult, BudgetTrackResult> BudgetController::trackBothSides(Budget& shown) {
    // The amounts are read from the context only when the cached ones do not cover the budget's
    // period; otherwise tracking works from the cache.
    if (!amounts_.covers(shown.startDate(), shown.endDate()))
        amounts_.read(context_, shown.startDate(), shown.endDate());
    return shown.trackBothSides(amounts_);
}

void BudgetController::refreshFigures(const ChangeSet& changes) {
    // The cache follows the changes even when the update below returns early, so it does not fall
    // behind while the controller is busy or the pane is open.
    amounts_.follow(changes);
    updateFigures();
}

void BudgetController::updateFigures() {
    Budget* shown = budget();
    // While busy, the changes come from tracking or saving itself, and answering them would start
    // the same work again. With the pane open the rows stay as they are.
    if (busy_ || isShowingTransactions_ || shown == nullptr)
        return;
    busy_ = true;
    auto [expense, income] = trackBothSides(*shown);
    busy_ = false;
    // The present rows supply the order, so this has to happen before they are replaced below.
    arrangeLike(expense, expenseData_);
    arrangeLike(income, incomeData_);
    expenseData_ = std::move(expense);
    incomeData_ = std::move(income);
    save();
    emit rowsChanged();
    emit statusChanged();
}

void BudgetController::showTransactionsForRow(const BudgetTrackRow& row) {
    // It stays empty for a row that is not a category, and paneTransactions then passes a null
    // category along with the period.
    currentCategory_.reset();
    if (row.isCategory()) {
        if (const CategoryLimit* limit = CategoryLimit::findByID(row.limitID, context_);
            limit && limit->category())
            currentCategory_ = limit->category()->objectID();
    }
    nameOfCategoryShown_ = row.name;
    isShowingTransactions_ = true;
    emit paneChanged();
}

QList<Transaction*> BudgetController::paneTransactions() const {
    const Budget* shown = budget();
    if (shown == nullptr)
        return {};
    // The category is looked up by id on each call, since it may have been deleted after the pane
    // was opened.
    CategoryDL* category = currentCategory_ ? CategoryDL::findByID(*currentCategory_, context_) : nullptr;
    if (currentCategory_ && (category == nullptr || category->isDeleted()))
        return {}; // the category went away meanwhile: nothing of it is left to list
    return Transaction::allWithDateRange({shown->startDate(), shown->endDate()}, category, context_);
}

void BudgetController::hideTransactionsPane() {
    // Without this, closing a pane that is not open would still send the signal.
    if (!isShowingTransactions_)
        return;
    isShowingTransactions_ = false;
    emit paneChanged();
}

// Applies an edit to the shown rows first and then tracks the budget again, taking over only the
// other side. If the row is gone or the totals do not agree afterwards, everything is read again
// by setup().
void BudgetController::editSaved(const BudgetLimitEdit& edit) {
    Budget* shown = budget();
    if (shown == nullptr)
        return;
    BudgetTrackResult& current = side_ == Side::Expense ? expenseData_ : incomeData_;
    BudgetTrackRow* row = current.rowForLimit(edit.limitID);
    if (row == nullptr) {
        qWarning().noquote()
            << "WARNING: the edited category limit is no longer shown; the budget is read again";
        setup();
        if (edit.refreshAllViews)
            CoreDataController::postRefreshViewsNotification(this);
        return;
    }
    row->limit = edit.newLimit;
    // Both marks are assigned on each edit, so a mark left from an earlier one is cleared. The two
    // calls below act on them.
    row->shouldRemove = edit.mark == BudgetLimitEdit::Mark::Remove;
    row->shouldMoveToNotBudgeted = edit.mark == BudgetLimitEdit::Mark::MoveToNotBudgeted;
    // From here on `row` must not be used: removing or moving entries may leave the pointer
    // dangling.
    current.removeLimitMarkedForRemoval();
    current.moveLimitToNotBudgeted();
    // The totals are summed after the removal and the move, so that they count the rows as they
    // now stand; the check below relies on them.
    current.summarize();
    busy_ = true;
    auto [expense, income] = trackBothSides(*shown);
    // Only the side not shown is replaced. The shown one keeps its edited rows, and with them
    // their order on screen.
    if (side_ == Side::Expense)
        incomeData_ = std::move(income);
    else
        expenseData_ = std::move(expense);
    busy_ = false;
    // One total comes from the rows edited here and the other from fresh tracking; each must equal
    // the budget's own sum of limits.
    const bool totalsAgree = expenseData_.total.limit == shown->expenseLimitTotal() &&
                             incomeData_.total.limit == shown->incomeLimitTotal();
    save();
    if (!totalsAgree) {
        // Rows changed underneath the editor (a merge, an import): read everything again.
        qWarning().noquote()
            << "WARNING: the budget's totals disagree with its limits after an edit; the budget is "
               "read again";
        setup();
    }
    if (edit.refreshAllViews)
        CoreDataController::postRefreshViewsNotification(this);
    // The rows keep their present order: an edited row does not jump to its sorted place.
    sortDescending_.reset();
    emit rowsChanged();
    emit statusChanged();
}

QString BudgetController::tooltipTitle(const Decimal& actual, const Decimal& limit,
                                       const CurrencyFormatter& formatter) {
    if (limit.sign() > 0)
        return formatter.stringFromNumber(actual);
    // For an expense, which includes a limit of zero, -45 is shown as a plain 45, while money that
    // came back, such as 20, is shown as "20 credit", both in the formatter's style.
    if (actual.sign() <= 0)
        return formatter.stringFromNumber(actual.negate_dl());
    return QStringLiteral("%1 credit").arg(formatter.stringFromNumber(actual));
}
