/*
 * Stores a category and answers questions about it: its money over a range, its daily average, its
 * uses and whether a name is free. Amounts come from split lines plus transactions without a split
 * set, so a split transaction counts through its lines alone. Names are compared without regard to
 * case or diacritics, and the same comparison serves lookup, default names, validation and the
 * repair of duplicates. Instance methods that query need the category to be in a context, because
 * they dereference it unchecked.
 */
#include "model/CategoryDL.h"

#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/ScheduledItem.h"
#include "model/Split.h"
#include "model/Transaction.h"
#include "model/TransferSetting.h"

#include "model/Budget.h"
#include "model/HomeCurrency.h"
#include "model/SplitSet.h"
#include "model/helpers/StringExtensions.h"
#include "platform/data/TextFolding.h"

#include <QDebug>

#include <algorithm>

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kName,
    kEmoji,
    kIsDefault,
    kGroup,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelGroup,
    kRelTransactions,
    kRelSplits,
    kRelCategoryLimits,
    kRelScheduledItems,
    kRelTransferSettings,
};
} // namespace

EntityDescription CategoryDL::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("name"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("emoji"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("isDefault"), AttributeType::Boolean, true, QVariant(false)},
    };
    // Deleting a category deletes its limits with it, by the cascade rule. Transactions, split
    // lines, scheduled items and transfer settings survive and merely lose their category.
    entity.relationships = {
        {QStringLiteral("group"), QStringLiteral("CategoryGroup"), QStringLiteral("categories"), false, true,
         DeleteRule::Nullify},
        {QStringLiteral("transactions"), QStringLiteral("Transaction"), QStringLiteral("category"), true,
         true, DeleteRule::Nullify},
        {QStringLiteral("splits"), QStringLiteral("Split"), QStringLiteral("category"), true, true,
         DeleteRule::Nullify},
        {QStringLiteral("categoryLimits"), QStringLiteral("CategoryLimit"), QStringLiteral("category"), true,
         true, DeleteRule::Cascade},
        {QStringLiteral("scheduledItems"), QStringLiteral("ScheduledItem"), QStringLiteral("category"), true,
         true, DeleteRule::Nullify},
        {QStringLiteral("transferSettings"), QStringLiteral("TransferSetting"), QStringLiteral("category"),
         true, true, DeleteRule::Nullify},
    };
    entity.givesCloudID = true;
    entity.makeObject = [] { return new CategoryDL; };
    return entity;
}

QString CategoryDL::name() const {
    return textAt(kName);
}
void CategoryDL::setName(const QString& value) {
    setTextAt(kName, value);
}
QString CategoryDL::emoji() const {
    return textAt(kEmoji);
}
void CategoryDL::setEmoji(const QString& value) {
    setTextAt(kEmoji, value);
}
bool CategoryDL::isDefault() const {
    return boolAt(kIsDefault);
}
void CategoryDL::setIsDefault(bool value) {
    setBoolAt(kIsDefault, value);
}
CategoryGroup* CategoryDL::group() const {
    return toOne<CategoryGroup>(kGroup);
}
void CategoryDL::setGroup(CategoryGroup* value) {
    setToOneAt(kGroup, value);
}
QList<Transaction*> CategoryDL::transactions() const {
    return toMany<Transaction>(kRelTransactions);
}
QList<Split*> CategoryDL::splits() const {
    return toMany<Split>(kRelSplits);
}
QList<CategoryLimit*> CategoryDL::categoryLimits() const {
    return toMany<CategoryLimit>(kRelCategoryLimits);
}
QList<ScheduledItem*> CategoryDL::scheduledItems() const {
    return toMany<ScheduledItem>(kRelScheduledItems);
}
QList<TransferSetting*> CategoryDL::transferSettings() const {
    return toMany<TransferSetting>(kRelTransferSettings);
}

