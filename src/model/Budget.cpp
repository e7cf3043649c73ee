/*
 * Works out a budget's period, maintains its CategoryLimit objects and compares them with the
 * actual amounts of that period. Tracking first repairs the limits to one per category and then
 * sorts them into rows with buildTrackResult(); countOverBudget() reaches the same rows from
 * repairedLimits(), which changes nothing. The sign of a limit picks its side: zero or below is
 * expense, above zero is income. Changes are made in the budget's object context and not saved
 * here, and most calculations need the budget to belong to a context.
 */
#include "model/Budget.h"

#include "model/BudgetPeriodAmounts.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/data/Predicate.h"
#include "platform/foundation/Assert.h"

#include <QHash>

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kName,
    kStartDate,
    kMonths,
    kShowIdealPace,
    kDidShowEndNotice,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelCategoryLimits,
};
} // namespace

EntityDescription Budget::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    // Attributes are found by position: startDate is third, so kStartDate is 2. An attribute added
    // or moved here needs the same change in Slot, or the accessors read a different one.
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("name"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("startDate"), AttributeType::Day, true, QVariant()},
        {QStringLiteral("months"), AttributeType::Integer, true, QVariant(qint64(0))},
        {QStringLiteral("showIdealPace"), AttributeType::Boolean, true, QVariant(false)},
        {QStringLiteral("didShowEndNotice"), AttributeType::Boolean, true, QVariant(false)},
    };
    // The cascade rule deletes a budget's limits along with the budget.
    entity.relationships = {
        {QStringLiteral("categoryLimits"), QStringLiteral("CategoryLimit"), QStringLiteral("budget"), true,
         true, DeleteRule::Cascade},
    };
    entity.givesCloudID = true;
    entity.makeObject = [] { return new Budget; };
    return entity;
}

QString Budget::name() const {
    return textAt(kName);
}
void Budget::setName(const QString& value) {
    setTextAt(kName, value);
}
Date Budget::startDate() const {
    return dateAt(kStartDate);
}
void Budget::setStartDate(const std::optional<Date>& value) {
    setDateAt(kStartDate, value);
}
qint64 Budget::months() const {
    return integerAt(kMonths);
}
void Budget::setMonths(qint64 value) {
    setIntegerAt(kMonths, value);
}
bool Budget::showIdealPace() const {
    return boolAt(kShowIdealPace);
}
bool Budget::didShowEndNotice() const {
    return boolAt(kDidShowEndNotice);
}
void Budget::setDidShowEndNotice(bool value) {
    setBoolAt(kDidShowEndNotice, value);
}
QList<CategoryLimit*> Budget::categoryLimits() const {
    return toMany<CategoryLimit>(kRelCategoryLimits);
}

