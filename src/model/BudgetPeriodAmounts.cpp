/*
 * Keeps running sums of a period's amounts, built by one full read and then patched from change
 * sets. A full read loads the account currencies first, then sends each unsplit transaction and
 * each split line through the same append step, which updates the sums and the list of
 * contributions together. Following a change set reduces it to a set of transactions, subtracts
 * what they gave before and reads just those again by the same path. The look-up tables store
 * positions in the contribution list, so entries there are marked as taken out rather than erased.
 * Nothing can be followed until a period has been read.
 */
#include "model/BudgetPeriodAmounts.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/HomeCurrency.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "platform/data/ChangeSet.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/data/Predicate.h"
#include "platform/data/SqlConnection.h"

#include <QSet>

namespace {
// These keys name the columns to fetch and are also matched against the changed keys of a change
// set, so a column that starts to affect amounts belongs in both places.
const QString kDate = QStringLiteral("date");
const QString kAccount = QStringLiteral("account");
const QString kCategory = QStringLiteral("category");
const QString kAmount = QStringLiteral("amount");
const QString kSplitSet = QStringLiteral("splitSet");
const QString kTransaction = QStringLiteral("transaction");

// Follow() collects bare row numbers; the predicates need full ids, so store and entity are put
// back here.
QList<ObjectID> idsOf(const QString& store, const QString& entity, const QSet<qint64>& rows) {
    QList<ObjectID> ids;
    ids.reserve(rows.size());
    for (qint64 row : rows)
        ids.append(ObjectID(store, entity, row));
    return ids;
}

// Row 0 stands for "no link", which lets callers test the result directly in an if.
qint64 rowOf(const QVariant& link) {
    return link.isValid() ? link.toLongLong() : 0;
}

// The lines are decoded from the stored values as the store's own reading would decode them, without a
// QVariant of every value: a year's period holds many thousands of lines.
qint64 storedRow(const SqlStatement& stored, int column) {
    // NULL becomes 0, the same mark for "no category" and "no split set" that the contributions
    // use.
    return stored.isNull(column) ? 0 : qint64(stored.intValue(column));
}

// A NULL or unparsable amount falls back to a default Decimal, so the row still yields a line.
Decimal storedAmount(const SqlStatement& stored, int column) {
    return stored.isNull(column) ? Decimal()
                                 : Decimal::fromString(stored.textView(column)).value_or(Decimal());
}
} // namespace

// These are defaulted here because the header only forward-declares HomeCurrency, and the
// unique_ptr needs the complete type to delete it.
BudgetPeriodAmounts::BudgetPeriodAmounts() = default;
BudgetPeriodAmounts::~BudgetPeriodAmounts() = default;
BudgetPeriodAmounts::BudgetPeriodAmounts(BudgetPeriodAmounts&&) noexcept = default;
BudgetPeriodAmounts& BudgetPeriodAmounts::operator=(BudgetPeriodAmounts&&) noexcept = default;

// The dates are left alone on purpose: follow() passes from_ and to_ by reference into read(),
// which calls this first, so resetting them here would wipe the period about to be read. Stale
// dates do no harm, since covers() checks isRead() first.
void BudgetPeriodAmounts::clear() {
    context_ = nullptr;
    converter_.reset();
    currencyOfAccount_.clear();
    contributions_.clear();
    indexed_ = false;
    contributionsOfTransaction_.clear();
    transactionOfSplitLine_.clear();
    transactionOfSplitSet_.clear();
    splitSetOfTransaction_.clear();
    sums_ = CategorySums();
}

// A shorter period inside the one read does not count as covered, because contributions keep no
// dates and the sums could not be narrowed to it.
bool BudgetPeriodAmounts::covers(const Date& from, const Date& to) const {
    return isRead() && from_ == from && to_ == to;
}

void BudgetPeriodAmounts::read(ObjectContext& context, const Date& from, const Date& to) {
    clear();
    context_ = &context;
    from_ = from;
    to_ = to;
    converter_ = std::make_unique<HomeCurrency>(context);
    const FetchRequest accounts = FetchRequest::forEntity(Account::entityName(), std::nullopt);
    // Maps each account's row to its currency code, so that reading transactions needs no look-up
    // of account records. An account absent from the map gives an empty code.
    context.fetchValues(accounts, {QStringLiteral("currencyCode")}, [this](qint64 row, QVariantList& values) {
        currencyOfAccount_.insert(row, values.value(0).toString());
    });
    // The lines are converted while their query is open, when the context must not be used: every
    // currency record a conversion needs is looked up now.
    for (const QString& code : QSet<QString>(currencyOfAccount_.cbegin(), currencyOfAccount_.cend()))
        converter_->exchange(Decimal(), code, converter_->homeCode());
    readTransactions(Predicate::between(kDate, predicateValue(from), predicateValue(to)));
}

