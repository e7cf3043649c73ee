/*
 * Keeps a transaction's date, amount, category, splits and bank data in store slots and builds its
 * rules on top of them. A transaction has either a category of its own or a split set, and
 * splits() turns both forms into one list that titles, keywords, suggestions and repairs work
 * from. setMultipleCategoriesAndAmounts writes such a list back and swaps one form for the other.
 * Matching copies the bank fields of an imported transaction onto a pending one and deletes the
 * imported one; undoMatch builds it again. The validators check these rules on insert and update.
 */
#include "model/Transaction.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/HomeCurrency.h"
#include "model/PayeeMatching.h"
#include "model/ScheduledItem.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/helpers/ArrayExtensions.h"
#include "model/helpers/StringExtensions.h"
#include "model/helpers/TextHelper.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCloudID,
    kDate,
    kTitle,
    kNotes,
    kAmount,
    kCheckNumber,
    kSortKey,
    kIsFlagged,
    kIsImported,
    kOfxTitle,
    kOfxAmount,
    kOfxDate,
    kOfxCheckNumber,
    kOfxFitID,
    kType,
    // The fifteen attributes take slots 0 to 14, so the first relationship is slot 15. An
    // attribute added to describe() but not here, at the same place, would make the accessors
    // after it read the wrong slot.
    kAccount,
    kCategory,
    kSplitSet,
    kScheduledItem,
};
// Positions in describe()'s relationships.
enum Relationship {
    kRelAccount,
    kRelCategory,
    kRelSplitSet,
    kRelScheduledItem,
};
} // namespace