namespace {
// Keys of the map form of a track result, read by summarizeTrackResult() and the map version of
// isOverBudget(). buildTrackResult() works on typed rows instead.
const QString kKeyProgress = QStringLiteral("progress");
const QString kKeyTotal = QStringLiteral("total");
const QString kKeyType = QStringLiteral("type");
const QString kKeyLimit = QStringLiteral("limit");
const QString kKeyActual = QStringLiteral("actual");
const QString kKeyCategories = QStringLiteral("categories");
const QString kKeyGroupType = QStringLiteral("group");

// Takes a const object yet returns a context that can be changed, so const methods can run queries
// through it.
ObjectContext& contextOf(const ManagedObject& object) {
    ObjectContext* context = object.managedObjectContext();
    DL_ASSERT(context != nullptr, "the budget belongs to no context");
    return *context;
}

// A missing key gives an invalid QVariant, which yields a default Decimal, so absent amounts add
// nothing to a sum.
Decimal decimalOf(const QVariant& value) {
    return value.value<Decimal>();
}

// One category's limit as tracking sees it: the stored limit, or none for a category whose missing
// limit the repair would create with amount 0.
struct LimitLine {
    CategoryDL* category = nullptr;
    CategoryLimit* limit = nullptr;
    Decimal amount;
};

Predicate limitsOf(const Budget& budget, const CategoryDL& category) {
    return Key(QStringLiteral("budget")) == &budget && Key(QStringLiteral("category")) == &category;
}

// The budget's limits of each category, smallest cloudID first, from one fetch.
QHash<const CategoryDL*, QList<CategoryLimit*>> limitsByCategory(const Budget& budget,
                                                                 ObjectContext& context) {
    FetchRequest request =
        CategoryLimit::fetchRequestForPredicate(Key(QStringLiteral("budget")) == &budget, context);
    request.sortDescriptors = {SortDescriptor::by(QStringLiteral("cloudID"))};
    QHash<const CategoryDL*, QList<CategoryLimit*>> byCategory;
    // Appending keeps the fetch order, so first() in each list is the limit with the smallest
    // cloudID. Limits without a category gather under the null key, which the callers' look-ups by
    // category never ask for.
    for (CategoryLimit* limit : context.fetch<CategoryLimit>(request))
        byCategory[limit->category()].append(limit);
    return byCategory;
}

BudgetPeriodAmounts amountsOf(Budget& budget) {
    BudgetPeriodAmounts amounts;
    amounts.read(contextOf(budget), budget.startDate(), budget.endDate());
    return amounts;
}

// Ungrouped categories and groups appear in the order of `lines`; the Uncategorized row follows on
// the expense side, and Not Budgeted comes last.
BudgetTrackResult buildTrackResult(const QString& side, const QList<LimitLine>& lines,
                                   const CategorySums& amounts) {
    const bool expenseSide = side == QStringLiteral("expense");
    DL_ASSERT(expenseSide || side == QStringLiteral("income"), "a budget side is \"expense\" or \"income\"");
    BudgetTrackResult result;
    BudgetTrackRow notBudgeted{BudgetTrackRow::Type::Group, QStringLiteral("Not Budgeted")};
    notBudgeted.isNotBudgeted = true;
    // A group's row keeps the position in "progress" where its first member came.
    QHash<const CategoryGroup*, qsizetype> groupPositions;

    for (const LimitLine& line : lines) {
        // A limit of -200 or 0 belongs to the expense side and 1500 to the income side. The actual
        // amount plays no part, so a category with limit 0 is on the expense side whatever was
        // booked in it.
        const bool isExpense = line.amount <= Decimal(0);
        if (isExpense != expenseSide)
            continue;
        BudgetTrackRow row{BudgetTrackRow::Type::Category, line.category->nameWithEmoji()};
        row.categoryLimit = line.limit;
        // Lines from repairedLimits() may have no stored limit; limitID then keeps its default.
        if (line.limit != nullptr)
            row.limitID = line.limit->objectID();
        row.limit = line.amount;
        row.actual = amounts.amountOf(line.category->objectID());
        // Nothing planned and nothing booked: the row is set aside for Not Budgeted. Since a zero
        // limit is on the expense side, the income side never gets such rows.
        if (row.limit.isZero() && row.actual.isZero()) {
            notBudgeted.categories.append(row);
            continue;
        }
        const CategoryGroup* group = line.category->group();
        if (group == nullptr) {
            result.progress.append(row);
            continue;
        }
        auto position = groupPositions.find(group);
        if (position == groupPositions.end()) {
            // The size before the append is the index the new group row will get. An index is kept
            // because later appends may move the list's storage. With one ungrouped row present, a
            // new group is stored at 1, and its later members join it there even after other rows
            // have followed.
            position = groupPositions.insert(group, result.progress.size());
            result.progress.append(BudgetTrackRow{BudgetTrackRow::Type::Group, group->name()});
        }
        result.progress[*position].categories.append(row);
    }

    // Added only on the expense side, so tracking both sides counts the uncategorized amount once.
    if (const std::optional<Decimal> uncategorized = amounts.uncategorized(); expenseSide && uncategorized) {
        BudgetTrackRow row{BudgetTrackRow::Type::Uncategorized, QStringLiteral("Uncategorized")};
        row.actual = *uncategorized;
        result.progress.append(row);
    }
    if (!notBudgeted.categories.isEmpty())
        result.progress.append(notBudgeted);
    result.summarize();
    return result;
}

// The limits as the repair would leave them, without changing the context: for each category the
// limit with the smallest cloudID, or none (amount 0) when it has none.
QList<LimitLine> repairedLimits(const Budget& budget) {
    ObjectContext& context = contextOf(budget);
    QList<LimitLine> lines;
    const QHash<const CategoryDL*, QList<CategoryLimit*>> byCategory = limitsByCategory(budget, context);
    // Walking the categories, not the limits, gives each category exactly one line and leaves out
    // limits that have no category.
    for (CategoryDL* category : CategoryDL::allInContext(context)) {
        const QList<CategoryLimit*> limits = byCategory.value(category);
        LimitLine line{category, nullptr, Decimal()};
        if (!limits.isEmpty()) {
            line.limit = limits.first();
            line.amount = line.limit->amount();
        }
        lines.append(line);
    }
    return lines;
}

Decimal sumOfLimits(const Budget& budget, const Predicate& side) {
    return contextOf(budget).sum(CategoryLimit::entityName(), QStringLiteral("amount"),
                                 Key(QStringLiteral("budget")) == &budget && side);
}
} // namespace

