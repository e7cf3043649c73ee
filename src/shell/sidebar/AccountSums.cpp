/*
 * Keeps a sum and a count of transactions for each account and updates them from change sets by
 * querying again only the accounts involved. recomputeAll() and replaceAll() fill the figures
 * whole; update() gathers the touched accounts, finds those that lost a transaction by comparing
 * counts, and has resum() read them again. The trusted flag links the calls: figures read while
 * the context had unsaved changes make the next update() recompute everything.
 */
#include "shell/sidebar/AccountSums.h"

#include "model/Account.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"

namespace {
const QString kTransaction = QStringLiteral("Transaction");
const QString kAccount = QStringLiteral("Account");
const QString kAmountKey = QStringLiteral("amount");
const QString kAccountKey = QStringLiteral("account");

ObjectID accountOf(const ManagedObject* record) {
    return record != nullptr ? record->objectID() : ObjectID();
}

void take(QHash<ObjectID, AccountSums::Figures>& figures, const QList<GroupedSum>& rows) {
    // A row whose key holds no account object is skipped, so transactions without an account enter
    // no figures.
    for (const GroupedSum& row : rows)
        if (const auto* account = row.keys.value(0).value<ManagedObject*>())
            figures.insert(account->objectID(), {row.sum, row.count});
}
} // namespace

void AccountSums::recomputeAll(ObjectContext& context) {
    // take() only inserts, so without this an account that has lost its last transaction would
    // keep its old figures.
    figures_.clear();
    take(figures_, context.sumGroupedBy(kTransaction, kAmountKey, {kAccountKey}));
    trusted_ = !context.hasChanges();
}

void AccountSums::replaceAll(const QHash<ObjectID, Figures>& saved, ObjectContext& context,
                             const ChangeSet& since) {
    figures_ = saved;
    // Read from saved rows alone; a change saved in between is in both the figures and `since`, and
    // summing its accounts again gives the same figures.
    trusted_ = true;
    update(context, since);
}

bool AccountSums::update(ObjectContext& context, const ChangeSet& changes) {
    qsizetype transactionsNamed = 0;
    for (const ObjectID& id : changes.inserted)
        transactionsNamed += id.entityName() == kTransaction;
    for (auto it = changes.updated.cbegin(); it != changes.updated.cend(); ++it)
        transactionsNamed += it.key().entityName() == kTransaction;
    for (const ObjectID& id : changes.deleted)
        transactionsNamed += id.entityName() == kTransaction;
    // The flag starts false, so an update() before the figures were ever filled recomputes them
    // all. The limit itself still counts as small: 2000 named transactions are handled account by
    // account, 2001 are not.
    if (!trusted_ || transactionsNamed > kLargeChange) {
        recomputeAll(context);
        return false;
    }

    QSet<ObjectID> touched;
    bool someLeft = false; // a transaction left an account that is not named
    auto touch = [&](const ObjectID& transactionID) {
        // A transaction that is not found, or has no account, touches nothing.
        if (auto* transaction = static_cast<Transaction*>(context.existingObject(transactionID)))
            if (ObjectID account = accountOf(transaction->account()); !account.isNull())
                touched.insert(account);
    };
    for (const ObjectID& id : changes.inserted) {
        if (id.entityName() == kTransaction)
            touch(id);
        else if (id.entityName() == kAccount)
            touched.insert(id);
    }
    for (auto it = changes.updated.cbegin(); it != changes.updated.cend(); ++it) {
        // A change to an account's own record alters no sum, so only transactions matter here.
        if (it.key().entityName() != kTransaction)
            continue;
        // A change told without its keys may be any change.
        const QSet<QString>& keys = it.value();
        // The record tells only its present account: a move touches the new one here and leaves
        // the old one to the count comparison below.
        const bool moved = keys.isEmpty() || keys.contains(kAccountKey);
        if (moved || keys.contains(kAmountKey))
            touch(it.key());
        someLeft = someLeft || moved;
    }
    for (const ObjectID& id : changes.deleted) {
        if (id.entityName() == kTransaction)
            someLeft = true;
        else if (id.entityName() == kAccount)
            figures_.remove(id);
    }

    bool read = false;
    if (someLeft) {
        read = !figures_.isEmpty();
        // An account kept with 12 transactions that lost one now counts 11, differs and is summed
        // again. Touched accounts are skipped because they are read again anyway; that also covers
        // one that lost one transaction and gained another, whose count would match.
        for (auto it = figures_.cbegin(); it != figures_.cend(); ++it) {
            if (touched.contains(it.key()))
                continue;
            FetchRequest request = FetchRequest::forEntity(kTransaction);
            request.predicate = Predicate::equal(kAccountKey, QVariant::fromValue(it.key()));
            if (context.countForFetchRequest(request) != it.value().count)
                touched.insert(it.key());
        }
    }
    resum(context, touched);
    // Figures read now hold what is pending; without a read the figures kept are as good as before.
    if (read || !touched.isEmpty())
        trusted_ = !context.hasChanges();
    return true;
}

void AccountSums::resum(ObjectContext& context, const QSet<ObjectID>& accounts) {
    if (accounts.isEmpty())
        return;
    for (const ObjectID& account : accounts)
        figures_.remove(account); // an account left without transactions has no group in the result
    figures_.insert(read(context, accounts.values()));
}

QHash<ObjectID, AccountSums::Figures> AccountSums::read(ObjectContext& context,
                                                        const QList<ObjectID>& accounts) {
    QHash<ObjectID, Figures> figures;
    if (accounts.isEmpty())
        return figures;
    QVariantList ids;
    for (const ObjectID& account : accounts)
        ids.append(QVariant::fromValue(account));
    take(figures,
         context.sumGroupedBy(kTransaction, kAmountKey, {kAccountKey}, Predicate::in(kAccountKey, ids)));
    return figures;
}
