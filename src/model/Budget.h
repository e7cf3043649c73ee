#pragma once

#include "model/BudgetTrackResult.h"
#include "platform/data/Entity.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

class BudgetPeriodAmounts;
class CategorySums;
class CategoryDL;
class CategoryLimit;

// A budget over a whole number of months, with one limit per category.
class Budget : public Entity<Budget> {
public:
    static constexpr const char* kEntityName = "Budget";
    static EntityDescription describe();

    QString name() const;
    void setName(const QString& value);
    Date startDate() const;
    void setStartDate(const std::optional<Date>& value);
    qint64 months() const;
    void setMonths(qint64 value);
    bool showIdealPace() const;
    bool didShowEndNotice() const;
    void setDidShowEndNotice(bool value);
    QList<CategoryLimit*> categoryLimits() const;

    // The period. An absent date means today.
    Date endDate() const; // startDate plus months, less one day: the last day of the period
    qint64 days() const;  // from startDate through endDate, both counted
    // The days of a period of `months` from `start`, both ends counted.
    static qint64 daysOf(const Date& start, qint64 months);
    bool hasStarted(const std::optional<Date>& date = std::nullopt) const;
    bool hasEnded(const std::optional<Date>& date = std::nullopt) const;
    // 1 on the last day, 0 the day after, negative later.
    qint64 daysLeft(const std::optional<Date>& date = std::nullopt) const;
    // Months from the date's month to the end's month, counting the date's month while its day of the
    // month is not past the end's; never below 0.
    qint64 monthsLeft(const std::optional<Date>& date = std::nullopt) const;
    // Elapsed share of the period today: 0 on the first day, 1 on the last, not clamped. A screen
    // position, not an amount.
    float todayPercentage() const;

    // Sums of the limits of each side: spending limits are zero or less, income limits above zero.
    Decimal expenseLimitTotal() const;
    Decimal incomeLimitTotal() const;
    // The budget's limit of the category, or none; two limits for one category is an internal error.
    CategoryLimit* limitForCategory(const CategoryDL* category) const;

    // Replaces every limit by an estimate from the category's past up to `date` (absent: today).
    void estimate(const std::optional<Date>& date = std::nullopt);
    // The estimated limit of every category of the context for a period of `days`, from the past up to
    // `date` (absent: today), by category: what estimate() gives each one, from one read of the past.
    // Changes nothing, so it may run on a context of its own off the main thread.
    static QHash<ObjectID, Decimal> estimatedLimits(ObjectContext& context, const std::optional<Date>& date,
                                                    qint64 days);
    // Replaces every limit by one per category with its amount from `estimates`; a category they do not
    // name (made after they were taken) is estimated on its own up to `date`.
    void setEstimatedLimits(const QHash<ObjectID, Decimal>& estimates, const std::optional<Date>& date);
    // Replaces every limit by a copy of the other budget's category and amount (not its notes).
    void copyEstimatesFrom(const Budget& other);
    // Restores exactly one limit per category of the context: creates missing ones with amount 0, keeps
    // the one with the smallest cloudID of several, and deletes limits whose category is gone.
    void fixCategoryLimits();

    // The budget track result of one side, "expense" or "income": "progress" (category, group,
    // uncategorised and "Not Budgeted" rows) and "total". Repairs the limits first. Its map form is
    // toVariantMap().
    BudgetTrackResult track(const QString& side);
    BudgetTrackResult trackExpense() { return track(QStringLiteral("expense")); }
    BudgetTrackResult trackIncome() { return track(QStringLiteral("income")); }
    // trackExpense and trackIncome from amounts of the budget's period read before (and kept up to date by
    // the caller), repairing the limits once for both.
    std::pair<BudgetTrackResult, BudgetTrackResult> trackBothSides(const BudgetPeriodAmounts& amounts);
    // Recomputes the sums of the group rows and of the total row in place (typed and map forms).
    static void summarizeTrackResult(BudgetTrackResult& result) { result.summarize(); }
    static void summarizeTrackResult(QVariantMap& result);
    // The row's limit is above its actual amount (spending went past the limit), compared exactly.
    static bool isOverBudget(const BudgetTrackRow& row) { return row.limit > row.actual; }
    static bool isOverBudget(const QVariantMap& row);
    // Categories over their limit on the expense side. Reads the budget's limits as the repair would
    // leave them but changes nothing, so it can run on a context of its own that is never saved while
    // another context holds unsaved changes.
    quint64 countOverBudget() const;
    // The same from the sums of the budget's period read before (in parts, on contexts of their own).
    quint64 countOverBudget(const CategorySums& amounts) const;

    // The store metadata's data-compatibility version is 1; false when it names none. The model never
    // reads the store's files: callers pass DatabaseMetadata::defaultMetadata().dataCompatibilityVersion().
    static bool isDatabaseMetadataVersion1(std::optional<qint64> dataCompatibilityVersion);
};
