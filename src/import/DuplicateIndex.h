#pragma once

#include "import/ActivityDictionary.h"
#include "import/BankLineKeys.h"
#include "import/DayRange.h"

#include <QHash>
#include <QList>
#include <QString>

class Account;

// The bank-line identity of every stored transaction: its fitID with its bank amount, and its bank title,
// amount and day. A stored transaction absorbs at most one line through the title, amount and day test;
// lines with the same fitID and amount are all the one transaction the bank names by them.
class DuplicateIndex {
public:
    explicit DuplicateIndex(const QList<BankLineKeys>& stored);
    // It points into its own tables.
    DuplicateIndex(const DuplicateIndex&) = delete;
    DuplicateIndex& operator=(const DuplicateIndex&) = delete;

    // Takes the stored transaction a line names by its fitID out of the title test, once.
    void absorbFitID(const BankLineKeys& line);

    // `consume`: the stored transaction that makes the line a duplicate stands for no further line.
    bool isDuplicate(const BankLineKeys& line, bool consume);

    // The bank fields of the account's transactions that can make one of `lines` (of `days`) a duplicate,
    // read without making a record of each: a stored line matches by its bank day, which lies within
    // `days`, or by its fitID with its amount, whatever its bank day so long as it has one. The stored
    // lines of those days are read through the bank day's index; only the fitIDs whose fitID and amount
    // none of them has are then asked of the store, through the fitIDs' index, for the stored lines of
    // other days. Both are kept for this account only: an account holds many more transactions than an
    // import changes, and most of a store's transactions can be one account's, so walking the account's
    // rows costs more than the rows of the file's days and fitIDs in every account. The stored lines of
    // other days come first, then those of `days`, each in the order the transactions were made, so that
    // a fitID and amount stored both within the days and outside them names the one within (the last).
    static QList<BankLineKeys> storedBankLines(const Account& account, const DayRange& days,
                                               const QList<BankLineKeys>& lines);

private:
    struct Slots {
        int withoutFitID = 0;
        int withFitID = 0;
    };
    // The last stored transaction of each fitID and amount: its line's slots (none without a line), and
    // whether a line of the file took it out of the title test.
    struct Named {
        Slots* line = nullptr;
        bool absorbed = false;
    };
    QHash<FitIDKey, Named> byFitID_;
    QHash<LineKey, Slots> byLine_;
};