// The last day belongs to the period: a start on 15 January with 3 months advances to 15 April and
// steps back to 14 April. With 0 months the end is the day before the start.
Date Budget::endDate() const {
    return startDate().advanceMonths_DL(int(months())).daysAgo_DL(1);
}

qint64 Budget::days() const {
    return daysOf(startDate(), months());
}

// Counts both ends: one month from 1 January ends on 31 January, which is 30 days later, so the
// result is 31. Static, so that a length can be worked out before a budget exists.
qint64 Budget::daysOf(const Date& start, qint64 months) {
    return start.advanceMonths_DL(int(months)).daysAgo_DL(1).numberOfDaysAfter_DL(start) + 1;
}

bool Budget::hasStarted(const std::optional<Date>& date) const {
    return date.value_or(Date::today_DL()).isOnOrAfter_dl(startDate());
}

// The end day itself is still inside the budget; this turns true on the day after.
bool Budget::hasEnded(const std::optional<Date>& date) const {
    return date.value_or(Date::today_DL()).isLaterThan_DL(endDate());
}

// Counts the given day as well: 1 on the end day, 0 the day after and negative later on. Unlike
// monthsLeft(), it is not held at zero.
qint64 Budget::daysLeft(const std::optional<Date>& date) const {
    return endDate().numberOfDaysAfter_DL(date.value_or(Date::today_DL())) + 1;
}

qint64 Budget::monthsLeft(const std::optional<Date>& date) const {
    const Date day = date.value_or(Date::today_DL());
    const Date end = endDate();
    qint64 months = end.numberOfMonthsAfter_dl(day);
    // A day of the month not past that of the end starts one more, partly used month. On 10 April
    // with the end on 14 April the month difference is 0 and this makes it 1.
    if (day.day_dl() <= end.day_dl())
        months += 1;
    // A day after the end would otherwise give a negative count.
    return std::max<qint64>(months, 0);
}

// A fraction, not a value out of 100: 0 on the first day and 1 on the last. For 1 to 31 January,
// the 16th gives 15 / 30 = 0.5. Days outside the period fall below 0 or above 1.
float Budget::todayPercentage() const {
    const Date start = startDate();
    return float(Date::today_DL().numberOfDaysAfter_DL(start)) / float(endDate().numberOfDaysAfter_DL(start));
}

Decimal Budget::expenseLimitTotal() const {
    // Zero falls on the expense side, matching the split in buildTrackResult().
    return sumOfLimits(*this, Key(QStringLiteral("amount")) <= Decimal(0));
}

Decimal Budget::incomeLimitTotal() const {
    return sumOfLimits(*this, Key(QStringLiteral("amount")) > Decimal(0));
}

CategoryLimit* Budget::limitForCategory(const CategoryDL* category) const {
    if (category == nullptr)
        return nullptr;
    const QList<CategoryLimit*> limits =
        CategoryLimit::findByPredicate(limitsOf(*this, *category), contextOf(*this));
    // Expects duplicates to be gone already; fixCategoryLimits() removes them.
    DL_ASSERT(limits.size() <= 1, "Should not have more than one category.");
    return limits.isEmpty() ? nullptr : limits.first();
}

// Split in two: estimatedLimits() only reads and needs no budget object, while
// setEstimatedLimits() replaces the limits.
void Budget::estimate(const std::optional<Date>& date) {
    setEstimatedLimits(estimatedLimits(contextOf(*this), date, days()), date);
}

