/*
 * Adds up transactions and split lines over a range of days, with both end days included, in the
 * home currency. The public functions build one predicate for transactions and one for split
 * lines; sumInHomeCurrency fetches both sets and passes every amount through a single
 * HomeConverter. averageAmountTimesDays first settles its window from the earliest transaction of
 * the whole context, then reuses categoryAmount for the sum. A category without a context ends the
 * work before anything is fetched.
 */
#include "model/helpers/BudgetAmounts.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "model/helpers/ScheduledMoney.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/Predicate.h"

#include <QDebug>
#include <QHash>

namespace {
// Converts line amounts into the home currency, looking each account currency up once.
class HomeConverter {
public:
    explicit HomeConverter(ObjectContext& context)
        : context_(context), homeCode_(scheduled_money::homeCurrencyCode(context)) {}

    // A line without an account, or whose account has an empty currency code, counts as being in
    // the home currency already, so its amount passes through unchanged and unrounded. An empty
    // result means the exchange failed, and the caller must skip the line.
    std::optional<Decimal> convert(const Decimal& amount, const Account* account) {
        const QString code = account == nullptr ? homeCode_ : account->currencyCode();
        if (code == homeCode_ || code.isEmpty())
            return amount;
        Error error;
        const std::optional<Decimal> converted =
            scheduled_money::exchange(amount, currency(code), currency(homeCode_), &error);
        if (!converted)
            qWarning().noquote() << "WARNING: a budget amount in" << code
                                 << "was left out:" << error.localizedDescription;
        return converted;
    }

private:
    // The outcome of a lookup is stored whatever it is, so even a code that finds no currency is
    // asked for only once per converter.
    Currency* currency(const QString& code) {
        auto found = currencies_.constFind(code);
        if (found == currencies_.constEnd())
            found = currencies_.insert(code, scheduled_money::currencyWithCode(code, context_));
        return found.value();
    }

    // Held by reference, so the converter must not outlive the context; sumInHomeCurrency keeps it
    // as a local for one sum.
    ObjectContext& context_;
    QString homeCode_;
    QHash<QString, Currency*> currencies_;
};

std::optional<Decimal> sumInHomeCurrency(ObjectContext& context, const Predicate& transactions,
                                         const Predicate& splits) {
    const QList<Transaction*> wholeLines = Transaction::findByPredicate(transactions, context);
    const QList<Split*> splitLines = Split::findByPredicate(splits, context);
    // Tells "no lines" apart from a sum of zero. Once lines exist the result has a value, even
    // when none of them could be converted.
    if (wholeLines.isEmpty() && splitLines.isEmpty())
        return std::nullopt;
    HomeConverter converter(context);
    Decimal sum;
    for (const Transaction* transaction : wholeLines)
        if (const std::optional<Decimal> home =
                converter.convert(transaction->amount(), transaction->account()))
            sum += *home;
    // A split line reaches its account through its set and that set's transaction. If a link is
    // null the account stays null, and convert then takes the amount as home currency.
    for (const Split* split : splitLines) {
        const SplitSet* set = split->splitSet();
        const Transaction* transaction = set == nullptr ? nullptr : set->transaction();
        const Account* account = transaction == nullptr ? nullptr : transaction->account();
        if (const std::optional<Decimal> home = converter.convert(split->amount(), account))
            sum += *home;
    }
    return sum;
}

Predicate transactionDatesBetween(const Date& from, const Date& to) {
    return Key(QStringLiteral("date")) >= from && Key(QStringLiteral("date")) <= to;
}

// Split lines are dated by the transaction that owns their set, hence the key path.
Predicate splitDatesBetween(const Date& from, const Date& to) {
    return Key(QStringLiteral("splitSet.transaction.date")) >= from &&
           Key(QStringLiteral("splitSet.transaction.date")) <= to;
}

// Sorts by date and fetches one row, so the whole table is not loaded to find its first day.
std::optional<Date> earliestTransactionDate(ObjectContext& context) {
    FetchRequest request = FetchRequest::forEntity(Transaction::entityName());
    request.sortDescriptors = {SortDescriptor::by(QStringLiteral("date"))};
    request.fetchLimit = 1;
    const QList<Transaction*> first = context.fetch<Transaction>(request);
    if (first.isEmpty())
        return std::nullopt;
    return first.first()->date();
}
} // namespace

namespace budget_amounts {
std::optional<Decimal> categoryAmount(const CategoryDL& category, const Date& from, const Date& to) {
    ObjectContext* context = category.managedObjectContext();
    if (context == nullptr)
        return std::nullopt;
    const Key owner(QStringLiteral("category"));
    return sumInHomeCurrency(*context, transactionDatesBetween(from, to) && owner == &category,
                             splitDatesBetween(from, to) && owner == &category);
}

std::optional<Decimal> uncategorizedAmount(const Date& from, const Date& to, ObjectContext& context) {
    const Key category(QStringLiteral("category"));
    const Key splitSet(QStringLiteral("splitSet"));
    // A transaction with a split set is left out of the first predicate; otherwise its whole
    // amount would be added on top of its split lines, which the second predicate selects by their
    // own category.
    return sumInHomeCurrency(context,
                             transactionDatesBetween(from, to) && category.isNull() && splitSet.isNull(),
                             splitDatesBetween(from, to) && category.isNull());
}

Decimal averageAmountTimesDays(const CategoryDL& category, const std::optional<Date>& end, qint64 days) {
    ObjectContext* context = category.managedObjectContext();
    if (context == nullptr)
        return Decimal();
    const Date last = end.value_or(Date::today_DL());
    std::optional<Date> first = earliestTransactionDate(*context);
    // An earliest day after the end would make the window length zero or negative, so this must be
    // ruled out before the division.
    if (!first || first->isLaterThan_DL(last))
        return Decimal();
    // With a first transaction 400 days before the end, the start moves to 365 days before it,
    // which gives a window of 366 days. A distance of exactly 365 is kept and gives 366 too.
    if (last.numberOfDaysAfter_DL(*first) >= 366)
        first = last.daysAgo_DL(365);
    // Both end days count, so a window that starts and ends on the same day has length 1 and the
    // divisor is at least 1.
    const qint64 windowDays = last.numberOfDaysAfter_DL(*first) + 1;
    const std::optional<Decimal> amount = categoryAmount(category, *first, last);
    if (!amount)
        return Decimal();
    return (*amount * Decimal(int64_t(days))).dividedBy(Decimal(int64_t(windowDays))).value_or(Decimal());
}

QString nameWithEmoji(const CategoryDL& category) {
    const QString emoji = category.emoji();
    if (emoji.isEmpty())
        return category.name();
    // Both texts go into one arg call, so a "%2" inside a category name is not taken for the
    // emoji's place.
    return QStringLiteral("%1 %2").arg(category.name(), emoji);
}
} // namespace budget_amounts