EntityDescription Transaction::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    // The date and the amount are the two attributes that may not be missing. A new transaction
    // starts with the amount 0, flagged and not imported.
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("date"), AttributeType::Day, false, QVariant()},
        {QStringLiteral("title"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("notes"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("amount"), AttributeType::Decimal, false, QVariant::fromValue(Decimal(0))},
        {QStringLiteral("checkNumber"), AttributeType::Integer, true, QVariant()},
        {QStringLiteral("sortKey"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("isFlagged"), AttributeType::Boolean, true, QVariant(true)},
        {QStringLiteral("isImported"), AttributeType::Boolean, true, QVariant(false)},
        {QStringLiteral("ofxTitle"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("ofxAmount"), AttributeType::Decimal, true, QVariant()},
        {QStringLiteral("ofxDate"), AttributeType::Day, true, QVariant()},
        {QStringLiteral("ofxCheckNumber"), AttributeType::Integer, true, QVariant()},
        {QStringLiteral("ofxFitID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("type"), AttributeType::Text, true, QVariant()},
    };
    // Deleting a transaction deletes its split set, and the set's own cascade then deletes the
    // splits. The account, the category and the scheduled item outlive it. The account is the one
    // link here that is not optional.
    entity.relationships = {
        {QStringLiteral("account"), QStringLiteral("Account"), QStringLiteral("transactions"), false, false,
         DeleteRule::Nullify},
        {QStringLiteral("category"), QStringLiteral("Category"), QStringLiteral("transactions"), false, true,
         DeleteRule::Nullify},
        {QStringLiteral("splitSet"), QStringLiteral("SplitSet"), QStringLiteral("transaction"), false, true,
         DeleteRule::Cascade},
        {QStringLiteral("scheduledItem"), QStringLiteral("ScheduledItem"), QStringLiteral("transactions"),
         false, true, DeleteRule::Nullify},
    };
    entity.givesCloudID = true;
    entity.makeObject = [] { return new Transaction; };
    return entity;
}

Date Transaction::date() const {
    return dateAt(kDate);
}
QString Transaction::title() const {
    return textAt(kTitle);
}
void Transaction::setTitle(const QString& value) {
    setTextAt(kTitle, value);
}
QString Transaction::notes() const {
    return textAt(kNotes);
}
void Transaction::setNotes(const QString& value) {
    setTextAt(kNotes, value);
}
Decimal Transaction::amount() const {
    return decimalAt(kAmount);
}
// amount() returns a plain Decimal and cannot tell a missing amount from a stored one, so code
// that cares about the difference asks here first.
bool Transaction::hasAmount() const {
    return optionalDecimalAt(kAmount).has_value();
}
void Transaction::setAmount(const Decimal& value) {
    setDecimalAt(kAmount, value);
}
std::optional<qint64> Transaction::checkNumber() const {
    return optionalIntegerAt(kCheckNumber);
}
void Transaction::setCheckNumber(const std::optional<qint64>& value) {
    setIntegerAt(kCheckNumber, value);
}
QString Transaction::sortKey() const {
    return textAt(kSortKey);
}
void Transaction::setSortKey(const QString& value) {
    setTextAt(kSortKey, value);
}
bool Transaction::isFlagged() const {
    return boolAt(kIsFlagged);
}
void Transaction::setIsFlagged(bool value) {
    setBoolAt(kIsFlagged, value);
}
bool Transaction::isImported() const {
    return boolAt(kIsImported);
}
void Transaction::setIsImported(bool value) {
    setBoolAt(kIsImported, value);
}
QString Transaction::ofxTitle() const {
    return textAt(kOfxTitle);
}
void Transaction::setOfxTitle(const QString& value) {
    setTextAt(kOfxTitle, value);
}
std::optional<Decimal> Transaction::ofxAmount() const {
    return optionalDecimalAt(kOfxAmount);
}
void Transaction::setOfxAmount(const std::optional<Decimal>& value) {
    setDecimalAt(kOfxAmount, value);
}
std::optional<Date> Transaction::ofxDate() const {
    return optionalDateAt(kOfxDate);
}
void Transaction::setOfxDate(const std::optional<Date>& value) {
    setDateAt(kOfxDate, value);
}
std::optional<qint64> Transaction::ofxCheckNumber() const {
    return optionalIntegerAt(kOfxCheckNumber);
}
void Transaction::setOfxCheckNumber(const std::optional<qint64>& value) {
    setIntegerAt(kOfxCheckNumber, value);
}
QString Transaction::ofxFitID() const {
    return textAt(kOfxFitID);
}
void Transaction::setOfxFitID(const QString& value) {
    setTextAt(kOfxFitID, value);
}
QString Transaction::type() const {
    return textAt(kType);
}
Account* Transaction::account() const {
    return toOne<Account>(kAccount);
}
void Transaction::setAccount(Account* value) {
    setToOneAt(kAccount, value);
}
CategoryDL* Transaction::category() const {
    return toOne<CategoryDL>(kCategory);
}
void Transaction::setCategory(CategoryDL* value) {
    setToOneAt(kCategory, value);
}
SplitSet* Transaction::splitSet() const {
    return toOne<SplitSet>(kSplitSet);
}
void Transaction::setSplitSet(SplitSet* value) {
    setToOneAt(kSplitSet, value);
}
ScheduledItem* Transaction::scheduledItem() const {
    return toOne<ScheduledItem>(kScheduledItem);
}

// ---- Helpers of the behaviour below ----

namespace {
// Far below the 0.01 step that amount validation allows, so splits that are one cent off still
// fail the comparison with the transaction's amount.
const Decimal kSplitSumTolerance = *Decimal::fromString(std::string_view("0.00000000001"));

Decimal sumOf(const QList<PlainSplit>& parts) {
    Decimal sum;
    for (const PlainSplit& part : parts)
        sum += part.amount();
    return sum;
}

QString categoryName(const CategoryDL* category) {
    return category ? category->name() : QStringLiteral("Uncategorized");
}

// The splits of a set in the order they were made, so that the order a set yields is the same every time.
QList<Split*> orderedSplits(const SplitSet* set) {
    QList<Split*> splits = set->splits();
    std::stable_sort(splits.begin(), splits.end(),
                     [](const Split* a, const Split* b) { return a->rowID() < b->rowID(); });
    return splits;
}

// Each word (a run of characters between white space) with its first letter upper-case and the rest
// lower-case.
QString capitalizedWords(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool startOfWord = true;
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the basic plane takes two UTF-16 units, and splitting the pair would
        // change the case of half a character. A high surrogate at the very end is taken alone,
        // which keeps the index within the text.
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, width);
        const bool blank = character.front().isSpace();
        // White space is copied as it is and is the only thing that starts a new word: "ACME
        // coffee-SHOP" becomes "Acme  Coffee-shop". Upper-casing can lengthen the text (ß becomes
        // SS), so the reserved size is only an estimate.
        result += blank ? character : (startOfWord ? character.toUpper() : character.toLower());
        startOfWord = blank;
        i += width;
    }
    return result;
}

FetchRequest sortedRequest(std::optional<Predicate> predicate = std::nullopt) {
    // The payee searches go through this request, so they meet the newest transactions first.
    FetchRequest request = FetchRequest::forEntity(Transaction::entityName(), std::move(predicate));
    request.sortDescriptors = Transaction::defaultSortDescriptors();
    return request;
}

// The key path lets the same range be asked of splits and split sets, which reach the date through
// their transaction.
Predicate withinDays(const std::pair<Date, Date>& range, const QString& keyPath = QStringLiteral("date")) {
    return Predicate::between(keyPath, predicateValue(range.first), predicateValue(range.second));
}

// Keeps the order in which transactions are first found and skips null. It is needed because two
// splits of one transaction can have the same category, and the query on splits then finds that
// transaction twice.
void appendOnce(QList<Transaction*>& list, QSet<const Transaction*>& seen, Transaction* transaction) {
    if (transaction && !seen.contains(transaction)) {
        seen.insert(transaction);
        list.append(transaction);
    }
}

// The transactions whose title equals the payee ignoring case, optionally followed by white space, newest
// first. The store narrows them down to titles beginning with the payee; the pattern decides.
QList<Transaction*> transactionsTitled(const QString& payee, ObjectContext& context) {
    const IcuRegex sameTitle = PayeeMatching::sameTitleMatcher(payee);
    QList<Transaction*> matching;
    for (Transaction* transaction : context.fetch<Transaction>(
             sortedRequest(Predicate::beginsWith(QStringLiteral("title"), payee, true))))
        if (sameTitle.matchesWhole(transaction->title()))
            matching.append(transaction);
    return matching;
}
} // namespace

// ---- Creating and ordering ----

Transaction* Transaction::insertInContext(ObjectContext& context) {
    return insertInContext(context, Date::today_DL());
}

// The object is inserted before anything is set because setSingleCategory works through
// managedObjectContext(). No account is set here although describe() requires one, so the caller
// must set it before the transaction can be saved.
Transaction* Transaction::insertInContext(ObjectContext& context, const Date& day) {
    Transaction* transaction = Entity::insertInContext(context);
    transaction->setDate(day);
    transaction->setSingleCategory(nullptr);
    transaction->generateSortKey();
    return transaction;
}

Transaction* Transaction::insert() {
    return insertInContext(mainContext());
}

// The key depends on the moment of the call, not on date(). Calling this again therefore gives the
// transaction a new place among the others of its day.
void Transaction::generateSortKey() {
    setSortKey(
        TransactionOrder::sortKeyAt(Clock::now(), Clock::localTimeZone(), TextHelper::hashWithLength(8)));
}

// Newest day first and, within a day, the greatest sort key first. sortInDefaultOrder repeats this
// order in memory and runningBalance depends on it, so the three have to change together.
QList<SortDescriptor> Transaction::defaultSortDescriptors() {
    return {SortDescriptor::by(QStringLiteral("date"), false),
            SortDescriptor::by(QStringLiteral("sortKey"), false)};
}

QList<Transaction*> Transaction::allInContext(ObjectContext& context) {
    // Sorting the records in memory is cheaper than having the store sort them, and gives the same order.
    QList<Transaction*> transactions = Entity::allInContext(context);
    sortInDefaultOrder(transactions);
    return transactions;
}

void Transaction::sortInDefaultOrder(QList<Transaction*>& transactions) {
    // Each key is read once, not once per comparison, and most comparisons end at the packed prefix.
    struct Entry {
        int64_t day;
        TransactionOrder::SortKeyPrefix prefix;
        QString sortKey;
        qint64 row;
        Transaction* transaction;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(transactions.size()));
    for (Transaction* transaction : transactions) {
        QString key = transaction->sortKey();
        // The prefix has to be taken before the key is moved into the entry on the next line.
        const TransactionOrder::SortKeyPrefix prefix = TransactionOrder::prefixOf(key);
        entries.push_back({transaction->date().toMSecsSinceEpoch(), prefix, std::move(key),
                           transaction->rowID(), transaction});
    }
    // Day and sort key both run downwards, hence the greater value goes first. The row ID settles
    // what is left, so the result is the same every time even though std::sort does not keep equal
    // elements in order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.day != b.day)
            return a.day > b.day;
        if (const int bySortKey = TransactionOrder::compareSortKeys(a.prefix, a.sortKey, b.prefix, b.sortKey))
            return bySortKey > 0;
        return a.row < b.row;
    });
    // The sorted pointers go back into the caller's list in place; its size does not change.
    for (size_t i = 0; i < entries.size(); ++i)
        transactions[qsizetype(i)] = entries[i].transaction;
}

