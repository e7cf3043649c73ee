/*
 * Answers which category a payee is used with most, from an index built on the first question and
 * then fed by the import itself. Titles are grouped by a key that ignores case and trailing space.
 * Each group holds a running tally for the common question and its transactions for the rarer one
 * that must look at the titles again. Building the index and adding new transactions share one
 * path, so both count alike.
 */
#include "import/CategorySuggestions.h"

#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/Predicate.h"

#include <algorithm>

namespace {

// Only the end is trimmed; leading space still tells two titles apart.
QString withoutTrailingSpace(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// Each categorised part counts once; an unsplit transaction is its one part.
void countCategories(const Transaction* transaction, UsageTally<CategoryDL>& tally) {
    if (transaction->splitSet() == nullptr) {
        tally.add(transaction->category());
        return;
    }
    for (const PlainSplit& part : transaction->splits())
        tally.add(part.category());
}

// "Coffee" and "COFFEE " share one key. wanted_ and byTitle_ must both be keyed this way, or
// lookups would miss.
QString payeeKey(const QString& title) {
    return withoutTrailingSpace(title).toCaseFolded();
}

} // namespace

// The reference is to a member that the next call with another title overwrites, so use it at
// once.
const QString& CategorySuggestions::keyOf(const QString& title) {
    if (!lastTitle_ || *lastTitle_ != title) {
        lastTitle_ = title;
        lastKey_ = payeeKey(title);
    }
    return lastKey_;
}

// Only notes the payees; the store is not read until the first question.
CategorySuggestions::CategorySuggestions(ObjectContext& context, const QStringList& payees)
    : context_(context) {
    // Many lines share a payee: each is folded once.
    const QSet<QString> distinct(payees.cbegin(), payees.cend());
    for (const QString& payee : distinct)
        wanted_.insert(payeeKey(payee));
}

CategoryDL* CategorySuggestions::mostUsedCategoryForName(const QString& payee) {
    load();
    const auto found = byTitle_.constFind(keyOf(payee));
    if (found == byTitle_.constEnd())
        return nullptr;
    // Without trailing space in the payee, every title of the group matches it, so the running
    // tally is already the answer.
    if (payee.isEmpty() || !payee.back().isSpace())
        return found->tally.mostUsed();
    // The payee's own trailing blanks must be matched too: test each title of the group.
    const IcuRegex matcher = PayeeMatching::sameTitleMatcher(payee);
    UsageTally<CategoryDL> tally;
    for (const Transaction* transaction : found->members)
        if (matcher.contains(transaction->title()))
            countCategories(transaction, tally);
    return tally.mostUsed();
}

void CategorySuggestions::add(Transaction* transaction) {
    if (!loaded_)
        return; // counted when the index is built
    // The category and splits are counted as they stand now, so a transaction must have its title
    // and categories set before it is added.
    Group& group = byTitle_[keyOf(transaction->title())];
    group.members.append(transaction);
    countCategories(transaction, group.tally);
}

void CategorySuggestions::load() {
    if (loaded_)
        return;
    // Set before the work because add(), called at the end, ignores transactions until it is true.
    // The early return below then also counts as loaded.
    loaded_ = true;
    QVariantList asked;
    bool askedUntitled = false; // a transaction without a title counts for the empty payee
    for (const QVariant& title :
         context_.distinctValues(Transaction::entityName(), QStringLiteral("title"))) {
        // A payee not announced to the constructor is dropped here, so a question about it would
        // see only transactions added since.
        if (!wanted_.contains(payeeKey(title.toString())))
            continue;
        if (title.isValid())
            asked.append(title);
        else
            askedUntitled = true;
    }
    if (asked.isEmpty() && !askedUntitled)
        return;
    QList<Predicate> titled;
    if (!asked.isEmpty())
        titled.append(Predicate::in(QStringLiteral("title"), asked));
    // SQL's IN never matches NULL, so untitled transactions need a condition of their own.
    if (askedUntitled)
        titled.append(Predicate::isNull(QStringLiteral("title")));
    // A split transaction holds its categories in its parts, so having splits is enough to be
    // fetched.
    const Predicate categorised = Predicate::orPredicate(
        {Predicate::isNotNull(QStringLiteral("category")), Predicate::isNotNull(QStringLiteral("splitSet"))});
    FetchRequest request =
        FetchRequest::forEntity(Transaction::entityName(), Predicate::orPredicate(titled) && categorised);
    request.inAnyOrder = true; // put in order of rows here
    QList<Transaction*> transactions = context_.fetch<Transaction>(request);
    std::sort(transactions.begin(), transactions.end(), [](const Transaction* a, const Transaction* b) {
        return a->objectID().rowID() < b->objectID().rowID();
    });
    for (Transaction* transaction : transactions)
        add(transaction);
}