namespace {
const QString kNameKey = QStringLiteral("name");

Predicate sameName(const QString& name) {
    return Predicate::equalIgnoringCaseAndDiacritics(kNameKey, name);
}

// Sum of each line converted on its own into the home currency. Lines of one currency and one amount
// convert alike, so one grouped query (currency, amount) with a count per group gives the same exact
// sum without loading the lines. None when no line matches.
std::optional<Decimal> homeSumOfLines(ObjectContext& context, HomeCurrency& converter, const QString& entity,
                                      const QString& currencyPath, const Predicate& filter) {
    const QList<GroupedSum> rows = context.sumGroupedBy(entity, QStringLiteral("amount"),
                                                        {currencyPath, QStringLiteral("amount")}, filter);
    if (rows.isEmpty())
        return std::nullopt;
    Decimal total;
    for (const GroupedSum& row : rows) {
        const QString code = row.keys.value(0).toString();
        // Amounts already in the home currency need no conversion, so the group's sum is used as
        // it stands.
        if (code == converter.homeCode()) {
            total += row.sum;
            continue;
        }
        // The amount is a grouping key here, so it is that of a single line: three lines of 5.00
        // convert 5.00 once and multiply by 3. Converting the group's sum instead could round
        // differently.
        const Decimal amount = row.keys.value(1).value<Decimal>();
        total += converter.toHome(amount, code, "category amount") * Decimal(int64_t(row.count));
    }
    return total;
}

// Keeps "nothing matched" apart from a sum of zero: none and -5 give -5, and the result is none
// only when both are.
std::optional<Decimal> addOptional(const std::optional<Decimal>& a, const std::optional<Decimal>& b) {
    if (!a)
        return b;
    if (!b)
        return a;
    return *a + *b;
}

Predicate splitDateRange(const Date& from, const Date& to) {
    return Predicate::between(QStringLiteral("splitSet.transaction.date"), predicateValue(from),
                              predicateValue(to));
}

Predicate dateRange(const Date& from, const Date& to) {
    return Predicate::between(QStringLiteral("date"), predicateValue(from), predicateValue(to));
}

const QString kSplitCurrency = QStringLiteral("splitSet.transaction.account.currencyCode");
const QString kTransactionCurrency = QStringLiteral("account.currencyCode");
} // namespace

const QString CategoryDL::categoriesChangedNotification = QStringLiteral("DL Categories Changed");

// Gives the new category a zero limit in each existing budget. The free name is sought while the
// category has not yet been given one, so it does not count as a holder itself.
CategoryDL* CategoryDL::insertInContext(ObjectContext& context) {
    auto* category = context.insertNewObject<CategoryDL>();
    for (Budget* budget : Budget::allInContext(context)) {
        auto* limit = context.insertNewObject<CategoryLimit>();
        limit->setCategory(category);
        limit->setAmount(Decimal(0));
        limit->setBudget(budget);
    }
    category->setName(nextAvailableDefaultName(context));
    return category;
}

// Existing categories are not looked at, so a second call would insert the whole set again. Each
// one briefly bears a "New Category" name from insertInContext() until its own is set.
void CategoryDL::loadDefaultCategories(ObjectContext& context) {
    struct Row {
        const char* name;
        const char* emoji;
    };
    static const Row rows[] = {
        {"Food", "\U0001F355"},        {"Shopping", "\U0001F6CD\uFE0F"},
        {"Gas", "\u26FD\uFE0F"},       {"Home", "\U0001FAB4"},
        {"Travel", "\u2708\uFE0F"},    {"Income", "\U0001F4B5"},
        {"Other", "\U0001F5C2\uFE0F"}, {"Transfer", nullptr},
    };
    for (const Row& row : rows) {
        CategoryDL* category = insertInContext(context);
        DL_ASSERT(!category->isDefault(), "");
        category->setIsDefault(true);
        category->setName(QString::fromUtf8(row.name));
        // A row without an emoji leaves the attribute unset.
        if (row.emoji != nullptr)
            category->setEmoji(QString::fromUtf8(row.emoji));
    }
}

// Numbering starts at 2, the plain name being the first: with "New Category" and "new category 2"
// present, the result is "New Category 3". Gaps are filled, as the lowest free number wins.
QString CategoryDL::nextAvailableDefaultName(ObjectContext& context) {
    const QString base = QStringLiteral("New Category");
    if (!nameAlreadyTaken(base, context))
        return base;
    for (int counter = 2;; ++counter) {
        const QString candidate = QStringLiteral("New Category %1").arg(counter);
        if (!nameAlreadyTaken(candidate, context))
            return candidate;
    }
}

bool CategoryDL::nameAlreadyTaken(const QString& name, ObjectContext& context) {
    return countWithPredicate(sameName(name), context) > 0;
}

CategoryDL* CategoryDL::findByName(const QString& name, ObjectContext& context) {
    return findFirstByPredicate(sameName(name), context);
}

CategoryDL* CategoryDL::withCloudID(const QString& cloudID, ObjectContext& context) {
    QList<CategoryDL*> found = findByPredicate(Key(QStringLiteral("cloudID")) == cloudID, context);
    if (found.isEmpty())
        return nullptr;
    if (found.size() > 1) {
        qWarning().noquote()
            << QStringLiteral("More than one categories with same cloudID detected: %1").arg(cloudID);
        // Sorting by row identifier makes the choice among duplicates repeatable: the lowest one
        // is returned whatever order the query gave. The others are left untouched.
        std::sort(found.begin(), found.end(),
                  [](const CategoryDL* a, const CategoryDL* b) { return a->rowID() < b->rowID(); });
    }
    return found.first();
}

CategoryDL* CategoryDL::withCloudID(const QString& cloudID) {
    return withCloudID(cloudID, mainContext());
}

