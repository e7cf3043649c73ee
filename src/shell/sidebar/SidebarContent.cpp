/*
 * Turns accounts, scheduled items and budgets into plain values that the sidebar model compares
 * with its current rows. build puts the groups together in order, and accountsGroup makes the
 * total and the account rows in a single pass over the accounts. The transaction sums and budget
 * counts are handed in by the caller. Nothing is kept between calls, so a build reflects just the
 * context, options and sums it was given.
 */
#include "shell/sidebar/SidebarContent.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CurrencyFormatter.h"
#include "model/General.h"
#include "model/HomeCurrency.h"
#include "model/ScheduledItem.h"
#include "platform/data/ObjectContext.h"
#include "shell/sidebar/AccountSums.h"

#include <algorithm>

namespace {
using Kind = SidebarNode::Kind;

SidebarNode node(Kind kind, const QString& title, const ObjectID& id = ObjectID()) {
    SidebarNode result;
    result.kind = kind;
    result.title = title;
    result.objectID = id;
    return result;
}

QString formatted(const CurrencyFormatter& formatter, const Decimal& amount) {
    return formatter.stringForObjectValue(QVariant::fromValue(amount));
}

SidebarContent::Group accountsGroup(ObjectContext& context, const SidebarContent::Options& options,
                                    const AccountSums& sums) {
    SidebarContent::Group group{node(Kind::AccountsGroup, QStringLiteral("Accounts")), {}};
    const QList<Account*> accounts = Account::sortedAccountsInContext(context);

    HomeCurrency converter(context);
    Decimal total;
    QHash<QString, CurrencyFormatter> formatters;
    QList<SidebarNode> rows;
    for (Account* account : accounts) {
        const QString code = account->currencyCode();
        const Decimal sum = sums.sumOf(account->objectID());
        // The sum and the start balance are converted apart, because rounding could make one
        // conversion of both together come out differently.
        total += code == converter.homeCode() ? sum : converter.toHome(sum, code, "balance of an account");
        total += converter.toHome(account->startBalance(), code, "start balance of an account");
        // Closed accounts have gone into the total by now: hiding them takes away their rows but
        // leaves All Accounts unchanged.
        if (account->isClosed() && !options.showInactiveAccounts)
            continue;
        // One formatter serves all shown accounts of a currency; it is made from the first of
        // them.
        if (!formatters.contains(code))
            formatters.insert(code, account->formatterWithCents(true));
        SidebarNode row = node(Kind::Account, account->name(), account->objectID());
        // Stays in the account's own currency, unlike the total: a start balance of 100 and a sum
        // of -30 give 70 here, whatever the home currency.
        row.balance = account->startBalance() + sum;
        // While the sums are unknown the figure is still filled in but its text stays empty, and
        // an empty text gets no room in the row.
        if (options.balancesKnown)
            row.balanceText = formatted(formatters[code], row.balance);
        row.accountType = account->type();
        row.isClosed = account->isClosed();
        rows.append(row);
    }

    SidebarNode all = node(Kind::AllAccounts, QStringLiteral("All Accounts"));
    all.balance = total;
    if (options.balancesKnown)
        all.balanceText = formatted(General::formatterForHomeCurrency(), total);
    // Must stay the first child: SidebarModel::overallBalance looks for the total there.
    group.children.append(all);
    // Asks about all accounts, not the visible rows: when the only accounts are closed and hidden,
    // the spacers and Scheduled still appear.
    if (accounts.isEmpty())
        return group;

    // The model's drag code relies on this shape, with two rows before the accounts and two after.
    // Three accounts make seven children, and a dragged account may be dropped at rows 2 to 5.
    group.children.append(node(Kind::SpacerTop, QString()));
    group.children.append(rows);
    group.children.append(node(Kind::SpacerBottom, QString()));
    SidebarNode scheduled = node(Kind::Scheduled, QStringLiteral("Scheduled"));
    const QList<ScheduledItem*> items = ScheduledItem::allInContext(context);
    scheduled.badge = std::count_if(items.begin(), items.end(),
                                    [](const ScheduledItem* item) { return item->shouldColorRed(); });
    group.children.append(scheduled);
    return group;
}
} // namespace

SidebarContent SidebarContent::build(ObjectContext& context, const Options& options,
                                     const AccountSums& sums) {
    SidebarContent content;
    content.groups.append(accountsGroup(context, options, sums));
    content.groups.append(
        {node(Kind::ChartsGroup, QStringLiteral("Charts")),
         {node(Kind::Breakdown, QStringLiteral("Breakdown")), node(Kind::Trends, QStringLiteral("Trends"))}});

    FetchRequest request = FetchRequest::forEntity(QStringLiteral("Budget"));
    request.sortDescriptors = {SortDescriptor::by(QStringLiteral("name"), true)};
    const QList<Budget*> budgets = context.fetch<Budget>(request);
    if (!budgets.isEmpty()) {
        Group group{node(Kind::BudgetsGroup, QStringLiteral("Budgets")), {}};
        for (const Budget* budget : budgets) {
            SidebarNode row = node(Kind::Budget, budget->name(), budget->objectID());
            // Clamped the same way as in SidebarModel::applyBudgetBadgeCounts, so a full rebuild
            // and a badge-only update give a row the same number.
            row.badge = std::max<qint64>(0, options.budgetBadges.value(budget->objectID(), 0));
            group.children.append(row);
        }
        content.groups.append(group);
    }
    if (options.showReviewLink)
        content.groups.append({node(Kind::SupportUsGroup, QStringLiteral("Support Us")),
                               {node(Kind::ReviewLink, QStringLiteral("Leave Us a Review"))}});
    return content;
}

qint64 SidebarContent::scheduledBadge() const {
    if (const Group* accounts = group(Kind::AccountsGroup))
        for (const SidebarNode& row : accounts->children)
            if (row.kind == Kind::Scheduled)
                return row.badge;
    return 0;
}

// The pointer leads into `groups`: it holds only until that list is changed or this content is
// destroyed.
const SidebarContent::Group* SidebarContent::group(SidebarNode::Kind kind) const {
    for (const Group& candidate : groups)
        if (candidate.header.kind == kind)
            return &candidate;
    return nullptr;
}