// An empty value leaves the stored date alone, so the required date cannot be cleared this way.
// undoMatch uses this: a match without a bank date keeps the day given at insertion.
void Transaction::setDate(const std::optional<Date>& value) {
    if (value)
        setDateAt(kDate, value->utcDay());
}

// The start balance of the account, plus the transactions before this one, plus its own amount.
// With a start balance of 100, earlier amounts of -30 and 5, and an amount of -20, the result is
// 55. Without an account it is the amount alone.
Decimal Transaction::runningBalance() const {
    Account* owner = account();
    if (!owner)
        return amount();
    const Key day(QStringLiteral("date"));
    // Before means an earlier day, or the same day with a smaller sort key, which are the
    // transactions listed below this one in the default order. Without a sort key there is no
    // place within the day, so only earlier days count.
    Predicate earlier = day < date();
    if (!sortKey().isNull())
        earlier = earlier || (day == date() && Key(QStringLiteral("sortKey")) < sortKey());
    // The context adds up the amounts itself, so the transactions of the account are not walked
    // here one by one.
    const Decimal before = managedObjectContext()->sum(entityName(), QStringLiteral("amount"),
                                                       Key(QStringLiteral("account")) == owner && earlier);
    return owner->startBalance() + before + amount();
}

void Transaction::moveTo(Account* destination) {
    setAccount(destination);
}

