#pragma once

#include "import/ActivityDictionary.h"
#include "import/BankLineKeys.h"
#include "import/DayRange.h"

#include <QHash>
#include <QList>

class Account;
class Transaction;

// The account's pending transactions by amount; a matched one leaves the index.
class PendingIndex {
public:
    explicit PendingIndex(const QList<Transaction*>& transactions);

    // The pending transaction of exactly the amount within the matching window of the date, nearest
    // first.
    Transaction* find(const Date& date, const Decimal& amount) const;

    void remove(Transaction* transaction);

    // The account's pending transactions (flagged, without bank fields) that a line of the file can take:
    // those dated within the matching window of the file's days. Found through the account's days; in the
    // order they were made.
    static QList<Transaction*> pendingTransactions(const Account& account, const DayRange& days);
    static QList<Transaction*> pendingTransactions(const Account& account,
                                                   const QList<const ActivityLine*>& lines);

private:
    QHash<AmountKey, QList<Transaction*>> byAmount_;
};
