#pragma once

#include "shell/sidebar/SidebarNode.h"

#include <QHash>
#include <QList>

class AccountSums;
class ObjectContext;

// Every row of the sidebar at one moment, read from a context in one pass: the top-level groups in their
// fixed order ("Accounts", "Charts", then "Budgets" while a budget exists, then "Support Us" while the
// review link is shown), each with its rows.
//
// The accounts block is "All Accounts" alone when there is no account; otherwise "All Accounts", a spacer,
// the accounts in sidebar order (open before closed; the closed ones only when asked for), a spacer and
// "Scheduled". Balances are exact: each account's balance is its start balance plus the sum of its
// transactions (AccountSums), and the All Accounts total adds the same figures converted into the home
// currency the way the model's overall balance does (each foreign account's sum and each start balance
// converted once), so the two never differ by a cent. The total and the rows are made again from the sums
// at every build: a change of a rate or of the home currency shows without summing anything again.
struct SidebarContent {
    struct Group {
        SidebarNode header;
        QList<SidebarNode> children;
    };
    QList<Group> groups;

    struct Options {
        bool showInactiveAccounts = false;
        bool showReviewLink = false;
        // False while the sums are still being read: the balances are left blank rather than shown
        // without the transactions.
        bool balancesKnown = true;
        // Over-budget counts by budget; a budget without an entry shows no badge.
        QHash<ObjectID, qint64> budgetBadges;
    };

    static SidebarContent build(ObjectContext& context, const Options& options, const AccountSums& sums);

    // The number of scheduled items shown in red (the Scheduled badge); 0 without accounts.
    qint64 scheduledBadge() const;
    const Group* group(SidebarNode::Kind kind) const;
};
