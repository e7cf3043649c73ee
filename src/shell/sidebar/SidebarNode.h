#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Decimal.h"

#include <QString>

// One row of the sidebar as the model holds it: what it stands for and what it shows. Rows are found
// again by identity (kind and record), never by position, so that a reload keeps the selected row.
struct SidebarNode {
    enum class Kind {
        // Group headers (top level).
        AccountsGroup,
        ChartsGroup,
        BudgetsGroup,
        SupportUsGroup,
        // Rows under the headers.
        AllAccounts,
        SpacerTop,
        Account,
        SpacerBottom,
        Scheduled,
        Breakdown,
        Trends,
        Budget,
        ReviewLink,
    };

    Kind kind = Kind::AllAccounts;
    ObjectID objectID; // of the Account or the Budget
    QString title;
    // Accounts and All Accounts: the balance as a number and as shown (with cents, in the account's own
    // currency; All Accounts in the home currency).
    Decimal balance;
    QString balanceText;
    QString accountType; // "checking", "savings", ...
    bool isClosed = false;
    // Scheduled: the items shown in red; a budget: its over-budget categories. 0 shows no badge.
    qint64 badge = 0;

    bool sameItem(const SidebarNode& other) const { return kind == other.kind && objectID == other.objectID; }
    // Everything a row shows.
    bool operator==(const SidebarNode& other) const = default;
};
