#pragma once

#include "import/ActivityDictionary.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>

#include <optional>

class Account;
class Transaction;

// What a reconciliation found: the file's lines that no cleared transaction of the same amount stands
// for, and the cleared transactions (since 2019) that no line of the file took.
struct ReconcileFindings {
    struct Line {
        Date date;
        QString name;
        Decimal amount;
    };
    QList<Line> unmatchedFileLines;
    QList<Line> unmatchedTransactions; // dated, titled and of the amount of the transaction
    // Of the unmatched file lines, those with a transaction of the same amount still to be reviewed
    // (new from the bank or entered and not yet cleared): they match once cleared.
    qsizetype unmatchedAwaitingReview = 0;
    // Set when the account was empty and took its start balance from the statement's ledger balance.
    std::optional<Decimal> startBalanceSet;
    std::optional<Decimal> ledgerBalance;
    bool operator==(const ReconcileFindings&) const = default;
};
inline bool operator==(const ReconcileFindings::Line& a, const ReconcileFindings::Line& b) {
    return a.date == b.date && a.name == b.name && a.amount == b.amount;
}

// Sets an account against a bank statement: what the file and the account's cleared transactions do not
// have in common.
class BankReconciliation {
public:
    // Sets the start balance of an empty account from an OFX file and finds the lines that find no
    // cleared transaction of the same amount, and the transactions left over, into `findings` (the sheet
    // shows them; the log has them at debug level only, as it holds bank lines). Always false.
    static bool reconcileTransactions(Account& account, ActivityDictionary& dictionary,
                                      ReconcileFindings* findings = nullptr);

    // The transactions dated on or after the day that are not flagged.
    static QList<Transaction*> clearedTransactionsSince(const Account& account, const Date& day);
};
