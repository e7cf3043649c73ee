#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QString>

#include <optional>

class Currency;
class ScheduledItem;

// One projected occurrence of a scheduled item: the item, the date, the amount in the currency it is shown
// in, and the balance after it in the currency of the projection. Built fresh by every projection and never
// stored; the records it points at belong to the projection's context.
class UpcomingTransaction {
public:
    UpcomingTransaction() = default;
    UpcomingTransaction(ScheduledItem* item, const Date& date) : scheduledTransaction_(item), date_(date) {}

    ScheduledItem* scheduledTransaction() const { return scheduledTransaction_; }
    const Date& date() const { return date_; }
    void setDate(const Date& date) { date_ = date; }
    // Empty until a projection fills them.
    const std::optional<Decimal>& amount() const { return amount_; }
    void setAmount(const Decimal& amount) { amount_ = amount; }
    // None when the currency has no record.
    Currency* amountCurrency() const { return amountCurrency_; }
    void setAmountCurrency(Currency* currency) { amountCurrency_ = currency; }
    const std::optional<Decimal>& runningBalance() const { return runningBalance_; }
    void setRunningBalance(const Decimal& balance) { runningBalance_ = balance; }

    QString payee() const;
    bool isTransfer() const;

private:
    ScheduledItem* scheduledTransaction_ = nullptr;
    Date date_;
    std::optional<Decimal> amount_;
    Currency* amountCurrency_ = nullptr;
    std::optional<Decimal> runningBalance_;
};
