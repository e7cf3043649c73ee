#pragma once

#include "platform/data/ChangeSet.h"
#include "platform/data/ObjectID.h"
#include "platform/foundation/Decimal.h"

#include <QHash>

class ObjectContext;

// The exact sum and the number of every account's transactions, as the sidebar's balances need them, kept
// in step with the change feed without summing every transaction again after each save.
//
// update() re-sums only the accounts a change set touches: the account of every transaction inserted or
// whose amount or account changed, and every new account. A transfer is two transactions, so both of its
// sides are named. A deleted transaction, or one moved away from its account, no longer tells which
// account it left; such an account is found by its count of transactions, which then differs from the one
// kept (an account that gained in the same change is re-summed anyway). The figures are those a full
// recompute gives, because each account's figures come from one query of its own rows, never from adding
// differences.
//
// What is trusted: figures read while the context had no unsaved changes. Unsaved changes can be undone
// without ever reaching the feed, so figures read with some pending are replaced by a full recompute at
// the next update. A very large change set (an import, a merge) is summed again in full too: one grouped
// query is cheaper than loading thousands of records to learn their accounts.
class AccountSums {
public:
    struct Figures {
        Decimal sum;
        qint64 count = 0;
        bool operator==(const Figures& other) const = default;
    };
    // Transactions named beyond this make update() recompute everything.
    static constexpr int kLargeChange = 2000;

    void recomputeAll(ObjectContext& context);
    // Takes figures another context read from the saved state (a full recompute off the main thread),
    // then brings them up to date with everything `since` says changed after that read was asked for.
    void replaceAll(const QHash<ObjectID, Figures>& saved, ObjectContext& context, const ChangeSet& since);
    // True when only the touched accounts were summed again, false when everything was.
    bool update(ObjectContext& context, const ChangeSet& changes);

    // The figures of these accounts alone, read afresh; an account without transactions has none.
    static QHash<ObjectID, Figures> read(ObjectContext& context, const QList<ObjectID>& accounts);

    // The sum of the account: zero for an account without transactions or not known.
    Decimal sumOf(const ObjectID& account) const { return figures_.value(account).sum; }
    const QHash<ObjectID, Figures>& all() const { return figures_; }

private:
    void resum(ObjectContext& context, const QSet<ObjectID>& accounts);

    QHash<ObjectID, Figures> figures_;
    bool trusted_ = false;
};
