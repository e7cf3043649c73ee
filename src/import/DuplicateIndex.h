#pragma once

#include "import/ActivityDictionary.h"
#include "import/BankLineKeys.h"
#include "import/DayRange.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class Account;

// The bank-line identity of every stored transaction: its fitID with its bank amount, and its bank title,
// amount and day. A stored transaction absorbs at most one line through the title, amount and day test;
// lines with the same fitID and amount are all the one transaction the bank names by them.
class DuplicateIndex {
public:
    explicit DuplicateIndex(const QList<BankLineKeys>& stored);

    // Takes the stored transaction a line names by its fitID out of the title test, once.
    void absorbFitID(const BankLineKeys& line);

    // `consume`: the stored transaction that makes the line a duplicate stands for no further line.
    bool isDuplicate(const BankLineKeys& line, bool consume);

    // The bank fields of the account's transactions that can make a line of the file a duplicate, read
    // without making a record of each: a stored line matches by its bank day, which lies within the file's
    // days, or by its fitID, whatever its bank day so long as it has one. Both are found in one query
    // through the bank fields' own indexes, so that a stored line found both ways is read once; then they are
    // kept for this account: an account holds many more transactions than an import changes, and most of a
    // store's transactions can be one account's, so walking the account's rows costs more than the rows of
    // the file's days and identifiers in every account. In the order the transactions were made.
    static QList<BankLineKeys> storedBankLines(const Account& account, const DayRange& days,
                                               const QSet<QString>& fitIDs);
    static QList<BankLineKeys> storedBankLines(const Account& account, const QList<ActivityLine>& lines);

private:
    struct Slots {
        int withoutFitID = 0;
        int withFitID = 0;
    };
    const QList<BankLineKeys>& stored_;
    QHash<FitIDKey, qsizetype> byFitID_; // the last stored transaction of each fitID and amount
    QHash<LineKey, Slots> byLine_;
    QSet<qsizetype> absorbedByFitID_;
};
