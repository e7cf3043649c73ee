/*
 * Holds the state behind the spending breakdown: the period, the side shown, an optional drilled
 * group and an optional transaction pane. Changes of period or side all end in
 * readTopLevelBreakdown(), which saves, reads both sides and resets the drill-down; showGroup()
 * then narrows the pie using the totals just read. Views follow through changed() for figures and
 * paneChanged() for the pane. recompute() keeps the user's place after data changes, while
 * reload() starts over at the current month.
 */
#include "reports/breakdown/BreakdownController.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/General.h"
#include "model/Transaction.h"
#include "platform/analytics/Analytics.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/UserDefaults.h"

#include <utility>

// Only the period is set here; no figures are read until a period or side is shown.
BreakdownController::BreakdownController(ObjectContext& context, QObject* parent)
    : QObject(parent), context_(context) {
    period_ = BreakdownPeriod::containing(BreakdownPeriod::Kind::Month, Date::today_DL());
}

void BreakdownController::save() {
    if (save_)
        save_();
}

void BreakdownController::reload() {
    periodMenu_ = breakdownPeriodMenu(Transaction::reportDateRange(context_));
    showPeriod(BreakdownPeriod::Kind::Month, Date::today_DL());
}

// A new period opens on the expense side, whichever side was showing before.
void BreakdownController::showPeriod(BreakdownPeriod::Kind kind, const Date& date) {
    period_ = BreakdownPeriod::containing(kind, date);
    switchToExpense();
}

void BreakdownController::showPrevious() {
    const BreakdownPeriod previous = period_.previous();
    showPeriod(previous.kind, previous.fromDate);
}

void BreakdownController::showNext() {
    const BreakdownPeriod next = period_.next();
    showPeriod(next.kind, next.fromDate);
}

void BreakdownController::showSelectedYear(int year) {
    showPeriod(BreakdownPeriod::Kind::Year, Date::dateWithYear_DL(year, 1, 1));
}

void BreakdownController::showSelectedMonth(const Date& monthEnd) {
    showPeriod(BreakdownPeriod::Kind::Month, monthEnd);
}

// Segments other than 0 and 1 are ignored.
void BreakdownController::segmentedControlChanged(int segment) {
    if (segment == 0)
        switchToExpense();
    else if (segment == 1)
        switchToIncome();
}

void BreakdownController::switchToExpense() {
    showingExpense_ = true;
    showTopLevelBreakdown();
}

void BreakdownController::switchToIncome() {
    showingExpense_ = false;
    showTopLevelBreakdown();
}

// The pane closes first, so its listeners hear of that before changed() announces the new figures.
void BreakdownController::showTopLevelBreakdown() {
    collapseTransactionPane();
    readTopLevelBreakdown();
}

void BreakdownController::readTopLevelBreakdown() {
    // The save below may announce changes; they are the ones about to be read.
    const bool wasRecomputing = std::exchange(recomputing_, true);
    save();
    recomputing_ = wasRecomputing;
    fullBreakdown_ = Account::breakdownFromDate(period_.fromDate, period_.toDate, nullptr, context_);
    expenseTotal_ = BreakdownPrintContent::sum(fullBreakdown_.expense);
    incomeTotal_ = BreakdownPrintContent::sum(fullBreakdown_.income);
    pie_.showBreakdown(showingExpense_ ? fullBreakdown_.expense : fullBreakdown_.income, !showingExpense_,
                       context_);
    // The pie is back at the top level, so no group may stay remembered; otherwise the next
    // recompute() would drill into it again.
    drilledGroup_.reset();
    trail_.clearCrumbs();
    trail_.addBreadcrumb(showingExpense_ ? QStringLiteral("Expense") : QStringLiteral("Income"),
                         kAllCategories);
    emit changed();
}

QString BreakdownController::segmentLabel(int segment) const {
    const CurrencyFormatter formatter = General::formatterForHomeCurrency();
    return segment == 0 ? QStringLiteral("Expense: %1").arg(formatter.stringFromNumber(expenseTotal_))
                        : QStringLiteral("Income: %1").arg(formatter.stringFromNumber(incomeTotal_));
}

// Amounts that cancel out, such as 50 and -50, show the placeholder too, since a zero total gives
// no shares to draw.
bool BreakdownController::showsPlaceholder() const {
    const BreakdownTable& side = showingExpense_ ? fullBreakdown_.expense : fullBreakdown_.income;
    const Decimal total = showingExpense_ ? expenseTotal_ : incomeTotal_;
    return side.isEmpty() || total.isZero();
}

// The category is kept as an ID and looked up on every call, so a deleted one gives null instead
// of a dangling pointer. Null is also the answer for the uncategorized pane and when no pane is
// open, so callers check isShowingTransactions_ first.
CategoryDL* BreakdownController::currentCategory() const {
    return currentCategory_ ? dynamic_cast<CategoryDL*>(context_.existingObject(*currentCategory_)) : nullptr;
}

// A null ID stands for uncategorized transactions, while a missing key opens nothing. A category
// opens its transactions and a group drills down; an ID that no longer resolves to either does
// nothing beyond the tracked event.
void BreakdownController::clickedItem(const std::optional<ObjectID>& key) {
    if (key) {
        if (key->isNull()) {
            showTransactionsForCategory(nullptr, true);
        } else {
            ManagedObject* object = context_.existingObject(*key);
            if (auto* category = dynamic_cast<CategoryDL*>(object))
                showTransactionsForCategory(category, false);
            else if (auto* group = dynamic_cast<CategoryGroup*>(object))
                showBreakdownForCategoryGroup(group);
        }
    }
    Analytics::trackEvent(QStringLiteral("Breakdown: Drill Down"));
}