void BudgetPeriodAmounts::readTransactions(const Predicate& which) {
    FetchRequest transactions = FetchRequest::forEntity(Transaction::entityName(), which);
    // The sums do not depend on the order of the lines: a period is read as the index that holds these
    // very values lists it, with no sorting of its rows.
    transactions.inAnyOrder = true;
    // A split transaction counts by its lines: their split set gives their account's currency.
    QHash<qint64, QString> currencyOfSplitSet;
    // In the stored values the requested keys start at column 1: account 1, category 2, amount 3,
    // split set 4. Changing the key list means renumbering the reads below.
    context_->fetchStoredValues(
        transactions, {kAccount, kCategory, kAmount, kSplitSet}, [&](qint64 row, const SqlStatement& stored) {
            const QString code = currencyOfAccount_.value(storedRow(stored, 1));
            // The split transaction's own amount is skipped, as its lines would otherwise count on
            // top of it. Both directions of the link are kept: set to transaction for the second
            // query and follow(), transaction to set for forgetTransaction().
            if (const qint64 splitSet = storedRow(stored, 4)) {
                currencyOfSplitSet.insert(splitSet, code);
                transactionOfSplitSet_.insert(splitSet, row);
                splitSetOfTransaction_.insert(row, splitSet);
                return;
            }
            append({row, 0, lineOf(storedRow(stored, 2), storedAmount(stored, 3), code)});
        });
    if (currencyOfSplitSet.isEmpty())
        return;
    QVariantList splitSets;
    splitSets.reserve(currencyOfSplitSet.size());
    const QString store = context_->store().identifier();
    for (auto set = currencyOfSplitSet.cbegin(); set != currencyOfSplitSet.cend(); ++set)
        splitSets.append(QVariant::fromValue(ObjectID(store, SplitSet::entityName(), set.key())));
    // No date filter is needed here, because the split sets come from transactions that already
    // matched.
    const FetchRequest lines =
        FetchRequest::forEntity(Split::entityName(), Predicate::in(kSplitSet, splitSets));
    context_->fetchStoredValues(
        lines, {kSplitSet, kCategory, kAmount}, [&](qint64 row, const SqlStatement& stored) {
            const qint64 set = storedRow(stored, 1);
            append({transactionOfSplitSet_.value(set), row,
                    lineOf(storedRow(stored, 2), storedAmount(stored, 3), currencyOfSplitSet.value(set))});
        });
}

void BudgetPeriodAmounts::append(const Contribution& contribution) {
    sums_.add(contribution.line.category, contribution.line.amount);
    contributions_.push_back(contribution);
    // Before the first change set there is no index to maintain; index() later scans the whole
    // list. After that, each new entry must be registered here or it could not be taken out again.
    if (!indexed_)
        return;
    contributionsOfTransaction_[contribution.transaction].append(qsizetype(contributions_.size() - 1));
    if (contribution.splitLine != 0)
        transactionOfSplitLine_.insert(contribution.splitLine, contribution.transaction);
}

// Runs its scan once per full read; clear() resets the flag, and append() keeps the tables current
// from then on.
void BudgetPeriodAmounts::index() {
    if (indexed_)
        return;
    indexed_ = true;
    contributionsOfTransaction_.reserve(qsizetype(contributions_.size()));
    for (qsizetype i = 0; i < qsizetype(contributions_.size()); ++i) {
        const Contribution& contribution = contributions_[size_t(i)];
        if (contribution.transaction == 0)
            continue;
        contributionsOfTransaction_[contribution.transaction].append(i);
        if (contribution.splitLine != 0)
            transactionOfSplitLine_.insert(contribution.splitLine, contribution.transaction);
    }
}

// An amount already in the home currency is kept exactly. Others are rounded line by line: at a
// rate of 0.333, three lines of 1.00 give 0.33 each, 0.99 in total, while converting their sum of
// 3.00 would give 1.00.
BudgetPeriodAmounts::Line BudgetPeriodAmounts::lineOf(qint64 category, const Decimal& amount,
                                                      const QString& currencyCode) {
    return {category, currencyCode == converter_->homeCode()
                          ? amount
                          : converter_->toHome(amount, currencyCode, "category amount")};
}

// Subtracts every contribution of the transaction and drops its links. The entries stay in the
// vector with transaction 0, since erasing them would shift the positions held for other
// transactions. An unknown row, such as a new transaction, changes nothing.
void BudgetPeriodAmounts::forgetTransaction(qint64 row) {
    for (qsizetype i : contributionsOfTransaction_.take(row)) {
        Contribution& contribution = contributions_[size_t(i)];
        sums_.subtract(contribution.line.category, contribution.line.amount);
        // For a transaction's own line this removes key 0, which is never inserted, so it has no
        // effect.
        transactionOfSplitLine_.remove(contribution.splitLine);
        contribution.transaction = 0;
    }
    if (const qint64 splitSet = splitSetOfTransaction_.take(row))
        transactionOfSplitSet_.remove(splitSet);
}

