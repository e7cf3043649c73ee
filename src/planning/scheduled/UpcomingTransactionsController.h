#pragma once

#include "model/UpcomingTransaction.h"
#include "platform/data/ObjectID.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class Account;
class ObjectContext;
class QThread;

// The projection: every occurrence of the scheduled items over the next 36 months, in date order, with
// the balance after each; for one account (in its currency, from its balance) or for all accounts (in
// the home currency, from the overall balance). Each showForAccount() reads the store again. No widgets.
//
// The overall balance of all accounts sums every transaction of the database, which takes longer than a
// frame on years of data; it is read on a context of its own off the main thread while the occurrences
// are shown at once, and the running balances follow when it is known (`balancesChanged`). Until then
// `balancesKnown()` is false. One account's balance is read at once.
class UpcomingTransactionsController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMonthsAhead = 36;

    explicit UpcomingTransactionsController(ObjectContext& context, QObject* parent = nullptr);
    // Waits for a balance still being read, so that no thread outlives the store's users.
    ~UpcomingTransactionsController() override;

    // No account: all accounts.
    void showForAccount(Account* account);

    Account* account() const;
    const QList<UpcomingTransaction>& upcomingTransactions() const { return upcomingTransactions_; }
    bool balancesKnown() const { return balancesKnown_; }
    // "Projection for %@" with the account's name or "All Accounts".
    QString title() const { return title_; }
    // The currency of the running balances.
    QString balanceCurrencyCode() const { return balanceCurrencyCode_; }

    // "Yesterday", "Today", "Tomorrow", else the date in the medium date style.
    static QString friendlyDate(const Date& date, const Date& today);
    static QString friendlyDate(const Date& date);

signals:
    void balancesChanged();

private:
    void readOverallBalance();
    void applyStartBalance(quint64 generation, const Decimal& startBalance);

    ObjectContext& context_;
    std::optional<ObjectID> account_;
    QList<UpcomingTransaction> upcomingTransactions_;
    bool balancesKnown_ = false;
    QString title_;
    QString balanceCurrencyCode_;
    quint64 generation_ = 0;
    QList<QPointer<QThread>> readers_;
};