// ---- Categories and splits ----

QList<PlainSplit> Transaction::splits() const {
    // The list has at least one part on each path, and callers take first() without testing for an
    // empty list. Without a set, the one part is the whole amount with category(), which may be
    // null.
    const SplitSet* set = splitSet();
    if (!set)
        return {PlainSplit(category(), amount())};
    const QList<Split*> stored = orderedSplits(set);
    // A split set without splits (half of a sync merge, say) holds no categories: it reads as the
    // whole amount uncategorised, so nothing built on the parts can lose the amount.
    if (stored.isEmpty())
        return {PlainSplit(nullptr, amount())};
    QList<PlainSplit> parts;
    parts.reserve(stored.size());
    for (const Split* split : stored)
        parts.append(PlainSplit(split->category(), split->amount()));
    return parts;
}

// Only for a transaction that reads as one part, so callers check that first, as
// safelyChangeAmountTo does. A split set holding a single split also counts as one part, and the
// category then comes from that split.
CategoryDL* Transaction::theCategory() const {
    const QList<PlainSplit> parts = splits();
    DL_ASSERT(parts.size() == 1, "should not call category with more than one splits");
    return parts.first().category();
}

// Gives the category of the part with the largest amount, sign ignored, and leaves the transaction
// unchanged. On a tie the earlier part wins: for 30, -50 and 50 it is the category of -50. The
// result is null if that part is uncategorised.
CategoryDL* Transaction::splitToSingle() const {
    const QList<PlainSplit> parts = splits();
    if (parts.size() == 1)
        return parts.first().category();
    const PlainSplit* largest = &parts.first();
    for (const PlainSplit& part : parts)
        if (part.amount().absolute_dl() > largest->amount().absolute_dl())
            largest = &part;
    return largest->category();
}

// Categorised parts come first, from the lowest amount to the highest and by name where amounts
// are equal. Uncategorised parts follow, from the highest to the lowest. Food -20, none -5, Rent
// -50 and none 3 come out as Rent -50, Food -20, 3, -5.
QList<PlainSplit> Transaction::sortedSplits() const {
    QList<PlainSplit> categorised;
    QList<PlainSplit> uncategorised;
    for (const PlainSplit& part : splits())
        (part.category() ? categorised : uncategorised).append(part);
    // This comparison reads the category's name, which is possible only because parts without a
    // category were put in the other list.
    std::stable_sort(categorised.begin(), categorised.end(), [](const PlainSplit& a, const PlainSplit& b) {
        if (a.amount() != b.amount())
            return a.amount() < b.amount();
        return a.category()->name() < b.category()->name();
    });
    std::stable_sort(uncategorised.begin(), uncategorised.end(),
                     [](const PlainSplit& a, const PlainSplit& b) { return a.amount() > b.amount(); });
    return categorised + uncategorised;
}

// The current amount is written back with the category, so a new amount must be set before this
// call, not after it.
void Transaction::setSingleCategory(CategoryDL* category) {
    setMultipleCategoriesAndAmounts({PlainSplit(category, amount())});
}

// Replaces whatever the transaction had with the given parts. One part is stored as plain category
// and amount, without a set. With several parts the transaction's amount is not touched, so the
// caller has to pass parts that add up to it, or validation fails on saving.
void Transaction::setMultipleCategoriesAndAmounts(const QList<PlainSplit>& categoriesAndAmounts) {
    if (categoriesAndAmounts.isEmpty()) {
        // The text is kept in a named variable because constData() points into it and must stay
        // valid while the assertion reads it.
        const QByteArray message = QStringLiteral("argument should be in multiples of two, but got (), the "
                                                  "transaction was %1")
                                       .arg(cloudID())
                                       .toUtf8();
        DL_ASSERT(!categoriesAndAmounts.isEmpty(), message.constData());
    }
    ObjectContext& context = *managedObjectContext();
    SplitSet* oldSet = splitSet();
    if (categoriesAndAmounts.size() == 1) {
        // The cascade deletes the old splits with their set. The new parts are unaffected, since
        // they hold categories and amounts rather than Split objects.
        if (oldSet)
            context.deleteObject(oldSet);
        setSplitSet(nullptr);
        setCategory(categoriesAndAmounts.first().category());
        setAmount(categoriesAndAmounts.first().amount());
        return;
    }
    SplitSet* newSet = SplitSet::insertInContext(context);
    // Splits are made in the order of the list, and orderedSplits later reads them back in that
    // order.
    for (const PlainSplit& part : categoriesAndAmounts) {
        Split* split = Split::insertInContext(context);
        split->setAmount(part.amount());
        split->setCategory(part.category());
        split->setSplitSet(newSet);
    }
    if (oldSet)
        context.deleteObject(oldSet);
    setSplitSet(newSet);
    // The categories now live in the splits. A category left here beside the set would fail
    // validation with error 108.
    setCategory(nullptr);
}