bool BudgetPeriodAmounts::movesManyLines(const ObjectID& id, Change change,
                                         const QSet<QString>& changedKeys) {
    const QString& entity = id.entityName();
    // An account's lines all convert from its currency; a new account is not known here yet.
    if (entity == Account::entityName())
        return change != Change::Updated || changedKeys.contains(QStringLiteral("currencyCode"));
    // Rates and the home currency change the conversion of every line.
    if (entity == Currency::entityName())
        return true;
    if (entity == Global::entityName())
        return change != Change::Updated || changedKeys.contains(QStringLiteral("homeCurrencyCode"));
    // A category's deletion leaves its lines without one.
    if (entity == CategoryDL::entityName())
        return change == Change::Deleted;
    // Other records leave the lines alone; a renamed category, for instance, keeps its row, and
    // the sums are held by row.
    return false;
}

void BudgetPeriodAmounts::follow(const ChangeSet& changes) {
    if (!isRead())
        return;
    const QString transactionEntity = Transaction::entityName();
    const QString splitEntity = Split::entityName();
    const QString splitSetEntity = SplitSet::entityName();
    QSet<qint64> transactions;
    QSet<qint64> splits;
    QSet<qint64> splitSets;
    bool readAgain = false;
    const QSet<QString> noKeys;
    // A record updated only in keys that no amount depends on (a title, a note, a flag) is passed over;
    // one without named keys is read again.
    static const QSet<QString> transactionKeys{kDate, kAccount, kCategory, kAmount, kSplitSet};
    static const QSet<QString> splitKeys{kSplitSet, kCategory, kAmount};
    static const QSet<QString> splitSetKeys{kTransaction};
    // Insertions and deletions count whatever their keys. An update of only a title does not
    // intersect the keys and is skipped; one of title and amount does and counts.
    const auto counts = [](Change change, const QSet<QString>& changedKeys, const QSet<QString>& keys) {
        return change != Change::Updated || changedKeys.isEmpty() || changedKeys.intersects(keys);
    };
    const auto note = [&](const ObjectID& id, Change change, const QSet<QString>& changedKeys) {
        if (id.entityName() == transactionEntity) {
            if (counts(change, changedKeys, transactionKeys))
                transactions.insert(id.rowID());
        } else if (id.entityName() == splitEntity) {
            if (counts(change, changedKeys, splitKeys))
                splits.insert(id.rowID());
        } else if (id.entityName() == splitSetEntity) {
            if (counts(change, changedKeys, splitSetKeys))
                splitSets.insert(id.rowID());
        } else if (movesManyLines(id, change, changedKeys)) {
            readAgain = true;
        }
    };
    for (const ObjectID& id : changes.inserted)
        note(id, Change::Inserted, noKeys);
    for (auto updated = changes.updated.cbegin(); updated != changes.updated.cend(); ++updated)
        note(updated.key(), Change::Updated, updated.value());
    for (const ObjectID& id : changes.deleted)
        note(id, Change::Deleted, noKeys);
    // A full read replaces the currencies, the converter and all contributions, so the individual
    // changes gathered so far need no handling.
    if (readAgain) {
        read(*context_, from_, to_);
        return;
    }

    if (transactions.isEmpty() && splits.isEmpty() && splitSets.isEmpty())
        return;
    // Must come before the look-ups and forgetTransaction() below, which find nothing in tables
    // that were not built.
    index();
    // Split lines and split sets lead to their transactions, as they were and as they are now.
    const QString store = context_->store().identifier();
    // The kept links give the transaction a line belonged to before the change; for a deleted line
    // they are the only way to it.
    for (qint64 split : std::as_const(splits))
        if (const auto known = transactionOfSplitLine_.constFind(split);
            known != transactionOfSplitLine_.constEnd())
            transactions.insert(known.value());
    if (!splits.isEmpty())
        context_->fetchValues(
            FetchRequest::forEntity(splitEntity, Predicate::selfIn(idsOf(store, splitEntity, splits))),
            {kSplitSet}, [&splitSets](qint64, QVariantList& values) {
                if (const qint64 set = rowOf(values.value(0)))
                    splitSets.insert(set);
            });
    for (qint64 set : std::as_const(splitSets))
        if (const auto known = transactionOfSplitSet_.constFind(set);
            known != transactionOfSplitSet_.constEnd())
            transactions.insert(known.value());
    if (!splitSets.isEmpty())
        context_->fetchValues(FetchRequest::forEntity(
                                  splitSetEntity, Predicate::selfIn(idsOf(store, splitSetEntity, splitSets))),
                              {kTransaction}, [&transactions](qint64, QVariantList& values) {
                                  if (const qint64 transaction = rowOf(values.value(0)))
                                      transactions.insert(transaction);
                              });
    if (transactions.isEmpty())
        return;
    // All old contributions go before the new read, because append() only adds: a transaction
    // still counted would be counted twice.
    for (qint64 transaction : std::as_const(transactions))
        forgetTransaction(transaction);
    // The date condition is repeated so that a transaction moved out of the period stays out after
    // being forgotten, while one moved in is added.
    readTransactions(Predicate::selfIn(idsOf(store, transactionEntity, transactions)) &&
                     Predicate::between(kDate, predicateValue(from_), predicateValue(to_)));
}
