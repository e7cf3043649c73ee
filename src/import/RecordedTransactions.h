#pragma once

#include "import/BankLineKeys.h"
#include "import/BankSyncLineReader.h"
#include "import/DayRange.h"

#include <QHash>
#include <QList>

#include <cstdint>

class Account;

// The account's transactions that are not pending, as the days they are dated on by their amount: what
// the lines of a first pull are checked against, read once for the pull's days and the window around
// them, so that a line is looked up instead of walking every transaction of the account.
class RecordedTransactions {
public:
    RecordedTransactions(const Account& account, const DayRange& days);

    // One of them has the line's amount and lies from seven days before the line's day to as
    // many after, both ends included.
    bool recordsLine(const BankSyncLine& line) const;

private:
    QHash<AmountKey, QList<int64_t>> daysByAmount_;
};