// Keeps the amount and makes the parts fit it by adding an uncategorised part for the difference.
// With an amount of 100 and parts of 60 and 30, a part of 10 is added; with parts of 60 and 50 it
// is -10. A transaction without a set never differs, because its one part is made from the amount.
void Transaction::fixSplitsIfNecessary() {
    QList<PlainSplit> parts = splits();
    DL_ASSERT(!parts.isEmpty(), "should not be called with no splits");
    const Decimal difference = amount() - sumOf(parts);
    if (difference.isZero())
        return;
    parts.append(PlainSplit(nullptr, difference));
    setMultipleCategoriesAndAmounts(parts);
    DL_ASSERT((amount() - sumOf(splits())).isZero(), "should now have amounts match");
}

void Transaction::safelyChangeAmountTo(const Decimal& newAmount) {
    // A missing amount is written even if the new one equals what amount() returns for it.
    if (hasAmount() && newAmount == amount())
        return;
    // This has to come first, because both branches below read amount(). A single category takes
    // over the new amount, while splits keep theirs and gain an uncategorised part for the rest.
    setAmount(newAmount);
    if (hasSingleCategory())
        setSingleCategory(theCategory());
    else
        fixSplitsIfNecessary();
}

// Merges two parts of the same category into one, as when both are Food. Two uncategorised parts
// and lists of three or more stay as they are. The merged transaction keeps amount(); the parts
// are not added up.
void Transaction::simplifySplits() {
    const QList<PlainSplit> parts = splits();
    if (parts.size() == 2 && parts[0].category() && parts[0].category() == parts[1].category())
        setSingleCategory(parts[0].category());
}

QString Transaction::categoryBasedTitle() const {
    QList<PlainSplit> parts = splits();
    if (parts.size() == 1)
        return categoryName(parts.first().category());
    // The order goes by signed amount, so among expenses the smallest comes first. Food -10, Rent
    // -50 and Food -5 give Food, Food, Rent, and removing duplicates leaves Food before Rent.
    // Sorting before that step matters, since afterwards the names have no amounts.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const PlainSplit& a, const PlainSplit& b) { return a.amount() > b.amount(); });
    QStringList names;
    for (const PlainSplit& part : parts)
        names.append(categoryName(part.category()));
    return naturalLanguageList_dl(removeDuplicates_dl(names));
}

// Settles error 108 in favour of the splits: the transaction's own category is dropped.
void Transaction::fixSplitSetAndCategoryBothSetError() {
    DL_ASSERT(splitSet() != nullptr, "should not be called without splitset");
    setCategory(nullptr);
}

// Settles error 100 in favour of the splits: the amount follows their sum. fixSplitsIfNecessary
// does the reverse and keeps the amount. An empty set changes nothing, since splits() then returns
// the amount itself.
void Transaction::fixSplitAmountMismatch() {
    setAmount(sumOf(splits()));
}

// ---- Bank fields and matching ----

bool Transaction::allBankFieldsAreNil() const {
    // The texts are tested for null, not for emptiness, so an empty but present title counts as a
    // bank field. clearBankFields stores null strings, which is what makes this true afterwards.
    return ofxTitle().isNull() && !ofxAmount() && !ofxDate() && !ofxCheckNumber() && ofxFitID().isNull();
}

void Transaction::clearBankFields() {
    setOfxAmount(std::nullopt);
    setOfxCheckNumber(std::nullopt);
    setOfxDate(std::nullopt);
    setOfxFitID(QString());
    setOfxTitle(QString());
}

QString Transaction::deducedType() const {
    // This test comes first because an imported transaction has a bank amount too and would
    // otherwise read as matched.
    if (isImported())
        return QStringLiteral("bank");
    return ofxAmount() ? QStringLiteral("matched") : QStringLiteral("user");
}

QString Transaction::flag() const {
    // Pending wins where a transaction is both pending and new. With neither, the result is a null
    // string.
    if (isPending())
        return QStringLiteral("pending");
    return isNew() ? QStringLiteral("new") : QString();
}

// Joins a pending transaction with the imported one for the same payment. Both must have the same
// account and the same amount. This transaction keeps its own title, date, category and splits and
// takes only the bank fields.
void Transaction::matchWith(Transaction* bankTransaction) {
    DL_ASSERT(bankTransaction != nullptr, "a bank transaction to match with");
    DL_ASSERT(amount() == bankTransaction->amount(), "the amounts of matched transactions should be equal");
    DL_ASSERT(bankTransaction->isBank() && isPending(),
              "only a pending transaction matches a bank transaction");
    DL_ASSERT(account() == bankTransaction->account(), "matched transactions should be of one account");
    DL_ASSERT(bankTransaction != this, "a transaction cannot match itself");
    setOfxAmount(bankTransaction->ofxAmount());
    setOfxCheckNumber(bankTransaction->ofxCheckNumber());
    setOfxDate(bankTransaction->ofxDate());
    setOfxFitID(bankTransaction->ofxFitID());
    setOfxTitle(bankTransaction->ofxTitle());
    // A check number already entered is kept; the bank's number only fills a gap.
    if (!checkNumber())
        setCheckNumber(ofxCheckNumber());
    setIsFlagged(false);
    // Comes last, because the fields above are read from this object. The caller must not use its
    // pointer after the match.
    managedObjectContext()->deleteObject(bankTransaction);
}