// None means that no uncategorised line or transaction lies in the range; a zero means that some
// do and cancel out.
std::optional<Decimal> CategoryDL::uncategorizedAmountFromDate(const Date& from, const Date& to,
                                                               ObjectContext& context) {
    HomeCurrency converter(context);
    const std::optional<Decimal> lines =
        homeSumOfLines(context, converter, QStringLiteral("Split"), kSplitCurrency,
                       splitDateRange(from, to) && Key(QStringLiteral("category")).isNull());
    // A split transaction may itself have no category while its lines do, so it must be excluded
    // here and judged by its lines.
    const std::optional<Decimal> transactions =
        homeSumOfLines(context, converter, QStringLiteral("Transaction"), kTransactionCurrency,
                       dateRange(from, to) && Key(QStringLiteral("category")).isNull() &&
                           Key(QStringLiteral("splitSet")).isNull());
    return addOptional(lines, transactions);
}

QString CategoryDL::nameWithEmoji() const {
    const QString symbol = emoji();
    if (symbol.isEmpty())
        return name();
    // Both values are filled in by one call, so a name that contains "%2" is not taken for a
    // placeholder.
    return QStringLiteral("%1 %2").arg(name(), symbol);
}

// Counts split lines and unsplit transactions only. Limits, scheduled items and transfer settings
// do not count as uses, which matters in repairSameName(), where a category with zero uses can be
// deleted.
qint64 CategoryDL::numberOfUses() const {
    ObjectContext& context = *managedObjectContext();
    return Split::countWithPredicate(Key(QStringLiteral("category")) == this, context) +
           Transaction::countWithPredicate(
               Key(QStringLiteral("category")) == this && Key(QStringLiteral("splitSet")).isNull(), context);
}

std::optional<Decimal> CategoryDL::amountFromDate(const Date& from, const Date& to) const {
    ObjectContext& context = *managedObjectContext();
    const Predicate mine = Key(QStringLiteral("category")) == this;
    HomeCurrency converter(context);
    const std::optional<Decimal> lines = homeSumOfLines(context, converter, QStringLiteral("Split"),
                                                        kSplitCurrency, mine && splitDateRange(from, to));
    const std::optional<Decimal> transactions =
        homeSumOfLines(context, converter, QStringLiteral("Transaction"), kTransactionCurrency,
                       mine && dateRange(from, to) && Key(QStringLiteral("splitSet")).isNull());
    return addOptional(lines, transactions);
}

Decimal CategoryDL::averageAmountPerDay(const std::optional<Date>& endDay) const {
    return averageAmountTimesDays(endDay, 1);
}

// Scales the average over the window to a number of days. Gives zero both when there is no window
// and when this category has no money in it. Without an end day the window ends today.
Decimal CategoryDL::averageAmountTimesDays(const std::optional<Date>& endDay, qint64 days) const {
    const std::optional<std::pair<Date, Date>> window =
        averageWindow(endDay.value_or(Date::today_DL()), *managedObjectContext());
    if (!window)
        return Decimal(0);
    const std::optional<Decimal> amount = amountFromDate(window->first, window->second);
    if (!amount)
        return Decimal(0);
    return averageTimesDays(*amount, *window, days);
}

// The window starts at the earliest dated transaction of any category, so a category first used
// later is still averaged over the whole stretch. None when there is no dated transaction or the
// first one lies after the end.
std::optional<std::pair<Date, Date>> CategoryDL::averageWindow(const Date& end, ObjectContext& context) {
    FetchRequest earliest =
        FetchRequest::forEntity(QStringLiteral("Transaction"), Key(QStringLiteral("date")).isNotNull());
    earliest.sortDescriptors = {SortDescriptor::by(QStringLiteral("date"), true)};
    earliest.fetchLimit = 1;
    // The day alone, read from the index that begins with it; a whole record would be read from the table.
    const QList<ObjectContext::ValueRow> found = context.fetchValues(earliest, {QStringLiteral("date")});
    if (found.isEmpty())
        return std::nullopt;
    Date start = found.first().values.value(0).value<Date>();
    if (start.isLaterThan_DL(end))
        return std::nullopt;
    // Caps the window at 366 days, both ends included. A first transaction 400 days before the end
    // moves the start to 365 days before it; one exactly 365 days before stays as it is.
    if (end.numberOfDaysAfter_DL(start) >= 366)
        start = end.daysAgo_DL(365);
    return std::pair{start, end};
}

Decimal CategoryDL::averageTimesDays(const Decimal& amount, const std::pair<Date, Date>& window,
                                     qint64 days) {
    // Both ends count, so 1 to 10 January is 9 + 1 = 10 days, and -50 over that window makes -150
    // for 30 days. With a window from averageWindow() the divisor is at least 1, as its start is
    // not after its end.
    const int64_t windowDays = window.second.numberOfDaysAfter_DL(window.first) + 1;
    // Multiplying first keeps a product that is exact in cents exact: -4.50 over 29 days is -4.50 for
    // 29 days, where an average rounded to the decimal's precision would give -4.4999… and round to -4.
    return (amount * Decimal(int64_t(days))).dividedBy(Decimal(windowDays)).value_or(Decimal(0));
}