QHash<ObjectID, Decimal> Budget::estimatedLimits(ObjectContext& context, const std::optional<Date>& date,
                                                 qint64 days) {
    QHash<ObjectID, Decimal> estimates;
    // No window means there is no past to average; each category is then estimated at 0 and no
    // amounts are read.
    const std::optional<std::pair<Date, Date>> window =
        CategoryDL::averageWindow(date.value_or(Date::today_DL()), context);
    BudgetPeriodAmounts past;
    if (window)
        past.read(context, window->first, window->second);
    const FetchRequest categories = FetchRequest::forEntity(CategoryDL::entityName(), std::nullopt);
    const QString store = context.store().identifier();
    // No columns are requested, because the row number is enough to build the ObjectID under which
    // the amounts are looked up. No CategoryDL objects are needed for this.
    context.fetchValues(categories, {}, [&](qint64 row, QVariantList&) {
        const ObjectID category(store, CategoryDL::entityName(), row);
        const Decimal estimate =
            window ? CategoryDL::averageTimesDays(past.amountOf(category), *window, days) : Decimal(0);
        // Rounded to whole units, so an average of -123.40 becomes a limit of -123.
        estimates.insert(category, estimate.rounded(0, Decimal::RoundingMode::Plain));
    });
    return estimates;
}

void Budget::setEstimatedLimits(const QHash<ObjectID, Decimal>& estimates, const std::optional<Date>& date) {
    ObjectContext& context = contextOf(*this);
    // The old limits go first, so that the loop below leaves one per category. categoryLimits()
    // returns a list of its own, which deleting the objects does not shorten during the loop.
    for (CategoryLimit* limit : categoryLimits())
        context.deleteObject(limit);
    for (CategoryDL* category : CategoryDL::allInContext(context)) {
        CategoryLimit* limit = CategoryLimit::insertInContext(context);
        limit->setCategory(category);
        limit->setBudget(this);
        // A category missing from `estimates`, such as one added after they were computed, is
        // estimated on its own. That call receives only the date, so category and budget are set
        // on the limit beforehand.
        if (const auto estimate = estimates.constFind(category->objectID()); estimate != estimates.constEnd())
            limit->setAmount(*estimate);
        else
            limit->estimate(date);
    }
}

// Replaces this budget's limits with those of `other`. Amounts are taken over as they stand, even
// if the two periods differ in length, and a category without a limit there gets none here until
// the next repair.
void Budget::copyEstimatesFrom(const Budget& other) {
    ObjectContext& context = contextOf(*this);
    for (CategoryLimit* limit : categoryLimits())
        context.deleteObject(limit);
    for (const CategoryLimit* source : other.categoryLimits()) {
        // Looks the category up in this budget's own context, so `other` may come from a different
        // one.
        CategoryDL* category = CategoryDL::findByID(source->category(), context);
        if (category == nullptr)
            continue; // a limit whose category is gone has nothing to copy
        CategoryLimit* limit = CategoryLimit::insertInContext(context);
        limit->setCategory(category);
        limit->setAmount(source->amount());
        limit->setBudget(this);
    }
}

// Leaves one limit per category in three steps: limits without a living category are deleted,
// missing ones are created with 0 and duplicates are removed. Running it again on the result
// changes nothing.
void Budget::fixCategoryLimits() {
    ObjectContext& context = contextOf(*this);
    // A limit whose category was deleted (on another device, say) limits nothing and would break the
    // one-limit-per-category count.
    for (CategoryLimit* limit : categoryLimits()) {
        const CategoryDL* category = limit->category();
        if (category == nullptr || category->isDeleted()) {
            qInfo().noquote() << "Deleted category limit without category";
            context.deleteObject(limit);
        }
    }
    // Grouped only after the first pass, so that the limits just deleted are not meant to take
    // part in choosing which one to keep.
    const QHash<const CategoryDL*, QList<CategoryLimit*>> byCategory = limitsByCategory(*this, context);
    for (CategoryDL* category : CategoryDL::allInContext(context)) {
        const QList<CategoryLimit*> limits = byCategory.value(category);
        if (limits.isEmpty()) {
            CategoryLimit* limit = CategoryLimit::insertInContext(context);
            limit->setCategory(category);
            limit->setAmount(Decimal(0));
            limit->setBudget(this);
            qInfo().noquote()
                << QStringLiteral("Created missing category limit for %1").arg(category->name());
            continue;
        }
        // Starts at 1 to keep the smallest cloudID, the same limit repairedLimits() picks, so
        // counting and tracking agree on the amount.
        for (qsizetype i = 1; i < limits.size(); ++i) {
            context.deleteObject(limits[i]);
            qInfo().noquote() << QStringLiteral("Deleted extra category limit for %1").arg(category->name());
        }
    }
}