// Splits a match into two transactions again: this one without bank fields, and a new imported
// one, which is returned. Both end up flagged.
Transaction* Transaction::undoMatch() {
    DL_ASSERT(isMatched(), "only a matched transaction can be unmatched");
    Transaction* bankLine = insertInContext(*managedObjectContext());
    bankLine->setOfxAmount(ofxAmount());
    bankLine->setOfxCheckNumber(ofxCheckNumber());
    bankLine->setOfxDate(ofxDate());
    bankLine->setOfxFitID(ofxFitID());
    bankLine->setOfxTitle(ofxTitle());
    bankLine->setTitle(capitalizedWords(ofxTitle()));
    // The optional is read without a test, so this transaction must have a bank amount.
    // deducedType() takes that same amount as the sign of a match.
    bankLine->setAmount(*ofxAmount());
    bankLine->setDate(ofxDate());
    bankLine->setCheckNumber(ofxCheckNumber());
    bankLine->setIsImported(true);
    bankLine->setIsFlagged(true);
    // The new transaction has no account until here, and it could not be saved without one.
    bankLine->setAccount(account());

    // Only now, after every bank field has been copied to the new transaction.
    clearBankFields();
    setIsFlagged(true);
    DL_ASSERT(!isMatched(), "an unmatched transaction should no longer be matched");
    return bankLine;
}

// ---- Money ----

Currency* Transaction::homeCurrencyInContext(ObjectContext& context) {
    return Currency::homeCurrencyInContext(context);
}

Currency* Transaction::homeCurrency() const {
    return homeCurrencyInContext(*managedObjectContext());
}

Decimal Transaction::amountInHomeCurrency() const {
    return HomeCurrency::accountAmountToHome(amount(), account(), "amount of a transaction");
}

// ---- Texts ----

QString Transaction::keywords() const {
    // Joins title, category names, notes and amount with spaces, leaving out what is missing. The
    // title Cafe with category Food, no notes and an amount of -4.5 gives "Cafe Food 4.50". The
    // sign is dropped, so an expense and an income of the same size end in the same digits.
    QString text;
    if (!title().isNull())
        text += title() + QLatin1Char(' ');
    for (const PlainSplit& part : splits())
        if (part.category())
            text += part.category()->name() + QLatin1Char(' ');
    if (!notes().isNull())
        text += notes() + QLatin1Char(' ');
    // Exact: the whole amount with two fraction digits, however large.
    return text + amount().absolute_dl().toStringWithFractionDigits(2);
}

QString Transaction::utcDateString() const {
    return date().toDayString() + QStringLiteral(" 00:00:00 +0000");
}

bool Transaction::hasTitle() const {
    return isPresent_dl(title());
}

bool Transaction::hasNote() const {
    return isPresent_dl(notes());
}

// ---- Queries ----

namespace {
// The first day in that order; the day alone is read, from the index that begins with it.
std::optional<Date> firstDayOfTransactions(ObjectContext& context, bool ascending) {
    FetchRequest request = FetchRequest::forEntity(QString::fromLatin1(Transaction::kEntityName));
    request.sortDescriptors = {SortDescriptor::by(QStringLiteral("date"), ascending)};
    request.fetchLimit = 1;
    const QList<ObjectContext::ValueRow> found = context.fetchValues(request, {QStringLiteral("date")});
    // No transactions means no row, and value(0) gives an invalid variant instead of failing if
    // the row has no values. Both cases return nothing.
    if (found.isEmpty() || !found.first().values.value(0).isValid())
        return std::nullopt;
    return found.first().values.first().value<Date>();
}
} // namespace

std::optional<Date> Transaction::dateOfEarliestTransactionInContext(ObjectContext& context) {
    return firstDayOfTransactions(context, true);
}

std::optional<Date> Transaction::dateOfLatestTransactionInContext(ObjectContext& context) {
    return firstDayOfTransactions(context, false);
}

// The range is widened so that today is in it. With transactions from 3 April to 1 May and today
// 10 May, it runs from 3 April to 10 May; if they all lie in the future, it starts today. Without
// transactions it is today alone.
std::pair<Date, Date> Transaction::reportDateRange(ObjectContext& context) {
    const Date today = Date::today_DL();
    const std::optional<Date> earliest = dateOfEarliestTransactionInContext(context);
    const std::optional<Date> latest = dateOfLatestTransactionInContext(context);
    if (!earliest || !latest)
        return {today, today};
    return {std::min(today, *earliest), std::max(today, *latest)};
}

