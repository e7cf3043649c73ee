#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>

#include <optional>

// The balance of an account just after each of its transactions, for a whole list at once: one sort and one
// pass instead of one sum per row. Each balance is the start balance, plus the amounts of the transactions of
// an earlier day or of the same day with a smaller sortKey, plus the transaction's own amount: exactly what a
// transaction's own runningBalance sums in the store, so rows that tie in day and sortKey (or lack a sortKey)
// leave each other out there as here. A missing amount counts as nothing.
class RunningBalances {
public:
    struct Row {
        Date date;
        QString sortKey; // null when absent
        std::optional<Decimal> amount;
    };

    // The balance after each row, in the order of `rows` (which may be in any order).
    static QList<Decimal> compute(const Decimal& startBalance, const QList<Row>& rows);
    // The same for rows already in ascending order (day, then sortKey, absent sortKeys first), as a list
    // kept sorted has them: no sort.
    static QList<Decimal> computeInOrder(const Decimal& startBalance, const QList<Row>& rows);
};
