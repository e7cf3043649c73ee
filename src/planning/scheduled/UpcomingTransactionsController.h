#pragma once

#include "model/UpcomingTransaction.h"
#include "platform/data/ObjectID.h"

#include <QList>
#include <QString>

#include <optional>

class Account;
class ObjectContext;

// The projection: every occurrence of the scheduled items over the next 36 months, in date order, with
// the balance after each; for one account (in its currency, from its balance) or for all accounts (in
// the home currency, from the overall balance). Each showForAccount() reads the store again. No widgets.
class UpcomingTransactionsController {
public:
    static constexpr int kMonthsAhead = 36;

    explicit UpcomingTransactionsController(ObjectContext& context);

    // No account: all accounts.
    void showForAccount(Account* account);

    Account* account() const;
    const QList<UpcomingTransaction>& upcomingTransactions() const { return upcomingTransactions_; }
    // "Projection for %@" with the account's name or "All Accounts".
    QString title() const { return title_; }
    // The currency of the running balances.
    QString balanceCurrencyCode() const { return balanceCurrencyCode_; }

    // "Yesterday", "Today", "Tomorrow", else the date in the medium date style.
    static QString friendlyDate(const Date& date, const Date& today);
    static QString friendlyDate(const Date& date);

private:
    ObjectContext& context_;
    std::optional<ObjectID> account_;
    QList<UpcomingTransaction> upcomingTransactions_;
    QString title_;
    QString balanceCurrencyCode_;
};
