/*
 * Turns a category limit into editable fields and writes the edited fields back. The stored amount
 * is for the whole period, so the monthly form is derived on the way out and multiplied up again
 * on the way in. Both directions look the limit up by ID at the time of the call, and saving
 * compares the old and new amounts to tell the screen what becomes of the row.
 */
#include "planning/budget/EstimateEditController.h"

#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryLimit.h"
#include "platform/data/ObjectContext.h"

namespace {
// A limit counts as live only with both its budget and its category, so callers may dereference
// the two without checking.
CategoryLimit* liveLimit(const ObjectID& limitID, ObjectContext& context) {
    CategoryLimit* limit = CategoryLimit::findByID(limitID, context);
    if (limit == nullptr || limit->isDeleted() || limit->budget() == nullptr || limit->category() == nullptr)
        return nullptr;
    return limit;
}
} // namespace

QString EstimateEditController::subtitleForMonths(qint64 months) {
    const QString period = months == 1    ? QStringLiteral("a month")
                           : months == 12 ? QStringLiteral("a year")
                                          : QStringLiteral("%1 months").arg(months);
    return QStringLiteral("Set the estimated value for this category over the course of %1.").arg(period);
}

Decimal EstimateEditController::monthlyAmountFor(const Decimal& overall, qint64 months) {
    // Without a positive length there is nothing to divide by, so the overall amount is passed
    // through unrounded.
    if (months <= 0)
        return overall;
    // The rounding loses the remainder: 1000 over 12 months gives 83, and 83 taken back over 12
    // months gives 996.
    return overall.dividedBy(Decimal(int64_t(months))).value_or(overall).rounded(0);
}

Decimal EstimateEditController::overallAmountFor(const Decimal& monthly, qint64 months) {
    return months <= 0 ? monthly : monthly * Decimal(int64_t(months));
}

std::optional<EstimateEditController::Fields> EstimateEditController::setupForLimit(const ObjectID& limitID,
                                                                                    ObjectContext& context) {
    const CategoryLimit* limit = liveLimit(limitID, context);
    if (limit == nullptr)
        return std::nullopt;
    const qint64 months = limit->budget()->months();
    Fields fields;
    fields.title = QStringLiteral("Budget for %1").arg(limit->category()->name());
    fields.subtitle = subtitleForMonths(months);
    fields.monthlySelected = limit->showMonthlyAmount();
    fields.amount = fields.monthlySelected ? monthlyAmountFor(limit->amount(), months) : limit->amount();
    fields.notes = limit->notes();
    return fields;
}

std::optional<BudgetLimitEdit> EstimateEditController::saveFields(const ObjectID& limitID,
                                                                  const Decimal& typed, bool monthlySelected,
                                                                  const QString& notes,
                                                                  ObjectContext& context) {
    CategoryLimit* limit = liveLimit(limitID, context);
    if (limit == nullptr)
        return std::nullopt;
    // Limits are whole units; the field takes none but a pasted text could carry cents.
    const Decimal whole = typed.rounded(0);
    // With the monthly form, 50 typed for a 3-month budget is stored as 150.
    const Decimal newAmount = monthlySelected ? overallAmountFor(whole, limit->budget()->months()) : whole;
    // Read before the setters run, since the row's move depends on the amount being replaced.
    const Decimal oldAmount = limit->amount();
    limit->setShowMonthlyAmount(monthlySelected);
    limit->setAmount(newAmount);
    limit->setNotes(notes);

    BudgetLimitEdit edit{limitID, newAmount};
    // Zero counts as an expense. Going from -50 to 50 changes the side, and so does going from 200
    // to 0; both end in Remove.
    const bool wasExpense = oldAmount.sign() <= 0;
    const bool isExpense = newAmount.sign() <= 0;
    if (wasExpense != isExpense) {
        edit.mark = BudgetLimitEdit::Mark::Remove;
    } else if (isExpense && limit->actualAmount().isZero()) {
        // Reached on the expense side when nothing was actually spent. Going from -50 to 0 moves
        // the row to the not-budgeted ones, 0 to -50 asks for a full refresh, and -50 to -80
        // leaves the edit at its defaults.
        if (!oldAmount.isZero() && newAmount.isZero())
            edit.mark = BudgetLimitEdit::Mark::MoveToNotBudgeted;
        else if (oldAmount.isZero() && !newAmount.isZero())
            edit.refreshAllViews = true;
    }
    return edit;
}
