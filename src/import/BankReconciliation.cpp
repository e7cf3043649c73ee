/*
 * Pairs statement lines with cleared transactions by amount alone, one to one, and collects what
 * is left on either side. The file is prepared first and an empty account may get its start
 * balance, then each line takes the first transaction of its amount out of a working list.
 * Whatever remains in that list at the end is what the statement did not show. Results travel
 * through the findings, not the return value.
 */
#include "import/BankReconciliation.h"

#include "import/BankFileRecord.h"
#include "model/Account.h"
#include "model/Transaction.h"

#include <QDebug>

#include <algorithm>

bool BankReconciliation::reconcileTransactions(Account& account, ActivityDictionary& dictionary,
                                               ReconcileFindings* findings) {
    ActivityAccount& record = BankFileRecord::prepared(account, dictionary);
    QList<const ActivityLine*> lines;
    for (const ActivityLine& line : record.lines())
        lines.append(&line);
    ReconcileFindings found;
    // Runs whether or not the caller asked for findings, so the account may change even when none
    // are wanted.
    BankFileRecord::setStartBalanceOfEmptyAccount(account, account.transactions().isEmpty(), dictionary,
                                                  record, lines);
    // Both balances are reported together or not at all: the account must have no transactions,
    // and the file must be OFX with a ledger balance.
    if (account.transactions().isEmpty() && record.ledgerBalance &&
        dictionary.format == QLatin1String("ofx")) {
        found.startBalanceSet = account.startBalance();
        found.ledgerBalance = record.ledgerBalance;
    }

    qDebug().noquote() << "0------";
    // Cleared transactions before 2019 can neither match nor be reported as left over. A line
    // whose only counterpart is dated 2018 therefore ends up unmatched.
    QList<Transaction*> ledger = clearedTransactionsSince(account, Date::dateWithYear_DL(2019, 1, 1));
    for (const ActivityLine* line : lines) {
        const auto match = std::find_if(ledger.begin(), ledger.end(),
                                        [&](const Transaction* t) { return t->amount() == line->amount; });
        if (match != ledger.end()) {
            // A transaction stands for one line only. With two lines of -5.00 and one such
            // transaction, the first line takes it and the second is reported.
            ledger.erase(match);
            continue;
        }
        found.unmatchedFileLines.append({*line->date, line->name.value_or(QString()), line->amount});
        const QList<Transaction*> all = account.transactions();
        // This only looks and takes nothing: two unmatched lines of -5.00 both count when a single
        // flagged transaction has that amount. All flagged transactions are searched, whatever
        // their date.
        if (std::any_of(all.cbegin(), all.cend(),
                        [&](const Transaction* t) { return t->isFlagged() && t->amount() == line->amount; }))
            ++found.unmatchedAwaitingReview;
        qDebug().noquote() << QStringLiteral("NO MATCH: %1 %2 %3")
                                  .arg(line->date->toDayString(), line->name.value_or(QString()),
                                       line->amount.toString());
    }
    qDebug().noquote() << "---- NO MATCH LEGER -----";
    for (const Transaction* transaction : ledger) {
        found.unmatchedTransactions.append(
            {transaction->date(), transaction->title(), transaction->amount()});
        qDebug().noquote()
            << QStringLiteral("NO MATCH: %1 %2").arg(transaction->title(), transaction->amount().toString());
    }
    // Assigned only at the end, so an exception on the way leaves the caller's findings as they
    // were.
    if (findings)
        *findings = std::move(found);
    return false;
}

// The day itself is included: from 1 January 2019, a transaction of that day is kept and one of 31
// December 2018 is not. The list is a new one, so the caller may remove entries without touching
// the account.
QList<Transaction*> BankReconciliation::clearedTransactionsSince(const Account& account, const Date& day) {
    QList<Transaction*> cleared;
    for (Transaction* transaction : account.transactions())
        if (!transaction->isFlagged() && transaction->date().isOnOrAfter_dl(day))
            cleared.append(transaction);
    return cleared;
}