QList<Transaction*> Transaction::allWithDateRange(const std::pair<Date, Date>& range,
                                                  ObjectContext& context) {
    return findByPredicate(withinDays(range), context);
}

QList<Transaction*> Transaction::allWithDateRange(const std::pair<Date, Date>& range, CategoryDL* category,
                                                  ObjectContext& context) {
    // Up to three queries fill this list one after the other, so it is grouped by query and not
    // ordered by date. A caller that needs the default order has to sort it.
    QList<Transaction*> found;
    QSet<const Transaction*> seen;
    const Key ownCategory(QStringLiteral("category"));
    const Predicate splitsInRange = withinDays(range, QStringLiteral("splitSet.transaction.date"));
    const Predicate splitCategory =
        category ? Key(QStringLiteral("category")) == category : Key(QStringLiteral("category")).isNull();
    // These are the split transactions with at least one part in the category, or with an
    // uncategorised part if category is null. The range is tested through the split's set, the
    // same path that is followed here to the transaction.
    for (Split* split : Split::findByPredicate(splitsInRange && splitCategory, context))
        appendOnce(found, seen, split->splitSet()->transaction());
    // A split transaction has no category of its own either. Without the test for a missing set,
    // each one would be listed as uncategorised, even when all its splits have categories.
    const Predicate unsplit =
        category ? ownCategory == category : ownCategory.isNull() && Key(QStringLiteral("splitSet")).isNull();
    for (Transaction* transaction : findByPredicate(withinDays(range) && unsplit, context))
        appendOnce(found, seen, transaction);
    if (!category) {
        // A split set without splits reads as the uncategorised whole amount.
        const Predicate emptyInRange = withinDays(range, QStringLiteral("transaction.date")) &&
                                       Key(QStringLiteral("transaction.category")).isNull() &&
                                       !Predicate::any(QStringLiteral("splits"), Predicate::truePredicate());
        for (SplitSet* set : SplitSet::findByPredicate(emptyInRange, context))
            appendOnce(found, seen, set->transaction());
    }
    return found;
}

// ---- Payee completion and suggestions ----

QStringList Transaction::payeesMatchingOSX(const QString& text, ObjectContext& context) {
    // Asked at every key typed: the distinct titles alone are read (from the title index, far fewer than
    // the transactions), and matched here rather than folding every transaction's title in the query.
    QStringList titles;
    const QString folded = text.toCaseFolded();
    for (const QVariant& value : context.distinctValues(entityName(), QStringLiteral("title"))) {
        // An invalid value stands for transactions without a title, which have no payee to offer.
        if (!value.isValid())
            continue;
        QString title = value.toString();
        if (title.toCaseFolded().startsWith(folded))
            titles.append(std::move(title));
    }
    return PayeeMatching::distinctByLength(titles);
}

CategoryDL* Transaction::mostUsedCategoryForName(const QString& payee, ObjectContext& context) {
    // Each part counts once, whatever its amount, so a transaction split over three categories
    // adds three entries. A transaction without a set adds one.
    UsageTally<CategoryDL> tally;
    for (const Transaction* transaction : transactionsTitled(payee, context))
        for (const PlainSplit& part : transaction->splits())
            tally.add(part.category());
    return tally.mostUsed();
}

Account* Transaction::mostUsedAccountForName(const QString& payee, ObjectContext& context) {
    UsageTally<Account> tally;
    for (const Transaction* transaction : transactionsTitled(payee, context))
        tally.add(transaction->account());
    return tally.mostUsed();
}

// Collects the payees whose title contains the text, each with its most used category and account.
// Titles are grouped after trimming but with their case kept, so "Cafe" and "cafe" become two
// suggestions.
QList<Transaction::PayeeSuggestion> Transaction::payeesMatching(const QString& text, ObjectContext& context) {
    struct Group {
        UsageTally<CategoryDL> categories;
        UsageTally<Account> accounts;
    };
    // A QHash has no useful order, so the payees are also listed as they are first met. The
    // request runs from newest to oldest, which puts the most recently used payee first.
    QStringList order;
    QHash<QString, Group> groups;
    for (const Transaction* transaction : context.fetch<Transaction>(
             sortedRequest(Predicate::contains(QStringLiteral("title"), text, true)))) {
        if (!PayeeMatching::containsIgnoringCase(transaction->title(), text))
            continue;
        const QString payee = trim_dl(transaction->title());
        auto group = groups.find(payee);
        if (group == groups.end()) {
            order.append(payee);
            // The iterator is taken again from insert() because find() returned the end, and the
            // code below fills the group through it.
            group = groups.insert(payee, Group());
        }
        for (const PlainSplit& part : transaction->splits())
            group->categories.add(part.category());
        group->accounts.add(transaction->account());
    }
    QList<PayeeSuggestion> suggestions;
    suggestions.reserve(order.size());
    for (const QString& payee : order) {
        // Each payee in the list was put in the hash along with it, so this lookup never creates
        // an empty group.
        const Group& group = groups[payee];
        suggestions.append({payee, group.categories.mostUsed(), group.accounts.mostUsed()});
    }
    return suggestions;
}