// Split lines go first, and each transaction is given the chance to simplify its splits once a
// line has changed category. The list of transactions is read only after that, so it reflects what
// the simplifying left. A line without a split set or transaction is still reassigned.
void CategoryDL::reassignTo(CategoryDL* target) {
    for (Split* line : splits()) {
        line->setCategory(target);
        if (SplitSet* set = line->splitSet())
            if (Transaction* transaction = set->transaction())
                transaction->simplifySplits();
    }
    for (Transaction* transaction : transactions())
        transaction->setSingleCategory(target);
}

// Leaves one category holding the shared name: the one with the most uses. With uses of 5, 2 and 0
// for "Food", the first stays, the second becomes "Food 2" and the third is deleted along with its
// limits. The category this is called on may be the one deleted, so a caller must not rely on it
// afterwards.
void CategoryDL::repairSameName() {
    ObjectContext& context = *managedObjectContext();
    QList<CategoryDL*> same = findByPredicate(sameName(name()), context);
    if (same.size() < 2)
        return;
    qInfo().noquote() << QStringLiteral("Detected duplicate category: %1").arg(name());
    // Uses are counted once up front, so the sort compares stored numbers and runs no queries.
    QList<std::pair<CategoryDL*, qint64>> ranked;
    for (CategoryDL* category : same)
        ranked.append({category, category->numberOfUses()});
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        // Equal use counts fall back to the cloud identifier, so the survivor does not depend on
        // the order in which the query returned them.
        return a.first->cloudID() < b.first->cloudID();
    });
    // Starts at 1 because the first in rank keeps its name and its record, even when it has no
    // uses either.
    for (qsizetype i = 1; i < ranked.size(); ++i) {
        CategoryDL* category = ranked[i].first;
        if (ranked[i].second > 0) {
            // The first free name, so a later repair never meets a name an earlier one gave out.
            const QString base = category->name();
            QString renamed;
            for (int counter = 2;; ++counter) {
                renamed = QStringLiteral("%1 %2").arg(base).arg(counter);
                if (!nameAlreadyTaken(renamed, context))
                    break;
            }
            qInfo().noquote() << "Renamed category";
            category->setName(renamed);
        } else {
            qInfo().noquote() << "Delete category";
            if (!category->categoryLimits().isEmpty())
                qInfo().noquote() << "Has category limit";
            context.deleteObject(category);
        }
    }
}

// The general checks of the base class come first; the name rules run only on a value that passed
// them.
bool CategoryDL::validateValue(const QString& key, const QVariant& value, std::optional<Error>& error) {
    if (!Entity::validateValue(key, value, error))
        return false;
    if (key == kNameKey)
        return validateName(value.toString(), &error);
    return true;
}

// Checks a name that this category already bears. A null name passes here, while an empty or blank
// one is refused by checkName().
bool CategoryDL::validateName(const QString& newName, std::optional<Error>* error) {
    if (newName.isNull())
        return true;
    // Counts this category too, with unsaved names of every category included.
    return checkName(newName, 2, error);
}

// Checks a name before it is set. Changing "Food" to "food" must be allowed: the query then finds
// this category itself, so one holder is expected and only a second one is a conflict.
bool CategoryDL::validateNameBeforeAssigning(const QString& candidate, std::optional<Error>* error) {
    // This category is counted only where its present name already equals the candidate.
    const bool holdsItAlready = TextFolding::equalIgnoringCaseAndDiacritics(name(), candidate);
    return checkName(candidate, holdsItAlready ? 2 : 1, error);
}

// The name counts as taken once the number of holders reaches the limit given. With limit 2,
// "Food" held by this category alone counts 1 and passes, while another category named "food"
// makes it 2 and fails. With limit 1 a single holder is enough to refuse. The error pointer may be
// null when the caller wants just the answer.
bool CategoryDL::checkName(const QString& newName, qint64 holdersThatTakeIt, std::optional<Error>* error) {
    if (isBlank_dl(newName)) {
        if (error != nullptr)
            reportError(*error, Error::make(DLDucatelErrorDomain, 0,
                                            QStringLiteral("A category's name cannot be blank.")));
        return false;
    }
    if (countWithPredicate(sameName(newName), *managedObjectContext()) < holdersThatTakeIt)
        return true;
    if (error != nullptr)
        reportError(
            *error,
            Error::make(DLDucatelErrorDomain, 102,
                        QStringLiteral("The name %1 has already been taken. Please choose a different name")
                            .arg(newName)));
    return false;
}