namespace {
// The limits once repaired, one line each.
QList<LimitLine> trackedLines(Budget& budget) {
    budget.fixCategoryLimits();
    // Read again after the repair, which may have added or deleted limits.
    const QList<CategoryLimit*> limits = budget.categoryLimits();
    DL_ASSERT(limits.size() == CategoryDL::countInContext(contextOf(budget)),
              "a budget holds one limit per category after the repair");
    QList<LimitLine> lines;
    lines.reserve(limits.size());
    for (CategoryLimit* limit : limits)
        lines.append(LimitLine{limit->category(), limit, limit->amount()});
    return lines;
}
} // namespace

// Not a plain read: the repair may insert and delete limits in the context.
BudgetTrackResult Budget::track(const QString& side) {
    const QList<LimitLine> lines = trackedLines(*this);
    return buildTrackResult(side, lines, amountsOf(*this).sums());
}

// One repair and one set of amounts serve both sides. The caller reads the amounts beforehand, and
// they must cover this budget's period.
std::pair<BudgetTrackResult, BudgetTrackResult> Budget::trackBothSides(const BudgetPeriodAmounts& amounts) {
    DL_ASSERT(amounts.covers(startDate(), endDate()), "the amounts are those of the budget's period");
    const QList<LimitLine> lines = trackedLines(*this);
    return {buildTrackResult(QStringLiteral("expense"), lines, amounts.sums()),
            buildTrackResult(QStringLiteral("income"), lines, amounts.sums())};
}

void Budget::summarizeTrackResult(QVariantMap& result) {
    QVariantList progress = result.value(kKeyProgress).toList();
    Decimal totalLimit;
    Decimal totalActual;
    for (QVariant& entry : progress) {
        QVariantMap row = entry.toMap();
        // A group's own figures are recomputed from its members: -200 and -100 as limits with -150
        // and -120 as actuals give the group -300 and -270. Other rows enter the totals with the
        // values they carry.
        if (row.value(kKeyType).toString() == kKeyGroupType) {
            Decimal limit;
            Decimal actual;
            for (const QVariant& member : row.value(kKeyCategories).toList()) {
                const QVariantMap category = member.toMap();
                limit += decimalOf(category.value(kKeyLimit));
                actual += decimalOf(category.value(kKeyActual));
            }
            row.insert(kKeyLimit, QVariant::fromValue(limit));
            row.insert(kKeyActual, QVariant::fromValue(actual));
            // `row` is a copy, so the sums have to be stored back into the entry, and the list
            // back into `result` below.
            entry = row;
        }
        totalLimit += decimalOf(row.value(kKeyLimit));
        totalActual += decimalOf(row.value(kKeyActual));
    }
    result.insert(kKeyProgress, progress);
    // Starts from the existing map, so other keys under "total" survive.
    QVariantMap total = result.value(kKeyTotal).toMap();
    total.insert(kKeyLimit, QVariant::fromValue(totalLimit));
    total.insert(kKeyActual, QVariant::fromValue(totalActual));
    result.insert(kKeyTotal, total);
}

// Expenses are negative: with a limit of -200, an actual of -250 is over and -150 is not. Equal
// amounts are not over. For a positive limit the same test is true when less came in than planned.
bool Budget::isOverBudget(const QVariantMap& row) {
    return decimalOf(row.value(kKeyLimit)) > decimalOf(row.value(kKeyActual));
}

quint64 Budget::countOverBudget() const {
    BudgetPeriodAmounts amounts;
    amounts.read(contextOf(*this), startDate(), endDate());
    return countOverBudget(amounts.sums());
}

quint64 Budget::countOverBudget(const CategorySums& amounts) const {
    // Uses repairedLimits() so that counting stays const and leaves the context unchanged. Only
    // the expense side is counted.
    const BudgetTrackResult result =
        buildTrackResult(QStringLiteral("expense"), repairedLimits(*this), amounts);
    quint64 count = 0;
    for (const BudgetTrackRow& row : result.progress) {
        if (row.isCategory()) {
            count += isOverBudget(row) ? 1 : 0;
            continue;
        }
        // A group counts through its members and not by its own total, so one overspent category
        // is counted even when the group as a whole is within its limit.
        for (const BudgetTrackRow& member : row.categories)
            count += isOverBudget(member) ? 1 : 0;
    }
    return count;
}

// An absent version compares unequal to 1 and gives false.
bool Budget::isDatabaseMetadataVersion1(std::optional<qint64> dataCompatibilityVersion) {
    return dataCompatibilityVersion == 1;
}