// ---- Validation ----

bool Transaction::validateValue(const QString& key, const QVariant& value, std::optional<Error>& error) {
    if (!Entity::validateValue(key, value, error))
        return false;
    // The amount is the one attribute with a rule beyond the base validation.
    if (key != QLatin1String("amount"))
        return true;
    // A missing amount is the base validation's missing-value error; there is nothing to round.
    if (!value.canConvert<Decimal>())
        return true;
    const Decimal amount = value.value<Decimal>();
    // The amount passes if rounding to two digits does not change it: 12.3 stays the same and is
    // accepted, 12.345 changes and is refused. It is only checked here, never stored rounded.
    if (amount.rounded(2, Decimal::RoundingMode::Plain) == amount)
        return true;
    reportError(error, Error::make(DucatelGeneralError, 1,
                                   QStringLiteral("An internal error has occurred. (Code: 9FE4R)")));
    return false;
}

bool Transaction::validateForInsert(std::optional<Error>& error) {
    // Each check stands to the left of &&, so it runs even when an earlier one has failed and can
    // report its own error. With the operands swapped, the first failure would skip the rest.
    bool valid = Entity::validateForInsert(error);
    valid = validateBankFields(error) && valid;
    valid = validateBankFieldsArePresentForBankTransaction(error) && valid;
    valid = validateSplitsAndAmountsAreValid(error) && valid;
    return valid;
}

// The same checks as on insert, on top of the base validation for updates. A new rule belongs in
// both methods.
bool Transaction::validateForUpdate(std::optional<Error>& error) {
    bool valid = Entity::validateForUpdate(error);
    valid = validateBankFields(error) && valid;
    valid = validateBankFieldsArePresentForBankTransaction(error) && valid;
    valid = validateSplitsAndAmountsAreValid(error) && valid;
    return valid;
}

bool Transaction::validateSplitsAndAmountsAreValid(std::optional<Error>& error) const {
    const SplitSet* set = splitSet();
    // Tested before the sums, so a transaction with both is refused even if its splits add up.
    if (set && category()) {
        reportError(error, Error::make(DLDucatelErrorDomain, 108,
                                       QStringLiteral("Category and splits cannot both be present.")));
        return false;
    }
    if (!set)
        return true;
    const QList<Split*> stored = orderedSplits(set);
    // Without splits the set holds no amounts to disagree with: it reads as unsplit.
    if (stored.isEmpty())
        return true;
    Decimal sum;
    for (const Split* split : stored)
        sum += split->amount();
    // A missing amount never agrees with the splits. An amount of 100 with splits of 60 and 30
    // gives a sum of 90 and is refused.
    if (hasAmount() && amount().isEqualTo_dl(sum, kSplitSumTolerance))
        return true;
    QString splitAmounts;
    for (const Split* split : stored)
        splitAmounts += split->amount().toString() + QStringLiteral(", ");
    // The four texts are passed to one arg() call, which fills the markers in a single pass. With
    // chained calls, a payee containing "%4" would itself be replaced.
    const QString message =
        QStringLiteral("Split amounts do not add up to transaction's amount. date is: %1, "
                       "Transaction's payee is \"%2\". Amount is %3. Split amounts are: %4")
            .arg(utcDateString(), title().isNull() ? QStringLiteral("(null)") : title(),
                 hasAmount() ? amount().toString() : QStringLiteral("(null)"), splitAmounts);
    reportError(error, Error::make(DLDucatelErrorDomain, 100, message));
    return false;
}

bool Transaction::validateBankFields(std::optional<Error>& error) const {
    // Amount, title and date come together or not at all, while the check number and the ofxFitID
    // may be missing. An ofxFitID alone is therefore refused: the fields are neither complete nor
    // all absent.
    const bool complete = ofxAmount() && !ofxTitle().isNull() && ofxDate();
    if (complete || allBankFieldsAreNil())
        return true;
    reportError(error,
                Error::make(DLDucatelErrorDomain, 101, QStringLiteral("Bank fields are inconsistent.")));
    return false;
}

bool Transaction::validateBankFieldsArePresentForBankTransaction(std::optional<Error>& error) const {
    // Only the amount needs testing, because validateBankFields demands title and date once it is
    // there. What this adds is the imported transaction without any bank fields, which passes that
    // check.
    if (!isImported() || ofxAmount())
        return true;
    reportError(error,
                Error::make(DucatelValidationError, 1,
                            QStringLiteral("An internal error has occurred. (Code: %1)").arg("GTEUW")));
    return false;
}