void BreakdownController::showTransactionsForCategory(CategoryDL* category, bool uncategorized) {
    if (!uncategorized && !category)
        return;
    // Clicking the category whose pane is already open closes it.
    if (category && isShowingTransactions_ && currentCategory_ == category->objectID()) {
        collapseTransactionPane();
        return;
    }
    // An open pane without an ID is the uncategorized one, so the two fields have to be set
    // together.
    currentCategory_ = category ? std::optional<ObjectID>(category->objectID()) : std::nullopt;
    isShowingTransactions_ = true;
    emit paneChanged();
}

void BreakdownController::showBreakdownForCategoryGroup(CategoryGroup* group) {
    collapseTransactionPane();
    showGroup(group);
}

// Needs fullBreakdown_ to hold the current period, since the group's share is taken from it and
// not from the group's own figures. The pane is left alone, which lets recompute() return to a
// group without closing it.
void BreakdownController::showGroup(CategoryGroup* group) {
    const CategoryBreakdown groupBreakdown =
        Account::breakdownFromDate(period_.fromDate, period_.toDate, group, context_);
    pie_.showBreakdown(showingExpense_ ? groupBreakdown.expense : groupBreakdown.income, !showingExpense_,
                       context_);
    const BreakdownTable& side = showingExpense_ ? fullBreakdown_.expense : fullBreakdown_.income;
    const Decimal sideTotal = BreakdownPrintContent::sum(side);
    // Both amounts carry the side's sign, so the share is positive on either side.
    Decimal share;
    // A group at -50 on a side totalling -200 gets 0.25. The zero check keeps an empty side from
    // being divided by.
    if (!sideTotal.isZero())
        share = side.value(group->objectID()).dividedBy(sideTotal).value_or(Decimal());
    pie_.showBreadcrumbForGroup(group->name(), share);
    drilledGroup_ = group->objectID();
    emit changed();
}

void BreakdownController::clickedBreadcrumbView() {
    showTopLevelBreakdown();
}

void BreakdownController::clickedCrumb(int index) {
    if (index >= 0 && index < trail_.crumbs().size()) {
        // The crumb is copied because click() may shorten the trail and showing the top level
        // clears it, either of which would leave a reference dangling.
        const BreadcrumbTrail::Crumb crumb = trail_.crumbs()[index];
        trail_.click(index);
        if (crumb.representedObject == kAllCategories)
            showTopLevelBreakdown();
    }
    // The save runs for an index out of range as well.
    save();
}

// The fields are cleared before the signal, so listeners already see a closed pane; nothing is
// sent if it was closed before.
void BreakdownController::collapseTransactionPane() {
    const bool wasShowing = isShowingTransactions_;
    isShowingTransactions_ = false;
    currentCategory_.reset();
    if (wasShowing)
        emit paneChanged();
}

void BreakdownController::recompute() {
    if (recomputing_)
        return;
    // The guard covers the whole run, so changes announced by the save inside cannot start a
    // second one.
    const bool wasRecomputing = std::exchange(recomputing_, true);
    // The group is copied first because reading the top level forgets it.
    const std::optional<ObjectID> group = drilledGroup_;
    // The open pane stays open on its category; only a category that is gone closes it.
    if (isShowingTransactions_ && currentCategory_ && !currentCategory())
        collapseTransactionPane();
    readTopLevelBreakdown();
    // The side's totals are fresh by now, so the group's share is right. A deleted group leaves
    // the top level showing. When the group remains, changed() is sent twice, once for each level.
    if (group)
        if (auto* stillThere = dynamic_cast<CategoryGroup*>(context_.existingObject(*group)))
            showGroup(stillThere);
    recomputing_ = wasRecomputing;
}

// A notice from ownList_ is answered with false and reads nothing. Any other sender, null
// included, causes a full reload, which drops the drill-down and closes the pane.
bool BreakdownController::refresh(const void* sender) {
    if (sender && sender == ownList_)
        return false;
    reload();
    return true;
}

QList<Transaction*> BreakdownController::paneTransactions() const {
    if (!isShowingTransactions_)
        return {};
    // For the uncategorized pane the category passed here is null.
    return Transaction::allWithDateRange(range(), currentCategory(), context_);
}

std::optional<BreakdownTransactionsExport> BreakdownController::transactionsForExport() const {
    if (!isShowingTransactions_)
        return std::nullopt;
    // No value means no pane is open, whereas an open pane without transactions still gives an
    // export with an empty list.
    QList<Transaction*> transactions = paneTransactions();
    // The list shows them newest first; the export holds them oldest first.
    Transaction::sortInDefaultOrder(transactions);
    std::reverse(transactions.begin(), transactions.end());
    return BreakdownTransactionsExport{currentCategory(), transactions};
}

// Reads the whole period afresh, so the printout covers both sides even while a group is drilled
// into.
BreakdownPrintContent BreakdownController::breakdownForPrint() const {
    return BreakdownPrintContent::from(
        Account::breakdownFromDate(period_.fromDate, period_.toDate, nullptr, context_), periodTitle());
}

// Uses the overload that takes no group argument, unlike the grouped printout, which passes null
// for it.
BreakdownPrintContent BreakdownController::ungroupedBreakdownForPrint() const {
    return BreakdownPrintContent::from(Account::breakdownFromDate(period_.fromDate, period_.toDate, context_),
                                       periodTitle());
}

bool BreakdownController::isWelcomeDismissed() const {
    return UserDefaults::standard().boolForKey(kWelcomeDismissedKey);
}

// The flag is stored before the signal, so a listener asking isWelcomeDismissed() gets the new
// answer.
void BreakdownController::gotIt() {
    UserDefaults::standard().setObject(true, kWelcomeDismissedKey);
    emit welcomeChanged();
}
